// Structure boxes, depths and statistics over the reference hierarchy. Every pass walks
// the hierarchy once per structure (memoised), without recursion, and refuses reference
// cycles with a CGDSError.
#include "database/hierarchy.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <wx/log.h>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/refplacement.h"
#include "database/shellservices.h"

namespace {

// Adds two 64-bit counts, clamping instead of wrapping. On overflow the sign of b gives the
// direction: INT64_MAX + 5 gives INT64_MAX, and INT64_MIN + (-1) gives INT64_MIN.
int64_t SatAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Folds one set of totals into another, field by field, with saturating addition. A hierarchy that
// places the same cell very many times then stops at the limit instead of turning negative.
void AddTotals(StructTotals& to, const StructTotals& from)
{
    to.boundaries = SatAdd(to.boundaries, from.boundaries);
    to.boxes = SatAdd(to.boxes, from.boxes);
    to.texts = SatAdd(to.texts, from.texts);
    to.paths = SatAdd(to.paths, from.paths);
    to.srefs = SatAdd(to.srefs, from.srefs);
    to.arefs = SatAdd(to.arefs, from.arefs);
    to.vertices = SatAdd(to.vertices, from.vertices);
}

// Enters the pair with zero counts only when the map lacks it, so an existing entry keeps its
// counts. A null map or a null key (layer -1) does nothing.
void EnterPair(LayerCountsMap* map, const LayerPair* key)
{
    if (!map || !key)
        return;
    const LayerKey k = MakeLayerKey(key->layer, key->datatype);
    // lower_bound serves as both the lookup and the insertion hint, so a new pair costs one search
    // of the map.
    auto it = map->lower_bound(k);
    if (it == map->end() || it->first != k) {
        LayerCounts c;
        c.layer = key->layer;
        c.datatype = key->datatype;
        map->emplace_hint(it, k, c);
    }
}

using HeightMap = std::unordered_map<const CGDSStructure*, int>;

// Adds the heights (1 for a structure without references) of the structures of a
// post-order to h, which may already hold those of structures below them.
void AddHeights(HeightMap& h, const std::vector<CGDSStructure*>& order, const CGDSLib* lib)
{
    // Depends on post-order, which puts every target before the structures that place it. A target
    // absent from h adds nothing. For example, a structure placing A (height 1) and B (height 3)
    // gets max(1, 2, 4) = 4.
    for (CGDSStructure* s : order) {
        int best = 1;
        ForEachRefTarget(s, lib, [&](CGDSStructure* t, CGDSElement*) {
            auto it = h.find(t);
            if (it != h.end())
                best = std::max(best, it->second + 1);
        });
        // Assigns rather than emplaces, so any height already in h for s is replaced.
        h[s] = best;
    }
}

HeightMap Heights(const std::vector<CGDSStructure*>& order, const CGDSLib* lib)
{
    HeightMap h;
    h.reserve(order.size() * 2);
    AddHeights(h, order, lib);
    return h;
}

// The structure a reference leads to; one that is missing is reported to the library.
CGDSStructure* TargetOrReport(const CGDSElement* e, CGDSLib* lib)
{
    // RefTarget looks in the element's own library. A missing target is still reported to the lib
    // passed here, and a null lib gives null silently.
    CGDSStructure* t = CGDSStructure::RefTarget(e, lib);
    if (!t && lib)
        lib->ReportMissing(e->GetSName());
    return t;
}

// Formats one string argument into a 1024-byte buffer. snprintf truncates longer output, and a
// null argument prints as empty.
std::string Format(const char* fmt, const char* arg)
{
    char buf[1024];
    std::snprintf(buf, sizeof(buf), fmt, arg ? arg : "");
    return buf;
}

}  // namespace

CGDSError ReferenceCycleError(const CGDSStructure* s)
{
    return ReferenceCycleError(s ? s->GetName() : nullptr);
}

CGDSError ReferenceCycleError(const char* structureName)
{
    return CGDSError(Format("Reference cycle: structure '%s' places itself through its references.", structureName),
                     "GDSError", 0);
}

// Lookup order: the element's bound target first, then its name index in the element's own
// library, and lib only when the element has no library. Null and non-reference elements give
// null.
CGDSStructure* CGDSStructure::RefTarget(const CGDSElement* ref, const CGDSLib* lib)
{
    if (!ref || !ref->IsReference())
        return nullptr;
    if (CGDSStructure* t = ref->GetRefStructure())
        return t;
    // Name indices mean something only in the element's own library.
    if (const CGDSLib* own = ref->GetLibrary())
        lib = own;
    return lib ? lib->FindStructureByIndex(ref->GetSNameIndex()) : nullptr;
}

// Counts the reference elements leading to each distinct named target, in order of first
// appearance. The map `at` holds each target's slot in out. For example, references to A, B, A
// give {(A,2),(B,1)}. Unnamed targets are left out.
Placements PlacedStructures(const CGDSStructure* s)
{
    Placements out;
    std::unordered_map<CGDSStructure*, std::size_t> at;
    if (const CGDSLib* lib = s ? s->GetLibrary() : nullptr)
        ForEachRefTarget(s, lib, [&](CGDSStructure* t, CGDSElement*) {
            if (!t->GetName())
                return;
            auto [it, added] = at.try_emplace(t, out.size());
            if (added)
                out.emplace_back(t, 0);
            ++out[it->second].second;
        });
    return out;
}

// ---------------------------------------------------------------- boxes

bool CGDSStructure::GetBBox(double* xmin, double* ymin, double* xmax, double* ymax) const
{
    // Returns false for an empty structure, a node record, or a box whose xmin is still unset; the
    // outputs are then left untouched. Null output pointers are skipped.
    if ((m_flags & (kEmpty | kNode)) || m_box[0] == kUnsetBox)
        return false;
    if (xmin) *xmin = m_box[0];
    if (ymin) *ymin = m_box[1];
    if (xmax) *xmax = m_box[2];
    if (ymax) *ymax = m_box[3];
    return true;
}

const double* CGDSStructure::GetBBoxPtr() const
{
    // A node record has no box storage, so it gets a shared static box in the unset state. Any
    // union of a real box would replace it completely.
    static const double kUnset[4] = {kUnsetBox, kUnsetBox, -kUnsetBox, -kUnsetBox};
    return IsNodeRecord() ? kUnset : m_box;
}

void CGDSStructure::SetBBox(double xmin, double ymin, double xmax, double ymax)
{
    if (IsNodeRecord())
        return;
    m_box[0] = xmin;
    m_box[1] = ymin;
    m_box[2] = xmax;
    m_box[3] = ymax;
}

void CGDSStructure::UniteBBox(double xmin, double ymin, double xmax, double ymax)
{
    // A placement with a non-finite magnification or angle (a damaged file) adds nothing.
    if (IsNodeRecord() || !std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        return;
    // From the unset box, the first union takes all four sides of the given box, since min with
    // kUnsetBox and max with -kUnsetBox yield the new values.
    m_box[0] = std::min(m_box[0], xmin);
    m_box[1] = std::min(m_box[1], ymin);
    m_box[2] = std::max(m_box[2], xmax);
    m_box[3] = std::max(m_box[3], ymax);
}

void CGDSStructure::UniteElement(CGDSElement* e)
{
    // A reference to an empty structure carries no box and is skipped.
    if (e->GetFlags() & ELEM_FLAG_EMPTY_REF)
        return;
    // Plain elements compute their box lazily here. A reference's box comes only from resolution,
    // so a stale reference box is not rebuilt by this call.
    if (!e->IsReference() && !e->IsBBoxValid())
        e->UpdateBBox(this);
    double x0, y0, x1, y1;
    if (e->GetBBox(x0, y0, x1, y1))
        UniteBBox(x0, y0, x1, y1);
}

void CGDSStructure::InvalidateBBox()
{
    // The flag is cleared before the node check; a node record has no box to reset.
    m_flags &= static_cast<uint8_t>(~kBBoxValid);
    if (IsNodeRecord())
        return;
    m_box[0] = m_box[1] = kUnsetBox;
    m_box[2] = m_box[3] = -kUnsetBox;
    if (!m_layers)
        return;
    // Clears each element's box flag so the next pass recomputes it. Empty-reference elements keep
    // theirs, because their empty state was fixed at resolution.
    for (LayerElemList* list : *m_layers)
        for (CGDSElement* e : list->elements)
            if (!(e->GetFlags() & ELEM_FLAG_EMPTY_REF))
                e->SetFlags(e->GetFlags() & static_cast<uint8_t>(~ELEM_FLAG_BBOX));
}

void CGDSStructure::CalcLayerBBox()
{
    if (m_flags & (kEmpty | kBBoxValid | kNode))
        return;
    GetOrCreateStats();
    // Counts the references met. The box is marked valid only when there are none, since the boxes
    // of unresolved references are not known yet.
    int refs = 0;
    if (m_layers) {
        for (LayerElemList* list : *m_layers) {
            if (!list->key || list->elements.empty())
                continue;
            // Only keyed, non-empty lists are visited, so pairs of layer -1 never enter layersMet.
            EnterPair(&m_stats->layersMet, list->key);
            for (CGDSElement* e : list->elements) {
                if (e->IsReference()) {
                    wxLogInfo("Surpise - found ref.element in the structure!");
                    ++refs;
                }
                UniteElement(e);
            }
        }
    }
    // A reference joins the box only when its own box is already valid; the rest wait for the
    // resolving passes.
    if (m_refs) {
        for (CGDSElement* e : *m_refs) {
            ++refs;
            if (e->IsBBoxValid())
                UniteElement(e);
        }
    }
    if (refs == 0)
        m_flags |= kBBoxValid;
}

// Boxes one structure and expects its targets to be done already (CalcBBox orders them). Each
// reference is resolved here, passing the layer map on.
void CGDSStructure::CalcBBoxLocal(LayerCountsMap* layerMap)
{
    if (m_flags & (kEmpty | kBBoxValid | kNode))
        return;
    if (m_layers) {
        for (LayerElemList* list : *m_layers) {
            if (list->elements.empty())
                continue;
            EnterPair(layerMap, list->key);
            for (CGDSElement* e : list->elements) {
                if (e->IsReference())
                    e->ResolveRef(this, layerMap);
                UniteElement(e);
            }
        }
    }
    if (m_refs) {
        // Node room is reserved before resolution, because a first resolution can add a node per
        // reference.
        ReserveNodesFor(*m_refs);
        for (CGDSElement* e : *m_refs) {
            e->ResolveRef(this, layerMap);
            UniteElement(e);
        }
    }
    // Missing cells were logged by ResolveRef: the box holds what exists.
    m_flags |= kBBoxValid;
}

void CGDSStructure::CalcBBox(LayerCountsMap* layerMap)
{
    if (m_flags & (kEmpty | kBBoxValid | kNode))
        return;
    // Leaves first, so that every ResolveRef below finds its target's box done.
    const std::vector<CGDSStructure*> order = HierarchyPostOrder(
        this, m_lib, [](const CGDSStructure* s) { return !(s->m_flags & (kEmpty | kBBoxValid | kNode)); });
    // Each structure is boxed at most once: CalcBBoxLocal sets kBBoxValid and returns early on
    // later calls.
    for (CGDSStructure* s : order)
        s->CalcBBoxLocal(layerMap);
}

void CGDSStructure::UpdateBBox()
{
    // The pairs met are gathered into a local map and dropped on return.
    LayerCountsMap map;
    CalcBBox(&map);
}

// Boxes only the reference elements of m_refs, extending whatever m_box already holds. On a
// reference's first binding, the target is recorded and its node noted.
void CGDSStructure::CalcSBBox(CGDSLib* lib)
{
    if (!IsNodeRecord() && m_refs) {
        ReserveNodesFor(*m_refs);
        for (CGDSElement* e : *m_refs) {
            CGDSStructure* t = TargetOrReport(e, lib);
            if (!t)
                continue;
            if (t->IsEmpty()) {
                e->SetFlags(e->GetFlags() | ELEM_FLAG_BBOX | ELEM_FLAG_EMPTY_REF);
            } else {
                double in[4], out[4];
                // The inverted INT_MAX/INT_MIN box remains when the target has no box or the
                // transform fails. The reference is then flagged as boxed but adds nothing.
                e->SetRawBBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
                if (t->GetBBox(&in[0], &in[1], &in[2], &in[3]) && e->TransformRefBBox(in, out)) {
                    StoreRefBox(e, out);
                    UniteBBox(out[0], out[1], out[2], out[3]);
                }
                e->SetFlags(e->GetFlags() | ELEM_FLAG_BBOX);
            }
            if (!e->GetRefStructure()) {
                e->SetRefStructure(t);
                NotePlacement(e);
            }
        }
    }
    // Marked valid even when targets were missing, so missing cells are reported once, not on
    // every pass.
    m_flags |= kBBoxValid;
}

void CGDSStructure::ResolveLayerRefs(CGDSLib* lib)
{
    if (m_flags & (kBBoxValid | kNode))
        return;
    GetOrCreateStats();
    if (m_layers) {
        for (LayerElemList* list : *m_layers) {
            for (CGDSElement* e : list->elements) {
                if (!e->IsReference())
                    continue;
                // A negative name index has nothing to look up: the reference is logged and
                // skipped.
                if (e->GetSNameIndex() < 0) {
                    wxLogInfo("Unresolved structure!");
                    continue;
                }
                CGDSStructure* t = TargetOrReport(e, lib);
                if (!t)
                    continue;
                // An empty target is resolved without a layer map, and only when not yet bound, so
                // it adds no pairs to layersMet.
                if (t->IsEmpty()) {
                    if (!e->GetRefStructure())
                        e->ResolveRef(this, nullptr);
                    continue;
                }
                // Resolving computes the target's box first (leaves first, cycles refused).
                e->ResolveRef(this, &m_stats->layersMet);
            }
        }
    }
    CalcBBox(&m_stats->layersMet);
}

void CGDSStructure::ReportBBoxes(IShellDocument* doc)
{
    if (!doc)
        return;
    // A stale box is computed before reporting. A structure without a box (empty or unset) is not
    // added to the document.
    if (!(m_flags & (kBBoxValid | kNode))) {
        // Box what exists, references of both kinds included, so that every structure can
        // be fitted even when a cell is missing.
        GetOrCreateStats();
        CalcBBox(&m_stats->layersMet);
    }
    double box[4];
    if (GetBBox(&box[0], &box[1], &box[2], &box[3]))
        doc->AddTopBBox(box, this);
    // Feature sizes are reported only for structures without a parent.
    if (!m_parent)
        doc->UpdateFeatureSizes(this);
}

// ---------------------------------------------------------------- depths

void CGDSStructure::CalcDepth(CGDSStructure* start, int* depth)
{
    if (!depth)
        return;
    // The library of start is preferred over this structure's own.
    CGDSLib* lib = start ? start->GetLibrary() : GetLibrary();
    if (lib) {
        // Remembered heights: the readers ask this of every structure in turn.
        *depth = std::max(*depth, *depth - 1 + lib->HeightOf(this));
        return;
    }
    // Without a library, the heights are computed afresh for this call.
    const std::vector<CGDSStructure*> order = HierarchyPostOrder(this, lib, [](const CGDSStructure*) { return true; });
    const auto h = Heights(order, lib);
    *depth = std::max(*depth, *depth - 1 + h.at(this));
}

void CGDSStructure::CollectDepths(std::map<CGDSStructure*, int>& structMap, CGDSLib* lib, CGDSStructure* /*top*/, int* depth)
{
    if (!depth)
        return;
    const std::vector<CGDSStructure*> order = HierarchyPostOrder(this, lib, [](const CGDSStructure*) { return true; });
    const auto h = Heights(order, lib);
    // emplace keeps entries already in structMap. This structure itself is entered only when it
    // has no parent.
    for (CGDSStructure* s : order)
        if (s != this || !m_parent)
            structMap.emplace(s, h.at(s));
    *depth = std::max(*depth, *depth - 1 + h.at(this));
}

int CGDSLib::HeightOf(CGDSStructure* s)
{
    // Cached heights hold while the library's reference epoch is unchanged; any change drops the
    // whole cache.
    if (m_heightEpoch != m_refEpoch) {
        m_heights.clear();
        m_heightEpoch = m_refEpoch;
    }
    auto it = m_heights.find(s);
    if (it != m_heights.end())
        return it->second;
    // The walk selects only structures without a cached height. AddHeights then reads the cached
    // heights of the others.
    const std::vector<CGDSStructure*> order =
        HierarchyPostOrder(s, this, [this](const CGDSStructure* t) { return m_heights.find(t) == m_heights.end(); });
    AddHeights(m_heights, order, this);
    return m_heights[s];
}

// ---------------------------------------------------------------- statistics

void CGDSStructure::GetStatistics(StructTotals& totals, uint8_t (*layerTable)[257], int* depth)
{
    // A placement node holds nothing of its own: it adds nothing, and its height is 1.
    if (!depth || IsNodeRecord())
        return;
    // Post-order, so each target's sums and height exist before any structure that places it.
    const std::vector<CGDSStructure*> order = HierarchyPostOrder(this, m_lib, [](const CGDSStructure*) { return true; });
    // Totals below every structure, each computed once: the contents of a placement count
    // once per reference element that places it.
    std::unordered_map<const CGDSStructure*, StructTotals> sums;
    std::unordered_map<const CGDSStructure*, int> height;
    sums.reserve(order.size() * 2);
    for (CGDSStructure* s : order) {
        // Statistics are created for structures not counted yet, so every structure has a record
        // to read.
        StructStats* st = s->GetOrCreateStats();
        StructTotals t;
        t.srefs = st->srefs;
        t.arefs = st->arefs;
        t.vertices = st->vertices;
        for (const auto& kv : st->counts) {
            const LayerCounts& c = kv.second;
            t.boundaries += c.boundaries;
            t.boxes += c.boxes;
            t.texts += c.texts;
            t.paths += c.paths;
            // The column is datatype + 1, so datatype -1 maps to column 0. For example, layer 5,
            // datatype -1 sets layerTable[5][0], and datatype 255 sets column 256.
            if (layerTable && c.layer >= 0 && c.layer < 256 && c.datatype >= -1 && c.datatype < 256)
                layerTable[c.layer][c.datatype + 1] = 1;
        }
        int hs = 1;
        if (s->m_lib) {
            // Runs once per reference element, so a cell placed twice adds its totals twice.
            // Targets are looked up in this structure's library, and only when s has a library.
            ForEachRefTarget(s, m_lib, [&](CGDSStructure* target, CGDSElement*) {
                AddTotals(t, sums.at(target));
                hs = std::max(hs, height.at(target) + 1);
            });
        }
        sums.emplace(s, t);
        height.emplace(s, hs);
    }
    // Totals of this structure: its own figures plus everything it places, counted per reference.
    AddTotals(totals, sums.at(this));
    *depth = std::max(*depth, *depth - 1 + height.at(this));
}

// ---------------------------------------------------------------- library passes

void CGDSLib::CalcBBoxesByDepth(CGDSStructure* top)
{
    // Readers holding several libraries offer the top to each: only its own acts.
    if (!top || (top->GetLibrary() && top->GetLibrary() != this))
        return;
    // Every structure below top, targets before the structures that place them, so each is handled
    // after everything it places.
    const std::vector<CGDSStructure*> order = HierarchyPostOrder(top, this, [](const CGDSStructure*) { return true; });
    const auto h = Heights(order, this);
    // The post-order already has every target before the structures placing it, which is
    // what handling the depth levels from the leaves up achieves.
    for (CGDSStructure* s : order) {
        // UpdateDepth only raises, so a structure reached from several tops keeps its largest
        // height.
        s->UpdateDepth(h.at(s));
        // Structures with references in layer lists are resolved and boxed by ResolveLayerRefs.
        // Other structures with a stale box are boxed from m_refs by CalcSBBox.
        if (s->GetFlags() & CGDSStructure::kLayerRefs)
            s->ResolveLayerRefs(this);
        else if (!s->IsBBoxValid())
            s->CalcSBBox(this);
    }
}

void CGDSLib::RecalcAllBBoxes()
{
    // Every box is invalidated before any is recomputed, so no CalcBBox builds on a target's stale
    // box.
    for (CGDSStructure* s : m_structures)
        s->InvalidateBBox();
    // CalcBBox returns early for structures already boxed by an earlier structure's walk.
    for (CGDSStructure* s : m_structures) {
        LayerCountsMap map;
        s->CalcBBox(&map);
    }
}

CGDSStructure* CGDSLib::ResolvePendingRefs(CGDSStructure* s)
{
    if (!s)
        return nullptr;
    // Resolves layer-list references now when s has them and belongs to this library or to none,
    // and answers null. Otherwise s is returned unchanged.
    if ((s->GetFlags() & CGDSStructure::kLayerRefs) && (!s->GetLibrary() || s->GetLibrary() == this)) {
        s->ResolveLayerRefs(this);
        return nullptr;
    }
    return s;
}
