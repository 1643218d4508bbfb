// The main frame's command table. Commands whose targets are not there yet
// are routed to OnCommandStub and do nothing.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CWMainFrame, wxDocMDIParentFrame)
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
