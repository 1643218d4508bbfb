// The main frame's state while drawing and with documents open, and the controls
// of its bars: the scale box, the Depth slider and the grid tools.
#include <cmath>
#include <cstdint>
#include <limits>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/canvasdialogs.h"
#include "canvas/wbrevnorscrwindow.h"

void CWMainFrame::SetDrawingState(bool drawing)
{
    wxGetApp().EnableMenusWhileDrawing(drawing);
    // Adding a file changes the library the drawing reads.
    if (wxMenu* file = wxGetApp().GetFileMenu())
        if (file->FindItem(ID_ADD_FILE))
            file->Enable(ID_ADD_FILE, !drawing);
    EnableTools(!drawing);
    for (int id : {ID_TOOL_PAUSE, ID_TOOL_STOP})
        if (wxAuiToolBar* bar = FindToolBarOf(id)) {
            bar->EnableTool(id, drawing);
            if (!drawing)
                bar->ToggleTool(id, false);  // a stopped or finished drawing is not paused
            bar->Refresh(false);
        }
}

void CWMainFrame::UpdateToolsForDocuments(const wxDocument* going)
{
    wxDocManager* m = GetDocumentManager();
    size_t count = 0;
    if (m)
        for (const wxDocument* d : m->GetDocumentsVector())
            count += d != going;
    const bool has = count > 0;
    for (int id : {ID_TOOL_PAUSE, ID_TOOL_STOP})
        if (wxAuiToolBar* bar = FindToolBarOf(id)) {
            bar->ToggleTool(id, false);
            bar->Refresh(false);
        }
    EnableTools(has);
    wxGetApp().EnableDocumentMenus(has, this);
    if (!has) {
        SetStatusMessage(" ", 1);
        ResetDepth();
    }
    // A document that still draws keeps the tools and menus of a running drawing.
    if (IsAnyDocumentDrawing(going))
        SetDrawingState(true);
}

bool CWMainFrame::IsAnyDocumentDrawing(const wxDocument* except) const
{
    wxDocManager* m = GetDocumentManager();
    if (!m)
        return false;
    for (wxDocument* d : m->GetDocumentsVector()) {
        auto* view = d != except ? wxDynamicCast(d->GetFirstView(), CWBrevnorView) : nullptr;
        CWBrevnorScrWindow* canvas = view ? view->GetCanvas() : nullptr;
        if (canvas && canvas->IsDrawing())
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ scale box

void CWMainFrame::SetZoomPercent(double percent)
{
    if (!m_scaleCombo || !std::isfinite(percent))
        return;
    // 64-bit: a far zoom's percentage does not fit an int.
    const double t = std::trunc(percent);
    const double limit = 9.2e18;
    const long long value = t >= limit ? (long long)limit : t <= -limit ? -(long long)limit : (long long)t;
    const wxString text = wxString::Format("%lld%%", value);
    const int found = m_scaleCombo->FindString(text, false);
    if (found != wxNOT_FOUND) {
        m_scaleCombo->SetSelection(found);
        return;
    }
    // The list keeps 16 texts: the first stays, the oldest of the others goes.
    const int count = int(m_scaleCombo->GetCount());
    if (count > 15)
        m_scaleCombo->Delete(static_cast<unsigned>(count - 15));
    m_scaleCombo->Append(text);
    m_scaleCombo->SetSelection(int(m_scaleCombo->GetCount()) - 1);
}

void CWMainFrame::ClearZoomPercents()
{
    if (m_scaleCombo)
        m_scaleCombo->Clear();
}

// ------------------------------------------------------------------ depth

void CWMainFrame::SetDepthRange(int n)
{
    if (m_depthSlider && n != 0)
        m_depthSlider->SetRange(1, n);
}

void CWMainFrame::SetDepth(int n)
{
    if (m_depthSlider)
        m_depthSlider->SetValue(n);
    SetDepthValue(n);
}

void CWMainFrame::SetDepthValue(int n)
{
    m_hierarchyDepth = n;
    if (m_depthText)
        m_depthText->SetLabel(wxString::Format("%d", n));
}

void CWMainFrame::ResetDepth()
{
    SetDepthRange(kDepthRangeAtStart);
    SetDepth(1);
    m_hierarchyDepth = 0;  // no document's depth
}

int CWMainFrame::GetDepthValue() const
{
    return m_depthSlider ? m_depthSlider->GetValue() : 0;
}

void CWMainFrame::OnDepth(wxScrollEvent& event)
{
    // The view redraws its canvas at the new depth; here the frame shows it.
    event.Skip();
    if (!GetCurrentViewCanvas() || !m_depthSlider)
        return;
    const int value = m_depthSlider->GetValue();
    if (value >= 1)
        SetDepthValue(value);
}

// ------------------------------------------------------------------ grid

bool CWMainFrame::SetGridSpacing(double spacing)
{
    // A spacing that is not a positive, finite float would stop the grid from advancing.
    if (!std::isfinite(spacing) || !(spacing > 0) || spacing > std::numeric_limits<float>::max())
        return false;
    const float f = float(spacing);
    if (!(f > 0))
        return false;
    m_gridSpacing = f;
    return true;
}

void CWMainFrame::OnGridSetup(wxCommandEvent&)
{
    float spacing = m_gridSpacing;
    bool draw = m_drawGrid;
    CWBrevnorScrWindow* c = GetCurrentViewCanvas();
    CanvasDialogRequest r(CanvasDialogKind::kGridOptions, this, c, c ? c->GetDocument() : nullptr);
    r.gridSpacing = &spacing;
    r.drawGrid = &draw;
    if (RunModalCanvasDialog(r) != wxID_OK)
        return;
    bool changed = false;
    // A NaN counts as different, and is refused as any spacing that is not positive.
    if (!(spacing == m_gridSpacing))
        changed = SetGridSpacing(spacing);
    if (draw != m_drawGrid) {
        m_drawGrid = draw;
        changed = true;
        if (wxAuiToolBar* bar = FindToolBarOf(ID_TOOL_GRID_ONOFF))
            bar->ToggleTool(ID_TOOL_GRID_ONOFF, m_drawGrid);
    }
    if (changed)
        ApplyDisplaySettingsToViews();
}

void CWMainFrame::OnCoarseGrid(wxCommandEvent&)
{
    if (SetGridSpacing(double(m_gridSpacing) * 2.0))
        ApplyDisplaySettingsToViews();
}

void CWMainFrame::OnFinerGrid(wxCommandEvent&)
{
    if (SetGridSpacing(double(m_gridSpacing) * 0.5))
        ApplyDisplaySettingsToViews();
}

void CWMainFrame::OnGridOnOff(wxCommandEvent&)
{
    m_drawGrid = !m_drawGrid;
    if (wxAuiToolBar* bar = FindToolBarOf(ID_TOOL_GRID_ONOFF)) {
        bar->ToggleTool(ID_TOOL_GRID_ONOFF, m_drawGrid);
        bar->Refresh(false);
    }
    ApplyDisplaySettingsToViews();
}
