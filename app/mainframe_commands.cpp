// The main frame's command table, and the commands that act on the current
// view's canvas. Zoom, fit, refresh, drawing control and view style reach the
// view first (app/wbrevnorview.cpp); the mode commands are in
// app/mainframe_modes.cpp, the bar controls in app/mainframe_controls.cpp.
// Commands whose targets are not there yet are routed to OnCommandStub.
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/canvasdialogs.h"
#include "canvas/wbrevnorscrwindow.h"

namespace {
// The canvases' source for the mouse mode. With no main frame they act as in browse mode.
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
    EVT_MENU(ID_MODE_RULER, CWMainFrame::SetRulerMode)
    EVT_MENU(ID_TOOL_RULER, CWMainFrame::SetRulerMode)
    EVT_MENU_RANGE(ID_TOOL_SELECT_OBJECTS, ID_TOOL_DRAW_TEXT, CWMainFrame::OnEditMode)
    EVT_MENU(ID_TOOL_INSERT_CELL, CWMainFrame::OnInsertCell)
    EVT_MENU(ID_TOOL_GRID_SETUP, CWMainFrame::OnGridSetup)
    EVT_MENU(ID_TOOL_COARSE_GRID, CWMainFrame::OnCoarseGrid)
    EVT_MENU(ID_TOOL_FINER_GRID, CWMainFrame::OnFinerGrid)
    EVT_MENU(ID_TOOL_GRID_ONOFF, CWMainFrame::OnGridOnOff)
    EVT_MENU_RANGE(ID_EXTRACT_REGION, ID_LAYOUT_OPTIONS, CWMainFrame::OnCanvasCommand)
    EVT_MENU_RANGE(ID_GOTO, ID_OVERLAY, CWMainFrame::OnCanvasCommand)
    EVT_MENU_RANGE(ID_LAYERS, ID_STRUCTURES, CWMainFrame::OnCanvasCommand)
    EVT_MENU_RANGE(ID_CLEAR_RULERS, ID_REMOVE_LAST_RULER, CWMainFrame::OnCanvasCommand)
    EVT_MENU_RANGE(ID_TOOL_RULER_REMOVE_LAST, ID_TOOL_RULER_REMOVE_ALL, CWMainFrame::OnCanvasCommand)
    EVT_MENU(ID_RULER_OPTIONS, CWMainFrame::OnRulerOptions)
    EVT_MENU(ID_TOOL_RULER_OPTIONS, CWMainFrame::OnRulerOptions)
    EVT_MENU(ID_ADD_FILE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_ADD, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_CLOSE_DOC, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_CLOSE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_CLOSE_ALL, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_SAVE_IMAGE, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_SAVE_FILE, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_PRINT_PREVIEW, ID_PRINT, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_SUPPORT, ID_ABOUT, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_TOOL_HELP, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_STATUS_BAR, CWMainFrame::OnStatusBar)
    EVT_MENU_RANGE(ID_TB_FILE, ID_TB_HELP, CWMainFrame::OnToolbarsMenu)
    EVT_MENU(ID_REFRESH, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_PAUSE_RESUME, CWMainFrame::OnCommandStub)
    EVT_MENU(ID_STOP_DRAWING, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_ZOOM_IN, ID_TEXT_ONOFF, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_ARRAY_FILL, ID_ARRAY_OUTLINE, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_PREFERENCES, ID_3D_VIEW, CWMainFrame::OnCommandStub)
    EVT_MENU_RANGE(ID_TOOL_SELECT, ID_TOOL_ARRAY_OUTLINE, CWMainFrame::OnCommandStub)
    EVT_TEXT_ENTER(ID_SCALE_COMBO, CWMainFrame::OnCommandStub)
    EVT_COMMAND_SCROLL_THUMBRELEASE(ID_DEPTH_SLIDER, CWMainFrame::OnDepth)
    EVT_COMMAND_SCROLL_CHANGED(ID_DEPTH_SLIDER, CWMainFrame::OnDepth)
wxEND_EVENT_TABLE()
// clang-format on

void CWMainFrame::OnCommandStub(wxCommandEvent&) {}

void CWMainFrame::OnToolbarsMenu(wxCommandEvent& event)
{
    // Does nothing while the app has no toolbars menu.
    if (!wxGetApp().GetToolbarsMenu())
        return;
    // Indexed by the offset of the command id from ID_TB_FILE. For example, ID_TB_FILE + 3 toggles
    // "tblayers". The order must follow the ids ID_TB_FILE to ID_TB_HELP.
    static const char* const kPanes[] = {"tbfile",    "tbnavig",   "tbdisplay", "tblayers",
                                         "tbdrawprc", "tbviewsty", "tbarrview", "tbgrid",
                                         "tbruler",   "tbhelp"};
    const int index = event.GetId() - ID_TB_FILE;
    // The bound 10 is the number of entries in kPanes, so ids outside the table are ignored and
    // never read past its end.
    if (index < 0 || index >= 10)
        return;
    wxAuiPaneInfo& pane = m_auiManager.GetPane(kPanes[index]);
    // A pane name the manager does not know gives an invalid info, and the handler stops.
    if (!pane.IsOk())
        return;
    pane.Show(!pane.IsShown());
    // Show only changes the pane info. Update applies it to the frame's layout.
    m_auiManager.Update();
}

void CWMainFrame::OnStatusBar(wxCommandEvent&)
{
    wxStatusBar* bar = GetStatusBar();
    wxMenu* view = wxGetApp().GetViewMenu();
    if (!bar || !view)
        return;
    // The new state comes from the bar's current visibility, and the View menu check is set to
    // match it.
    const bool show = !bar->IsShown();
    bar->Show(show);
    view->Check(ID_STATUS_BAR, show);
    // Makes the frame lay out its client area again, now that the status bar has been added or
    // removed.
    SendSizeEvent();
}

CWBrevnorScrWindow* CWMainFrame::GetCurrentViewCanvas() const
{
    wxDocManager* m = GetDocumentManager();
    // Views of other classes cast to null, and so does the case with no document manager.
    auto* view = m ? wxDynamicCast(m->GetCurrentView(), CWBrevnorView) : nullptr;
    // A view with no document gives no canvas, so no canvas command runs on it.
    return view && view->GetDocument() ? view->GetCanvas() : nullptr;
}

void CWMainFrame::OnCanvasCommand(wxCommandEvent& event)
{
    // Every canvas command is ignored while no view canvas is current.
    CWBrevnorScrWindow* c = GetCurrentViewCanvas();
    if (!c)
        return;
    switch (event.GetId()) {
    case ID_EXTRACT_REGION: c->BeginExtractRegion(); break;
    case ID_CLEAR_EXTRACT: c->ClearExtractBand(); break;
    case ID_LAYOUT_OPTIONS: c->ShowLayoutOptions(); break;
    case ID_GOTO: c->ShowGoToLocation(); break;
    case ID_OVERLAY: c->ShowOverlayStructures(); break;
    case ID_LAYERS: c->ShowLayersDialog(); break;
    case ID_HIERARCHY: c->ShowHierarchyDialog(); break;
    case ID_STRUCTURES: c->ShowStructureSelection(); break;
    // The menu id and the toolbar id run the same canvas action. The next pair does the same.
    case ID_CLEAR_RULERS:
    case ID_TOOL_RULER_REMOVE_ALL: c->ClearRulers(); break;
    case ID_REMOVE_LAST_RULER:
    case ID_TOOL_RULER_REMOVE_LAST: c->RemoveLastRuler(); break;
    // Ids inside the bound ranges that have no case here do nothing.
    default: break;
    }
}

void CWMainFrame::OnRulerOptions(wxCommandEvent&)
{
    // Runs the ruler options dialog modally for the current canvas and its document. Without a
    // canvas nothing opens.
    if (CWBrevnorScrWindow* c = GetCurrentViewCanvas())
        RunModalCanvasDialog(CanvasDialogRequest(CanvasDialogKind::kRulerOptions, this, c, c->GetDocument()));
}
