// The main frame's mouse modes: the navigation modes, the edit bar's modes, the
// modes of an extraction and a cell placement, and the tools that show them.
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/textdlg.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/canvasdialogs.h"
#include "canvas/wbrevnorscrwindow.h"

namespace {
const int kNavigationTools[] = {ID_TOOL_SELECT, ID_TOOL_ZOOM_IN_MODE, ID_TOOL_ZOOM_OUT_MODE, ID_TOOL_PAN,
                                ID_TOOL_RULER};
const int kEditTools[] = {ID_TOOL_SELECT_OBJECTS, ID_TOOL_MOVE_CORNER, ID_TOOL_DRAW_RECTANGLE,
                          ID_TOOL_DRAW_POLYGON,   ID_TOOL_DRAW_PATH,   ID_TOOL_DRAW_TEXT};
}  // namespace

void CWMainFrame::SetMouseMode(int mode)
{
    if (mode < MM_BROWSE || mode > MM_EXTRACT_REGION)
        mode = MM_BROWSE;
    // The zoom modes show the stock magnifier.
    if (mode == MM_ZOOM_IN || mode == MM_ZOOM_OUT)
        m_modeCursors[1] = wxCursor(wxCURSOR_MAGNIFIER);
    m_mouseMode = mode;
    SetCursorOnAllViews(GetModeCursor());
    UpdateModeTools();
    // Only the radio item follows: which menus are enabled is up to the document and
    // drawing state, not to the mode (a mode set while drawing must leave them off).
    if (mode <= MM_RULER)
        if (wxMenu* nav = wxGetApp().GetNavigationMenu())
            if (wxMenuItem* item = nav->FindItem(ID_MODE_BROWSE + mode)) {
                // Radio items checked while disabled confuse GTK (a later check of the first
                // one does nothing); disabled, they follow the mode when they are enabled.
                if (item->IsEnabled())
                    item->Check(true);
            }
}

void CWMainFrame::UpdateModeTools(CWBrevnorScrWindow* canvas)
{
    auto toggle = [this](int id, bool on) {
        if (wxAuiToolBar* bar = FindToolBarOf(id))
            bar->ToggleTool(id, on);
    };
    for (int i = 0; i < 5; ++i)
        toggle(kNavigationTools[i], m_mouseMode == i);
    // The edit tools are released as soon as the mode is not theirs.
    for (int i = 0; i < 6; ++i)
        toggle(kEditTools[i], m_mouseMode == MM_SELECT_OBJECTS + i);
    if (canvas) {
        for (int i = 0; i < 3; ++i)
            toggle(ID_TOOL_ARRAY_FILL + i, canvas->GetArrayMode() == i);
        toggle(ID_TOOL_SHOW_TEXT, canvas->IsShowText());
        toggle(ID_TOOL_FILL_MODE, !canvas->IsOutlineMode());
    }
    for (wxAuiToolBar* bar : m_toolBars)
        if (bar)
            bar->Refresh(false);
    if (m_scaleCombo)
        m_scaleCombo->Refresh();
    if (m_depthSlider)
        m_depthSlider->Refresh();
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

void CWMainFrame::SetRulerMode(wxCommandEvent&)
{
    SetMouseMode(MM_RULER);
}

bool CWMainFrame::CannotDraw()
{
    wxDocManager* m = GetDocumentManager();
    wxView* view = m ? m->GetCurrentView() : nullptr;
    if (!view) {
        wxMessageBox("Please load layout or start a new.", "Message", wxOK, this);
        return true;
    }
    auto* doc = wxDynamicCast(view->GetDocument(), CWBrevnorDoc);
    return !doc || !doc->GetDrawingLayerStyle();
}

bool CWMainFrame::AskText()
{
    m_nextText = std::string(wxGetTextFromUser("Please enter the text:", "Text", "", this).utf8_str());
    return !m_nextText.empty();
}

void CWMainFrame::OnEditMode(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < ID_TOOL_SELECT_OBJECTS || id > ID_TOOL_DRAW_TEXT)
        return;
    // The mode is set in any case; the canvas shows its cursor at the next mouse move.
    m_mouseMode = MM_SELECT_OBJECTS + (id - ID_TOOL_SELECT_OBJECTS);
    UpdateModeTools();
    wxAuiToolBar* bar = m_toolBars[TB_EDIT];
    if (!bar)
        return;
    bool pressed = true;
    if (id >= ID_TOOL_DRAW_RECTANGLE) {
        pressed = !CannotDraw();
        if (pressed && id == ID_TOOL_DRAW_TEXT)
            pressed = AskText();
    }
    for (int tool : kEditTools)
        bar->ToggleTool(tool, tool == id && pressed);
    bar->Refresh(false);
}

void CWMainFrame::OnInsertCell(wxCommandEvent&)
{
    wxDocManager* m = GetDocumentManager();
    wxView* view = m ? m->GetCurrentView() : nullptr;
    auto* doc = view ? wxDynamicCast(view->GetDocument(), CWBrevnorDoc) : nullptr;
    if (!doc) {
        // No layout to place a cell in: start a new one, as File > New does.
        if (m) {
            wxCommandEvent fileNew(wxEVT_MENU, wxID_NEW);
            m->ProcessEvent(fileNew);
        }
        return;
    }
    auto* v = wxDynamicCast(view, CWBrevnorView);
    CWBrevnorScrWindow* canvas = v ? v->GetCanvas() : nullptr;
    if (!canvas)
        return;
    // The dialog lists the document's structures itself.
    RunModalCanvasDialog(CanvasDialogRequest(CanvasDialogKind::kInsertCell, this, canvas, doc));
}
