// The main frame's command table. Commands whose targets are not there yet
// are routed to OnCommandStub and do nothing.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "canvas/wbrevnorscrwindow.h"

namespace {
int FrameMouseMode()
{
    const CWMainFrame* f = GetMainFrame();
    return f ? f->GetMouseMode() : MM_BROWSE;
}

// The canvases act on the frame's mouse mode.
const bool g_modeSourceSet = (CWBrevnorScrWindow::SetMouseModeSource(&FrameMouseMode), true);
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CWMainFrame, wxDocMDIParentFrame)
    // Ahead of the stub ranges below: the first matching entry wins.
    EVT_MENU(ID_MODE_BROWSE, CWMainFrame::SetBrowseMode)
    EVT_MENU(ID_TOOL_SELECT, CWMainFrame::SetBrowseMode)
    EVT_MENU(ID_MODE_ZOOM_IN, CWMainFrame::SetZoomInMode)
    EVT_MENU(ID_TOOL_ZOOM_IN_MODE, CWMainFrame::SetZoomInMode)
    EVT_MENU(ID_MODE_ZOOM_OUT, CWMainFrame::SetZoomOutMode)
    EVT_MENU(ID_TOOL_ZOOM_OUT_MODE, CWMainFrame::SetZoomOutMode)
    EVT_MENU(ID_MODE_PAN, CWMainFrame::SetPanMode)
    EVT_MENU(ID_TOOL_PAN, CWMainFrame::SetPanMode)
    EVT_MENU(ID_ADD_FILE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_ADD, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_CLOSE_DOC, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_CLOSE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_CLOSE_ALL, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_SAVE_IMAGE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_SAVE_FILE, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_PRINT_PREVIEW, ID_PRINT, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_EXTRACT_REGION, ID_LAYOUT_OPTIONS, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_SUPPORT, ID_ABOUT, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_HELP, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_STATUS_BAR, CWMainFrame::OnStatusBar)
    EVT_MENU_RANGE(ID_TB_FILE, ID_TB_HELP, CWMainFrame::OnToolbarsMenu)
    EVT_MENU(ID_REFRESH, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_PAUSE_RESUME, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_STOP_DRAWING, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_GOTO, ID_MODE_RULER, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_ZOOM_IN, ID_TEXT_ONOFF, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_ARRAY_FILL, ID_ARRAY_OUTLINE, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_CLEAR_RULERS, ID_3D_VIEW, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_TOOL_SELECT, ID_TOOL_ARRAY_OUTLINE, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_TOOL_GRID_SETUP, ID_TOOL_INSERT_CELL, CWMainFrame::OnCommandStub)
    EVT_TEXT_ENTER(ID_SCALE_COMBO, CWMainFrame::OnCommandStub)
    EVT_COMMAND_SCROLL_THUMBRELEASE(ID_DEPTH_SLIDER, CWMainFrame::OnDepthStub)
    EVT_COMMAND_SCROLL_CHANGED(ID_DEPTH_SLIDER, CWMainFrame::OnDepthStub)
wxEND_EVENT_TABLE()
// clang-format on

void CWMainFrame::OnCommandStub(wxCommandEvent&) {}

void CWMainFrame::OnDepthStub(wxScrollEvent&) {}

void CWMainFrame::OnToolbarsMenu(wxCommandEvent& event)
{
    if (!wxGetApp().GetToolbarsMenu())
        return;
    static const char* const kPanes[] = {"tbfile",    "tbnavig",   "tbdisplay", "tblayers",
                                         "tbdrawprc", "tbviewsty", "tbarrview", "tbgrid",
                                         "tbruler",   "tbhelp"};
    const int index = event.GetId() - ID_TB_FILE;
    if (index < 0 || index >= 10)
        return;
    wxAuiPaneInfo& pane = m_auiManager.GetPane(kPanes[index]);
    if (!pane.IsOk())
        return;
    pane.Show(!pane.IsShown());
    m_auiManager.Update();
}

void CWMainFrame::OnStatusBar(wxCommandEvent&)
{
    wxStatusBar* bar = GetStatusBar();
    wxMenu* view = wxGetApp().GetViewMenu();
    if (!bar || !view)
        return;
    const bool show = !bar->IsShown();
    bar->Show(show);
    view->Check(ID_STATUS_BAR, show);
    SendSizeEvent();
}

void CWMainFrame::SetMouseMode(int mode)
{
    if (mode < MM_BROWSE || mode > MM_RULER)
        mode = MM_BROWSE;
    // The zoom modes show the stock magnifier.
    if (mode == MM_ZOOM_IN || mode == MM_ZOOM_OUT)
        m_modeCursors[1] = wxCursor(wxCURSOR_MAGNIFIER);
    m_mouseMode = mode;
    SetCursorOnAllViews(GetModeCursor());
    UpdateModeTools();
    // Only the radio item follows: which menus are enabled is up to the
    // document and drawing state, not to the mode.
    if (wxMenu* nav = wxGetApp().GetNavigationMenu())
        if (nav->FindItem(ID_MODE_BROWSE + mode))
            nav->Check(ID_MODE_BROWSE + mode, true);
}

void CWMainFrame::UpdateModeTools()
{
    static const int kTools[] = {ID_TOOL_SELECT, ID_TOOL_ZOOM_IN_MODE, ID_TOOL_ZOOM_OUT_MODE, ID_TOOL_PAN,
                                 ID_TOOL_RULER};
    for (int i = 0; i < 5; ++i)
        if (wxAuiToolBar* bar = FindToolBarOf(kTools[i])) {
            bar->ToggleTool(kTools[i], m_mouseMode == i);
            bar->Refresh(false);
        }
}

void CWMainFrame::SetBrowseMode(wxCommandEvent&)
{
    SetMouseMode(MM_BROWSE);
}

void CWMainFrame::SetZoomInMode(wxCommandEvent&)
{
    SetMouseMode(MM_ZOOM_IN);
}

void CWMainFrame::SetZoomOutMode(wxCommandEvent&)
{
    SetMouseMode(MM_ZOOM_OUT);
}

void CWMainFrame::SetPanMode(wxCommandEvent&)
{
    SetMouseMode(MM_PAN);
}
