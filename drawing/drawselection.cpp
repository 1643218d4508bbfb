// What a drawing offers to the selection.
//
// Every item the walk draws is tested. An element of the top structure itself is recorded on
// its own; below a placement of the top structure it is the placing reference that is
// recorded, once per placement (each copy of an array is a placement), at the first vertex of
// the first item drawn of it that qualifies, with the part of the placement's box that lies
// in the window. Items are highlighted when they qualify. Boxes decide what they can (an item
// wholly inside the window needs no vertices once its placement is recorded), so that a
// selection costs what it takes, not what is drawn inside it; what the selection leaves alone
// keeps every short cut of the plain drawing.
#include <algorithm>
#include <cmath>

#include "database/gdselement.h"
#include "drawing/drawwalk.h"

namespace {

// Whether every point of a box placed by pl surely lies in the window. A box this close to the
// window's edge is decided by its vertices: the box and the vertices are placed by the same
// transform, rounded differently, by far less than a billionth of the values involved.
bool Inside(const double* b, const SelectionQuery& q, const Placement& pl)
{
    const double e = 1e-9 * (std::max({std::fabs(q.minX), std::fabs(q.minY), std::fabs(q.maxX), std::fabs(q.maxY)}) +
                             2 * (std::fabs(pl.m.tx) + std::fabs(pl.m.ty)));
    return b[0] - e >= q.minX && b[2] + e <= q.maxX && b[1] - e >= q.minY && b[3] + e <= q.maxY;
}

// Whether box a lies within box b.
bool Within(const double* a, const double* b)
{
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3];
}

void VertexBox(const double* v, std::int64_t n, double* b)
{
    b[0] = b[2] = v[0];
    b[1] = b[3] = v[1];
    for (std::int64_t i = 1; i < n; ++i) {
        b[0] = std::min(b[0], v[2 * i]);
        b[1] = std::min(b[1], v[2 * i + 1]);
        b[2] = std::max(b[2], v[2 * i]);
        b[3] = std::max(b[3], v[2 * i + 1]);
    }
}

bool Excluded(const SelectionQuery& q, const CGDSElement* e)
{
    return q.only && !q.only->Empty() && !q.only->Contains(e);
}

}  // namespace

void CDrawWalk::TakeAt(SelectionHit& h, const double* vertex) const
{
    h.x = vertex[0];
    h.y = vertex[1];
    HitPixel(m_p, h.x, h.y, h.px, h.py);
}

bool CDrawWalk::SelectionMayShowIn(const double* box) const
{
    const SelectionQuery& q = m_p.selection;
    if (q.mode == SelectionQuery::kWindow)
        return box[0] <= q.maxX && box[2] >= q.minX && box[1] <= q.maxY && box[3] >= q.minY;
    if (q.mode == SelectionQuery::kPoint) {
        const double t = PickTolerance(m_pixelScale);
        return box[0] - t <= q.minX && box[2] + t >= q.minX && box[1] - t <= q.minY && box[3] + t >= q.minY;
    }
    return false;
}

bool CDrawWalk::SelectionLeavesAlone(const double* box, const CGDSElement* topElem) const
{
    const SelectionQuery& q = m_p.selection;
    if (q.mode == SelectionQuery::kNone || !m_placementHit.ref || Excluded(q, topElem))
        return true;
    if (q.mode == SelectionQuery::kPoint && PointHitTaken())
        return true;
    return !SelectionMayShowIn(box);
}

bool CDrawWalk::SelectionTakesNothingMoreIn(const double* box) const
{
    // The placement's box holds only vertices that qualified, all inside the window.
    return m_p.selection.mode == SelectionQuery::kWindow && m_placementHit.qualified &&
           Within(box, m_placementHit.hit.box);
}

CDrawWalk::SelectionReach CDrawWalk::SelectionReachOf(const PlacedItem& it) const
{
    const SelectionQuery& q = m_p.selection;
    if (q.mode == SelectionQuery::kNone)
        return SelectionReach::kNone;
    // What the item would select: itself, or the placement of the top structure it lies in.
    const CGDSElement* recorded = it.level == 1 ? it.e : m_placementHit.ref;
    if (!recorded || (it.level > 1 && recorded != it.topElem) || Excluded(q, recorded))
        return SelectionReach::kNone;
    if (q.mode == SelectionQuery::kPoint && PointHitTaken())
        return SelectionReach::kNone;
    // The item's box holds its vertices: a box that misses the window (or the square about
    // the point) holds none that could qualify.
    if (!SelectionMayShowIn(it.box))
        return SelectionReach::kNone;
    if (q.mode == SelectionQuery::kWindow && it.level > 1 && Inside(it.box, q, *it.pl))
        return SelectionReach::kInside;
    return SelectionReach::kVertices;
}

bool CDrawWalk::PointHitTaken() const
{
    return m_sharedPointHit ? m_sharedPointHit->load(std::memory_order_relaxed) : m_pointHitTaken;
}

void CDrawWalk::TakePointHit()
{
    m_pointHitTaken = true;
    if (m_sharedPointHit)
        m_sharedPointHit->store(true, std::memory_order_relaxed);
}

void CDrawWalk::TestSelection(PlacedItem& it, bool& placed)
{
    const SelectionReach reach = SelectionReachOf(it);
    if (reach == SelectionReach::kNone)
        return;
    const SelectionQuery& q = m_p.selection;
    const bool below = it.level > 1;
    PlacementHit& ph = m_placementHit;
    // Below a placement the window has taken already, an item wholly inside the window
    // qualifies by its box; its vertices count only where its box reaches beyond what the
    // placement took so far.
    const bool byBox = below && reach == SelectionReach::kInside && ph.qualified;
    if (byBox) {
        it.selCode = PlacementCode();
        if (Within(it.box, ph.hit.box))
            return;
    }
    if (!(placed = PlaceVertices(it, true)))
        return;
    const double* v = m_userPts.data();
    const std::int64_t n = std::int64_t(m_userPts.size() / 2);
    if (q.mode == SelectionQuery::kPoint) {
        // The first vertex within the square about the point; a point selection holds one
        // hit, so only the first item found is highlighted.
        const std::int64_t i = FirstPointNear(v, n, q.minX, q.minY, PickTolerance(m_pixelScale));
        if (i < 0)
            return;
        TakePointHit();
        it.selCode = 5;
        SelectionHit h;
        h.element = below ? it.topElem : it.e;
        TakeAt(h, v + 2 * i);
        EmitHit(h);
        return;
    }
    // Window: every vertex inside, edges included.
    const short code = byBox ? it.selCode : SelectTestPolygon(q, v, n, &m_pixelScale, it.e->GetKind());
    if (code == 0)
        return;
    double b[4];
    VertexBox(v, n, b);
    if (!below) {
        it.selCode = code;
        SelectionHit h;
        h.element = it.e;
        TakeAt(h, v);
        h.hasBox = true;
        std::copy(b, b + 4, h.box);
        EmitHit(h);
        return;
    }
    it.selCode = PlacementCode();
    // A placement is taken at the first vertex of its first shape that qualifies, with the
    // box of the vertices of all that qualify.
    SelectionHit& h = ph.hit;
    if (!ph.qualified) {
        ph.qualified = true;
        TakeAt(h, v);
        std::copy(b, b + 4, h.box);
        return;
    }
    h.box[0] = std::min(h.box[0], b[0]);
    h.box[1] = std::min(h.box[1], b[1]);
    h.box[2] = std::max(h.box[2], b[2]);
    h.box[3] = std::max(h.box[3], b[3]);
}

short CDrawWalk::PlacementCode() const
{
    return m_placementHit.ref && m_placementHit.ref->GetKind() == ELEM_AREF ? 4 : 3;
}

void CDrawWalk::BeginPlacementHit(const CGDSElement* topElem)
{
    m_placementHit = PlacementHit();
    if (m_p.selection.mode != SelectionQuery::kNone)
        m_placementHit.ref = topElem;
}

void CDrawWalk::EndPlacementHit()
{
    PlacementHit& ph = m_placementHit;
    if (ph.ref && ph.qualified) {
        ph.hit.element = ph.ref;
        ph.hit.hasBox = true;
        EmitHit(ph.hit);
    }
    m_placementHit = PlacementHit();
}

void CDrawWalk::EmitHit(SelectionHit& h)
{
    h.owner = m_currentTop;
    if (m_hitSink) {
        m_hitSink->push_back(h);
        return;
    }
    if (m_services)
        m_services->RecordSelectionHit(h);
}
