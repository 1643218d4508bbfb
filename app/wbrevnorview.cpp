/*
 * Connects one document to its child frame and canvas, and routes the main frame's view commands
 * to that canvas. OnCreate builds the frame and the canvas, which stay hidden until
 * ShowAndActivate shows them. OnClose detaches the canvas from the document and can destroy the
 * frame. Commands that change the picture go through IdleCanvas, so they do nothing while a
 * drawing runs; pause and stop reach the canvas directly. After a style change, ShowViewStyle
 * brings the frame's tools and the application's menu ticks in line with the canvas.
 */
#include "app/wbrevnorview.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <wx/aui/auibar.h>

#include <wx/slider.h>
#include <wx/textctrl.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrdocmdichildframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWBrevnorView, wxView);

// Each command has a menu id and a tool id mapped to the same handler, so the menu and the toolbar
// act alike. The depth slider reaches OnDepth both when its thumb is released and when its value
// changes.
wxBEGIN_EVENT_TABLE(CWBrevnorView, wxView)
    EVT_MENU(ID_ZOOM_IN, CWBrevnorView::OnZoomIn)
    EVT_MENU(ID_TOOL_ZOOM_IN2, CWBrevnorView::OnZoomIn)
    EVT_MENU(ID_ZOOM_OUT, CWBrevnorView::OnZoomOut)
    EVT_MENU(ID_TOOL_ZOOM_OUT2, CWBrevnorView::OnZoomOut)
    EVT_MENU(ID_FIT, CWBrevnorView::OnFit)
    EVT_MENU(ID_TOOL_FIT, CWBrevnorView::OnFit)
    EVT_MENU(ID_TOOL_PREVIOUS, CWBrevnorView::OnPrevious)
    EVT_MENU(ID_TOOL_NEXT, CWBrevnorView::OnNext)
    EVT_MENU(ID_REFRESH, CWBrevnorView::OnRefresh)
    EVT_MENU(ID_TOOL_REFRESH, CWBrevnorView::OnRefresh)
    EVT_MENU(ID_PAUSE_RESUME, CWBrevnorView::OnPause)
    EVT_MENU(ID_TOOL_PAUSE, CWBrevnorView::OnPause)
    EVT_MENU(ID_STOP_DRAWING, CWBrevnorView::OnStop)
    EVT_MENU(ID_TOOL_STOP, CWBrevnorView::OnStop)
    EVT_MENU(ID_FILL_OUTLINE, CWBrevnorView::OnFillOutline)
    EVT_MENU(ID_TOOL_FILL_MODE, CWBrevnorView::OnFillOutline)
    EVT_MENU(ID_TEXT_ONOFF, CWBrevnorView::OnTextOnOff)
    EVT_MENU(ID_TOOL_SHOW_TEXT, CWBrevnorView::OnTextOnOff)
    EVT_MENU_RANGE(ID_ARRAY_FILL, ID_ARRAY_OUTLINE, CWBrevnorView::OnArrayMode)
    EVT_MENU_RANGE(ID_TOOL_ARRAY_FILL, ID_TOOL_ARRAY_OUTLINE, CWBrevnorView::OnArrayMode)
    EVT_TEXT_ENTER(ID_SCALE_COMBO, CWBrevnorView::OnScaleCombo)
    EVT_COMMAND_SCROLL_THUMBRELEASE(ID_DEPTH_SLIDER, CWBrevnorView::OnDepth)
    EVT_COMMAND_SCROLL_CHANGED(ID_DEPTH_SLIDER, CWBrevnorView::OnDepth)
wxEND_EVENT_TABLE()

bool CWBrevnorView::OnCreate(wxDocument* doc, long)
{
    // Without a child frame there is nothing to draw in, so OnCreate reports failure to the
    // document framework.
    m_childFrame = wxGetApp().CreateChildFrame(doc, this);
    if (!m_childFrame)
        return false;
    SetFrame(m_childFrame);
    m_childFrame->SetTitle(wxString(' ', 12));
    auto* d = wxDynamicCast(doc, CWBrevnorDoc);
    // The canvas fills the frame's client area and gets the document cast to CWBrevnorDoc; a
    // document of another class gives it null.
    m_canvas = new CWBrevnorScrWindow(m_childFrame, d, wxPoint(0, 0), m_childFrame->GetClientSize());
    // Shown once the document has been opened.
    m_childFrame->Hide();
    Activate(true);
    return true;
}

void CWBrevnorView::OnDraw(wxDC*) {}

void CWBrevnorView::OnUpdate(wxView*, wxObject*)
{
    if (m_canvas)
        m_canvas->Refresh();
}

wxWindow* CWBrevnorView::GetCanvasWindow() const
{
    return m_canvas;
}

void CWBrevnorView::SetTitle(const wxString& title)
{
    if (m_canvas)
        m_canvas->SetParentTitle(title);
}

void CWBrevnorView::ShowAndActivate()
{
    if (m_childFrame) {
        m_childFrame->Show(true);
        m_childFrame->Activate();
    }
    Activate(true);
    if (m_canvas)
        m_canvas->Refresh();
}

bool CWBrevnorView::OnClose(bool deleteWindow)
{
    // A document that refuses to close vetoes the whole close, leaving the canvas and the frame
    // untouched.
    if (!GetDocument()->Close())
        return false;
    if (m_canvas) {
        // Ends a drawing first: nothing of the document is read after this.
        m_canvas->DetachDocument();
        m_canvas->ClearBackground();
        // The main frame keeps its own pointer to the current canvas; clearing it stops the frame
        // from using a canvas this view has let go of.
        if (CWMainFrame* f = GetMainFrame())
            if (f->m_currentCanvas == m_canvas)
                f->m_currentCanvas = nullptr;
        // The canvas is not deleted here: as a child window of the frame, it goes when the frame
        // is destroyed.
        m_canvas = nullptr;
    }
    if (m_childFrame)
        m_childFrame->SetTitle(wxTheApp->GetAppDisplayName());
    Activate(false);
    // When deleteWindow is false, the frame survives, titled with the application name, and only
    // loses its link to the canvas.
    if (deleteWindow && m_childFrame) {
        m_childFrame->Destroy();
        m_childFrame = nullptr;
        SetFrame(nullptr);
    }
    return true;
}

void CWBrevnorView::OnActivateView(bool activate, wxView*, wxView*)
{
    // Deactivation changes nothing, and neither does activation after OnClose has dropped the
    // canvas.
    if (!activate || !m_canvas)
        return;
    if (auto* doc = wxDynamicCast(GetDocument(), CWBrevnorDoc))
        doc->ShowInFrame();
}

CWBrevnorScrWindow* CWBrevnorView::IdleCanvas() const
{
    // Returns null while a drawing runs, so every handler that uses it ignores its command until
    // the drawing ends.
    return m_canvas && !m_canvas->IsDrawing() ? m_canvas : nullptr;
}

void CWBrevnorView::OnZoomIn(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->ZoomIn();
}

void CWBrevnorView::OnZoomOut(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->ZoomOut();
}

void CWBrevnorView::OnFit(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas()) {
        if (CWMainFrame* f = GetMainFrame())
            f->ClearZoomPercents();
        c->FitToWindow();
    }
}

void CWBrevnorView::OnPrevious(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->ZoomPrevious();
}

void CWBrevnorView::OnNext(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->ZoomNext();
}

void CWBrevnorView::OnRefresh(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->Invalidate();
}

void CWBrevnorView::OnPause(wxCommandEvent&)
{
    // Uses the canvas directly rather than IdleCanvas, because pausing must work during a drawing.
    // When TogglePauseDrawing returns false, the tool is left as it is.
    if (!m_canvas || !m_canvas->TogglePauseDrawing())
        return;
    // The Pause tool shows whether the drawing is paused, whichever way F7 came.
    if (CWMainFrame* f = GetMainFrame())
        if (wxAuiToolBar* bar = f->FindToolBarOf(ID_TOOL_PAUSE)) {
            // The tool's state is read back from the canvas rather than flipped, so it follows the
            // canvas and not the number of presses.
            bar->ToggleTool(ID_TOOL_PAUSE, m_canvas->IsDrawingPaused());
            bar->Refresh(false);
        }
}

void CWBrevnorView::OnStop(wxCommandEvent&)
{
    // Like pause, stop skips IdleCanvas because it acts on a drawing in progress.
    if (m_canvas)
        m_canvas->StopDrawing();
}

void CWBrevnorView::OnFillOutline(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas()) {
        c->ToggleFillOutline();
        ShowViewStyle(c);
    }
}

void CWBrevnorView::OnTextOnOff(wxCommandEvent&)
{
    if (CWBrevnorScrWindow* c = IdleCanvas()) {
        c->ToggleText();
        ShowViewStyle(c);
    }
}

void CWBrevnorView::OnArrayMode(wxCommandEvent& event)
{
    CWBrevnorScrWindow* c = IdleCanvas();
    if (!c)
        return;
    const int id = event.GetId();
    // The menu id and the tool id of one mode give the same result. Any other id in the two
    // ranges, the outline ids among them, sets outline mode.
    if (id == ID_ARRAY_FILL || id == ID_TOOL_ARRAY_FILL)
        c->SetArrayModeFill();
    else if (id == ID_ARRAY_EDGES || id == ID_TOOL_ARRAY_EDGES)
        c->SetArrayModeEdges();
    else
        c->SetArrayModeOutline();
    ShowViewStyle(c);
}

void CWBrevnorView::ShowViewStyle(CWBrevnorScrWindow* c)
{
    if (CWMainFrame* f = GetMainFrame())
        f->UpdateModeTools(c);
    // The fill tick is passed as the inverse of outline mode.
    wxGetApp().UpdateViewMenuChecks(c->GetArrayMode(), !c->IsOutlineMode(), c->IsShowText());
}

void CWBrevnorView::OnScaleCombo(wxCommandEvent& event)
{
    CWBrevnorScrWindow* c = IdleCanvas();
    std::int64_t percent = 0;
    // A busy canvas, or text that LeadingInteger rejects, leaves the scale unchanged. Otherwise
    // the number is read as a percent, so "150%" becomes a scale of 1.5.
    if (!c || !LeadingInteger(event.GetString(), percent))
        return;
    c->ZoomToScale(double(percent) / 100.0);
    c->Invalidate();
    c->UpdateZoomButtons();
}

bool LeadingInteger(const wxString& text, std::int64_t& value)
{
    // "150%" and "150x" give 150, "150.7" gives 150; nothing gives nothing, and neither
    // do more digits than 64 bits hold.
    const std::string s(text.utf8_str());
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9')
        return false;
    // Digits accumulate unsigned and are checked before each step. With v = 922337203685477580, a
    // next digit 7 gives (INT64_MAX − 7) / 10 = 922337203685477580, which v does not exceed, so v
    // reaches INT64_MAX. A digit 8 gives 922337203685477579, which v exceeds, so the function
    // returns false; "-9223372036854775808" is rejected the same way.
    std::uint64_t v = 0;
    const std::uint64_t limit = std::uint64_t(INT64_MAX);
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned d = unsigned(s[i] - '0');
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    // The limit keeps v within the int64 range, so negating it cannot overflow.
    value = negative ? -std::int64_t(v) : std::int64_t(v);
    return true;
}

void CWBrevnorView::OnDepth(wxScrollEvent& event)
{
    // Skip lets the frame's own slider handler see the event too; the canvas takes the new depth
    // only when it is idle.
    event.Skip();  // the frame shows the value as well
    if (CWBrevnorScrWindow* c = IdleCanvas())
        c->SetDisplayDepth(event.GetPosition());
}
