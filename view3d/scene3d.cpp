/*
 * Builds a 3D scene of prisms from a structure hierarchy while keeping within a budget of shapes
 * and bytes. Count first makes, for each structure, border state and remaining depth, a memoized
 * histogram of the size classes its placements would add. From that histogram PickThreshold picks
 * the smallest size class that still fits the budget. Walk then visits the placements, skips
 * references whose largest shifted class falls below that threshold, and has Emit store each shape
 * as a rectangle or as an outline with face triangles in its layer's arrays. Build orders those
 * arrays by layer key. A shared cancel flag is polled along the way, and a cancelled build returns
 * nothing.
 */
#include "view3d/scene3d.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <unordered_map>

#include "database/crtm.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "drawing/drawwalk.h"
#include "view3d/tesspoly.h"

namespace {

// A shape's size class is floor(log2(size) × kBins); a size of 8 lands in class 3 × kBins.
constexpr int kBins = C3DSceneBuilder::kBinsPerOctave;
constexpr int kMinBin = -8192;
constexpr int kMaxBin = 8192;
// Marks "no class"; it is lower than any clamped class.
constexpr int kNoBin = INT_MIN;
// Levels without a limit (the memo keys must not count them down).
constexpr int kAllLevels = INT_MAX;
// Deeper nesting than any real layout; keeps a malformed hierarchy off the stack's end.
constexpr int kMaxNesting = 2048;

// Size class of a shape's larger box side (user units).
int SizeBin(double size)
{
    // Zero, negative and NaN sizes go to the smallest class, and an infinite size to the largest.
    if (!(size > 0))
        return kMinBin;
    if (!std::isfinite(size))
        return kMaxBin;
    return int(std::clamp(std::floor(std::log2(size) * kBins), double(kMinBin), double(kMaxBin)));
}

// How many classes a placement's magnification moves its shapes.
int ScaleShift(double scale)
{
    // A magnification that is not positive, or is NaN, gives kMinBin, and +infinity gives kMaxBin.
    // Otherwise the shift is rounded: a magnification of 2 moves shapes up kBins classes, and 0.5
    // moves them down kBins.
    if (!(scale > 0) || !std::isfinite(scale))
        return scale > 0 ? kMaxBin : kMinBin;
    return int(std::clamp(std::round(std::log2(scale) * kBins), double(kMinBin), double(kMaxBin)));
}

int AddBins(int bin, int shift)
{
    // The sum is taken in 64 bits before the clamp, so extreme shifts cannot overflow.
    return int(std::clamp(std::int64_t(bin) + shift, std::int64_t(kMinBin), std::int64_t(kMaxBin)));
}

// Shape counts by size class; n[i] counts class lo + i. Counts are doubles: nested arrays
// place far more shapes than 64 bits count.
struct SizeHist {
    int lo = 0;
    std::vector<double> n;
    double total = 0;
    int maxBin = kNoBin;

    void Add(int bin, double count)
    {
        // Counts that are zero, negative or NaN are ignored.
        if (!(count > 0))
            return;
        if (n.empty()) {
            lo = bin;
            n.assign(1, 0.0);
        } else if (bin < lo) {
            // Grows at the front when needed: with lo = 5 and two classes, adding class 3 inserts
            // two zeros and sets lo to 3.
            n.insert(n.begin(), size_t(lo - bin), 0.0);
            lo = bin;
        } else if (bin >= lo + int(n.size())) {
            n.resize(size_t(bin - lo + 1), 0.0);
        }
        n[size_t(bin - lo)] += count;
        total += count;
        // The highest class that ever received a count; Worth compares it with the threshold.
        maxBin = std::max(maxBin, bin);
    }
    // Adds o with every class moved by shift and every count multiplied by factor, as one group of
    // references places its target.
    void AddShifted(const SizeHist& o, int shift, double factor)
    {
        for (size_t i = 0; i < o.n.size(); ++i)
            if (o.n[i] > 0)
                Add(AddBins(o.lo + int(i), shift), o.n[i] * factor);
    }
};

// In border mode, whether an instance is shown: it is when it lies in the first or last
// column or row of the innermost array reference above it, whatever the arrays around that
// one (every instance of an outer array shows the inner array's border), and always when
// no array is above it.
struct Border {
    // The default state is shown; Bits makes it part of the count memo key.
    bool shown = true;
    bool IsBorder() const { return shown; }
    int Bits() const { return int(shown); }
};

// One class of array columns (or rows): first, last, or the ones between.
struct LineClass {
    bool first, last;
    std::int64_t count;
};

// Splits n lines into classes: 5 lines give first(1), last(1) and between(3); 2 lines give first
// and last; 1 line gives one class that is both; n <= 0 gives none.
int LineClasses(std::int64_t n, LineClass out[3])
{
    if (n <= 0)
        return 0;
    if (n == 1) {
        out[0] = {true, true, 1};
        return 1;
    }
    out[0] = {true, false, 1};
    out[1] = {false, true, 1};
    if (n == 2)
        return 2;
    out[2] = {false, false, n - 2};
    return 3;
}

// Single precision of a relative coordinate; false when it has none (beyond the float range).
bool ToFloat(double v, float& out)
{
    // NaN fails the comparison too, so it is refused.
    if (!(std::fabs(v) <= double(FLT_MAX)))
        return false;
    out = float(v);
    return true;
}

// A quad counts as convex only when all four turns have the same strict sign; a collinear corner
// sends it to the tessellator instead.
bool ConvexQuad(const double* p)
{
    int pos = 0, neg = 0;
    for (int i = 0; i < 4; ++i) {
        const double* a = p + 2 * i;
        const double* b = p + 2 * ((i + 1) % 4);
        const double* c = p + 2 * ((i + 2) % 4);
        const double cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        pos += cross > 0;
        neg += cross < 0;
    }
    return pos == 4 || neg == 4;
}

}  // namespace

std::size_t C3DLayerArrays::Bytes() const
{
    // Counts capacity rather than size, so the reserved memory is included.
    return rects.capacity() * sizeof(float) + points.capacity() * sizeof(float) +
           outlines.capacity() * sizeof(std::uint32_t) + triangles.capacity() * sizeof(std::uint32_t);
}

std::size_t C3DScene::Bytes() const
{
    std::size_t b = sizeof(*this) + layers.capacity() * sizeof(C3DLayerArrays) + pairs.capacity() * sizeof(C3DPairUsed);
    for (const C3DLayerArrays& l : layers)
        b += l.Bytes();
    return b;
}

std::string SceneStatusText(const C3DScene& scene)
{
    char text[160];
    // Shapes without area (outlines of fewer than three corners) are left out too, but by no size.
    if (scene.leftOut > 0 && scene.threshold > 0)
        std::snprintf(text, sizeof text, "3D: %llu of %llu shapes shown (smaller than %g left out)",
                      static_cast<unsigned long long>(scene.shown), static_cast<unsigned long long>(scene.placed),
                      scene.threshold);
    else
        std::snprintf(text, sizeof text, "3D: %llu of %llu shapes shown", static_cast<unsigned long long>(scene.shown),
                      static_cast<unsigned long long>(scene.placed));
    return text;
}

struct C3DSceneBuilder::Impl {
    // A shape ready to emit: its element, its index in pairs and its size class.
    struct Shape {
        const CGDSElement* e;
        std::uint32_t pair;
        int bin;
    };
    // A reference as the walk uses it, made from the element at each visit.
    struct Ref {
        CGDSStructure* target;
        Affine local;
        // Class shift from |magnification|; zero when the element's magnification is zero.
        int shift;
        bool array;
        std::int32_t columns, rows;
        double cvx, cvy, rvx, rvy;  // column and row steps, parent user units
    };
    // References of a structure to one target with the same magnification and array
    // counts, as the count pass takes them.
    struct RefGroup {
        CGDSStructure* target;
        int shift;
        bool array;
        std::int32_t columns, rows;
        // How many references fall into the group, so one recursion counts them all.
        double count;
    };
    struct StructInfo {
        // Stays 1.0 when the structure has no library.
        double unit = 1.0;
        SizeHist own;
        std::vector<RefGroup> groups;
        // The shapes to show, by size class from the largest down: made at the first walk.
        bool listed = false;
        // A shape the walk may show, listed once per structure and in element order unless a
        // threshold sorts them.
        std::vector<Shape> shapes;
    };
    // Memo key: structure, border bit (always 0 outside border mode) and remaining levels.
    struct CountKey {
        const CGDSStructure* s;
        int bits;
        int rem;
        bool operator==(const CountKey& o) const { return s == o.s && bits == o.bits && rem == o.rem; }
    };
    struct CountHash {
        size_t operator()(const CountKey& k) const
        {
            // Mixes the three fields so that keys differing only in bit or level spread apart.
            return std::hash<const void*>()(k.s) ^ (size_t(k.bits) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.rem) << 7);
        }
    };
    struct CountRec {
        SizeHist hist;
        // True while Count is still working on this key; meeting it again in that state means a
        // reference cycle.
        bool busy = true;
    };
    struct Pair {
        LayerKey key;
        std::int32_t layer, datatype;
        bool visible, hadStyle;
        int arrays = -1;  // index in scene->layers, once a prism was added
    };
    struct TessCache {
        // True once tessellation has been settled for the element; ok with no triangles means the
        // face was dropped.
        bool ok = false;
        std::vector<std::uint32_t> tris;
        std::vector<double> added;  // element database units
    };

    C3DSceneParams p;
    std::unique_ptr<C3DScene> scene;
    std::unordered_map<const CGDSStructure*, std::unique_ptr<StructInfo>> infos;
    std::unordered_map<CountKey, std::unique_ptr<CountRec>, CountHash> counts;
    std::vector<Pair> pairs;
    std::unordered_map<LayerKey, std::uint32_t> pairIndex;
    std::unordered_map<const CGDSElement*, TessCache> tessCache;
    // Each message text goes into the scene once.
    std::set<std::string> said;
    // Structures on the current recursion stack, used for cycle checks and the nesting limit.
    std::vector<const CGDSStructure*> path;
    CWTessPoly tess;
    bool tessReady = false;
    bool borderMode = false;
    bool full = false;
    bool cancelled = false;
    int maxLevel = kAllLevels;
    // Shapes in classes below this are left out; kNoBin means everything fits the budget.
    int thresholdBin = kNoBin;
    // Bytes added to the layer arrays, compared with p.maxBytes.
    std::uint64_t bytes = 0;
    std::uint64_t steps = 0;
    // Scratch buffers reused across Emit calls to avoid reallocating for each shape.
    std::vector<std::int32_t> decoded;
    std::vector<double> local;
    std::vector<double> placed;

    void Say(const std::string& text)
    {
        if (said.insert(text).second)
            scene->messages.push_back(text);
    }
    bool Cancelled()
    {
        // The flag stays set once seen, so later checks cost nothing.
        if (!cancelled && p.cancel && p.cancel->load(std::memory_order_relaxed))
            cancelled = true;
        return cancelled;
    }
    int Next(int rem) const { return rem == kAllLevels ? rem : rem - 1; }
    // Remaining levels from a level on: with maxLevel 3, level 1 has 3 and level 3 has 1; Count
    // gives nothing below 1.
    int RemAt(int level) const { return maxLevel == kAllLevels ? kAllLevels : maxLevel - level + 1; }

    std::uint32_t PairOf(std::int32_t layer, std::int32_t datatype)
    {
        const LayerKey key = MakeLayerKey(layer, datatype);
        auto it = pairIndex.find(key);
        if (it != pairIndex.end())
            return it->second;
        // A pair not in the visibility map is shown, and hadStyle records that it had no style.
        Pair pr{key, layer, datatype, true, false, -1};
        auto v = p.visibility.find(key);
        if (v != p.visibility.end()) {
            pr.visible = v->second;
            pr.hadStyle = true;
        } else {
            // Shown with a new style's defaults, as the 2D drawing does.
            char text[64];
            std::snprintf(text, sizeof text, "unidentified layer %d??\n", int(layer));
            Say(text);
        }
        pairs.push_back(pr);
        // Indices only grow, so the Shape::pair values stay valid.
        return pairIndex[key] = std::uint32_t(pairs.size() - 1);
    }

    // The reference as a placement of its target; false when it places nothing.
    bool MakeRef(const CGDSElement* e, double unit, Ref& r, bool full)
    {
        const ElemKind kind = e->GetKind();
        if (kind != ELEM_SREF && kind != ELEM_AREF) {
            Say("Unknown Elem type for ref. structure\n");
            return false;
        }
        CGDSStructure* target = e->GetRefStructure();
        // A missing target, a reference flagged empty or a target without a valid box places
        // nothing.
        if (!target || (e->GetFlags() & ELEM_FLAG_EMPTY_REF) || !target->IsBBoxValid())
            return false;
        r = Ref{};
        r.target = target;
        r.array = kind == ELEM_AREF;
        r.columns = r.rows = 1;
        if (r.array) {
            if (!e->IsValidARef())
                return false;
            r.columns = e->GetColumns();
            r.rows = e->GetRows();
        }
        // The cheap form takes only the target, array counts and shift, enough to group and prune
        // without building a transform.
        if (!full) {
            const double mag = std::fabs(e->GetMag());
            if (!std::isfinite(mag))
                return false;
            r.shift = ScaleShift(mag);
            return true;
        }
        CRTM crtm;
        if (r.array) {
            crtm.SetFromARef(e);
            // An array whose transform gives no steps places nothing.
            if (!crtm.steps)
                return false;
            const ARefSteps& st = *crtm.steps;
            r.cvx = st.colStepX * unit;
            r.cvy = st.colStepY * unit;
            r.rvx = st.rowStepX * unit;
            r.rvy = st.rowStepY * unit;
        } else {
            crtm.SetFromSRef(e);
        }
        r.local.a = crtm.a;
        r.local.b = crtm.b;
        r.local.c = crtm.c;
        r.local.d = crtm.d;
        r.local.tx = crtm.tx;
        r.local.ty = crtm.ty;
        // One sum catches a NaN or infinity in any of the ten terms.
        const double sum = r.local.a + r.local.b + r.local.c + r.local.d + r.local.tx + r.local.ty + r.cvx + r.cvy +
                           r.rvx + r.rvy;
        if (!std::isfinite(sum))
            return false;
        // The same class shift the count pass took for it.
        r.shift = ScaleShift(std::fabs(e->GetMag()));
        return true;
    }

    // Calls fn(element) for every element of s: its layer lists in order, then its
    // reference list.
    template <class Fn>
    static void ForEachElement(const CGDSStructure* s, Fn&& fn)
    {
        // Null lists and null elements are skipped; in the reference list, only elements that
        // report being references are passed on.
        if (auto* lists = s->GetLayerLists())
            for (LayerElemList* list : *lists)
                if (list)
                    for (CGDSElement* e : list->elements)
                        if (e)
                            fn(e);
        if (auto* refs = s->GetReferences())
            for (CGDSElement* e : *refs)
                if (e && e->IsReference())
                    fn(e);
    }

    // The size class of a shape of s that may become a prism, or kNoBin. The top
    // structure's own boxes stay out of the scene; placed ones are prisms.
    int ShapeBin(const CGDSStructure* s, const CGDSElement* e, double unit, std::uint32_t& pair)
    {
        const ElemKind kind = e->GetKind();
        // Paths and texts never become prisms.
        if (kind == ELEM_PATH || kind == ELEM_TEXT || (kind == ELEM_BOX && s == p.top))
            return kNoBin;
        if (kind != ELEM_BOUNDARY && kind != ELEM_BOX) {
            Say("Unknown elem type!");
            return kNoBin;
        }
        if (!e->IsBBoxValid() || e->IsBoxEmpty() || e->GetNumPoints() < 3 || !e->HasCoords())
            return kNoBin;
        pair = PairOf(e->GetLayer(), e->GetDataType());
        // Shapes on hidden layers get no class, so they are never counted or emitted.
        if (!pairs[pair].visible)
            return kNoBin;
        // The box sides are computed in double so that wide integer boxes cannot overflow.
        const double w = double(e->BoxXMax()) - e->BoxXMin(), h = double(e->BoxYMax()) - e->BoxYMin();
        return SizeBin(std::max(w, h) * unit);
    }

    StructInfo& Info(const CGDSStructure* s)
    {
        // Built once per structure and kept for both passes.
        std::unique_ptr<StructInfo>& slot = infos[s];
        if (slot)
            return *slot;
        slot = std::make_unique<StructInfo>();
        StructInfo& info = *slot;
        if (const CGDSLib* lib = s->GetLibrary())
            info.unit = lib->GetUnit();
        // References to one target that place it the same way count as one group.
        std::map<std::tuple<CGDSStructure*, int, bool, std::int32_t, std::int32_t>, double> groups;
        ForEachElement(s, [&](const CGDSElement* e) {
            if (e->IsReference()) {
                Ref r;
                if (MakeRef(e, info.unit, r, false))
                    groups[std::make_tuple(r.target, r.shift, r.array, r.columns, r.rows)] += 1.0;
                return;
            }
            std::uint32_t pair = 0;
            const int bin = ShapeBin(s, e, info.unit, pair);
            if (bin != kNoBin)
                info.own.Add(bin, 1.0);
        });
        info.groups.reserve(groups.size());
        for (const auto& g : groups)
            info.groups.push_back(RefGroup{std::get<0>(g.first), std::get<1>(g.first), std::get<2>(g.first),
                                           std::get<3>(g.first), std::get<4>(g.first), g.second});
        return info;
    }

    const std::vector<Shape>& ShapesOf(StructInfo& info, const CGDSStructure* s)
    {
        if (info.listed)
            return info.shapes;
        info.listed = true;
        // The own histogram's total gives the number of shapes to reserve room for.
        std::size_t n = 0;
        for (double c : info.own.n)
            n += std::size_t(c);
        info.shapes.reserve(n);
        ForEachElement(s, [&](const CGDSElement* e) {
            std::uint32_t pair = 0;
            // Uses the same filter as Info, so the list matches the own histogram.
            const int bin = e->IsReference() ? kNoBin : ShapeBin(s, e, info.unit, pair);
            if (bin != kNoBin)
                info.shapes.push_back(Shape{e, pair, bin});
        });
        // Shapes are sorted largest first only when a threshold applies, so EmitOwn can stop at
        // the first one below it; stable_sort keeps element order within a class.
        if (thresholdBin != kNoBin)
            std::stable_sort(info.shapes.begin(), info.shapes.end(),
                             [](const Shape& a, const Shape& b) { return a.bin > b.bin; });
        return info.shapes;
    }

    void SayCycle(const CGDSStructure* s)
    {
        const char* name = s->GetName();
        Say(std::string("Reference cycle through structure ") + (name ? name : "?") + ": not shown again\n");
    }

    // The shapes the placements of s would add (state st, rem levels from s's own on).
    const SizeHist& Count(const CGDSStructure* s, const Border& st, int rem)
    {
        static const SizeHist kEmpty;
        // No levels left, nesting too deep or a cancelled build counts nothing.
        if (rem < 1 || path.size() >= size_t(kMaxNesting) || Cancelled())
            return kEmpty;
        const CountKey key{s, borderMode ? st.Bits() : 0, rem};
        std::unique_ptr<CountRec>& slot = counts[key];
        if (slot) {
            // A key still busy is on the current recursion, so the cycle is reported and counts as
            // empty.
            if (slot->busy) {
                SayCycle(s);
                return kEmpty;
            }
            return slot->hist;
        }
        slot = std::make_unique<CountRec>();
        CountRec* rec = slot.get();  // the map may rehash below
        StructInfo& info = Info(s);
        // An instance off its array's border shows nothing of its own, but an array
        // below it has a border of its own.
        if (!borderMode || st.IsBorder())
            rec->hist.AddShifted(info.own, 0, 1.0);
        // Only with two or more levels left do the children count, each with one level fewer.
        if (rem >= 2) {
            path.push_back(s);
            for (const RefGroup& g : info.groups) {
                if (!g.array) {
                    rec->hist.AddShifted(Count(g.target, st, Next(rem)), g.shift, g.count);
                    continue;
                }
                if (!borderMode) {
                    // Outside border mode every instance of the array counts alike: the group
                    // count times columns times rows.
                    rec->hist.AddShifted(Count(g.target, st, Next(rem)), g.shift,
                                         g.count * double(g.columns) * double(g.rows));
                    continue;
                }
                LineClass cols[3], rows[3];
                // A 5×4 array gives column classes of 1, 1 and 3 and row classes of 1, 1 and 2;
                // its middle-by-middle class holds 3×2 = 6 instances off the border.
                const int nc = LineClasses(g.columns, cols), nr = LineClasses(g.rows, rows);
                for (int ci = 0; ci < nc; ++ci)
                    for (int ri = 0; ri < nr; ++ri) {
                        const Border child = Inner(cols[ci].first, cols[ci].last, rows[ri].first, rows[ri].last);
                        rec->hist.AddShifted(Count(g.target, child, Next(rem)), g.shift,
                                             g.count * double(cols[ci].count) * double(rows[ri].count));
                    }
            }
            path.pop_back();
        }
        // Done: later lookups of this key return the stored histogram.
        rec->busy = false;
        return rec->hist;
    }

    // An instance of an array: on its border or not, whatever it was in the arrays above.
    static Border Inner(bool colFirst, bool colLast, bool rowFirst, bool rowLast)
    {
        return Border{colFirst || colLast || rowFirst || rowLast};
    }

    // Whether a placement of s in state st, moved by `shift` classes, adds anything.
    bool Worth(const CGDSStructure* s, const Border& st, int rem, int shift)
    {
        const SizeHist& h = Count(s, st, rem);
        if (h.total <= 0)
            return false;
        // Worth it when the placement adds any shape and, with a threshold in force, its largest
        // class moved by shift still reaches the threshold.
        return thresholdBin == kNoBin || AddBins(h.maxBin, shift) >= thresholdBin;
    }

    C3DLayerArrays& ArraysOf(Pair& pr)
    {
        // A layer's arrays are added on its first prism, and the index is kept in the pair.
        if (pr.arrays < 0) {
            pr.arrays = int(scene->layers.size());
            scene->layers.emplace_back();
            scene->layers.back().layer = pr.layer;
            scene->layers.back().datatype = pr.datatype;
        }
        return scene->layers[size_t(pr.arrays)];
    }

    // The face triangles of an outline in the element's own coordinates, made once per element.
    const TessCache& FaceOf(const CGDSElement* e, const double* pts, int n)
    {
        TessCache& c = tessCache[e];
        // An entry already settled is reused. An entry whose tessellator failed to start stays
        // unsettled, so the start is tried again at the next call.
        if (!c.tris.empty() || c.ok)
            return c;
        if (!tessReady) {
            tessReady = tess.Init();
            if (!tessReady) {
                Say("Tessellation Error: out of memory\n");
                return c;
            }
        }
        c.ok = tess.Tessellate(pts, n, c.tris, c.added);
        if (!c.ok) {
            // The face is dropped; its walls stay.
            Say("Tessellation Error: " + tess.LastError() + "\n");
            c.ok = true;
            c.tris.clear();
            c.added.clear();
        }
        return c;
    }

    void Emit(const Shape& sh, const Affine& pl, double unit)
    {
        // Once the budget is full, nothing more is added.
        if (full)
            return;
        const CGDSElement* e = sh.e;
        Pair& pr = pairs[sh.pair];
        const double ox = scene->originX, oy = scene->originY;
        // Straight means the placement maps an axis-aligned box onto an axis-aligned box: either
        // no cross terms, or only cross terms.
        const bool straight = (pl.b == 0 && pl.c == 0) || (pl.a == 0 && pl.d == 0);
        if (e->IsRectForm() && straight) {
            // A rectangle is stored as four floats, its minimum and maximum corners relative to
            // the scene origin; a rectangle's solid faces count as two triangles.
            const double x0 = e->BoxXMin() * unit, y0 = e->BoxYMin() * unit;
            const double x1 = e->BoxXMax() * unit, y1 = e->BoxYMax() * unit;
            double ax, ay, bx, by;
            pl.Apply(x0, y0, ax, ay);
            pl.Apply(x1, y1, bx, by);
            float r[4];
            if (!ToFloat(std::min(ax, bx) - ox, r[0]) || !ToFloat(std::min(ay, by) - oy, r[1]) ||
                !ToFloat(std::max(ax, bx) - ox, r[2]) || !ToFloat(std::max(ay, by) - oy, r[3])) {
                Say("3D: shapes beyond the coordinate range left out\n");
                return;
            }
            C3DLayerArrays& a = ArraysOf(pr);
            a.rects.insert(a.rects.end(), r, r + 4);
            bytes += sizeof r;
            if (p.solidFaces)
                scene->triangles += 2;
            Shown();
            return;
        }
        const int total = e->GetNumPoints();
        decoded.resize(size_t(total) * 2);
        if (!e->DecodeXY(decoded.data()))
            return;
        int n = total;
        // A repeated closing point is dropped, so a 5-point closed square becomes 4 corners.
        if (n > 1 && decoded[0] == decoded[2 * (n - 1)] && decoded[1] == decoded[2 * (n - 1) + 1])
            --n;
        if (n < 3)
            return;
        local.resize(size_t(n) * 2);
        for (int i = 0; i < 2 * n; ++i)
            local[size_t(i)] = double(decoded[size_t(i)]);
        const TessCache* face = nullptr;
        static const TessCache kNoFace;
        std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        int simple = 0;
        if (p.solidFaces) {
            // A triangle uses the first three quad indices and a convex quad all six; any other
            // outline is tessellated.
            if (n == 3)
                simple = 3;
            else if (n == 4 && ConvexQuad(local.data()))
                simple = 6;
            else
                face = &FaceOf(e, local.data(), n);
        }
        if (!face)
            face = &kNoFace;
        // Points the tessellator added follow the outline's points, and only the triangles refer
        // to them.
        const size_t extra = face->added.size() / 2;
        placed.resize((size_t(n) + extra) * 2);
        auto put = [&](size_t k, double x, double y) {
            double tx, ty;
            // Database units to user units, then the placement, then the scene origin, which keeps
            // the float values small.
            pl.Apply(x * unit, y * unit, tx, ty);
            placed[2 * k] = tx - ox;
            placed[2 * k + 1] = ty - oy;
        };
        for (int i = 0; i < n; ++i)
            put(size_t(i), local[2 * size_t(i)], local[2 * size_t(i) + 1]);
        for (size_t i = 0; i < extra; ++i)
            put(size_t(n) + i, face->added[2 * i], face->added[2 * i + 1]);
        float f = 0;
        // Every point is checked before any is stored, so no shape is added partly.
        for (double v : placed)
            if (!ToFloat(v, f)) {
                Say("3D: shapes beyond the coordinate range left out\n");
                return;
            }
        C3DLayerArrays& a = ArraysOf(pr);
        const std::uint32_t first = std::uint32_t(a.points.size() / 2);
        for (double v : placed)
            a.points.push_back(float(v));
        a.outlines.push_back(first);
        // Each outline is a pair (first point, corner count); the walls use only those n corners.
        a.outlines.push_back(std::uint32_t(n));
        const std::uint32_t* tris = simple ? quad : face->tris.data();
        const size_t count = simple ? size_t(simple) : face->tris.size();
        for (size_t i = 0; i < count; ++i)
            a.triangles.push_back(first + tris[i]);
        scene->triangles += count / 3;
        bytes += placed.size() * sizeof(float) + 2 * sizeof(std::uint32_t) + count * sizeof(std::uint32_t);
        Shown();
    }

    void Shown()
    {
        ++scene->shown;
        // Full once the shape budget or the byte limit is reached.
        if (scene->shown >= p.budget || bytes >= p.maxBytes)
            full = true;
        // The cancel flag is polled once every 256 shapes.
        if ((++steps & 255) == 0)
            Cancelled();
    }

    void EmitOwn(StructInfo& info, const CGDSStructure* s, const Affine& pl, int shift)
    {
        for (const Shape& sh : ShapesOf(info, s)) {
            // Shapes run largest first, so the first one below the threshold ends the loop.
            if (full || cancelled || (thresholdBin != kNoBin && AddBins(sh.bin, shift) < thresholdBin))
                return;
            Emit(sh, pl, info.unit);
        }
    }

    void Walk(const CGDSStructure* s, const Affine& pl, int shift, const Border& st, int level)
    {
        if (full || Cancelled())
            return;
        StructInfo& info = Info(s);
        // Outside border mode the state is always the default, so every instance shows its own
        // shapes.
        if (st.IsBorder())
            EmitOwn(info, s, pl, shift);
        // At the level limit the references are not followed.
        if (level >= maxLevel || int(path.size()) >= kMaxNesting)
            return;
        path.push_back(s);
        // The remaining levels for the children, as Count took them.
        const int rem = RemAt(level + 1);
        ForEachElement(s, [&](const CGDSElement* e) {
            if (e->IsReference() && !full && !cancelled)
                WalkRef(e, info.unit, pl, shift, st, level, rem);
        });
        path.pop_back();
    }

    void WalkRef(const CGDSElement* e, double unit, const Affine& pl, int shift, const Border& st, int level, int rem)
    {
        // The cheap part first: most references of a big layout add nothing at this budget.
        Ref r;
        if (!MakeRef(e, unit, r, false))
            return;
        // A target already on the path is a cycle and is not entered.
        if (std::find(path.begin(), path.end(), r.target) != path.end()) {
            SayCycle(r.target);
            return;
        }
        const int childShift = AddBins(shift, r.shift);
        if (!r.array) {
            // The full transform is built only for a placement that adds something.
            if (Worth(r.target, st, rem, childShift) && MakeRef(e, unit, r, true))
                Walk(r.target, pl.Then(r.local), childShift, st, level + 1);
            return;
        }
        // Which of the (at most nine) classes of instances add anything.
        LineClass cols[3], rows[3];
        const int nc = LineClasses(r.columns, cols), nr = LineClasses(r.rows, rows);
        bool worth[3][3] = {};
        bool any = false;
        for (int ci = 0; ci < nc; ++ci)
            for (int ri = 0; ri < nr; ++ri) {
                const Border child =
                    borderMode ? Inner(cols[ci].first, cols[ci].last, rows[ri].first, rows[ri].last) : st;
                worth[ci][ri] = Worth(r.target, child, rem, childShift);
                any = any || worth[ci][ri];
            }
        if (!any || !MakeRef(e, unit, r, true))
            return;
        const Affine base = pl.Then(r.local);
        // The column and row steps pass through only the linear part of the parent placement; the
        // translation is already in base.
        const double cvx = pl.a * r.cvx + pl.c * r.cvy, cvy = pl.b * r.cvx + pl.d * r.cvy;
        const double rvx = pl.a * r.rvx + pl.c * r.rvy, rvy = pl.b * r.rvx + pl.d * r.rvy;
        const std::int64_t C = r.columns, R = r.rows;
        // Class 0 is the first line (and the only one when n is 1), class 1 the last, and class 2
        // the lines between.
        auto classOf = [](std::int64_t k, std::int64_t n) { return n == 1 || k == 0 ? 0 : k == n - 1 ? 1 : 2; };
        auto visit = [&](std::int64_t i, std::int64_t j) {
            if (full || cancelled || !worth[classOf(i, C)][classOf(j, R)])
                return;
            Affine inst = base;
            // Instance (i, j) is the first instance moved by i column steps and j row steps.
            inst.tx += double(i) * cvx + double(j) * rvx;
            inst.ty += double(i) * cvy + double(j) * rvy;
            const Border child = borderMode ? Inner(i == 0, i == C - 1, j == 0, j == R - 1) : st;
            Walk(r.target, inst, childShift, child, level + 1);
            // The cancel flag is polled once every 1024 instances.
            if ((++steps & 1023) == 0)
                Cancelled();
        };
        // The columns (rows) between the first and the last are passed over at once when
        // none of their instances adds anything.
        const bool midCols = nc == 3 && (worth[2][0] || worth[2][1] || worth[2][2]);
        // When no middle column is worth visiting, i jumps from 0 straight to C-1: a 1000-column
        // array then visits only columns 0 and 999.
        for (std::int64_t i = 0; i < C && !full && !cancelled; i = (i == 0 && nc == 3 && !midCols) ? C - 1 : i + 1) {
            const int ci = classOf(i, C);
            // Whether middle rows are worth visiting depends on this column's class.
            const bool midRows = nr == 3 && worth[ci][2];
            for (std::int64_t j = 0; j < R && !full && !cancelled; j = (j == 0 && nr == 3 && !midRows) ? R - 1 : j + 1)
                visit(i, j);
        }
    }

    void PickThreshold(const SizeHist& h)
    {
        const double budget = double(p.budget);
        // When everything fits the budget, no threshold is set.
        if (h.total <= budget)
            return;
        double cum = 0;
        int b = h.lo + int(h.n.size()) - 1;
        // Takes whole classes from the largest down while they fit. With a budget of 100 and
        // counts of 30, 50 and 40 from the top, it takes 30 and 50, stops at 40, and the threshold
        // is one class above that one.
        for (; b >= h.lo; --b) {
            const double c = h.n[size_t(b - h.lo)];
            if (cum + c > budget)
                break;
            cum += c;
        }
        thresholdBin = b + 1;
        // The threshold as a size in user units, 2^(class / kBins), for the status text.
        scene->threshold = std::exp2(double(thresholdBin) / kBins);
    }
};

C3DSceneBuilder::C3DSceneBuilder(C3DSceneParams params) : m(new Impl)
{
    m->p = std::move(params);
}

C3DSceneBuilder::~C3DSceneBuilder() = default;

std::unique_ptr<C3DScene> C3DSceneBuilder::Build()
{
    Impl& b = *m;
    b.scene = std::make_unique<C3DScene>();
    CGDSStructure* top = b.p.top;
    double box[4];
    // Without a top structure, a library or a set box, the scene is empty but valid.
    if (!top || !top->GetLibrary() || !top->GetBBox(&box[0], &box[1], &box[2], &box[3]) || box[0] == kUnsetBox)
        return std::move(b.scene);
    // The origin is the centre of the top box, or 0 when that sum is not finite; every stored
    // coordinate is relative to it.
    b.scene->originX = std::isfinite(box[0] + box[2]) ? (box[0] + box[2]) / 2 : 0.0;
    b.scene->originY = std::isfinite(box[1] + box[3]) ? (box[1] + box[3]) / 2 : 0.0;
    b.borderMode = b.p.arrayMode == kArrayDrawBorder;
    // A depth of zero or less means no level limit.
    b.maxLevel = b.p.depth > 0 ? b.p.depth : kAllLevels;
    // With the top structure's shown flag clear, only its own shapes are shown.
    if (!top->GetShow())
        b.maxLevel = 1;

    const Border all;
    // The count pass over the whole hierarchy gives the total number of shapes placed and, through
    // PickThreshold, the threshold.
    const SizeHist& h = b.Count(top, all, b.RemAt(1));
    const double placed = h.total;
    b.PickThreshold(h);
    // A cancelled build returns null rather than a partial scene.
    if (b.Cancelled())
        return nullptr;
    // The walk starts at level 1 with the identity placement and no shift.
    b.Walk(top, Affine(), 0, all, 1);
    if (b.Cancelled())
        return nullptr;

    C3DScene& s = *b.scene;
    // Totals at or above about 2^64 are clamped to the largest 64-bit value.
    s.placed = placed >= 1.8e19 ? UINT64_MAX : std::uint64_t(placed);
    s.leftOut = s.placed > s.shown ? s.placed - s.shown : 0;
    // Layers by key, so that they stack and draw in the layer table's order.
    std::vector<C3DLayerArrays> layers;
    std::vector<std::pair<LayerKey, int>> order;
    // Every pair met is reported, visible or not; only pairs that got arrays are reordered.
    for (const Impl::Pair& pr : b.pairs) {
        s.pairs.push_back(C3DPairUsed{pr.key, pr.visible, pr.hadStyle});
        if (pr.arrays >= 0)
            order.emplace_back(pr.key, pr.arrays);
    }
    // Sorting by key, then by old index, gives the final order of the layer arrays.
    std::sort(order.begin(), order.end());
    std::sort(s.pairs.begin(), s.pairs.end(), [](const C3DPairUsed& x, const C3DPairUsed& y) { return x.key < y.key; });
    layers.reserve(order.size());
    for (const auto& o : order) {
        C3DLayerArrays& src = s.layers[size_t(o.second)];
        // The spare capacity is released before the arrays move into their new order.
        src.rects.shrink_to_fit();
        src.points.shrink_to_fit();
        src.outlines.shrink_to_fit();
        src.triangles.shrink_to_fit();
        layers.push_back(std::move(src));
    }
    s.layers = std::move(layers);
    return std::move(b.scene);
}
