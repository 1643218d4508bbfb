// The canvas's side of the selection: making one from a gesture, picking and
// moving a vertex, moving and deleting the selected elements, and the count in
// the status bar.
#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "canvas/wbrevnorscrwindow.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"

namespace {

// A user-unit value in database units, truncated toward zero; false when it does not
// fit the 32-bit coordinates.
bool ToDbUnits(double v, double unit, std::int64_t& out)
{
    if (!(unit != 0))
        return false;
    const double d = std::trunc(v / unit);
    if (!std::isfinite(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return false;
    out = std::int64_t(d);
    return true;
}

void ReportOutOfRange()
{
    wxLogMessage("The move would take the elements out of the coordinate range: nothing was moved.");
}

}  // namespace

void CWBrevnorScrWindow::SelectFromGesture()
{
    if (!m_document)
        return;
    StopBeforeChange();
    m_document->DeleteSelectCond();
    const int a[2] = {m_pressPoint.x, m_pressPoint.y}, b[2] = {m_lastPoint.x, m_lastPoint.y};
    double w1[2] = {0, 0}, w2[2] = {0, 0};
    DeviceToWorld(a, w1);
    DeviceToWorld(b, w2);
    int d1[2] = {0, 0}, d2[2] = {0, 0};
    WorldToDevice(w1, d1);
    WorldToDevice(w2, d2);
    const int mode = CurrentFrameMode();
    m_document->CreateSelectCond(this, mode, w1, w2, d1, d2);
}

bool CWBrevnorScrWindow::PickVertex(const wxPoint& press)
{
    CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    if (!sel)
        return false;
    const int q[2] = {press.x, press.y};
    double p[2] = {0, 0};
    DeviceToWorld(q, p);
    sel->picked = nullptr;
    CGDSElement* e = sel->GetFirstSelected();
    if (!e || !e->GetLibrary())
        return false;
    const double u = e->GetUnit();
    const double t = PickTolerance(m_fitScale * m_history.Current().sx);
    const int n = e->GetNumPoints();
    const std::int32_t* xy = n > 0 ? e->GetXY() : nullptr;
    if (!xy)
        return false;
    for (int i = 0; i < n; ++i)
        if (std::fabs(xy[2 * i] * u - p[0]) < t && std::fabs(xy[2 * i + 1] * u - p[1]) < t) {
            sel->state = CSelectCond::kStateNew;
            sel->picked = e;
            sel->pickedVertex = i;
            return true;
        }
    return false;
}

void CWBrevnorScrWindow::DragVertex(const wxPoint& to)
{
    CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    CGDSElement* e = sel ? sel->picked : nullptr;
    if (!e)
        return;
    const int kind = e->GetKind();
    if (kind == ELEM_TEXT) {
        // The drag ends before the box shows, once: a box at every motion step, with the
        // mouse still captured, would leave no way out of the drag.
        if (!m_warnedText) {
            m_warnedText = true;
            EndGesture();
            wxMessageBox("Not implemented", "Message", wxOK, this);
        }
        return;
    }
    if (kind != ELEM_BOUNDARY && kind != ELEM_PATH)
        return;
    const int n = e->GetNumPoints();
    const int k = sel->pickedVertex;
    const std::int32_t* xy = n > 0 ? e->GetXY() : nullptr;
    // A vertex without a neighbour (a damaged one-point element) has no edges to show.
    if (!xy || n < 2 || k < 0 || k >= n || !e->GetLibrary())
        return;
    const bool end = k == 0 || k == n - 1;
    int prev = 0, next = 0;
    if (!end) {
        next = std::min(n - 1, k + 1);
        prev = std::max(0, k - 1);
    } else if (kind == ELEM_BOUNDARY) {
        // The ring's first and last vertex are one: its neighbours are 1 and n - 2.
        next = n == 1 ? 0 : 1;
        prev = std::max(0, n - 2);
    } else {
        prev = next = k == 0 ? std::min(1, n - 1) : std::max(0, n - 2);
    }
    m_edgeNeighbours[0] = prev;
    m_edgeNeighbours[1] = next;
    m_edgeCount = (kind == ELEM_PATH && end) ? 1 : 2;
    m_band = BandKind::kVertexEdges;
    m_bandEnd = to;
    Refresh(false);
    sel->state = CSelectCond::kStateDragVertex;
}

void CWBrevnorScrWindow::MoveSelectedVertex(const wxPoint& release, CSelectCond* sel)
{
    CGDSElement* e = sel ? sel->picked : nullptr;
    if (!e || !m_document)
        return;
    BeginEdit();
    const int q[2] = {release.x, release.y};
    double w[2] = {0, 0};
    DeviceToWorld(q, w);
    std::int64_t x = 0, y = 0;
    const double u = e->GetUnit();
    if (u == 0)
        return;
    if (!ToDbUnits(w[0], u, x) || !ToDbUnits(w[1], u, y)) {
        ReportOutOfRange();
        return;
    }
    const int n = e->GetNumPoints();
    const int k = sel->pickedVertex;
    if (k < 0 || k >= n)
        return;
    if (k == 0 || k == n - 1) {
        if (e->GetKind() == ELEM_BOUNDARY) {
            // The ring stays closed.
            e->MoveVertex(0, std::int32_t(x), std::int32_t(y));
            e->MoveVertex(n - 1, std::int32_t(x), std::int32_t(y));
        } else if (e->GetKind() == ELEM_PATH || e->GetKind() == ELEM_TEXT) {
            e->MoveVertex(k, std::int32_t(x), std::int32_t(y));
        } else {
            return;
        }
    } else {
        e->MoveVertex(k, std::int32_t(x), std::int32_t(y));
    }
    CGDSStructure* owner = sel->GetOwnerOf(e);
    sel->ClearHits();
    // The point now lies on the moved vertex, and maybe on another element's drawn earlier:
    // the repaint records the moved element again, and only it.
    sel->ClearTested();
    sel->AddTested(e);
    sel->world[0] = w[0];
    sel->world[1] = w[1];
    int d[2];
    WorldToDevice(w, d);
    sel->device[0] = d[0];
    sel->device[1] = d[1];
    if (owner)
        AfterEdit({owner});
}

void CWBrevnorScrWindow::DrawMovingSelection(const wxPoint& to)
{
    m_band = BandKind::kSelection;
    m_bandEnd = to;
    Refresh(false);
}

void CWBrevnorScrWindow::MoveSelection(const wxPoint& release, CSelectCond* sel)
{
    if (!sel || !m_document)
        return;
    BeginEdit();
    // The tested set becomes the moved elements; a refused move keeps the one of the last
    // move, so that the repaint takes nothing the window now happens to cover.
    sel->state = CSelectCond::kStateRecorded;
    CGDSElement* first = sel->GetFirstSelected();
    const double u = first ? first->GetUnit() : 0;
    if (u == 0)
        return;
    const int a[2] = {m_pressPoint.x, m_pressPoint.y}, b[2] = {release.x, release.y};
    double w0[2] = {0, 0}, w1[2] = {0, 0};
    DeviceToWorld(a, w0);
    DeviceToWorld(b, w1);
    std::int64_t dx = 0, dy = 0;
    if (!ToDbUnits(w1[0] - w0[0], u, dx) || !ToDbUnits(w1[1] - w0[1], u, dy)) {
        ReportOutOfRange();
        return;
    }
    std::vector<CGDSStructure*> touched;
    if (!sel->MoveSelected(dx, dy, &touched)) {
        ReportOutOfRange();
        return;
    }
    // The window follows the elements by what they really moved (whole database units),
    // so that a vertex on its edge stays on it.
    const double mx = double(dx) * u, my = double(dy) * u;
    sel->world[0] += mx;
    sel->world[2] += mx;
    sel->world[1] += my;
    sel->world[3] += my;
    if (!sel->IsBoxEmpty()) {
        sel->box[0] += mx;
        sel->box[2] += mx;
        sel->box[1] += my;
        sel->box[3] += my;
    }
    const int px = release.x - m_pressPoint.x, py = release.y - m_pressPoint.y;
    sel->device[0] += px;
    sel->device[2] += px;
    sel->device[1] += py;
    sel->device[3] += py;
    AfterEdit(touched);
}

void CWBrevnorScrWindow::AfterEdit(const std::vector<CGDSStructure*>& touched)
{
    // The walk culls a structure by its box: boxes of what moved or went are computed again.
    std::vector<CGDSStructure*> done;
    for (CGDSStructure* s : touched)
        if (s && std::find(done.begin(), done.end(), s) == done.end()) {
            done.push_back(s);
            m_document->RecalcStructureExtent(s);
        }
    m_document->RefreshActiveStructureBBox();
}

void CWBrevnorScrWindow::ShowSelectionCount()
{
    ICanvasFrame* f = GetCanvasFrame();
    if (!f || !m_document)
        return;
    const CSelectCond* sel = m_document->GetSelectCond();
    f->SetStatusMessage(wxString::Format("Selected %d objects", sel ? sel->GetCount() : 0).ToStdString(), 2);
}

void CWBrevnorScrWindow::DeleteSelection()
{
    CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    if (!sel || sel->GetCount() == 0)
        return;
    BeginEdit();
    std::vector<CGDSStructure*> touched;
    sel->DeleteSelected(&touched);
    // Nothing is selected until the user selects again: the condition would otherwise take
    // whatever the window or the point now finds, and a second Delete would delete it.
    m_document->DeleteSelectCond();
    AfterEdit(touched);
    Invalidate();
}
