// The canvas's editing tools: the feedback of the drawing tools (the clicked points and
// the rubber edges to the pointer), the edges of a vertex being dragged, and placing a
// cell (its outline following the pointer, a reference at every click until Escape).
#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dc.h>
#include <wx/msgdlg.h>

#include "canvas/cellplacement.h"
#include "canvas/overlays.h"
#include "canvas/selectcond.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"

namespace {

// The frame's modes used here (app/commandids.h holds the same values).
enum { kDrawPolygon = 8, kDrawPath = 9, kPlaceCell = 11 };

}  // namespace

void CWBrevnorScrWindow::BeginEdit()
{
    StopBeforeChange();
    if (m_document)
        m_document->NoteLayoutChange();
}

// ------------------------------------------------------------------ drawing tools

void CWBrevnorScrWindow::DrawPolygonRubber(const wxPoint& to)
{
    m_rubberEnd = to;
    Refresh(false);
}

void CWBrevnorScrWindow::DrawPathRubber(const wxPoint& to)
{
    m_rubberEnd = to;
    Refresh(false);
}

bool CWBrevnorScrWindow::EditFeedbackPen(wxPen& pen, const wxColour& fallback) const
{
    ICanvasFrame* f = GetCanvasFrame();
    if (!f) {
        pen = wxPen(fallback, 2, wxPENSTYLE_SOLID);
        return true;
    }
    // The layer the element will be drawn on; no layer chosen, no feedback.
    return f->GetSelectedLayerPen(pen);
}

void CWBrevnorScrWindow::PaintEditFeedback(wxDC& dc)
{
    const int mode = CurrentFrameMode();
    wxPen pen;
    if ((mode == kDrawPolygon || mode == kDrawPath) && !m_points.empty() && EditFeedbackPen(pen, *wxRED)) {
        dc.SetPen(pen);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        if (m_points.size() > 1)
            dc.DrawLines(int(m_points.size()), m_points.data());
        if (m_buttonCount != 0 && m_rubberEnd != wxPoint(-1, -1) && m_rubberEnd != m_points.back() &&
            EditFeedbackPen(pen, GetForegroundColour())) {
            dc.SetPen(pen);
            dc.DrawLine(m_points.back(), m_rubberEnd);
            if (mode == kDrawPolygon)
                dc.DrawLine(m_points.front(), m_rubberEnd);
        }
    }
    if (mode == kPlaceCell && m_placement && m_havePointer)
        PaintCellOutline(dc);
}

// ------------------------------------------------------------------ vertex drag

void CWBrevnorScrWindow::VertexDragOverlay(VertexDragEdges& out) const
{
    out.neighbours = 0;
    const CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    const CGDSElement* e = sel ? sel->picked : nullptr;
    if (m_band != BandKind::kVertexEdges || m_edgeCount < 1 || !e || !e->GetLibrary())
        return;
    const int n = e->GetNumPoints();
    const int at[3] = {m_edgeNeighbours[0], m_edgeNeighbours[1], sel->pickedVertex};
    for (int i : at)
        if (i < 0 || i >= n)
            return;
    std::vector<std::int32_t> xy(2 * std::size_t(n));
    if (!e->DecodeXY(xy.data()))
        return;
    // At the very pixels the picture has the element's edges on, so that they invert away.
    const CCanvasMapping m = Mapping();
    Affine unit;
    unit.a = unit.d = e->GetUnit();
    const Affine toPixels =
        PictureTransform(m.fitScale, m.originX, m.originY, m.layoutHeight, m.view).Then(unit);
    double px[6];
    for (int i = 0; i < 3; ++i)
        toPixels.Apply(xy[2 * std::size_t(at[i])], xy[2 * std::size_t(at[i]) + 1], px[2 * i], px[2 * i + 1]);
    for (double& v : px)
        v = std::trunc(v);
    std::copy(px, px + 4, out.ends);
    std::copy(px + 4, px + 6, out.vertex);
    out.pointer[0] = m_bandEnd.x;
    out.pointer[1] = m_bandEnd.y;
    // The width and style of the chosen layer's pen, else a 2-pixel solid one (the edges
    // invert the picture, so no colour shows).
    wxPen pen;
    ICanvasFrame* f = GetCanvasFrame();
    if (!f || !f->GetSelectedLayerPen(pen))
        pen = wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID);
    out.pen.width = pen.GetWidth();
    out.pen.style = int(pen.GetStyle());  // the toolkit's pen styles are the raster device's
    out.neighbours = m_edgeCount;
}

// ------------------------------------------------------------------ cell placement

bool CWBrevnorScrWindow::BeginCellPlacement(CGDSStructure* s, std::unique_ptr<CellPlacement> p)
{
    if (!s || !p || !m_document)
        return false;
    // Boxes are computed now for a structure nobody looked at yet: no drawing may read them.
    BeginEdit();
    m_document->PrepareToPlace(s);
    double box[4];
    const bool hasBox = s->GetBBox(&box[0], &box[1], &box[2], &box[3]);
    if (p->kind == CellPlacement::kSingle && !hasBox && s->GetElementCount() == 0) {
        wxMessageBox("Could not insert empty structure!", "Message", wxOK, this);
        return false;
    }
    p->structure = s;
    p->BuildOutline(hasBox ? box : nullptr);
    const int mode = CurrentFrameMode();
    // Another placement started meanwhile keeps the mode that was there before it.
    p->savedMouseMode = (mode == kPlaceCell && m_placement) ? m_placement->savedMouseMode : mode;
    m_placement = std::move(p);
    m_havePointer = false;
    m_lastPoint = wxPoint(-1, -1);
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetInsertCellMode();
    SetFocus();
    Refresh(false);
    return true;
}

bool CWBrevnorScrWindow::PixelToWorld(const wxPoint& p, double* w) const
{
    if (!m_document || !m_document->GetActiveExtent())
        return false;
    const int q[2] = {p.x, p.y};
    DeviceToWorld(q, w);
    return true;
}

void CWBrevnorScrWindow::MoveCellOutline(const wxPoint& to)
{
    double w[2] = {0, 0};
    if (!m_placement || !PixelToWorld(to, w))
        return;
    m_placePointer[0] = w[0];
    m_placePointer[1] = w[1];
    m_havePointer = true;
    m_lastPoint = to;
    Refresh(false);
}

void CWBrevnorScrWindow::PaintCellOutline(wxDC& dc)
{
    const wxSize cs = GetClientSize();
    auto clamp = [&cs](int v, int hi) { return std::min(std::max(v, 0), std::max(hi, 0)); };
    const wxColour bg = m_bgColour.IsOk() ? m_bgColour : wxColour(192, 192, 192);
    dc.SetPen(wxPen(wxColour(255 - bg.Red(), 255 - bg.Green(), 255 - bg.Blue()), 2, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const bool corners = m_placement->InstanceCount() > CellPlacement::kMaxOutlined;
    for (size_t k = 0; k < m_placement->outline.size(); ++k) {
        const std::array<double, 8>& r = m_placement->outline[k];
        wxPoint ring[5];
        for (int i = 0; i < 4; ++i) {
            const double w[2] = {r[size_t(2 * i)] + m_placePointer[0], r[size_t(2 * i + 1)] + m_placePointer[1]};
            int d[2];
            WorldToDevice(w, d);
            ring[i] = wxPoint(clamp(d[0], cs.x), clamp(d[1], cs.y));
        }
        ring[4] = ring[0];
        dc.DrawLines(5, ring);
        // The far corner of a large array is crossed, so that it reads as the last copy.
        if (corners && k + 1 == m_placement->outline.size()) {
            dc.DrawLine(ring[0], ring[2]);
            dc.DrawLine(ring[1], ring[3]);
        }
    }
}

void CWBrevnorScrWindow::PlaceCell(const wxPoint& at)
{
    double w[2] = {0, 0};
    if (!m_placement || !m_placement->structure || !PixelToWorld(at, w))
        return;
    BeginEdit();
    if (m_placement->kind == CellPlacement::kSingle)
        m_document->InsertSRef(*m_placement, w);
    else
        m_document->InsertARef(*m_placement, w);
    // The placement goes on: every click places another copy until Escape.
}

void CWBrevnorScrWindow::EndCellPlacement()
{
    if (m_placement) {
        const int mode = m_placement->savedMouseMode;
        m_placement.reset();
        m_havePointer = false;
        if (ICanvasFrame* f = GetCanvasFrame())
            f->SetMouseMode(mode);
    }
    Refresh(false);
}
