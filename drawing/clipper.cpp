/*
 * Cuts elements to an extraction window and writes the parts inside through a CDBGDSWriter.
 * SetWindow must come first: it converts the window to database units and builds the Boolean
 * module's window polygon, and every clip call returns false while that polygon is absent.
 * Boundaries lying wholly inside are written unchanged, and axis-parallel rectangles are cut
 * arithmetically. Other shapes go through a polygon intersection whose pieces are written as
 * boundaries. Paths are kept whole when their widened band reaches the window, and texts when
 * their anchor lies in it. ExpandReference flattens a placement with CFlattenWalk, whose callbacks
 * feed the same clip steps through m_writer.
 */
#include "drawing/clipper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/layerstatus.h"
#include "drawing/affine.h"
#include "drawing/boxmath.h"
#include "polygop/pbsweep.h"

namespace {

// Frees a polygon set (or contour) of the Boolean module at the end of a scope.
struct SetGuard {
    // The destructor frees whatever is held; setting the pointer to null first hands ownership
    // elsewhere.
    PolyPolygon* set = nullptr;
    ~SetGuard() { PolyFreePolygonSet(&set); }
};
struct ContourGuard {
    PolyContour* contour = nullptr;
    ~ContourGuard() { PolyFreeContour(&contour); }
};

// Whether the segment p-q meets the box (edges included): Liang-Barsky.
bool SegmentMeetsBox(double px, double py, double qx, double qy, const double* b)
{
    // t0..t1 is the part of the segment still inside the box; each side narrows it. For p equal to
    // q every p is 0, so the test is whether the point lies in the box.
    double t0 = 0, t1 = 1;
    const double dx = qx - px, dy = qy - py;
    auto clip = [&](double p, double q) {
        // Parallel to this side: the segment is inside only if its start is on the inner side.
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    // The four tests are the left, right, bottom and top sides.
    return clip(-dx, px - b[0]) && clip(dx, b[2] - px) && clip(-dy, py - b[1]) && clip(dy, b[3] - py) && t0 <= t1;
}

// Sutherland-Hodgman: the polygon xy (pairs) cut to the box, in doubles.
std::vector<double> CutPolygon(const std::vector<double>& xy, const double* box)
{
    // Clips against one side at a time, each pass feeding the next.
    std::vector<double> in = xy, out;
    for (int side = 0; side < 4; ++side) {
        out.clear();
        const std::size_t n = in.size() / 2;
        // Once nothing is left, the remaining sides are skipped.
        if (n == 0)
            break;
        auto inside = [&](double x, double y) {
            switch (side) {
            case 0: return x >= box[0];
            case 1: return x <= box[2];
            case 2: return y >= box[1];
            default: return y <= box[3];
            }
        };
        auto cross = [&](double ax, double ay, double bx, double by) {
            const double edge = side == 0 ? box[0] : side == 1 ? box[2] : side == 2 ? box[1] : box[3];
            if (side < 2) {
                // The segment crosses this vertical edge, so bx differs from ax and the division
                // is defined.
                const double t = (edge - ax) / (bx - ax);
                out.push_back(edge);
                out.push_back(ay + t * (by - ay));
            } else {
                const double t = (edge - ay) / (by - ay);
                out.push_back(ax + t * (bx - ax));
                out.push_back(edge);
            }
        };
        for (std::size_t i = 0; i < n; ++i) {
            // The edge runs from the previous vertex to vertex i; at i = 0 the previous vertex is
            // the last one.
            const std::size_t j = (i + n - 1) % n;
            const double ax = in[2 * j], ay = in[2 * j + 1], bx = in[2 * i], by = in[2 * i + 1];
            const bool ain = inside(ax, ay), bin = inside(bx, by);
            if (bin) {
                if (!ain)
                    cross(ax, ay, bx, by);
                out.push_back(bx);
                out.push_back(by);
            } else if (ain) {
                cross(ax, ay, bx, by);
            }
        }
        in.swap(out);
    }
    // The cut points are rounded back onto the database grid.
    for (double& v : in)
        v = std::round(v);
    return in;
}

std::string Message(const char* fmt, int layer)
{
    char buf[256];
    // A message longer than the buffer is truncated by snprintf.
    std::snprintf(buf, sizeof buf, fmt, layer);
    return buf;
}

}  // namespace

CMClipper::CMClipper() = default;

CMClipper::~CMClipper()
{
    PolyFreePolygonSet(&m_windowSet);
}

void CMClipper::SetWindow(const WindowRecord& w, double unit)
{
    // NaN or an infinity in the window or the unit is refused.
    if (!std::isfinite(w.xmin) || !std::isfinite(w.ymin) || !std::isfinite(w.xmax) || !std::isfinite(w.ymax) ||
        !std::isfinite(unit))
        throw CGDSError("Cannot extract: the window or the database unit is not a finite number.", "GDSError", 0);
    if (!(unit > 0))
        throw CGDSError("Cannot extract: the database unit must be greater than 0.", "GDSError", 0);
    // Window in database units: with unit 0.5, xmin 1.3 becomes 2.6 and rounds to 3.
    const double d[4] = {std::round(w.xmin / unit), std::round(w.ymin / unit), std::round(w.xmax / unit),
                         std::round(w.ymax / unit)};
    for (double v : d)
        if (!(std::fabs(v) <= double(INT32_MAX)))
            throw CGDSError("Cannot extract: the window lies beyond the 32-bit coordinates of the file.", "GDSError",
                            0);
    // The old polygon is freed before the new window is stored. A window with no area leaves
    // m_windowSet null, so later clip calls return false.
    PolyFreePolygonSet(&m_windowSet);
    m_window = w;
    m_unit = unit;
    std::copy(d, d + 4, m_db0);
    // Half a database unit wider: what rounds onto the window's edge is looked at too.
    m_walkWindow[0] = w.xmin - unit / 2;
    m_walkWindow[1] = w.ymin - unit / 2;
    m_walkWindow[2] = w.xmax + unit / 2;
    m_walkWindow[3] = w.ymax + unit / 2;
    if (!(d[0] < d[2] && d[1] < d[3]))
        return;  // no area on the grid: nothing is let through
    ContourGuard c;
    try {
        PolyAddVertex(&c.contour, std::int32_t(d[0]), std::int32_t(d[1]));
        PolyAddVertex(&c.contour, std::int32_t(d[2]), std::int32_t(d[1]));
        PolyAddVertex(&c.contour, std::int32_t(d[2]), std::int32_t(d[3]));
        PolyAddVertex(&c.contour, std::int32_t(d[0]), std::int32_t(d[3]));
        // If normalisation fails, no window polygon is built.
        if (!PolyNormalizeContour(c.contour))
            return;
        // Made counter-clockwise, like the element contour that CutToWindow intersects it with.
        if (!(c.contour->flags & POLY_CONTOUR_CCW))
            PolyReverseContour(c.contour);
        PolyAddContour(&m_windowSet, c.contour);
        // The set now owns the contour; nulling it keeps the guard from freeing it.
        c.contour = nullptr;
    } catch (int) {
        throw std::bad_alloc();
    }
}

// ---------------------------------------------------------------- points

bool CMClipper::UserPoints(const CGDSElement* e)
{
    const int n = e->GetNumPoints();
    if (n <= 0)
        return false;
    // m_xy serves as the raw decode buffer. Each coordinate times the element's unit gives user
    // units.
    m_xy.resize(std::size_t(n) * 2);
    if (!e->DecodeXY(m_xy.data()))
        return false;
    const double u = e->GetUnit();
    m_user.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        m_user[std::size_t(i)].x = m_xy[2 * std::size_t(i)] * u;
        m_user[std::size_t(i)].y = m_xy[2 * std::size_t(i) + 1] * u;
    }
    return true;
}

bool CMClipper::ToDatabase(const DPoint* pts, int n)
{
    m_db.resize(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        // Rounds to the window's database grid; a NaN or infinite result rejects the element.
        const double x = std::round(pts[i].x / m_unit), y = std::round(pts[i].y / m_unit);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        m_db[2 * std::size_t(i)] = x;
        m_db[2 * std::size_t(i) + 1] = y;
    }
    return true;
}

bool CMClipper::FitsInt32() const
{
    // NaN also fails this test.
    for (double v : m_db)
        if (!(std::fabs(v) <= double(INT32_MAX)))
            return false;
    return true;
}

bool CMClipper::WriteInt32(CDBGDSWriter& writer, const LayerStatus* style, bool isBox)
{
    // Reached only for points inside the window or already cut to it, so the int32 casts stay in
    // range.
    const std::size_t n = m_db.size() / 2;
    m_xy.resize(m_db.size());
    for (std::size_t i = 0; i < m_db.size(); ++i)
        m_xy[i] = std::int32_t(m_db[i]);
    if (isBox)
        writer.WriteBox(style, m_xy.data(), int(n));
    else
        writer.WriteBoundary(style, m_xy.data(), int(n));
    return true;
}

// ---------------------------------------------------------------- boundaries

bool CMClipper::ClipBoundary(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style)
{
    // Without a window, an element, a style or decodable points, nothing is written.
    if (!m_windowSet || !e || !style || !UserPoints(e))
        return false;
    return ClipBoundaryPoints(writer, m_user.data(), int(m_user.size()), style, e->GetKind() == ELEM_BOX);
}

bool CMClipper::ClipBoundaryPoints(CDBGDSWriter& writer, const DPoint* pts, int n, const LayerStatus* style,
                                   bool isBox)
{
    if (!m_windowSet || !pts || n <= 0 || !style || !ToDatabase(pts, n))
        return false;
    // Gathers the box of all points while checking that each lies in the window.
    double box[4] = {m_db[0], m_db[1], m_db[0], m_db[1]};
    bool inside = true;
    for (std::size_t i = 0; i < m_db.size(); i += 2) {
        const double x = m_db[i], y = m_db[i + 1];
        // Once one point is outside, inside stays false.
        inside = inside && x >= m_db0[0] && x <= m_db0[2] && y >= m_db0[1] && y <= m_db0[3];
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
    // Wholly inside, edges included: written as it is, box or boundary as given.
    if (inside)
        return WriteInt32(writer, style, isBox);
    // A box that misses the window, or fewer than 3 points, writes nothing.
    if (!Overlap(box, m_db0) || n < 3)
        return false;

    // An axis-parallel rectangle (the most common shape by far) cuts to a rectangle.
    std::size_t corners = m_db.size() / 2;
    // A closing point repeated at the end still counts as four corners.
    if (corners == 5 && m_db[0] == m_db[8] && m_db[1] == m_db[9])
        corners = 4;
    if (corners == 4) {
        // Edges along x and y in turn, none of length 0.
        bool rect = true;
        int along = -1;
        // Each edge must move along exactly one axis, alternating with the previous edge; along
        // starts at -1, so the first edge passes. For example (0,0),(10,0),(10,5),(0,5) gives
        // 0,1,0,1.
        for (std::size_t i = 0; i < 4 && rect; ++i) {
            const std::size_t j = (i + 1) % 4;
            const bool dx = m_db[2 * i] != m_db[2 * j], dy = m_db[2 * i + 1] != m_db[2 * j + 1];
            const int kind = dx && !dy ? 0 : dy && !dx ? 1 : -1;
            rect = kind >= 0 && kind != along;
            along = kind;
        }
        if (rect) {
            // Overlap of the rectangle and the window: 0..10 x 0..5 against 5..20 x -3..3 gives
            // 5..10 x 0..3. A zero-area result writes nothing.
            const double x0 = std::max(box[0], m_db0[0]), y0 = std::max(box[1], m_db0[1]);
            const double x1 = std::min(box[2], m_db0[2]), y1 = std::min(box[3], m_db0[3]);
            if (!(x0 < x1 && y0 < y1))
                return false;
            // Written as a closed five-point boundary, even when the element was a box.
            m_db = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
            return WriteInt32(writer, style, false);
        }
    }
    return CutToWindow(writer, style);
}

bool CMClipper::CutToWindow(CDBGDSWriter& writer, const LayerStatus* style)
{
    // Beyond the 32-bit grid: cut in doubles first, which brings it onto the window.
    if (!FitsInt32())
        m_db = CutPolygon(m_db, m_db0);
    // Fewer than three points cannot enclose an area.
    if (m_db.size() < 6)
        return false;
    ContourGuard c;
    SetGuard element, result;
    int rc = POLY_OK;
    try {
        for (std::size_t i = 0; i < m_db.size(); i += 2)
            PolyAddVertex(&c.contour, std::int32_t(m_db[i]), std::int32_t(m_db[i + 1]));
        if (!PolyNormalizeContour(c.contour))
            return false;
        if (!(c.contour->flags & POLY_CONTOUR_CCW))
            PolyReverseContour(c.contour);
        PolyAddContour(&element.set, c.contour);
        c.contour = nullptr;
    } catch (int) {
        throw std::bad_alloc();
    }
    // Intersects the window polygon with the element's polygon.
    rc = PolyBooleanOp(m_windowSet, element.set, &result.set, POLY_INTERSECTION);
    if (rc == POLY_ERR_MEMORY)
        throw std::bad_alloc();
    // Any other error code raises an error that names the layer.
    if (rc != POLY_OK)
        throw CGDSError(Message("Cannot cut a polygon of layer %d to the window.", style->m_layer), "GDSError", 0);
    // An empty intersection writes nothing.
    if (!result.set)
        return false;
    WriteResult(writer, style, result.set);
    return true;
}

void CMClipper::WriteResult(CDBGDSWriter& writer, const LayerStatus* style, const PolyPolygon* result)
{
    // Walks a contour's circular vertex list once, from its first vertex back to it.
    auto ringOf = [](const PolyContour* c, std::vector<IPoint>& out) {
        out.clear();
        if (const PolyVertex* v = c->first) {
            do {
                out.push_back(IPoint{v->x, v->y});
                v = v->next;
            } while (v != c->first);
        }
    };
    const PolyPolygon* p = result;
    // The result polygons also form a list; the walk stops at null or on reaching the first
    // polygon again.
    do {
        const PolyContour* outer = p->contours;
        if (outer) {
            ringOf(outer, m_ring);
            std::size_t holes = 0;
            // Every contour after a polygon's first one is taken as a hole of it.
            for (const PolyContour* h = outer->next; h; h = h->next) {
                // m_holes is reused between calls. It is grown as needed and trimmed to the count
                // when there are holes.
                if (m_holes.size() <= holes)
                    m_holes.emplace_back();
                ringOf(h, m_holes[holes++]);
            }
            if (holes > 0) {
                m_holes.resize(holes);
                m_ring = JoinHoles(m_ring, m_holes);
            }
            if (m_ring.size() >= 3) {
                m_xy.clear();
                for (const IPoint& q : m_ring) {
                    m_xy.push_back(q.x);
                    m_xy.push_back(q.y);
                }
                // The ring is closed by repeating its first point.
                m_xy.push_back(m_ring[0].x);
                m_xy.push_back(m_ring[0].y);
                writer.WriteBoundary(style, m_xy.data(), int(m_xy.size() / 2));
            }
        }
        p = p->next;
    } while (p && p != result);
}

// ---------------------------------------------------------------- paths and texts

bool CMClipper::BandReachesWindow(const CGDSElement* path, double mag) const
{
    // Factor from the path's database units to the window's, times |mag|. With equal units and mag
    // 2, a width of 100 gives half = 100.
    const double scale = std::fabs(mag) * path->GetUnit() / m_unit;
    const double half = path->GetRawWidth() * scale / 2;
    double ext = 0;
    // Types 1 and 2 extend by the half-width. Type 4 extends by the larger of its two extensions,
    // with negatives taken as 0. Other types do not extend.
    switch (path->GetPathType()) {
    case 1:
    case 2:
        ext = half;
        break;
    case 4:
        ext = std::max(0.0, double(std::max(path->GetRawBgnExtn(), path->GetRawEndExtn()))) * scale;
        break;
    default:
        break;
    }
    // The window is grown on every side by the half-width plus the extension.
    const double g = half + ext;
    const double grown[4] = {m_db0[0] - g, m_db0[1] - g, m_db0[2] + g, m_db0[3] + g};
    const std::size_t n = m_db.size() / 2;
    // A one-point path is tested as a point against the grown window.
    if (n == 1)
        return m_db[0] >= grown[0] && m_db[0] <= grown[2] && m_db[1] >= grown[1] && m_db[1] <= grown[3];
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (SegmentMeetsBox(m_db[2 * i], m_db[2 * i + 1], m_db[2 * i + 2], m_db[2 * i + 3], grown))
            return true;
    return false;
}

bool CMClipper::ClipPath(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style)
{
    if (!m_windowSet || !e || !style || !UserPoints(e))
        return false;
    return ClipPathPoints(writer, m_user.data(), int(m_user.size()), e, style, 1.0);
}

bool CMClipper::ClipPathPoints(CDBGDSWriter& writer, const DPoint* pts, int n, const CGDSElement* path,
                               const LayerStatus* style, double mag)
{
    if (!m_windowSet || !pts || n <= 0 || !path || !style || !ToDatabase(pts, n))
        return false;
    if (!BandReachesWindow(path, mag))
        return false;
    // A path that reaches the window but cannot be written in 32 bits stops the extraction instead
    // of being dropped.
    if (!FitsInt32())
        throw CGDSError(Message("Cannot extract: a path of layer %d that reaches the window lies beyond the 32-bit "
                                "coordinates of the file.",
                                style->m_layer),
                        "GDSError", 0);
    m_xy.resize(m_db.size());
    for (std::size_t i = 0; i < m_db.size(); ++i)
        m_xy[i] = std::int32_t(m_db[i]);
    // The path's width is scaled by the same factor as its points.
    writer.WritePath(path, style, m_xy.data(), n, std::fabs(mag) * path->GetUnit() / m_unit);
    return true;
}

bool CMClipper::ClipText(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style)
{
    // A text must have exactly one point.
    if (!m_windowSet || !e || !style || e->GetNumPoints() != 1 || !UserPoints(e))
        return false;
    return ClipTextPoints(writer, m_user[0], e, style, nullptr);
}

bool CMClipper::ClipTextPoints(CDBGDSWriter& writer, const DPoint& anchor, const CGDSElement* text,
                               const LayerStatus* style, const PlacedStrans* placed)
{
    if (!m_windowSet || !text || !style || !ToDatabase(&anchor, 1))
        return false;
    const double x = m_db[0], y = m_db[1];
    // An anchor on the window's edge is kept.
    if (!(x >= m_db0[0] && x <= m_db0[2] && y >= m_db0[1] && y <= m_db0[3]))
        return false;
    writer.WriteText(text, style, std::int32_t(x), std::int32_t(y), placed);
    return true;
}

// ---------------------------------------------------------------- extraction

bool CMClipper::ClipElement(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style)
{
    // A null element counts as ELEM_NONE and writes nothing.
    switch (e ? e->GetKind() : ELEM_NONE) {
    case ELEM_BOUNDARY:
    case ELEM_BOX:
        return ClipBoundary(writer, e, style);
    case ELEM_PATH:
        return ClipPath(writer, e, style);
    case ELEM_TEXT:
        return ClipText(writer, e, style);
    default:
        return false;
    }
}

void CMClipper::ExpandReference(CDBGDSWriter& writer, IShellDocument* doc, CGDSStructure* top,
                                const CGDSElement* ref, CGDSStructure* target)
{
    if (!m_windowSet)
        return;
    // Reset nulls m_writer when this scope ends, exceptions included.
    struct Reset {
        CDBGDSWriter*& w;
        ~Reset() { w = nullptr; }
    } reset{m_writer};
    m_writer = &writer;
    CFlattenWalk walk(doc, *this);
    walk.WalkReference(top, ref, target);
}

void CMClipper::OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double*)
{
    // The callbacks write through the m_writer that ExpandReference set.
    ClipBoundaryPoints(*m_writer, pts, n, item.style, item.element->GetKind() == ELEM_BOX);
}

void CMClipper::OnPath(const FlatItem& item, const DPoint* pts, int n, const double*)
{
    ClipPathPoints(*m_writer, pts, n, item.element, item.style, item.mag);
}

void CMClipper::OnText(const FlatItem& item, const DPoint& anchor)
{
    // The text's own transform composed with its placement; absolute settings stay as they are.
    const CGDSElement* t = item.element;
    PlacedStrans placed;
    // Reflected when exactly one of the text and its placement reflects.
    placed.reflected = t->IsReflected() != item.reflected;
    // A relative mag multiplies: text 2 placed at 3 gives 6.
    placed.mag = t->IsAbsMag() ? t->GetMag() : t->GetMag() * item.mag;
    const double a = t->GetAngle();
    // Under a reflecting placement the text angle is negated first. Placement 90 with text 30
    // gives 60 when reflected and 120 when not.
    placed.angle = t->IsAbsAngle() ? a : NormalAngle(item.angle + (item.reflected ? -a : a));
    ClipTextPoints(*m_writer, anchor, t, item.style, &placed);
}
