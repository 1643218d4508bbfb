/*
 * Finds the point of the shown geometry nearest to a reference point by walking the top structures
 * one or more times, each time within a shrinking or growing window. Run first takes the union of
 * the top structures' boxes and the nearest box of their elements and references to choose a
 * starting radius. Each pass sets a square window of that half-side and has CProcWorker walk the
 * structures through CFlattenWalk, which reports polygons back through OnPolygon and the Test
 * methods. Each Measure that improves the best distance narrows the window at once. Call
 * SetSearchBox before Run, then read the result through Found, GetBestPoint and GetBestDistance.
 */
#include "drawing/nearestvertex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "database/gdselement.h"
#include "database/gdsstructure.h"

namespace {

constexpr double kNothingFound = 3.4028234663852886e38;
// The first radius looked into, as a part of the structures' extent.
constexpr double kFirstRadius = 1.0 / 4096;

// Distance from p to box b (xmin, ymin, xmax, ymax), zero inside it: each axis gap is how far p
// lies outside that side's range. Example: p=(5,1) and box (0,0,2,2) give dx=3, dy=0, distance 3.
double BoxDistance(const DPoint& p, const double* b)
{
    const double dx = std::max(std::max(b[0] - p.x, p.x - b[2]), 0.0);
    const double dy = std::max(std::max(b[1] - p.y, p.y - b[3]), 0.0);
    return std::hypot(dx, dy);
}

}  // namespace

CCalcNnb::CCalcNnb(IShellDocument* doc, std::vector<CGDSStructure*> tops, const DPoint& reference)
    : m_doc(doc), m_tops(std::move(tops)), m_ref(reference), m_bestDist(kNothingFound)
{
}

CCalcNnb::~CCalcNnb() = default;

void CCalcNnb::SetSearchBox(const double* box)
{
    m_hasSearchBox = box != nullptr;
    if (box)
        std::copy(box, box + 4, m_searchBox);
}

void CCalcNnb::Run()
{
    // Resetting before the early return means a null document or a non-finite point leaves Found
    // false and the distance at kNothingFound.
    m_found = false;
    m_bestDist = kNothingFound;
    if (!m_doc || !std::isfinite(m_ref.x) || !std::isfinite(m_ref.y))
        return;
    // The extent starts inverted, so if no top structure yields a set box the test below fails:
    // radius and reach stay infinite, and one unbounded pass runs.
    double ext[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (CGDSStructure* s : m_tops) {
        double b[4];
        if (s && s->GetBBox(&b[0], &b[1], &b[2], &b[3]) && b[0] != kUnsetBox) {
            ext[0] = std::min(ext[0], b[0]);
            ext[1] = std::min(ext[1], b[1]);
            ext[2] = std::max(ext[2], b[2]);
            ext[3] = std::max(ext[3], b[3]);
        }
    }
    double reach = INFINITY, radius = INFINITY;
    if (ext[0] <= ext[2] && ext[1] <= ext[3]) {
        // Beyond the farthest corner of the extent nothing can be found.
        reach = std::max(std::hypot(std::max(m_ref.x - ext[0], ext[2] - m_ref.x),
                                    std::max(m_ref.y - ext[1], ext[3] - m_ref.y)),
                         std::numeric_limits<double>::min());
        // The start is a 4096th of the extent's larger side, but at least a billionth of reach, so
        // a point-sized extent still gets a nonzero radius. Example: an extent 8192 wide starts at
        // radius 2.
        radius = std::max(std::max(ext[2] - ext[0], ext[3] - ext[1]) * kFirstRadius, reach * 1e-9);
        // Everything lies in the box of one of the top structures' elements or references:
        // nothing is nearer than the nearest of those boxes.
        double nearestBox = INFINITY;
        auto see = [&](const CGDSElement* e) {
            double b[4];
            if (e && e->GetBBox(b[0], b[1], b[2], b[3]))
                nearestBox = std::min(nearestBox, BoxDistance(m_ref, b));
        };
        for (CGDSStructure* s : m_tops) {
            if (!s)
                continue;
            if (auto* lists = s->GetLayerLists())
                for (LayerElemList* list : *lists)
                    if (list)
                        for (const CGDSElement* e : list->elements)
                            see(e);
            if (auto* refs = s->GetReferences())
                for (const CGDSElement* e : *refs)
                    see(e);
        }
        // Starting no nearer than the nearest box spares passes that could only find nothing.
        if (std::isfinite(nearestBox))
            radius = std::max(radius, nearestBox);
    }
    double bound = INFINITY;
    for (;;) {
        m_found = false;
        m_bestDist = kNothingFound;
        SetLimit(std::min(radius, bound));
        CProcWorker(m_doc).Run(m_tops, *this);
        // Whatever lies within the distance found was looked at: it is the answer.
        if (m_found && m_bestDist <= m_limit)
            break;
        // The point found lies in the window's corner, beyond its half-side, so nearer points may
        // lie just outside the window. Walk again with the window set to that distance; bound
        // keeps later passes from widening past it.
        if (m_found) {
            bound = radius = m_bestDist;
            continue;
        }
        // When nothing is found, stop once the window already reached the extent's farthest
        // corner. When reach is infinite, the first unbounded pass ends the loop, since infinity
        // is not less than infinity.
        if (!(m_limit < reach))
            break;
        radius *= 2;
    }
}

void CCalcNnb::SetLimit(double limit)
{
    m_limit = limit;
    Narrow();
}

void CCalcNnb::Narrow()
{
    // The window's half-side is the smaller of the limit and the best distance so far. An infinite
    // half-side leaves the window unbounded, and Window then returns null. Example: reference
    // (0,0) and h=1 give eps of about 3e-9.
    const double h = m_found ? std::min(m_limit, m_bestDist) : m_limit;
    m_bounded = std::isfinite(h);
    if (!m_bounded)
        return;
    // A little wider than the distance: rounding must not leave out a point at the same one.
    const double eps = 1e-9 * (1 + std::fabs(m_ref.x) + std::fabs(m_ref.y) + h);
    m_window[0] = m_ref.x - h - eps;
    m_window[1] = m_ref.y - h - eps;
    m_window[2] = m_ref.x + h + eps;
    m_window[3] = m_ref.y + h + eps;
}

void CCalcNnb::Measure(const DPoint& q)
{
    const double d = std::hypot(q.x - m_ref.x, q.y - m_ref.y);
    // Only a strictly nearer point replaces the best one, which keeps the first of several at
    // equal distance.
    if (d < m_bestDist) {
        m_bestDist = d;
        m_best = q;
        m_found = true;
        Narrow();
    }
}

// Database units are scaled by unit into user units. The search box only filters elements of two
// or more points, and an element without a box is then left out. A single point is always
// measured.
void CCalcNnb::TestIntPoints(const std::int32_t* xy, int n, const double* box, double unit)
{
    if (!xy || n <= 0)
        return;
    if (n >= 2 && m_hasSearchBox && (!box || !BoxesOverlap(m_searchBox, box)))
        return;
    std::vector<DPoint> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[std::size_t(i)] = DPoint{xy[2 * i] * unit, xy[2 * i + 1] * unit};
    TestPoints(pts.data(), n, box);
}

void CCalcNnb::TestPoints(const DPoint* pts, int n, const double* box)
{
    if (!pts || n <= 0)
        return;
    // The box test is made only after something is found: a box whose nearest side is beyond the
    // best distance, plus a rounding margin, holds nothing that could beat it.
    if (box && m_found) {
        const double margin = 1e-9 * (1 + std::fabs(m_ref.x) + std::fabs(m_ref.y) + m_bestDist);
        if (BoxDistance(m_ref, box) > m_bestDist + margin)
            return;
    }
    // A lone point is measured as itself. Otherwise each stored point and the next form a segment,
    // and the segment's nearest point covers both its ends and its interior.
    if (n == 1) {
        Measure(pts[0]);
        return;
    }
    for (int i = 0; i + 1 < n; ++i)
        Measure(NearestPointOnSegment(m_ref, pts[i], pts[i + 1]));
}

void CCalcNnb::OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box)
{
    // A BOX element at level 1 is not measured here.
    if (item.level == 1 && item.element && item.element->GetKind() == ELEM_BOX)
        return;
    // At level 1 only, a polygon of two or more points is left out when its box misses the search
    // box.
    if (item.level == 1 && n >= 2 && m_hasSearchBox && !BoxesOverlap(m_searchBox, box))
        return;
    TestPoints(pts, n, box);
}

void CProcWorker::Run(const std::vector<CGDSStructure*>& list, CCalcNnb& search)
{
    // The visited set searches a structure listed twice only once. Each structure gets a fresh
    // walk, its own elements before its references, which fixes the order in which ties are met.
    std::unordered_set<const CGDSStructure*> visited;
    for (CGDSStructure* s : list) {
        if (!s || !visited.insert(s).second)
            continue;
        CFlattenWalk walk(m_doc, search);
        walk.WalkOwnElements(s);
        walk.WalkReferences(s);
    }
}

NearestVertex FindNearestVertex(IShellDocument* doc, CGDSStructure* active, CGDSStructure* overlay, double x, double y,
                                const double* searchBox)
{
    // Active before overlay: on equal distances, a point of the active structure is kept.
    CCalcNnb search(doc, {active, overlay}, DPoint{x, y});
    search.SetSearchBox(searchBox);
    search.Run();
    NearestVertex r;
    r.found = search.Found();
    r.distance = search.GetBestDistance();
    if (r.found) {
        r.x = search.GetBestPoint().x;
        r.y = search.GetBestPoint().y;
    }
    return r;
}
