/*
 * Child frame that holds one view's canvas. Its destructor queues a return of freed memory for the
 * next idle moment. A maximize asks the canvas for one full redraw, and any resize that enlarges
 * the client area allows the next maximize to redraw again. Activation activates the view before
 * the frame.
 */
#include "app/wbrdocmdichildframe.h"

#include "app/memoryreturn.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"

wxBEGIN_EVENT_TABLE(CWBrDocMDIChildFrame, wxDocMDIChildFrame)
    EVT_MAXIMIZE(CWBrDocMDIChildFrame::OnMaximize)
    EVT_SIZE(CWBrDocMDIChildFrame::OnSize)
wxEND_EVENT_TABLE()

CWBrDocMDIChildFrame::CWBrDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent,
                                           wxWindowID id, const wxString& title, const wxPoint& pos,
                                           const wxSize& size, long style, const wxString& name)
    : wxDocMDIChildFrame(doc, view, parent, id, title, pos, size, style, name)
{
}

CWBrDocMDIChildFrame::~CWBrDocMDIChildFrame()
{
    ReturnMemoryWhenIdle();
}

void CWBrDocMDIChildFrame::Activate()
{
    if (wxView* v = GetView())
        v->Activate(true);
    wxDocMDIChildFrame::Activate();
}

void CWBrDocMDIChildFrame::OnMaximize(wxMaximizeEvent& event)
{
    event.Skip();
    auto* view = wxDynamicCast(GetView(), CWBrevnorView);
    CWBrevnorScrWindow* canvas = view ? view->GetCanvas() : nullptr;
    // No redraw happens while the canvas is drawing, and the flag then stays false, so a later
    // maximize can still ask for the redraw.
    if (IsMaximized() && canvas && !canvas->IsDrawing() && !m_redrawnAfterMaximize) {
        canvas->Invalidate();
        m_redrawnAfterMaximize = true;
    }
}

void CWBrDocMDIChildFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();  // the frame lays the canvas out; the canvas decides on a redraw
    const wxSize s = GetClientSize();
    // Growth in either dimension re-arms the maximize redraw. Shrinking does not; a shrink still
    // updates the size it is compared against.
    if (s.x > m_lastSize.x || s.y > m_lastSize.y)
        m_redrawnAfterMaximize = false;
    m_lastSize = s;
}
