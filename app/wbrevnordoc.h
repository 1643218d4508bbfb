#pragma once
// The document of one open layout file. For now a minimal document: the
// loading document replaces it.
#include <wx/docview.h>

class CWBrevnorDoc : public wxDocument {
public:
    CWBrevnorDoc() = default;

private:
    wxDECLARE_DYNAMIC_CLASS(CWBrevnorDoc);
};
