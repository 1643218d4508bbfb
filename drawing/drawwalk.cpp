#include "drawing/drawwalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/crtm.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "database/shellservices.h"
#include "drawing/boxmath.h"
#include "platform/rasterdevice.h"

namespace {

// Deeper nesting than any real layout; keeps a malformed hierarchy off the stack's end.
constexpr size_t kMaxWalkDepth = 4096;
// Most array instances one reference may visit; closer pitches are thinned (instances
// then lie less than a pixel apart, so the picture does not change).
constexpr double kMaxInstanceVisits = double(1 << 22);
// Instances of one top-level array scheduled one by one when drawing on several threads.
constexpr double kMaxTopTasksPerArray = 4096;

bool Inside(const double* win, double x, double y)
{
    return x >= win[0] && x <= win[2] && y >= win[1] && y <= win[3];
}

void AddSpread(const Placement& pl, double* box)
{
    if (!pl.spread)
        return;
    box[0] += pl.sx0;
    box[2] += pl.sx1;
    box[1] += pl.sy0;
    box[3] += pl.sy1;
}

}  // namespace

short SelectTestPolygon(const SelectionQuery& q, const double* pts, std::int64_t count, const double* scale, int kind)
{
    if (!pts || count <= 0)
        return 0;
    if (q.mode == SelectionQuery::kWindow) {
        for (std::int64_t i = 0; i < count; ++i) {
            const double x = pts[2 * i], y = pts[2 * i + 1];
            if (!(x >= q.minX && x <= q.maxX && y >= q.minY && y <= q.maxY))
                return 0;
        }
        return kind == ELEM_SREF ? 3 : kind == ELEM_AREF ? 4 : 1;
    }
    const double t = PickTolerance(scale ? *scale : 0);
    if (q.mode == SelectionQuery::kPoint && FirstPointNear(pts, count, q.minX, q.minY, t) >= 0)
        return 5;
    return 0;
}

void ComputeVisibleWorldBox(DrawParams& p)
{
    // Device corners (0, 0) and (width, height) back through the view and the canvas mapping.
    const CViewTransformer& v = p.view;
    const double s = p.scale;
    if (!(s > 0) || v.sx == 0 || v.sy == 0) {
        p.visible[0] = p.visible[1] = p.visible[2] = p.visible[3] = 0;
        return;
    }
    const double cx0 = (0 - v.tx) / v.sx, cx1 = (p.width - v.tx) / v.sx;
    const double cy0 = (0 - v.ty) / v.sy, cy1 = (p.height - v.ty) / v.sy;
    const double wx0 = cx0 / s + p.originX, wx1 = cx1 / s + p.originX;
    const double wy0 = (p.flipHeight - cy0) / s + p.originY, wy1 = (p.flipHeight - cy1) / s + p.originY;
    p.visible[0] = std::min(wx0, wx1);
    p.visible[2] = std::max(wx0, wx1);
    p.visible[1] = std::min(wy0, wy1);
    p.visible[3] = std::max(wy0, wy1);
}

CDrawWalk::CDrawWalk(CRasterDevice& dev, const DrawParams& params, ICanvasServices* services, IDrawStopTest* stop)
    : m_dev(dev), m_p(params), m_services(services), m_stop(stop)
{
    m_toDevice = PictureTransform(params.scale, params.originX, params.originY, params.flipHeight, params.view);
    m_pixelScale = params.view.sx * params.scale;
    const double minFeature = std::max(1.0, std::isfinite(params.minFeature) ? params.minFeature : 1.0);
    m_f = m_pixelScale > 0 ? minFeature / m_pixelScale : 0;
    m_visible[0] = std::min(params.visible[0], params.visible[2]);
    m_visible[2] = std::max(params.visible[0], params.visible[2]);
    m_visible[1] = std::min(params.visible[1], params.visible[3]);
    m_visible[3] = std::max(params.visible[1], params.visible[3]);
    // The occupancy map covers the picture the device really has.
    m_mapW = std::max(0, std::min(params.width, dev.GetWidth()));
    m_mapH = std::max(0, std::min(params.height, dev.GetHeight()));
    m_ctx.outlineOnly = params.outlineOnly;
    m_ctx.axisColour = params.axisColour;
    m_dev.SetFont(params.textFont);
    int w = 0, h = 0;
    m_dev.GetTextExtent("WWW", &w, &h);
    m_textHeight = h;
    m_selecting = params.selection.mode != SelectionQuery::kNone;
    m_highlights.Reset(dev.GetWidth(), dev.GetHeight());
}

CDrawWalk::~CDrawWalk() = default;

void CDrawWalk::ToDevice(double x, double y, double& dx, double& dy) const
{
    m_toDevice.Apply(x, y, dx, dy);
}

void CDrawWalk::Log(const std::string& text, int level)
{
    if (!m_services)
        return;
    std::unique_lock<std::recursive_mutex> guard = SharedGuard();
    m_services->LogMessage(text, level);
}

bool CDrawWalk::StopTest()
{
    if (m_stopped)
        return true;
    if (!m_stop)
        return false;
    if ((m_stop->m_elementCounter++ & 127) == 0 && m_stop->TestDestroy())
        m_stopped = true;
    return m_stopped;
}

const DrawStyle* CDrawWalk::StyleFor(std::int32_t layer, std::int32_t datatype)
{
    const std::int64_t key = (std::int64_t(layer) << 32) ^ std::uint32_t(datatype);
    if (key == m_lastKey)
        return m_lastStyle;
    // Lists of a few pairs alternate all the time: a small direct-mapped table in front of
    // the map.
    StyleSlot& slot = m_styleSlots[(std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 56];
    if (slot.style && slot.key == key) {
        m_lastKey = key;
        m_lastStyle = slot.style;
        return m_lastStyle;
    }
    auto it = m_styles.find(key);
    if (it == m_styles.end()) {
        auto ds = std::make_unique<DrawStyle>();
        std::unique_lock<std::recursive_mutex> guard = SharedGuard();
        LayerStatus* st = m_p.document ? m_p.document->GetLayerStyle(layer, datatype) : nullptr;
        if (st) {
            MakeDrawStyle(*st, *ds);
        } else {
            // The document's style is made on the user-interface thread; until then this
            // drawing uses the same default values.
            char text[64];
            std::snprintf(text, sizeof text, "unidentified layer %d??\n", int(layer));
            Log(text, 1);
            if (m_services)
                m_services->CreateMissingLayerStyle(layer, datatype);
            MakeDefaultDrawStyle(layer, datatype, *ds);
        }
        it = m_styles.emplace(key, std::move(ds)).first;
    }
    m_lastKey = key;
    m_lastStyle = it->second.get();
    slot.key = key;
    slot.style = m_lastStyle;
    return m_lastStyle;
}

const DrawStyle* CDrawWalk::StructureStyle(CGDSStructure* s)
{
    auto it = m_structStyles.find(s);
    if (it != m_structStyles.end())
        return it->second;
    int layer = 0, datatype = 0;
    const DrawStyle* st = nullptr;
    if (s->FindFirstRealElement(&layer, &datatype))
        st = StyleFor(layer, datatype);
    if (st && !st->visible)
        st = nullptr;
    m_structStyles.emplace(s, st);
    return st;
}

void CDrawWalk::DrawLayout()
{
    const RasterOp old = m_dev.GetRasterOp();
    m_dev.SetRasterOp(RasterOp::And);
    for (CGDSStructure* top : m_p.tops) {
        if (m_stopped)
            break;
        DrawTopStructure(top);
    }
    m_dev.SetRasterOp(old);
}

void CDrawWalk::DrawTopStructure(CGDSStructure* top)
{
    if (!top || !(m_pixelScale > 0) || !std::isfinite(m_pixelScale))
        return;
    double box[4];
    if (!top->GetBBox(&box[0], &box[1], &box[2], &box[3]) || box[0] == kUnsetBox)
        return;
    const size_t w = size_t(m_mapW), h = size_t(m_mapH);
    m_occupancy.assign((w * h + 63) / 64, 0);
    m_occ = m_occupancy.data();
    m_hasMap = !m_occupancy.empty();
    if (!Overlap(box, m_visible))
        return;
    m_path.clear();
    m_path.push_back(top);
    m_currentTop = top;
    Placement identity;
    if (m_f > Extent(box)) {
        // The whole structure is below the minimum feature: one pixel, then the references.
        if (const DrawStyle* st = StructureStyle(top))
            DrawLodPoint(box[0], box[1], *st, true);
    } else if (auto* lists = top->GetLayerLists()) {
        const bool fast = m_hasMap && top->GetLibrary();
        Affine mu;
        if (fast)
            mu.a = mu.d = top->GetLibrary()->GetUnit();
        for (LayerElemList* list : *lists) {
            if (!list)
                continue;
            for (CGDSElement* e : list->elements) {
                if (!e || e->IsReference())
                    continue;
                if (StopTest())
                    return;
                if (fast && PointAlreadyTaken(e, mu))
                    continue;
                DrawPlacedElement(e, identity, 1, nullptr);
            }
        }
    }
    if (m_stopped || (drawThreads > 0 && ParallelPossible() && DrawReferencesInParallel(top))) {
        m_path.clear();
        return;
    }
    DrawTopReferences(top);
    m_path.clear();
}

void CDrawWalk::DrawTopReferences(CGDSStructure* top)
{
    Placement identity;
    // Gathering for threads ends early when there are more placements than they would take.
    auto more = [&] { return !m_stopped && !(m_collect && m_collect->size() >= kMaxTopTasks); };
    if (auto* lists = top->GetLayerLists())
        for (LayerElemList* list : *lists)
            if (list)
                for (CGDSElement* e : list->elements)
                    if (e && e->IsReference() && more())
                        DrawReference(top, e, identity, 1, e);
    if (auto* refs = top->GetReferences())
        for (CGDSElement* e : *refs)
            if (e && e->IsReference() && more())
                DrawReference(top, e, identity, 1, e);
}

void CDrawWalk::WalkStructureHierarchy(CGDSStructure* top, CGDSStructure* s, const Placement& pl, int depth,
                                       const CGDSElement* topElem, const double* placedBox)
{
    if (!s || (!s->GetLayerLists() && !s->GetReferences()) || m_stopped)
        return;
    if (m_path.size() >= kMaxWalkDepth)
        return;
    // The layout is only read here (its depths come from the hierarchy passes), so that
    // two canvases may draw one document at the same time.
    m_path.push_back(s);

    // Where every pixel the shapes of this placement could reach already lies within all of
    // their colours, AND-drawing them changes nothing (and the occupancy map only matters
    // where a pixel can still change): only texts and references are left. Where the
    // selection may take or highlight something, the shapes above the minimum feature are
    // still offered to it (those below are a pixel: never tested, never highlighted), and
    // only their highlights are drawn, where those can still change a pixel.
    if (PlacementCovered(s, pl, placedBox, false)) {
        bool offered = m_selecting && !SelectionLeavesAlone(placedBox, topElem);
        const bool highlightsCovered = offered && PlacementCovered(s, pl, placedBox, true);
        // Nor, then, is anything left to offer when the window holds the placement already
        // with a box that holds this one.
        offered = offered && !(highlightsCovered && SelectionTakesNothingMoreIn(placedBox));
        const ShapeInkScope scope(m_shapeInk, highlightsCovered ? ShapeInk::kNothing : ShapeInk::kHighlights);
        auto visit = [&](const CGDSElement* e) {
            ++m_stats.elementsScanned;
            if (e->IsReference()) {
                DrawReference(top, e, pl, depth, topElem);
                return true;
            }
            if (StopTest())
                return false;
            DrawPlacedElement(e, pl, depth, topElem);
            return true;
        };
        if (offered) {
            for (const BigList::Entry& big : BigElementsOf(s, MinimumExtentBelow(pl)).entries)
                if (m_stopped || !visit(big.element))
                    break;
        } else {
            for (const CGDSElement* e : ShapeReachOf(s).kept)
                if (m_stopped || !visit(e))
                    break;
        }
        DrawReferenceList(s, top, pl, depth, topElem, false);
        m_path.pop_back();
        return;
    }
    const ShapeInkScope scope(m_shapeInk, ShapeInk::kAll);

    // Every point drawn below this placement lands in its box. Once each pixel of the box
    // is taken, the elements below the minimum feature would draw nothing more: only the
    // larger elements and the references are visited from there on (AND mixing makes
    // their order irrelevant). Reading the map pays while it is cheaper than the elements.
    double own = 0;
    if (auto* lists = s->GetLayerLists())
        for (LayerElemList* list : *lists)
            own += list ? double(list->elements.size()) : 0.0;
    const long long freeLeft =
        (placedBox && !pl.spread) ? FreePixels(placedBox, std::max(4096.0, 4.0 * own)) : -1;
    const std::uint64_t setsAtStart = m_mapSets;
    auto exhausted = [&] { return freeLeft >= 0 && (long long)(m_mapSets - setsAtStart) >= freeLeft; };
    auto bigFrom = [&](size_t ordinal) {
        const BigList& big = BigElementsOf(s, MinimumExtentBelow(pl));
        auto it = std::lower_bound(big.entries.begin(), big.entries.end(), ordinal,
                                   [](const BigList::Entry& e, size_t k) { return e.ordinal < k; });
        for (; it != big.entries.end() && !m_stopped; ++it) {
            ++m_stats.elementsScanned;
            if (it->element->IsReference()) {
                DrawReference(top, it->element, pl, depth, topElem);
            } else {
                if (StopTest())
                    break;
                DrawPlacedElement(it->element, pl, depth, topElem);
            }
        }
        // Then every reference of the reference list, as after the lists' elements.
        DrawReferenceList(s, top, pl, depth, topElem, true);
        m_path.pop_back();
    };
    if (freeLeft == 0) {
        bigFrom(0);
        return;
    }

    const bool fast = !pl.spread && m_hasMap && s->GetLibrary();
    Affine mu;
    if (fast) {
        const double u = s->GetLibrary()->GetUnit();
        Affine unit;
        unit.a = unit.d = u;
        mu = pl.m.Then(unit);
    }
    // Where most pixels under a placement are taken, most of its small shapes land on
    // taken pixels: whole runs of them are passed over by their boxes.
    RunFilter filter;
    const bool useRuns = fast && skipCovered && freeLeft != 0 && MakeRunFilter(mu, filter);
    size_t ordinal = 0;
    if (auto* lists = s->GetLayerLists()) {
        for (LayerElemList* list : *lists) {
            if (!list)
                continue;
            const ElementList& elems = list->elements;
            const ElemRun* runs = useRuns && elems.size() >= kRunLength ? RunsOf(list).data() : nullptr;
            for (size_t i = 0, n = elems.size(); i < n; ++i) {
                CGDSElement* e = elems[i];
                const size_t k = ordinal++;
                if (runs && i % kRunLength == 0) {
                    // Claims made so far can end the scan here, exactly as element by element.
                    if (exhausted()) {
                        bigFrom(k);
                        return;
                    }
                    const ElemRun& r = runs[i / kRunLength];
                    if (RunCovered(r, filter)) {
                        const size_t end = std::min(n, i + kRunLength);
                        ordinal += end - i - 1;
                        i = end - 1;
                        continue;
                    }
                }
                // Most elements are only glanced at: fetch ahead to hide the pointer chase.
                if (i + 8 < n)
                    __builtin_prefetch(elems[i + 8]);
                if (!e)
                    continue;
                ++m_stats.elementsScanned;
                if (exhausted()) {
                    bigFrom(k);
                    return;
                }
                if (e->IsReference()) {
                    DrawReference(top, e, pl, depth, topElem);
                } else {
                    if (StopTest())
                        break;
                    if (fast && PointAlreadyTaken(e, mu))
                        continue;
                    DrawPlacedElement(e, pl, depth, topElem);
                }
            }
            if (m_stopped)
                break;
        }
    }
    DrawReferenceList(s, top, pl, depth, topElem, false);
    m_path.pop_back();
}

void CDrawWalk::DrawReferenceList(const CGDSStructure* s, CGDSStructure* top, const Placement& pl, int depth,
                                  const CGDSElement* topElem, bool countScanned)
{
    if (auto* refs = s->GetReferences())
        for (CGDSElement* e : *refs) {
            if (m_stopped)
                break;
            if (e && e->IsReference()) {
                if (countScanned)
                    ++m_stats.elementsScanned;
                DrawReference(top, e, pl, depth, topElem);
            }
        }
}

void CDrawWalk::DrawReference(CGDSStructure* top, const CGDSElement* ref, const Placement& pl, int depth,
                              const CGDSElement* topElem)
{
    if (StopTest())
        return;
    CGDSStructure* target = ref->GetRefStructure();
    if (!target || (ref->GetFlags() & ELEM_FLAG_EMPTY_REF))
        return;
    const int childDepth = depth + 1;
    if (childDepth > m_p.hierarchyDepth)
        return;
    if (std::find(m_path.begin(), m_path.end(), target) != m_path.end()) {
        ++m_stats.cyclesFound;
        if (!m_reportedCycle) {
            m_reportedCycle = true;
            const char* name = target->GetName();
            Log(std::string("Reference cycle through structure ") + (name ? name : "?") + ": not drawn again\n", 1);
        }
        return;
    }
    double tbox[4];
    if (!target->GetBBox(&tbox[0], &tbox[1], &tbox[2], &tbox[3]) || tbox[0] == kUnsetBox)
        return;

    CRTM crtm;
    if (!crtm.SetFromReference(ref))
        Log("Unknown Elem type for ref. structure\n", 1);
    Affine local;
    local.a = crtm.a;
    local.b = crtm.b;
    local.c = crtm.c;
    local.d = crtm.d;
    local.tx = crtm.tx;
    local.ty = crtm.ty;
    Placement child = pl;
    child.m = pl.m.Then(local);
    if (!std::isfinite(child.m.a + child.m.b + child.m.c + child.m.d + child.m.tx + child.m.ty))
        return;
    if (ref->GetKind() != ELEM_AREF || !crtm.steps) {
        DrawInstance(top, target, child, childDepth, topElem);
        return;
    }

    const ARefSteps& st = *crtm.steps;
    if (st.columns <= 0 || st.rows <= 0)
        return;
    const std::int64_t C = st.columns, R = st.rows;
    const double u = ref->GetUnit();
    // Lattice vectors in top-structure units.
    const double cxl = st.colStepX * u, cyl = st.colStepY * u;
    const double rxl = st.rowStepX * u, ryl = st.rowStepY * u;
    const double cvx = pl.m.a * cxl + pl.m.c * cyl, cvy = pl.m.b * cxl + pl.m.d * cyl;
    const double rvx = pl.m.a * rxl + pl.m.c * ryl, rvy = pl.m.b * rxl + pl.m.d * ryl;
    // Offsets of the last column and row; the array's instances lie between.
    const double lcx = cvx * double(C - 1), lcy = cvy * double(C - 1);
    const double lrx = rvx * double(R - 1), lry = rvy * double(R - 1);
    const double spx0 = std::min(0.0, lcx) + std::min(0.0, lrx), spx1 = std::max(0.0, lcx) + std::max(0.0, lrx);
    const double spy0 = std::min(0.0, lcy) + std::min(0.0, lry), spy1 = std::max(0.0, lcy) + std::max(0.0, lry);

    if (m_p.arrayMode == kArrayDrawOutline) {
        child.spread = true;
        child.sx0 += spx0;
        child.sx1 += spx1;
        child.sy0 += spy0;
        child.sy1 += spy1;
        DrawInstance(top, target, child, childDepth, topElem);
        return;
    }

    double b0[4];
    child.m.MapBox(tbox, b0);
    AddSpread(pl, b0);
    double all[4] = {b0[0] + spx0, b0[1] + spy0, b0[2] + spx1, b0[3] + spy1};
    if (m_collect && Overlap(all, m_visible) && m_f > Extent(all)) {
        // Its pixel is drawn in its turn.
        m_collect->push_back(TopTask{TopTask::kPoint, ref, target, child, childDepth, {all[0], all[1], all[2], all[3]}});
        return;
    }
    if (Culled(all, target))
        return;

    // Instances whose offset v = i*cv + j*rv keeps their box on the picture:
    // v must lie in q (the visible box shrunk by instance 0's box).
    const double q[4] = {m_visible[0] - b0[2], m_visible[1] - b0[3], m_visible[2] - b0[0], m_visible[3] - b0[1]};
    double i0, i1, j0, j1;
    if (!ArrayIndexRange(cvx, cvy, rvx, rvy, C, R, q, i0, i1, j0, j1))
        return;
    // Thin out instances closer than a pixel, and cap the visits.
    auto strideFor = [&](double vx, double vy) {
        const double pitch = std::hypot(vx, vy) * m_pixelScale;
        return pitch >= 1.0 ? 1.0 : (pitch > 0 ? std::ceil(1.0 / pitch) : 1.0);
    };
    double si = strideFor(cvx, cvy), sj = strideFor(rvx, rvy);
    double ni = std::floor((i1 - i0) / si) + 1, nj = std::floor((j1 - j0) / sj) + 1;
    if (ni * nj > kMaxInstanceVisits) {
        const double k = std::ceil(std::sqrt(ni * nj / kMaxInstanceVisits));
        si *= k;
        sj *= k;
    }
    if (m_collect && ni * nj > kMaxTopTasksPerArray) {
        // Too many instances to schedule one by one: the array is drawn whole in its turn.
        m_collect->push_back(TopTask{TopTask::kReference, ref, target, child, childDepth, {all[0], all[1], all[2], all[3]}});
        return;
    }
    const bool border = m_p.arrayMode == kArrayDrawBorder;
    for (double fi = i0; fi <= i1 && !m_stopped;) {
        const std::int64_t i = std::int64_t(fi);
        for (double fj = j0; fj <= j1 && !m_stopped;) {
            const std::int64_t j = std::int64_t(fj);
            Placement inst = child;
            inst.hasArray = true;
            inst.colFirst = pl.colFirst && i == 0;
            inst.colLast = pl.colLast && i == C - 1;
            inst.rowFirst = pl.rowFirst && j == 0;
            inst.rowLast = pl.rowLast && j == R - 1;
            if (!border || inst.IsBorder()) {
                const double vx = double(i) * cvx + double(j) * rvx, vy = double(i) * cvy + double(j) * rvy;
                inst.m.tx += vx;
                inst.m.ty += vy;
                if (StopTest())
                    break;
                DrawInstance(top, target, inst, childDepth, topElem);
            }
            // The last row and column are always visited, whatever the stride.
            if (fj < j1 && fj + sj > j1)
                fj = j1;
            else
                fj += sj;
        }
        if (fi < i1 && fi + si > i1)
            fi = i1;
        else
            fi += si;
    }
}

bool CDrawWalk::Culled(const double* box, CGDSStructure* target)
{
    if (!Overlap(box, m_visible)) {
        ++m_stats.refsCulled;
        return true;
    }
    if (m_f > Extent(box)) {
        ++m_stats.refsCulled;
        if (const DrawStyle* s = StructureStyle(target))
            DrawLodPoint(box[0], box[1], *s, true);
        return true;
    }
    return false;
}

void CDrawWalk::DrawInstance(CGDSStructure* top, CGDSStructure* target, const Placement& child, int depth,
                             const CGDSElement* topElem)
{
    double tbox[4], box[4];
    target->GetBBox(&tbox[0], &tbox[1], &tbox[2], &tbox[3]);
    child.m.MapBox(tbox, box);
    AddSpread(child, box);
    if (m_collect) {
        m_collect->push_back(TopTask{TopTask::kInstance, topElem, target, child, depth, {box[0], box[1], box[2], box[3]}});
        return;
    }
    if (Culled(box, target))
        return;
    ++m_stats.instancesWalked;
    if (depth != 2 || !m_selecting) {
        WalkStructureHierarchy(top, target, child, depth, topElem, box);
        return;
    }
    // A placement of the top structure itself: the selection records it once.
    BeginPlacementHit(topElem);
    WalkStructureHierarchy(top, target, child, depth, topElem, box);
    EndPlacementHit();
}

const CDrawWalk::BigList& CDrawWalk::BigElementsOf(const CGDSStructure* s, double tau)
{
    BigList& bl = m_bigLists[s];
    if (bl.tau == tau)
        return bl;
    bl.tau = tau;
    bl.entries.clear();
    // References and texts (measured in pixels, not by their box) are always kept; elements
    // without a box are never drawn. (The reference list is walked as it is, not copied.)
    auto kept = [tau](const CGDSElement* e) {
        double b[4];
        return e && (e->IsReference() || e->GetKind() == ELEM_TEXT ||
                     (e->GetBBox(b[0], b[1], b[2], b[3]) && Extent(b) >= tau));
    };
    auto lists = s->GetLayerLists();
    if (!lists)
        return bl;
    // Counted first, so that the list takes no more room than it needs, even for a moment.
    size_t count = 0;
    for (LayerElemList* list : *lists)
        if (list)
            for (CGDSElement* e : list->elements)
                count += kept(e);
    std::vector<BigList::Entry>().swap(bl.entries);
    bl.entries.reserve(count);
    size_t ordinal = 0;
    for (LayerElemList* list : *lists) {
        if (!list)
            continue;
        for (CGDSElement* e : list->elements) {
            const size_t k = ordinal++;
            if (kept(e))
                bl.entries.push_back({k, e});
        }
    }
    return bl;
}

long long CDrawWalk::FreePixels(const double* box, double maxPixels) const
{
    if (!m_hasMap)
        return -1;
    double x0, y0, x1, y1;
    m_toDevice.Apply(box[0], box[1], x0, y0);
    m_toDevice.Apply(box[2], box[3], x1, y1);
    const double W = m_mapW, H = m_mapH;
    const double ax = std::max(0.0, std::trunc(std::min(x0, x1))), bx = std::min(W - 1, std::trunc(std::max(x0, x1)));
    const double ay = std::max(0.0, std::trunc(std::min(y0, y1))), by = std::min(H - 1, std::trunc(std::max(y0, y1)));
    if (!(ax <= bx && ay <= by))
        return 0;
    if ((bx - ax + 1) * (by - ay + 1) > maxPixels)
        return -1;
    long long n = 0;
    for (size_t y = size_t(ay); y <= size_t(by); ++y) {
        const size_t row = y * size_t(m_mapW);
        for (size_t x = size_t(ax); x <= size_t(bx); ++x)
            n += !Taken(row + x);
    }
    return n;
}

bool CDrawWalk::MakeRunFilter(const Affine& mu, RunFilter& f) const
{
    const bool straight = mu.b == 0 && mu.c == 0;
    const bool swapped = mu.a == 0 && mu.d == 0;
    if (!(straight || swapped) || !m_hasMap)
        return false;
    // Extent below which the point test surely says "one pixel", with room for the rounding
    // of the placed coordinates it computes.
    const double S = std::max(std::fabs(mu.a) + std::fabs(mu.c), std::fabs(mu.b) + std::fabs(mu.d));
    const double reach = S * 2147483648.0 + std::fabs(mu.tx) + std::fabs(mu.ty);
    const double slack = reach * 1e-12;
    if (!(S > 0) || !std::isfinite(reach) || !(m_f - slack > 0))
        return false;
    const double extent = std::floor((m_f - slack) / S * (1 - 1e-9));
    if (!(extent >= 1))
        return false;  // every element is at least a database unit wide: no point is sure
    f.pointExtent = extent > 4e18 ? std::int64_t(4e18) : std::int64_t(extent);
    f.M = m_toDevice.Then(mu);
    f.swapped = !straight;
    // The point test maps in two steps, this in one: allow for the difference.
    f.eps = 1e-6 + 1e-12 * (std::fabs(f.M.tx) + std::fabs(f.M.ty) + std::fabs(m_toDevice.tx) + std::fabs(m_toDevice.ty) +
                            (std::fabs(m_toDevice.a) + std::fabs(m_toDevice.d)) * reach);
    return f.eps < 0.01;
}

bool CDrawWalk::RunCovered(const ElemRun& r, const RunFilter& f) const
{
    if (r.extent == kNotPlain || std::int64_t(r.extent) >= f.pointExtent)
        return false;
    double x0, x1, y0, y1;
    if (!f.swapped) {
        x0 = f.M.a * r.box[0] + f.M.tx;
        x1 = f.M.a * r.box[2] + f.M.tx;
        y0 = f.M.d * r.box[1] + f.M.ty;
        y1 = f.M.d * r.box[3] + f.M.ty;
    } else {
        x0 = f.M.c * r.box[1] + f.M.tx;
        x1 = f.M.c * r.box[3] + f.M.tx;
        y0 = f.M.b * r.box[0] + f.M.ty;
        y1 = f.M.b * r.box[2] + f.M.ty;
    }
    // Points go to the pixel their coordinates truncate to; anything below 0 after that is
    // off the map, where the point test drops them too.
    const double ax = std::max(0.0, std::trunc(std::min(x0, x1) - f.eps));
    const double bx = std::min(double(m_mapW - 1), std::trunc(std::max(x0, x1) + f.eps));
    const double ay = std::max(0.0, std::trunc(std::min(y0, y1) - f.eps));
    const double by = std::min(double(m_mapH - 1), std::trunc(std::max(y0, y1) + f.eps));
    if (!(ax <= bx && ay <= by))
        return std::isfinite(x0 + x1 + y0 + y1);
    if ((bx - ax + 1) * (by - ay + 1) > 64)
        return false;
    for (size_t y = size_t(ay); y <= size_t(by); ++y)
        for (size_t x = size_t(ax); x <= size_t(bx); ++x)
            if (!Taken(y * size_t(m_mapW) + x))
                return false;
    return true;
}

const std::vector<CDrawWalk::ElemRun>& CDrawWalk::RunsOf(const LayerElemList* list)
{
    auto found = m_runs.find(list);
    if (found != m_runs.end())
        return found->second;
    std::vector<ElemRun>& runs = m_runs[list];
    const ElementList& elems = list->elements;
    runs.resize((elems.size() + kRunLength - 1) / kRunLength);
    for (size_t r = 0; r < runs.size(); ++r) {
        ElemRun& run = runs[r];
        run.box[0] = run.box[1] = INT32_MAX;
        run.box[2] = run.box[3] = INT32_MIN;
        run.extent = 0;
        for (size_t i = r * kRunLength, end = std::min(elems.size(), i + kRunLength); i < end; ++i) {
            const CGDSElement* e = elems[i];
            if (!e)
                continue;  // skipped by the scan anyway
            if (e->IsReference() || e->GetKind() == ELEM_TEXT || !e->IsBBoxValid() || e->IsBoxEmpty()) {
                run.extent = kNotPlain;
                break;
            }
            run.box[0] = std::min(run.box[0], e->BoxXMin());
            run.box[1] = std::min(run.box[1], e->BoxYMin());
            run.box[2] = std::max(run.box[2], e->BoxXMax());
            run.box[3] = std::max(run.box[3], e->BoxYMax());
            run.extent = std::max(run.extent, std::uint32_t(std::max(std::int64_t(e->BoxXMax()) - e->BoxXMin(),
                                                                     std::int64_t(e->BoxYMax()) - e->BoxYMin())));
        }
    }
    return runs;
}

const DrawStyle* CDrawWalk::PeekStyle(std::int32_t layer, std::int32_t datatype, DrawStyle& scratch)
{
    const std::int64_t key = (std::int64_t(layer) << 32) ^ std::uint32_t(datatype);
    auto st = m_styles.find(key);
    if (st != m_styles.end())
        return st->second.get();
    std::unique_lock<std::recursive_mutex> guard = SharedGuard();
    LayerStatus* doc = m_p.document ? m_p.document->GetLayerStyle(layer, datatype) : nullptr;
    if (doc)
        MakeDrawStyle(*doc, scratch);
    else
        MakeDefaultDrawStyle(layer, datatype, scratch);
    return &scratch;
}

const CDrawWalk::ShapeReach& CDrawWalk::ShapeReachOf(const CGDSStructure* s)
{
    auto found = m_reach.find(s);
    if (found != m_reach.end())
        return found->second;
    ShapeReach& r = m_reach[s];
    r.usable = true;
    if (auto* lists = s->GetLayerLists())
        for (const LayerElemList* list : *lists) {
            if (!list)
                continue;
            bool shapes = false;
            for (const CGDSElement* e : list->elements) {
                if (!e)
                    continue;
                if (e->IsReference() || e->GetKind() == ELEM_TEXT) {
                    r.kept.push_back(e);
                    continue;
                }
                // Lists hold one (layer, datatype) pair; one that does not leaves the
                // colours unknown.
                if (!list->key || e->GetLayer() != list->key->layer || e->GetDataType() != list->key->datatype)
                    r.usable = false;
                shapes = true;
                if (e->GetKind() == ELEM_PATH) {
                    r.pathWidth = std::max(r.pathWidth, std::fabs(e->GetWidth()));
                    r.pathExtension = std::max(r.pathExtension, std::max(std::fabs(e->GetBgnExtn()), std::fabs(e->GetEndExtn())));
                }
            }
            if (!shapes || !list->key)
                continue;
            DrawStyle peek;
            const DrawStyle* ds = PeekStyle(list->key->layer, list->key->datatype, peek);
            if (!ds->visible)
                continue;  // its shapes are not drawn
            r.floor &= ds->outline & ds->fill;
            // Pens up to a pixel wide draw on the truncated vertices; wider ones may add
            // miter joins of up to ten half-widths.
            r.polygonReach = std::max(r.polygonReach, ds->penWidth <= 1 ? 1.0 : ds->penWidth * 6.0 + 4);
        }
    if (!std::isfinite(r.pathWidth) || !std::isfinite(r.pathExtension))
        r.usable = false;
    return r;
}

double CDrawWalk::MinimumExtentBelow(const Placement& pl) const
{
    // A turned placement may stretch a box's extent by up to the root of two.
    double scale = pl.m.LinearScale();
    if (!(pl.m.b == 0 && pl.m.c == 0) && !(pl.m.a == 0 && pl.m.d == 0))
        scale *= 1.4142135623730951;
    return scale > 0 ? m_f / scale : INFINITY;
}

bool CDrawWalk::PlacementCovered(const CGDSStructure* s, const Placement& pl, const double* placedBox,
                                 bool highlights)
{
    // Only plain drawing: no observer of the elements, AND mixing, and no array folded into
    // one box.
    if (!skipCovered || !placedBox || pl.spread || onElement || m_dev.GetRasterOp() != RasterOp::And ||
        !s->GetLayerLists())
        return false;
    double x0, y0, x1, y1;
    m_toDevice.Apply(placedBox[0], placedBox[1], x0, y0);
    m_toDevice.Apply(placedBox[2], placedBox[3], x1, y1);
    const double W = m_dev.GetWidth(), H = m_dev.GetHeight();
    // Small placements only: reading a large area costs more than its elements.
    if (!(std::fabs(x1 - x0) < 48 && std::fabs(y1 - y0) < 48))
        return false;
    const ShapeReach& r = ShapeReachOf(s);
    if (!r.usable)
        return false;
    // How far pens reach beyond the boxes (a pixel for the truncation on top): path pens are
    // as wide as the path, and extensions lengthen their ends.
    const double len = pl.m.LinearScale() * m_pixelScale;
    const double pathPen = r.pathWidth * len;
    const double pathReach = (pathPen < 2 ? 1.0 : pathPen * 6 + 4) + r.pathExtension * len;
    double reach = std::max(r.polygonReach, pathReach) + 1;
    RasterColour floor = r.floor;
    if (highlights) {
        reach = std::max(reach, kHighlightReach + r.pathExtension * len + 1);
        floor &= m_ctx.axisColour;
    }
    if (!(reach < 16))
        return false;
    const double ax = std::max(0.0, std::floor(std::min(x0, x1) - reach));
    const double bx = std::min(W - 1, std::floor(std::max(x0, x1) + reach));
    const double ay = std::max(0.0, std::floor(std::min(y0, y1) - reach));
    const double by = std::min(H - 1, std::floor(std::max(y0, y1) + reach));
    if (!(ax <= bx && ay <= by))
        return false;  // off the picture: the usual culling handles it
    return PixelsWithin(size_t(ax), size_t(ay), size_t(bx), size_t(by), floor);
}

std::vector<std::uint8_t> CDrawWalk::OccupancyMap() const
{
    std::vector<std::uint8_t> bytes;
    if (!m_hasMap)
        return bytes;
    bytes.resize(size_t(m_mapW) * size_t(m_mapH));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = Taken(i) ? 1 : 0;
    return bytes;
}

inline bool CDrawWalk::PointAlreadyTaken(const CGDSElement* e, const Affine& mu) const
{
    // A shape below the minimum feature is one pixel at its box's corner through the
    // occupancy map; when that pixel is taken (or off the picture) it draws nothing, and
    // neither its style nor its vertices need to be looked at.
    if (e->GetKind() == ELEM_TEXT || !e->IsBBoxValid() || e->IsBoxEmpty())
        return false;
    const double in[4] = {double(e->BoxXMin()), double(e->BoxYMin()), double(e->BoxXMax()), double(e->BoxYMax())};
    double b[4];
    if (mu.b == 0 && mu.c == 0) {
        // The usual unturned placement, spelled out: the same values as MapBox and Extent.
        const double x0 = mu.a * in[0] + mu.tx, x1 = mu.a * in[2] + mu.tx;
        const double y0 = mu.d * in[1] + mu.ty, y1 = mu.d * in[3] + mu.ty;
        if (!(m_f > std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))))
            return false;
        b[0] = std::min(x0, x1);
        b[1] = std::min(y0, y1);
    } else {
        mu.MapBox(in, b);
        if (!(m_f > Extent(b)))
            return false;
    }
    if (!Inside(m_visible, b[0], b[1]))
        return true;
    double dx, dy;
    m_toDevice.Apply(b[0], b[1], dx, dy);
    dx = std::trunc(dx);
    dy = std::trunc(dy);
    if (!(dx >= 0 && dx < m_mapW && dy >= 0 && dy < m_mapH))
        return true;
    return Taken(size_t(dy) * size_t(m_mapW) + size_t(dx));
}

CDrawWalk::TextInk& CDrawWalk::InkOf(const char* label, double angle)
{
    constexpr size_t kSlots = 1 << 14;
    if (m_inkSlots.empty())
        m_inkSlots.resize(kSlots);
    InkSlot& slot = m_inkSlots[(reinterpret_cast<std::uintptr_t>(label) >> 3) & (kSlots - 1)];
    TextInk* known = slot.label == label && slot.angle == angle ? slot.ink : nullptr;
    if (known && known->cached)
        return *known;
    const std::string_view text(label);
    if (!known) {
        auto measure = [&](TextInk& ink) {
            m_dev.GetTextExtent(std::string(text), &ink.width, &ink.height);
            // The margin is measured in pixels: in user units it is that over the pixel scale.
            ink.margin = double(std::max(m_textHeight, ink.width)) / m_pixelScale;
            ink.lodExtent = double(std::max(m_textHeight, ink.width)) / m_p.view.sx;
            ink.rise = CPaintFastText::Rise(angle, ink.width, ink.height);
            ink.seen = 1;
        };
        bool made = false;
        InkEntry* entry = FindInk(text, angle, false, made);
        if (!entry && FirstSight(text, angle)) {
            // First placement: measured only, drawn by the device. Most labels of a layout
            // are met once, so they are remembered by their hash alone until the second.
            m_onceInk = TextInk();
            measure(m_onceInk);
            return m_onceInk;
        }
        if (!entry) {
            entry = FindInk(text, angle, true, made);
            measure(entry->ink);
        }
        slot.label = label;
        slot.angle = angle;
        slot.ink = &entry->ink;
        known = &entry->ink;
    }
    TextInk& ink = *known;
    if (ink.cached || ++ink.seen != 2)
        return ink;
    // Labels of bounded size are rasterised once, in black on white at a whole-pixel
    // origin; the device renders a label the same at every whole-pixel origin.
    constexpr std::size_t kMaxInkPixels = std::size_t(1) << 21;  // 8 MB of offsets at most
    constexpr int kPad = 4;  // glyph overhang beyond the measured box
    const int r = std::max(ink.width, ink.height) + kPad;
    if (r > 2000 || m_inkPixels > kMaxInkPixels || !std::isfinite(angle))
        return ink;
    // Unturned labels stay in their measured box (plus overhang); turned ones within r.
    const bool flat = angle == 0;
    const int ox = flat ? kPad : r, oy = flat ? kPad : r;
    const int sw = flat ? ink.width + 2 * kPad : 2 * r + 1, sh = flat ? ink.height + 2 * kPad : 2 * r + 1;
    if (!m_inkScratch)
        m_inkScratch.reset(new CRasterDevice);
    CRasterDevice& sc = *m_inkScratch;
    if (sc.GetWidth() != sw || sc.GetHeight() != sh)
        sc.Resize(sw, sh);
    const RasterColour white = RasterRGB(255, 255, 255);
    sc.Clear(white);
    sc.SetRasterOp(RasterOp::Copy);
    if (!(sc.GetFont() == m_p.textFont))
        sc.SetFont(m_p.textFont);
    sc.SetTextColour(RasterRGB(0, 0, 0));
    sc.DrawText(std::string(text), ox, oy, flat ? 0.0 : angle);
    const std::uint32_t* px = sc.GetPixels();
    m_inkStore.emplace_back();
    InkPixels& pixels = m_inkStore.back();
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            if (px[size_t(y) * size_t(sc.GetStride()) + size_t(x)] != white) {
                const int dx = x - ox, dy = y - oy;
                if (pixels.ink.empty()) {
                    pixels.x0 = pixels.x1 = dx;
                    pixels.y0 = pixels.y1 = dy;
                }
                pixels.x0 = std::min(pixels.x0, dx);
                pixels.x1 = std::max(pixels.x1, dx);
                pixels.y0 = std::min(pixels.y0, dy);
                pixels.y1 = std::max(pixels.y1, dy);
                pixels.ink.push_back(std::int16_t(dx));
                pixels.ink.push_back(std::int16_t(dy));
                pixels.offsets.push_back(std::int32_t(dy * m_dev.GetStride() + dx));
            }
    m_inkPixels += pixels.ink.size() / 2 + 1;
    ink.pixels = std::uint32_t(m_inkStore.size() - 1);
    ink.cached = true;
    return ink;
}

std::size_t CDrawWalk::InkHash(std::string_view label, double angle)
{
    // NaN angles count as one angle, so that such a label takes one entry, not one per placement.
    return std::hash<std::string_view>()(label) ^ (angle != angle ? 7 : std::hash<double>()(angle) * 31);
}

bool CDrawWalk::FirstSight(std::string_view label, double angle)
{
    if (m_seenTable.size() < 2 * (m_seenCount + 1)) {
        std::vector<std::size_t> old(std::max<std::size_t>(1024, 2 * m_seenTable.size()));
        old.swap(m_seenTable);
        const std::size_t mask = m_seenTable.size() - 1;
        for (std::size_t v : old)
            if (v) {
                std::size_t i = v & mask;
                while (m_seenTable[i])
                    i = (i + 1) & mask;
                m_seenTable[i] = v;
            }
    }
    // Two labels of one hash merely count as one: the second is rasterised a placement early.
    const std::size_t v = InkHash(label, angle) | 1;
    const std::size_t mask = m_seenTable.size() - 1;
    for (std::size_t i = v & mask;; i = (i + 1) & mask) {
        if (m_seenTable[i] == v)
            return false;
        if (!m_seenTable[i]) {
            m_seenTable[i] = v;
            ++m_seenCount;
            return true;
        }
    }
}

CDrawWalk::InkEntry* CDrawWalk::FindInk(std::string_view label, double angle, bool create, bool& made)
{
    auto sameAngle = [](double a, double b) { return a == b || (a != a && b != b); };
    const std::size_t h = InkHash(label, angle);
    if (m_inkTable.size() < 2 * (m_inkCount + 1)) {
        // At most half full: grown by doubling, every entry placed again by its hash.
        std::vector<std::uint32_t>(std::max<std::size_t>(1024, 2 * m_inkTable.size())).swap(m_inkTable);
        const std::size_t mask = m_inkTable.size() - 1;
        for (std::size_t k = 0; k < m_inkCount; ++k) {
            std::size_t i = InkEntryAt(k).hash & mask;
            while (m_inkTable[i])
                i = (i + 1) & mask;
            m_inkTable[i] = std::uint32_t(k + 1);
        }
    }
    const std::size_t mask = m_inkTable.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint32_t v = m_inkTable[i];
        if (v == 0) {
            made = false;
            if (!create)
                return nullptr;
            if (m_inkCount % kInkChunk == 0)
                m_inkChunks.emplace_back(new InkEntry[kInkChunk]);
            InkEntry& e = InkEntryAt(m_inkCount);
            e.label = label;
            e.angle = angle;
            e.hash = h;
            m_inkTable[i] = std::uint32_t(++m_inkCount);
            made = true;
            return &e;
        }
        InkEntry& e = InkEntryAt(v - 1);
        if (e.hash == h && sameAngle(e.angle, angle) && e.label == label) {
            made = false;
            return &e;
        }
    }
}

void CDrawWalk::DrawInk(const InkPixels& ink, int x, int y, RasterColour colour)
{
    std::uint32_t* px = m_dev.GetPixels();
    const int W = m_dev.GetWidth(), H = m_dev.GetHeight();
    const size_t stride = size_t(m_dev.GetStride());
    if (x + ink.x0 >= 0 && x + ink.x1 < W && y + ink.y0 >= 0 && y + ink.y1 < H) {
        // Wholly on the picture: no test per pixel.
        std::uint32_t* origin = px + std::ptrdiff_t(y) * std::ptrdiff_t(stride) + x;
        for (std::int32_t off : ink.offsets)
            origin[off] &= colour;
        return;
    }
    for (size_t k = 0; k < ink.ink.size(); k += 2) {
        const int X = x + ink.ink[k], Y = y + ink.ink[k + 1];
        if (X >= 0 && X < W && Y >= 0 && Y < H)
            px[size_t(Y) * stride + size_t(X)] &= colour;
    }
}

bool CDrawWalk::Saturated(double x0, double y0, double x1, double y1, RasterColour colour) const
{
    if (m_dev.GetRasterOp() != RasterOp::And)
        return false;
    const double W = m_dev.GetWidth(), H = m_dev.GetHeight();
    x0 = std::max(0.0, std::floor(x0));
    y0 = std::max(0.0, std::floor(y0));
    x1 = std::min(W - 1, std::floor(x1));
    y1 = std::min(H - 1, std::floor(y1));
    if (!(x0 <= x1 && y0 <= y1))
        return true;  // nothing of it on the picture
    return PixelsWithin(size_t(x0), size_t(y0), size_t(x1), size_t(y1), colour);
}

bool CDrawWalk::BoxSaturated(const double* box, double reach, RasterColour colour) const
{
    double x0, y0, x1, y1;
    m_toDevice.Apply(box[0], box[1], x0, y0);
    m_toDevice.Apply(box[2], box[3], x1, y1);
    // Reading a large area costs more than drawing it.
    if (!(std::fabs(x1 - x0) * std::fabs(y1 - y0) < 4096))
        return false;
    return Saturated(std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach,
                     std::max(y0, y1) + reach, colour);
}

int CDrawWalk::HighlightPartsToDraw(short code, const double* whole, std::size_t count)
{
    if (code == 0 || count == 0)
        return 0;
    const int all = count > 1 ? kOutline | kSigns : kSigns;
    if (!skipCovered || m_dev.GetRasterOp() != RasterOp::And)
        return all;
    if (m_shapeInk == ShapeInk::kNothing)
        return 0;
    int highlight = 0;
    if (count > 1 && !m_highlights.OutlineRepeat(whole, std::int64_t(count)) && !OutlineSaturated(whole, count))
        highlight |= kOutline;
    const CHighlightMemo::Sign sign = code == 1 || code == 5   ? CHighlightMemo::kSquare
                                      : code == 3 || code == 6 ? CHighlightMemo::kCross
                                                               : CHighlightMemo::kDiamond;
    const std::size_t signs = code >= 5 && code <= 7 ? count : 1;
    for (std::size_t i = 0; i < signs; ++i) {
        const double* v = whole + 2 * i;
        if (!(std::fabs(v[0]) < 1e9 && std::fabs(v[1]) < 1e9)) {
            highlight |= kSigns;
            continue;
        }
        const int x = int(v[0]), y = int(v[1]);
        if (!m_highlights.SignRepeat(x, y, sign) && !SignSaturated(x, y, code))
            highlight |= kSigns;
    }
    return highlight;
}

void CDrawWalk::DrawHighlight(int parts, short code, const double* whole, std::size_t count)
{
    // DrawSelectionHighlight draws the outline alone with no code, a point's sign alone as a
    // one-point outline.
    if (parts & kOutline) {
        DrawSelectionHighlight(m_dev, whole, std::int64_t(count), 0, m_ctx.axisColour);
        ++m_stats.highlightOutlines;
    }
    if (parts & kSigns) {
        const std::size_t signs = code >= 5 && code <= 7 ? count : 1;
        for (std::size_t i = 0; i < signs; ++i)
            DrawSelectionHighlight(m_dev, whole + 2 * i, 1, code, m_ctx.axisColour);
        m_stats.highlightSigns += signs;
    }
}

const double* CDrawWalk::HighlightPoints(const double* pts, std::size_t count)
{
    // The points the painters hand to DrawSelectionHighlight.
    m_wholePts.resize(2 * count);
    for (std::size_t i = 0; i < 2 * count; ++i)
        m_wholePts[i] = std::trunc(pts[i]);
    return m_wholePts.data();
}

bool CDrawWalk::OutlineSaturated(const double* p, std::size_t n) const
{
    const RasterColour c = m_ctx.axisColour;
    const int W = m_dev.GetWidth(), H = m_dev.GetHeight();
    return ForEachOutlineInk(p, n, 0, H - 1, [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, W - 1), y1 = std::min(y1, H - 1);
        return !(x0 <= x1 && y0 <= y1) || PixelsWithin(size_t(x0), size_t(y0), size_t(x1), size_t(y1), c);
    });
}

bool CDrawWalk::SignSaturated(int x, int y, short code) const
{
    const std::vector<std::int8_t>& ink = HighlightSignInk(code);
    const std::uint32_t* px = m_dev.GetPixels();
    const std::size_t stride = std::size_t(m_dev.GetStride());
    const int W = m_dev.GetWidth(), H = m_dev.GetHeight();
    const std::uint32_t lacking = ~std::uint32_t(m_ctx.axisColour);
    for (std::size_t k = 0; k < ink.size(); k += 2) {
        const int X = x + ink[k], Y = y + ink[k + 1];
        if (X >= 0 && Y >= 0 && X < W && Y < H && (px[std::size_t(Y) * stride + std::size_t(X)] & lacking))
            return false;
    }
    return true;
}

bool CDrawWalk::PixelsWithin(size_t x0, size_t y0, size_t x1, size_t y1, RasterColour colour) const
{
    const std::uint32_t* px = m_dev.GetPixels();
    const size_t stride = size_t(m_dev.GetStride());
    // A pixel changes under AND exactly when it has a bit the colour lacks. The row is
    // tested whole, without a branch per pixel, so that the compiler can vectorise it.
    const std::uint32_t lacking = ~std::uint32_t(colour);
    for (size_t y = y0; y <= y1; ++y) {
        const std::uint32_t* row = px + y * stride;
        std::uint32_t bits = 0;
        for (size_t x = x0; x <= x1; ++x)
            bits |= row[x] & lacking;
        if (bits)
            return false;
    }
    return true;
}

void CDrawWalk::DrawPlacedElement(const CGDSElement* e, const Placement& pl, int level, const CGDSElement* topElem)
{
    if (!e || !e->IsBBoxValid() || e->GetNumPoints() == 0 || level > m_p.hierarchyDepth)
        return;
    ++m_stats.elementsVisited;
    if (m_p.arrayMode == kArrayDrawBorder && !pl.IsBorder())
        return;
    const ElemKind kind = e->GetKind();
    if (kind == ELEM_TEXT) {
        const char* str = e->GetString();
        if (!m_p.showText || !str || !*str)
            return;
    }
    const DrawStyle* style = StyleFor(e->GetLayer(), e->GetDataType());
    if (!style->visible)
        return;
    if (onElement)
        onElement(e, pl, level);
    double eb[4];
    if (e->IsBoxEmpty())
        return;
    // GetBBox's values, with the unit of the element's library remembered.
    const double u = UnitOf(e);
    eb[0] = e->BoxXMin() * u;
    eb[1] = e->BoxYMin() * u;
    eb[2] = e->BoxXMax() * u;
    eb[3] = e->BoxYMax() * u;
    PlacedItem it;
    it.e = e;
    it.style = style;
    it.pl = &pl;
    pl.m.MapBox(eb, it.box);
    AddSpread(pl, it.box);
    it.level = level;
    it.topElem = topElem;
    it.selCode = 0;
    switch (kind) {
    case ELEM_BOUNDARY:
    case ELEM_BOX:
        PaintPlacedPolygon(it);
        break;
    case ELEM_PATH:
        PaintPlacedPath(it);
        break;
    case ELEM_TEXT:
        PaintPlacedText(it);
        break;
    default:
        Log("Unknown elem type!", 1);
        break;
    }
}

double CDrawWalk::UnitOf(const CGDSElement* e)
{
    return CachedUnit(e, m_unitLib, m_unit);
}

void CDrawWalk::DrawLodPoint(double x, double y, const DrawStyle& style, bool useMap)
{
    if (!Inside(m_visible, x, y))
        return;
    double dx, dy;
    m_toDevice.Apply(x, y, dx, dy);
    dx = std::trunc(dx);
    dy = std::trunc(dy);
    // x and y are checked on their own: an index off one side must not wrap onto another row.
    if (!(dx >= 0 && dx < m_mapW && dy >= 0 && dy < m_mapH))
        return;
    const int ix = int(dx), iy = int(dy);
    if (useMap && m_hasMap) {
        const size_t i = size_t(iy) * size_t(m_mapW) + size_t(ix);
        std::uint64_t* word = &m_occ[i >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (i & 63);
        if (__atomic_load_n(word, __ATOMIC_RELAXED) & bit)
            return;
        if (m_sharedMap)
            __atomic_fetch_or(word, bit, __ATOMIC_RELAXED);
        else
            *word |= bit;
        ++m_mapSets;
    }
    m_dev.SetPixel(ix, iy, style.outline);
    ++m_stats.pointsDrawn;
    ++m_stats.elementsDrawn;
}

void CDrawWalk::DrawCrossedBox(const double* b, const DrawStyle& style)
{
    const double wx[8] = {b[0], b[2], b[2], b[0], b[0], b[2], b[2], b[0]};
    const double wy[8] = {b[1], b[1], b[3], b[3], b[1], b[3], b[1], b[3]};
    double pts[16];
    for (int k = 0; k < 8; ++k)
        m_toDevice.Apply(wx[k], wy[k], pts[2 * k], pts[2 * k + 1]);
    m_dev.SetPen(style.OutlinePen());
    CPaintPolygon poly(pts, 8, &m_scratch);
    poly.Draw(m_dev, m_ctx, m_identity, style, 0);
    ++m_stats.elementsDrawn;
}

bool CDrawWalk::PlaceVertices(const PlacedItem& it, bool user)
{
    const int n = it.e->GetNumPoints();
    const std::int32_t* xy = n > 0 ? it.e->GetXY() : nullptr;
    if (!xy)
        return false;
    const double u = UnitOf(it.e);
    Affine unit;
    unit.a = unit.d = u;
    const Affine userM = it.pl->m.Then(unit);
    const Affine devM = m_toDevice.Then(userM);
    m_pts.resize(size_t(n) * 2);
    for (int k = 0; k < n; ++k)
        devM.Apply(xy[2 * k], xy[2 * k + 1], m_pts[2 * k], m_pts[2 * k + 1]);
    if (user) {
        m_userPts.resize(size_t(n) * 2);
        for (int k = 0; k < n; ++k)
            userM.Apply(xy[2 * k], xy[2 * k + 1], m_userPts[2 * k], m_userPts[2 * k + 1]);
    }
    return true;
}

bool CDrawWalk::DrawnShort(const PlacedItem& it, const double* reach, bool lodUsesMap)
{
    if (!Overlap(reach, m_visible))
        return true;
    if (m_f > Extent(reach)) {
        // A shape of a covered placement would be a pixel that changes nothing: it is left
        // out, as when the selection does not look at the placement.
        if (m_shapeInk == ShapeInk::kAll)
            DrawLodPoint(it.box[0], it.box[1], *it.style, lodUsesMap);
        return true;
    }
    if (m_p.arrayMode == kArrayDrawOutline && it.level > 1) {
        DrawCrossedBox(it.box, *it.style);
        return true;
    }
    return false;
}

void CDrawWalk::PaintPlacedPolygon(PlacedItem& it)
{
    if (DrawnShort(it, it.box, true))
        return;
    bool placed = false;
    if (m_selecting)
        TestSelection(it, placed);
    // Where every pixel the shape could reach already lies within its colours, AND-drawing it
    // changes nothing; the same for the parts of its highlight in the axis colour.
    if (it.selCode != 0 && !placed && !(placed = PlaceVertices(it, false)))
        return;
    const double* whole = it.selCode != 0 ? HighlightPoints(m_pts.data(), m_pts.size() / 2) : nullptr;
    const int highlight = whole ? HighlightPartsToDraw(it.selCode, whole, m_pts.size() / 2) : 0;
    RasterColour c = it.style->outline;
    bool shapeChangesNothing = false;
    if (!m_ctx.outlineOnly) {
        if (!it.style->fillSolid && !(it.style->drawHatch && it.style->hasPattern)) {
            if (highlight == 0)
                return;  // nothing is drawn in filled mode without a fill
            shapeChangesNothing = true;
        }
        c &= it.style->fill;
    }
    shapeChangesNothing = shapeChangesNothing || m_shapeInk != ShapeInk::kAll ||
                          BoxSaturated(it.box, it.style->penWidth / 2.0 + 1, c);
    if (shapeChangesNothing && highlight == 0) {
        ++m_stats.elementsDrawn;
        return;
    }
    if (!placed && !PlaceVertices(it, false))
        return;
    const std::size_t n = m_pts.size() / 2;
    if (!shapeChangesNothing) {
        m_dev.SetPen(it.style->OutlinePen());
        CPaintPolygon poly(m_pts.data(), std::uint32_t(n), &m_scratch);
        poly.Draw(m_dev, m_ctx, m_identity, *it.style, 0);
    }
    if (highlight)
        DrawHighlight(highlight, it.selCode, whole, n);
    ++m_stats.elementsDrawn;
    ++m_stats.polygons;
}

void CDrawWalk::PaintPlacedPath(PlacedItem& it)
{
    // Tiny paths go through the occupancy map like polygons: one pixel per tiny shape,
    // whatever its kind.
    if (DrawnShort(it, it.box, true))
        return;
    bool placed = false;
    if (m_selecting)
        TestSelection(it, placed);
    if (m_shapeInk != ShapeInk::kAll && it.selCode == 0) {
        ++m_stats.elementsDrawn;
        return;
    }
    if (!placed && !PlaceVertices(it, false))
        return;
    const int n = int(m_pts.size() / 2);
    // Pixels per user unit of the element, magnification of the chain included.
    const double len = it.pl->m.LinearScale() * m_pixelScale;
    const int type = it.e->GetPathType();
    if (type == 4 && n >= 2) {
        // Extensions run along the end segments, whatever their direction.
        auto extend = [&](int end, int next, double ext) {
            if (ext == 0)
                return;
            double dx = m_pts[2 * end] - m_pts[2 * next], dy = m_pts[2 * end + 1] - m_pts[2 * next + 1];
            const double l = std::hypot(dx, dy);
            if (!(l > 0))
                return;
            m_pts[2 * end] += dx / l * ext * len;
            m_pts[2 * end + 1] += dy / l * ext * len;
        };
        extend(0, 1, it.e->GetBgnExtn());
        extend(n - 1, n - 2, it.e->GetEndExtn());
    } else if (type == 2 && n >= 2) {
        bool zero = true;
        for (int k = 1; k < n && zero; ++k)
            zero = m_pts[2 * k] == m_pts[0] && m_pts[2 * k + 1] == m_pts[1];
        if (zero)
            m_pts[2] += 1.0;
    }
    // The highlight follows the points as drawn, extensions included.
    const double* whole = it.selCode != 0 ? HighlightPoints(m_pts.data(), std::size_t(n)) : nullptr;
    const int highlight = whole ? HighlightPartsToDraw(it.selCode, whole, std::size_t(n)) : 0;
    if (m_shapeInk == ShapeInk::kAll) {
        CPaintPath path(m_pts.data(), n);
        path.m_width = it.e->GetWidth() * len;
        path.m_pathType = type;
        path.Draw(m_dev, m_ctx, m_identity, *it.style, 0);
    }
    if (highlight)
        DrawHighlight(highlight, it.selCode, whole, std::size_t(n));
    ++m_stats.elementsDrawn;
    ++m_stats.paths;
}

void CDrawWalk::PaintPlacedText(PlacedItem& it)
{
    const char* label = it.e->GetString();
    if (!label || !*label)
        return;
    // A placement's cover tells of its shapes: a label's ink, and its sign above the anchor,
    // may reach beyond it.
    const ShapeInkScope labels(m_shapeInk, ShapeInk::kAll);
    const double angle = it.e->GetAngle();
    TextInk& ink = InkOf(label, angle);
    const int w = ink.width, h = ink.height;
    const double t = ink.margin;
    const double wide[4] = {it.box[0] - t, it.box[1] - t, it.box[2] + t, it.box[3] + t};
    if (DrawnShort(it, wide, true))
        return;
    bool placed = false;
    if (m_selecting)
        TestSelection(it, placed);
    if (placed) {
        // The selection has placed its vertices.
    } else if (it.e->GetNumPoints() == 1 && it.box[0] == it.box[2] && it.box[1] == it.box[3]) {
        // A one-point text's box is its point: no need to decode it.
        m_pts.resize(2);
        m_toDevice.Apply(it.box[0], it.box[1], m_pts[0], m_pts[1]);
    } else if (it.e->GetNumPoints() == 1) {
        // The usual one-point text: its point read as it is stored, placed as PlaceVertices
        // places it, without decoding into the vertex array.
        std::int32_t x, y;
        if (!it.e->GetFirstXY(x, y))
            return;
        const double u = UnitOf(it.e);
        Affine unit;
        unit.a = unit.d = u;
        m_pts.resize(2);
        m_toDevice.Then(it.pl->m.Then(unit)).Apply(x, y, m_pts[0], m_pts[1]);
    } else if (!PlaceVertices(it, false)) {
        return;
    }
    // A text is a point when its larger side, over the zoom entry's scale, is below the
    // minimum feature: the same comparison the canvas makes for the top structure's own
    // texts, so that a text turns into a point at the same zoom wherever it is placed.
    if (m_f > ink.lodExtent) {
        // Back to user units for the visibility test of the point.
        double ux, uy;
        const Affine unit{it.e->GetUnit(), 0, 0, it.e->GetUnit(), 0, 0};
        const std::int32_t* xy = it.e->GetXY();
        it.pl->m.Then(unit).Apply(xy[0], xy[1], ux, uy);
        DrawLodPoint(ux, uy, *it.style, true);
        return;
    }
    const bool near = std::fabs(m_pts[0]) < 1e9 && std::fabs(m_pts[1]) < 1e9;
    // The highlight is a sign where CPaintFastText puts the label's origin.
    const double sign[2] = {std::trunc(m_pts[0]), std::trunc(m_pts[1]) - ink.rise / 2};
    const int highlight = it.selCode != 0 ? HighlightPartsToDraw(it.selCode, sign, 1) : 0;
    if (!ink.cached && highlight == 0 && near) {
        // Glyphs stay within the measured box turned about the anchor (a small margin for overhangs).
        const double ax = std::trunc(m_pts[0]), ay = std::trunc(m_pts[1]);
        const double r = double(std::max(w, h)) + 2;
        const bool flat = angle == 0;
        const double y0 = ay - double(h / 2) - 2;
        if (flat ? Saturated(ax - 2, y0, ax + w + 2, y0 + h + 4, it.style->fill)
                 : Saturated(ax - r, ay - r, ax + r, ay + r, it.style->fill)) {
            ++m_stats.elementsDrawn;
            return;
        }
    }
    if (ink.cached && m_dev.GetRasterOp() == RasterOp::And && std::fabs(m_pts[0]) < 1e9 &&
        std::fabs(m_pts[1]) < 1e9) {
        // The same placement CPaintFastText computes, with the label's ink from the cache.
        const int H = ink.rise;
        const int ax = int(std::trunc(m_pts[0])), ay = int(std::trunc(m_pts[1])) - H / 2;
        DrawInk(m_inkStore[ink.pixels], ax, ay, it.style->fill);
        if (highlight)
            DrawHighlight(highlight, it.selCode, sign, 1);
        ++m_stats.elementsDrawn;
        ++m_stats.texts;
        return;
    }
    double anchor[2] = {m_pts[0], m_pts[1]};
    CPaintFastText text(anchor, m_p.textFont);
    text.SetAngle(angle);
    text.SetExtent(w, h);
    text.Draw(m_dev, m_ctx, m_identity, label, *it.style, 0);
    if (highlight)
        DrawHighlight(highlight, it.selCode, sign, 1);
    ++m_stats.elementsDrawn;
    ++m_stats.texts;
}
