#pragma once
// The child window of a view (a page of the main frame's MDI client).
#include <wx/docmdi.h>

class CWBrDocMDIChildFrame : public wxDocMDIChildFrame {
public:
    CWBrDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, wxWindowID id,
                         const wxString& title, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                         const wxString& name = "frame");
};
