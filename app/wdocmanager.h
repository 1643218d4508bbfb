#pragma once
// The document manager: the toolkit's, with its open-file dialog asked
// through the replaceable file chooser.
#include <wx/docview.h>

class CWDocManager : public wxDocManager {
public:
    CWDocManager() = default;

    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path,
                                      long flags, bool save = false) override;
};
