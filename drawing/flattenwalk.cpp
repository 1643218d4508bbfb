/*
 * Flattens a structure hierarchy into copies of its elements in top-structure user units and hands
 * each copy to a sink as a polygon, a path or a text. A stack of levels follows the chain of
 * references being walked. Each level holds the composed placement, its array steps and its box.
 * It also holds either spans (a base offset with a range of column and row indices) or, when the
 * level above has too many copies, no spans, so its copies are enumerated again from above
 * whenever they are needed. Descend pushes a level, walks the target and pops the level;
 * VisitElement maps an element's box once and then adds each copy's offset. When the sink has a
 * window, and perhaps a disc centre, copies off it are dropped first by index range and then box
 * by box; Begin must run before each walk so that the stack holds the top level.
 */
#include "drawing/flattenwalk.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/log.h>

#include "database/crtm.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "database/shellservices.h"

namespace {

// Deeper nesting than any real layout; keeps a malformed hierarchy off the stack's end.
constexpr std::size_t kMaxWalkDepth = 4096;
// Offsets kept for one level at the most (48 MB); beyond them the level's copies are
// enumerated from the level above each time, which is slower but needs no memory.
constexpr std::size_t kMaxSpans = std::size_t(1) << 20;

}  // namespace

// A callback of two doubles without a template, so that enumerating the copies of a level
// from the level above can recurse to any depth.
class CFlattenWalk::CopyFn {
public:
    // Keeps only the address of f and a plain function that casts it back, so f must outlive this
    // CopyFn.
    template <class F>
    explicit CopyFn(F& f)
        : m_ctx(&f), m_call([](void* c, double x, double y) { (*static_cast<F*>(c))(x, y); })
    {
    }
    void operator()(double x, double y) const { m_call(m_ctx, x, y); }

private:
    void* m_ctx;
    void (*m_call)(void*, double, double);
};

// The sink's wish for paths and texts and its disc centre are read once here; a null disc centre
// turns the disc test off.
CFlattenWalk::CFlattenWalk(IShellDocument* doc, IFlattenSink& sink)
    : m_doc(doc), m_sink(sink), m_pathsAndTexts(sink.WantsPathsAndTexts()), m_disc(sink.DiscCentre())
{
}

CFlattenWalk::~CFlattenWalk() = default;

// Resets the level stack to the top level alone, one span of one copy at offset (0, 0), and resets
// the path to the top structure so that a reference back to it counts as a cycle. The cycle
// message is still given only once per walk object.
void CFlattenWalk::Begin(CGDSStructure* top)
{
    m_levels.clear();
    Level top0;
    top0.spans.push_back(Span{0, 0, 0, 0, 0, 0});
    m_levels.push_back(std::move(top0));
    m_path.assign(1, top);
}

// Only the top structure's own non-reference elements, at level 1; its references are left to
// WalkReferences.
void CFlattenWalk::WalkOwnElements(CGDSStructure* top)
{
    if (!top)
        return;
    Begin(top);
    ++m_stats.structuresWalked;
    if (auto* lists = top->GetLayerLists())
        for (LayerElemList* list : *lists)
            if (list)
                for (CGDSElement* e : list->elements)
                    if (e && !e->IsReference())
                        VisitElement(e);
}

// The references of the layer lists are walked first, then those of the reference list; the top
// structure's own shapes are not visited.
void CFlattenWalk::WalkReferences(CGDSStructure* top)
{
    if (!top)
        return;
    Begin(top);
    if (auto* lists = top->GetLayerLists())
        for (LayerElemList* list : *lists)
            if (list)
                for (CGDSElement* e : list->elements)
                    if (e && e->IsReference())
                        Descend(e, CGDSStructure::RefTarget(e, nullptr));
    if (auto* refs = top->GetReferences())
        for (CGDSElement* e : *refs)
            if (e && e->IsReference())
                Descend(e, CGDSStructure::RefTarget(e, nullptr));
}

void CFlattenWalk::WalkReference(CGDSStructure* top, const CGDSElement* ref, CGDSStructure* target)
{
    if (!top || !ref || !ref->IsReference())
        return;
    Begin(top);
    Descend(ref, target ? target : CGDSStructure::RefTarget(ref, nullptr));
}

void WalkFlatten(IShellDocument* doc, CGDSStructure* top, const CGDSElement* ref, IFlattenSink& sink)
{
    CFlattenWalk walk(doc, sink);
    walk.WalkReference(top, ref);
}

// ---------------------------------------------------------------- copies

bool CFlattenWalk::InDisc(const double* box, const double* win) const
{
    // The radius is half the window's width, and the box's distance to the centre is taken per
    // axis, zero inside the box. With the centre at (0, 0), the box [3, 4, 6, 8] and a window 10
    // wide, dx is 3, dy is 4 and r is 5; 25 <= 25 keeps the box.
    const double r = (win[2] - win[0]) / 2;
    const double dx = std::max(std::max(box[0] - m_disc->x, m_disc->x - box[2]), 0.0);
    const double dy = std::max(std::max(box[1] - m_disc->y, m_disc->y - box[3]), 0.0);
    return dx * dx + dy * dy <= r * r;
}

template <class Fn>
void CFlattenWalk::EmitRange(const Level& L, double bx, double by, std::int64_t i0, std::int64_t i1, std::int64_t j0,
                             std::int64_t j1, const double* rel, Fn&& fn)
{
    // rel is a box relative to a copy's offset; without it, or without a window, every index of
    // the range is emitted.
    const double* win = rel ? m_sink.Window() : nullptr;
    if (win && (i0 != i1 || j0 != j1)) {
        // Offsets v that keep the copy's box on the window: v in q.
        const double q[4] = {win[0] - rel[2] - bx, win[1] - rel[3] - by, win[2] - rel[0] - bx, win[3] - rel[1] - by};
        double a0, a1, b0, b1;
        if (!ArrayIndexRange(L.cvx, L.cvy, L.rvx, L.rvy, L.cols, L.rows, q, a0, a1, b0, b1))
            return;
        // The span's own range is only narrowed, never widened.
        i0 = std::max(i0, std::int64_t(a0));
        i1 = std::min(i1, std::int64_t(a1));
        j0 = std::max(j0, std::int64_t(b0));
        j1 = std::min(j1, std::int64_t(b1));
    }
    for (std::int64_t i = i0; i <= i1; ++i) {
        for (std::int64_t j = j0; j <= j1; ++j) {
            const double ox = bx + double(i) * L.cvx + double(j) * L.rvx;
            const double oy = by + double(i) * L.cvy + double(j) * L.rvy;
            // Each copy left after the index bounds is still tested box by box, and against the
            // disc when there is one.
            if (win) {
                const double box[4] = {rel[0] + ox, rel[1] + oy, rel[2] + ox, rel[3] + oy};
                if (!BoxesOverlap(box, win) || (m_disc && !InDisc(box, win)))
                    continue;
            }
            fn(ox, oy);
        }
    }
}

template <class Fn>
void CFlattenWalk::ForEachCopy(std::size_t k, const double* rel, Fn&& fn)
{
    // A materialized level lists its copies as spans. Otherwise each copy of the level above that
    // can reach this level's array box is taken, and the whole array is emitted from it, recursing
    // upward until a materialized level is reached.
    const Level& L = m_levels[k];
    if (L.materialized) {
        for (const Span& s : L.spans)
            EmitRange(L, s.bx, s.by, s.i0, s.i1, s.j0, s.j1, rel, fn);
        return;
    }
    auto each = [&](double px, double py) { EmitRange(L, px, py, 0, L.cols - 1, 0, L.rows - 1, rel, fn); };
    CopyFn cf(each);
    ForEachCopyOf(k - 1, L.hasBox ? L.arrayBox : nullptr, cf);
}

void CFlattenWalk::ForEachCopyOf(std::size_t k, const double* rel, CopyFn& fn)
{
    ForEachCopy(k, rel, fn);
}

// ---------------------------------------------------------------- hierarchy

void CFlattenWalk::Descend(const CGDSElement* ref, CGDSStructure* target)
{
    // Empty references, missing targets and chains of kMaxWalkDepth structures are skipped
    // silently.
    if (!target || (ref->GetFlags() & ELEM_FLAG_EMPTY_REF) || m_path.size() >= kMaxWalkDepth)
        return;
    // A target already on the path is a cycle: it is counted every time and logged only the first
    // time for this walk object.
    if (std::find(m_path.begin(), m_path.end(), target) != m_path.end()) {
        ++m_stats.cyclesFound;
        if (!m_reportedCycle) {
            m_reportedCycle = true;
            const char* name = target->GetName();
            wxLogMessage("Reference cycle through structure %s: not placed again", name ? name : "?");
        }
        return;
    }
    const std::size_t parent = m_levels.size() - 1;
    // P refers into m_levels and is read only before the new level is pushed, since push_back may
    // move the vector's storage.
    const Level& P = m_levels[parent];
    // Most structures are placed once: the reference's own box settles it before anything
    // is built for it.
    const double* early = m_sink.Window();
    // This applies only when the parent level has one copy: a single span with one index on each
    // axis.
    if (early && P.materialized && P.spans.size() == 1) {
        const Span& s = P.spans[0];
        double rb[4], rel[4];
        if (s.i0 == s.i1 && s.j0 == s.j1 && ref->GetBBox(rb[0], rb[1], rb[2], rb[3])) {
            P.m.MapBox(rb, rel);
            const double ox = s.bx + double(s.i0) * P.cvx + double(s.j0) * P.rvx;
            const double oy = s.by + double(s.i0) * P.cvy + double(s.j0) * P.rvy;
            BoxOffsetX(rel, ox);
            BoxOffsetY(rel, oy);
            if (!BoxesOverlap(rel, early) || (m_disc && !InDisc(rel, early)))
                return;
        }
    }
    CRTM crtm;
    // A failed setup is logged, but the walk still goes on with crtm as it stands.
    if (!crtm.SetFromReference(ref))
        wxLogMessage("Unknown Elem type for ref. structure\n");

    Level L;
    const Affine local{crtm.a, crtm.b, crtm.c, crtm.d, crtm.tx, crtm.ty};
    L.m = P.m.Then(local);
    // A non-finite composed placement drops the whole subtree.
    if (!std::isfinite(L.m.a + L.m.b + L.m.c + L.m.d + L.m.tx + L.m.ty))
        return;
    const double angle = ref->GetAngle();
    L.mag = P.mag * ref->GetMag();
    // Under a reflected parent the child's angle turns the other way, so it is subtracted;
    // reflection composes by exclusive or.
    L.angle = NormalAngle(P.angle + (P.reflected ? -angle : angle));
    L.reflected = P.reflected != ref->IsReflected();
    if (ref->GetKind() == ELEM_AREF && crtm.steps) {
        const ARefSteps& st = *crtm.steps;
        if (st.CopyCount() == 0)
            return;
        L.cols = st.columns;
        L.rows = st.rows;
        // Steps into top user units: through the linear part of the levels above.
        const double u = ref->GetUnit();
        const double cx = st.colStepX * u, cy = st.colStepY * u, rx = st.rowStepX * u, ry = st.rowStepY * u;
        L.cvx = P.m.a * cx + P.m.c * cy;
        L.cvy = P.m.b * cx + P.m.d * cy;
        L.rvx = P.m.a * rx + P.m.c * ry;
        L.rvy = P.m.b * rx + P.m.d * ry;
    }
    double tbox[4];
    if (target->GetBBox(&tbox[0], &tbox[1], &tbox[2], &tbox[3]) && tbox[0] != kUnsetBox) {
        L.hasBox = true;
        L.m.MapBox(tbox, L.copyBox);
        // The array box is the first copy's box stretched by the offsets of the last column and
        // row, whatever their sign. A copy box of [0, 0, 1, 1] with 3 columns stepping (2, 0) and
        // 2 rows stepping (0, -3) gives offsets (4, 0) and (0, -3), so [0, -3, 5, 1].
        const double lcx = L.cvx * double(L.cols - 1), lcy = L.cvy * double(L.cols - 1);
        const double lrx = L.rvx * double(L.rows - 1), lry = L.rvy * double(L.rows - 1);
        L.arrayBox[0] = L.copyBox[0] + std::min(0.0, lcx) + std::min(0.0, lrx);
        L.arrayBox[2] = L.copyBox[2] + std::max(0.0, lcx) + std::max(0.0, lrx);
        L.arrayBox[1] = L.copyBox[1] + std::min(0.0, lcy) + std::min(0.0, lry);
        L.arrayBox[3] = L.copyBox[3] + std::max(0.0, lcy) + std::max(0.0, lry);
    }

    // The copies of the level above that reach the window, each with the range of this
    // level's copies that may; when there may be too many, they are enumerated from above
    // each time instead.
    auto product = [](std::uint64_t a, std::uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; };
    // With no spans kept, the count only feeds the same test one level down, so every level below
    // this one is enumerated from above as well.
    if (P.copies > kMaxSpans) {
        L.materialized = false;
        L.copies = product(P.copies, std::uint64_t(L.cols) * std::uint64_t(L.rows));
    } else {
        const double* win = L.hasBox ? m_sink.Window() : nullptr;
        L.spans.reserve(std::size_t(std::min<std::uint64_t>(P.copies, 1024)));
        L.copies = 0;
        ForEachCopy(parent, L.hasBox ? L.arrayBox : nullptr, [&](double ox, double oy) {
            Span s{ox, oy, 0, L.cols - 1, 0, L.rows - 1};
            // For each parent copy, this finds the index range of the array whose copy boxes may
            // meet the window; a parent copy with none adds no span. Without a box, nothing is
            // filtered.
            if (win && (L.cols > 1 || L.rows > 1)) {
                const double q[4] = {win[0] - L.copyBox[2] - ox, win[1] - L.copyBox[3] - oy,
                                     win[2] - L.copyBox[0] - ox, win[3] - L.copyBox[1] - oy};
                double a0, a1, b0, b1;
                if (!ArrayIndexRange(L.cvx, L.cvy, L.rvx, L.rvy, L.cols, L.rows, q, a0, a1, b0, b1))
                    return;
                s.i0 = std::int64_t(a0), s.i1 = std::int64_t(a1), s.j0 = std::int64_t(b0), s.j1 = std::int64_t(b1);
            }
            L.spans.push_back(s);
            L.copies += std::uint64_t(s.i1 - s.i0 + 1) * std::uint64_t(s.j1 - s.j0 + 1);
        });
        // No copy of this level can reach the window, so its structure is not walked.
        if (L.spans.empty())
            return;
    }
    // The level and the path are popped after the walk, which keeps both stacks in step with the
    // recursion.
    m_levels.push_back(std::move(L));
    m_path.push_back(target);
    WalkStructure(target);
    m_path.pop_back();
    m_levels.pop_back();
}

void CFlattenWalk::WalkStructure(const CGDSStructure* s)
{
    // Within each layer list, references and shapes are taken in the list's order, and the
    // separate reference list comes after.
    ++m_stats.structuresWalked;
    if (auto* lists = s->GetLayerLists()) {
        for (LayerElemList* list : *lists) {
            if (!list)
                continue;
            for (CGDSElement* e : list->elements) {
                if (!e)
                    continue;
                if (e->IsReference())
                    Descend(e, CGDSStructure::RefTarget(e, nullptr));
                else
                    VisitElement(e);
            }
        }
    }
    if (auto* refs = s->GetReferences())
        for (CGDSElement* e : *refs)
            if (e && e->IsReference())
                Descend(e, CGDSStructure::RefTarget(e, nullptr));
}

// ---------------------------------------------------------------- elements

void CFlattenWalk::VisitElement(const CGDSElement* e)
{
    // An element with an invalid or empty box, or with no points, is skipped before its kind is
    // looked at.
    if (!e->IsBBoxValid() || e->IsBoxEmpty())
        return;
    const int n = e->GetNumPoints();
    if (n <= 0)
        return;
    const ElemKind kind = e->GetKind();
    // Paths and texts reach the sink only when it asked for them; kinds other than the four are
    // logged and skipped.
    if (kind == ELEM_PATH || kind == ELEM_TEXT) {
        if (!m_pathsAndTexts)
            return;
    } else if (kind != ELEM_BOUNDARY && kind != ELEM_BOX) {
        wxLogMessage("Unknown Elem type!");
        return;
    }
    // The count comes before the style test, so invisible elements count as visited.
    ++m_stats.elementsVisited;
    LayerStatus* style = StyleFor(e->GetLayer(), e->GetDataType());
    if (!style || !style->m_visible)
        return;
    const double u = UnitOf(e);
    const std::size_t k = m_levels.size() - 1;
    const Level& L = m_levels[k];
    // The box is scaled by the element's unit and mapped by the level's placement once; each copy
    // then only adds its offset.
    const double eb[4] = {e->BoxXMin() * u, e->BoxYMin() * u, e->BoxXMax() * u, e->BoxYMax() * u};
    double rel[4];
    L.m.MapBox(eb, rel);
    FlatItem item;
    item.element = e;
    item.style = style;
    // level is the stack depth, so the top structure's own elements get 1.
    item.level = int(m_levels.size());
    item.unit = u;
    item.mag = L.mag;
    item.angle = L.angle;
    item.reflected = L.reflected;
    bool placed = false, ok = true;
    ForEachCopy(k, rel, [&](double ox, double oy) {
        // Vertices are decoded on the first copy that survives the window, so an element with no
        // copy on it is never decoded; a failed decode skips all its copies.
        if (!placed) {
            placed = true;
            ok = PlaceVertices(e, n, u, L.m);
        }
        if (!ok)
            return;
        ++m_stats.copies;
        const DPoint* base = m_base.data();
        DPoint* p = m_pts.data();
        // m_base keeps the placed vertices without an offset. m_pts is rewritten for each copy, so
        // the sink can use these points only during its call.
        for (int i = 0; i < n; ++i) {
            p[i].x = base[i].x + ox;
            p[i].y = base[i].y + oy;
        }
        const double box[4] = {rel[0] + ox, rel[1] + oy, rel[2] + ox, rel[3] + oy};
        if (kind == ELEM_PATH)
            m_sink.OnPath(item, p, n, box);
        else if (kind == ELEM_TEXT)
            m_sink.OnText(item, p[0]);
        else
            m_sink.OnPolygon(item, p, n, box);
    });
}

bool CFlattenWalk::PlaceVertices(const CGDSElement* e, int n, double unit, const Affine& m)
{
    // The n points decode into 2n doubles, x then y; each is scaled by the unit before the
    // placement is applied.
    m_decoded.resize(std::size_t(n) * 2);
    if (!e->DecodeXY(m_decoded.data()))
        return false;
    m_base.resize(std::size_t(n));
    m_pts.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m.Apply(m_decoded[2 * std::size_t(i)] * unit, m_decoded[2 * std::size_t(i) + 1] * unit, m_base[std::size_t(i)].x,
                m_base[std::size_t(i)].y);
    return true;
}

LayerStatus* CFlattenWalk::StyleFor(int layer, int datatype)
{
    // The layer takes the high 32 bits and the datatype the low ones, and the uint32_t cast keeps
    // a negative datatype from spilling into the layer bits. Layer 5 with datatype 2 gives
    // 0x0000000500000002.
    const std::int64_t key = (std::int64_t(layer) << 32) ^ std::uint32_t(datatype);
    // A one-entry cache in front of the map serves runs of elements on one pair.
    if (key == m_lastKey)
        return m_lastStyle;
    auto it = m_styles.find(key);
    if (it == m_styles.end()) {
        LayerStatus* st = m_doc ? m_doc->GetLayerStyle(layer, datatype) : nullptr;
        if (!st && m_doc) {
            // Drawn with the default style, so walked with it too.
            wxLogMessage("unidentified layer %d??\n", layer);
            st = m_doc->GetOrCreateLayerStyle(layer, datatype);
        }
        // The result is cached for this walk even when null (no document), so the lookup and the
        // log happen once per pair.
        it = m_styles.emplace(key, st).first;
    }
    m_lastKey = key;
    m_lastStyle = it->second;
    return m_lastStyle;
}

double CFlattenWalk::UnitOf(const CGDSElement* e)
{
    return CachedUnit(e, m_unitLib, m_unit);
}
