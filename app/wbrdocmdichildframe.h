#pragma once
// The child window of a view (a page of the main frame's MDI client). It holds
// the canvas, which redraws by itself when it grows; a maximize redraws once
// until the next enlarging resize.
#include <wx/docmdi.h>

class CWBrDocMDIChildFrame : public wxDocMDIChildFrame {
public:
    CWBrDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, wxWindowID id,
                         const wxString& title, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                         const wxString& name = "frame");
    // Gives memory back as the document does: the canvas and its pictures go with the
    // frame, after the document.
    ~CWBrDocMDIChildFrame() override;

    // Activates the view, then the child.
    void Activate() override;
    bool IsRedrawnAfterMaximize() const { return m_redrawnAfterMaximize; }

private:
    void OnMaximize(wxMaximizeEvent& event);
    void OnSize(wxSizeEvent& event);

    wxSize m_lastSize;
    bool m_redrawnAfterMaximize = false;

    wxDECLARE_EVENT_TABLE();
};
