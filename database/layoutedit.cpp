/*
 * Edits a GDS-II layout from user input: it checks units, layers, names, texts and placements,
 * converts user-unit coordinates to 32-bit database units, and adds rectangles, polygons, paths,
 * texts, references and new structures. Each added element is ended into its structure by
 * AddElement and then passed to AfterAdd, which grows the structure's box and, when the box
 * changed, records the structure and calls Propagate to settle the boxes of every structure above
 * it. Propagate finds parents through an index (m_parents, m_lastParent, m_ids, m_refs) that
 * BuildIndex builds lazily and that goes stale when the library's hierarchy epoch moves.
 * TakeChanged hands out the structures whose boxes changed, each once.
 */
#include "database/layoutedit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"

namespace {

// Stores the message when the caller asked for one and returns false, so a check can end with a
// single return.
bool Refuse(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

// The same for functions that return a pointer: the message is stored and null returned.
std::nullptr_t RefuseNull(std::string* why, const std::string& text)
{
    Refuse(why, text);
    return nullptr;
}

// The structure's box when it is computed and not empty.
bool ValidBox(const CGDSStructure* s, double* b)
{
    // b receives x min, y min, x max, y max in user units; false both when the box was never
    // computed and when it is computed but empty.
    return s->IsBBoxValid() && s->GetBBox(&b[0], &b[1], &b[2], &b[3]);
}

// Two missing boxes count as equal; two present boxes must match exactly in all four values.
bool SameBox(bool hadA, const double* a, bool hadB, const double* b)
{
    if (hadA != hadB)
        return false;
    return !hadA || (a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]);
}

// Database-unit points from user-unit pairs, each repeated neighbour dropped.
bool ConvertPoints(const std::vector<double>& pts, double unit, std::vector<std::int32_t>& out, std::string* why)
{
    out.clear();
    if (pts.size() % 2 != 0)
        return Refuse(why, "The point list is incomplete.");
    out.reserve(pts.size());
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
        std::int32_t x = 0, y = 0;
        if (!CLayoutEditor::ToDbUnits(pts[i], unit, x, why) || !CLayoutEditor::ToDbUnits(pts[i + 1], unit, y, why))
            return false;
        const std::size_t n = out.size();
        if (n >= 2 && out[n - 2] == x && out[n - 1] == y)
            continue;
        out.push_back(x);
        out.push_back(y);
    }
    return true;
}

// 0.0 when there is no structure or no library, which ToDbUnits then refuses.
double UnitOf(const CGDSStructure* s)
{
    const CGDSLib* lib = s ? s->GetLibrary() : nullptr;
    return lib ? lib->GetUnit() : 0.0;
}

}  // namespace

// ------------------------------------------------------------------ checks

bool CLayoutEditor::ToDbUnits(double v, double unit, std::int32_t& out, std::string* why)
{
    // Written as !(unit > 0) so that a NaN unit is refused as well as zero or a negative one.
    if (!(unit > 0) || !std::isfinite(unit))
        return Refuse(why, "The layout has no usable database unit.");
    const double q = v / unit;
    if (!std::isfinite(q))
        return Refuse(why, "A coordinate is not a number.");
    // A typed 10.5 with a unit of 0.001 is 10500, whatever the binary fractions make of it.
    const double r = std::nearbyint(q);
    // A quotient within a relative 1e-9 of a whole number is rounded to it; any other quotient is
    // truncated toward zero. For example, 10.5004 / 0.001 = 10500.4 gives 10500, and -0.0015 /
    // 0.001 = -1.5 gives -1.
    const double d = std::fabs(q - r) <= 1e-9 * std::max(1.0, std::fabs(q)) ? r : std::trunc(q);
    // The range is checked on the double before the cast, because converting an out-of-range
    // double to int32 is undefined.
    if (d < double(INT32_MIN) || d > double(INT32_MAX))
        return Refuse(why, "A coordinate lies outside the range of the layout's 32-bit database units.");
    out = std::int32_t(d);
    return true;
}

bool CLayoutEditor::CheckUnits(double userUnits, double meters, std::string* why)
{
    // The negated comparisons also refuse NaN.
    if (!std::isfinite(userUnits) || !(userUnits > 0))
        return Refuse(why, "Enter the number of dbunits > 0");
    if (!std::isfinite(meters) || !(meters > 0))
        return Refuse(why, "Enter the size of dbunits > 0");
    return true;
}

// Takes 64-bit values so that a typed number outside int range is checked here rather than
// narrowed first; both values are bounded by kMaxLayer.
bool CLayoutEditor::CheckLayer(std::int64_t layer, std::int64_t datatype, std::string* why)
{
    if (layer < 0 || layer > kMaxLayer)
        return Refuse(why, "The layer number must lie between 0 and 65535.");
    if (datatype < 0 || datatype > kMaxLayer)
        return Refuse(why, "The data type must lie between 0 and 65535.");
    return true;
}

bool CLayoutEditor::CheckName(const std::string& name, std::string* why)
{
    // An empty name is refused here only; CheckText alone accepts an empty text.
    if (name.empty())
        return Refuse(why, "Enter the new cell name!");
    return CheckText(name, why);
}

bool CLayoutEditor::CheckText(const std::string& text, std::string* why)
{
    // Checked before the length, so text that is both too long and holds a NUL gets the NUL
    // message.
    if (text.find('\0') != std::string::npos)
        return Refuse(why, "A name or text cannot hold a NUL character.");
    if (text.size() > kMaxRecordText)
        return Refuse(why, "The name or text is longer than a GDS-II record holds (65530 bytes).");
    return true;
}

// Magnification must be finite and positive and the angle finite; the row and column counts and
// steps are checked only for an array.
bool CLayoutEditor::CheckPlacement(const EditPlacement& p, std::string* why)
{
    if (!std::isfinite(p.magnification) || !(p.magnification > 0))
        return Refuse(why, "Enter the magnification number!\nThe magnification must be a number greater than 0.");
    if (!std::isfinite(p.angle))
        return Refuse(why, "Enter the angle value!");
    if (!p.array)
        return true;
    if (p.rows < 1 || p.rows > kMaxArrayCount)
        return Refuse(why, "Enter the number of rows!\nThe number of rows must lie between 1 and 32767.");
    if (p.columns < 1 || p.columns > kMaxArrayCount)
        return Refuse(why, "Enter the number of cols!\nThe number of columns must lie between 1 and 32767.");
    if (!std::isfinite(p.rowStepX))
        return Refuse(why, "Enter the rowx value!");
    if (!std::isfinite(p.rowStepY))
        return Refuse(why, "Enter the rowy value!");
    if (!std::isfinite(p.colStepX))
        return Refuse(why, "Enter the colx value!");
    if (!std::isfinite(p.colStepY))
        return Refuse(why, "Enter the coly value!");
    return true;
}

// ------------------------------------------------------------------ new elements

CGDSElement* CLayoutEditor::AddShape(CGDSStructure* s, int recordType, int layer, int datatype, const std::int32_t* xy,
                                     int n, const std::string* text)
{
    // The caller has already checked the layer and datatype. n counts points, so xy holds 2n
    // values. For a text, datatype is stored as its text type. The element returned by AddElement
    // is the one kept and handed to AfterAdd, and it may not be e itself.
    s->NewElement(recordType);
    CGDSElement* e = s->GetCurrentElement();
    // No current element: null comes back with no message set.
    if (!e)
        return nullptr;
    e->SetLayer(layer);
    if (text) {
        e->SetTextType(datatype);
        e->SetString(text->data(), text->size());
    } else {
        e->SetDataType(datatype);
    }
    e->SetAllXY(xy, n);
    // Ended into its list: compressed, its box computed.
    e = s->AddElement(layer, datatype, m_registry);
    AfterAdd(s, e);
    return e;
}

CGDSElement* CLayoutEditor::AddBox(CGDSStructure* s, int layer, int datatype, double x0, double y0, double x1,
                                   double y1, std::string* why)
{
    if (!s || !CheckLayer(layer, datatype, why))
        return nullptr;
    const double unit = UnitOf(s);
    std::int32_t a[2], b[2];
    // Corners are sorted first, so any two opposite corners give the same box: (5, 1) and (2, 3)
    // become a = (2, 1) and b = (5, 3).
    if (!ToDbUnits(std::min(x0, x1), unit, a[0], why) || !ToDbUnits(std::min(y0, y1), unit, a[1], why) ||
        !ToDbUnits(std::max(x0, x1), unit, b[0], why) || !ToDbUnits(std::max(y0, y1), unit, b[1], why))
        return nullptr;
    // Compared after conversion, so a side shorter than half a database unit is refused too.
    if (a[0] == b[0] || a[1] == b[1])
        return RefuseNull(why, "The rectangle has no width or no height: nothing was added.");
    // Five points that start and end at the lower-left corner, giving the closed ring a boundary
    // needs.
    const std::int32_t xy[10] = {a[0], a[1], a[0], b[1], b[0], b[1], b[0], a[1], a[0], a[1]};
    return AddShape(s, GDS_REC_BOUNDARY, layer, datatype, xy, 5);
}

CGDSElement* CLayoutEditor::AddBoundary(CGDSStructure* s, int layer, int datatype, const std::vector<double>& pts,
                                        std::string* why)
{
    if (!s || !CheckLayer(layer, datatype, why))
        return nullptr;
    std::vector<std::int32_t> xy;
    if (!ConvertPoints(pts, UnitOf(s), xy, why))
        return nullptr;
    // The ring is closed: its last point repeats the first.
    if (xy.size() >= 4 && xy[xy.size() - 2] == xy[0] && xy[xy.size() - 1] == xy[1])
        xy.resize(xy.size() - 2);
    if (xy.size() / 2 < 3)
        return RefuseNull(why, "A polygon needs at least 3 distinct points: nothing was added.");
    // The ring is closed again here, and the point limit below counts this closing point.
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    if (xy.size() / 2 > std::size_t(kMaxElementPoints))
        return RefuseNull(why, "The polygon has more points than an element holds: nothing was added.");
    return AddShape(s, GDS_REC_BOUNDARY, layer, datatype, xy.data(), int(xy.size() / 2));
}

CGDSElement* CLayoutEditor::AddPath(CGDSStructure* s, int layer, int datatype, const std::vector<double>& pts,
                                    std::string* why)
{
    if (!s || !CheckLayer(layer, datatype, why))
        return nullptr;
    std::vector<std::int32_t> xy;
    if (!ConvertPoints(pts, UnitOf(s), xy, why))
        return nullptr;
    // After repeated neighbours are dropped; a path is not closed, so its first and last points
    // may be equal.
    if (xy.size() / 2 < 2)
        return RefuseNull(why, "A path needs at least 2 distinct points: nothing was added.");
    if (xy.size() / 2 > std::size_t(kMaxElementPoints))
        return RefuseNull(why, "The path has more points than an element holds: nothing was added.");
    return AddShape(s, GDS_REC_PATH, layer, datatype, xy.data(), int(xy.size() / 2));
}

CGDSElement* CLayoutEditor::AddText(CGDSStructure* s, int layer, int texttype, double x, double y,
                                    const std::string& text, std::string* why)
{
    if (!s || !CheckLayer(layer, texttype, why))
        return nullptr;
    // An empty text is refused before CheckText, which would accept it.
    if (text.empty())
        return RefuseNull(why, "The text is empty: nothing was added.");
    if (!CheckText(text, why))
        return nullptr;
    std::int32_t xy[2];
    const double unit = UnitOf(s);
    if (!ToDbUnits(x, unit, xy[0], why) || !ToDbUnits(y, unit, xy[1], why))
        return nullptr;
    return AddShape(s, GDS_REC_TEXT, layer, texttype, xy, 1, &text);
}

// True when target already reaches into through its references, so placing target inside into
// would make a cycle. The search runs depth-first from target, uses seen to visit a structure
// placed many times only once, and stops once into is found.
bool CLayoutEditor::WouldPlaceItself(const CGDSStructure* into, const CGDSStructure* target, const CGDSLib* lib)
{
    if (!into || !target)
        return false;
    if (into == target)
        return true;
    std::unordered_set<const CGDSStructure*> seen{target};
    std::vector<const CGDSStructure*> todo{target};
    bool found = false;
    while (!todo.empty() && !found) {
        const CGDSStructure* u = todo.back();
        todo.pop_back();
        ForEachRefTarget(u, lib, [&](CGDSStructure* t, CGDSElement*) {
            if (t == into)
                found = true;
            else if (seen.insert(t).second)
                todo.push_back(t);
        });
    }
    return found;
}

CGDSElement* CLayoutEditor::AddReference(CGDSStructure* s, CGDSStructure* target, const EditPlacement& p, double x,
                                         double y, std::string* why)
{
    CGDSLib* lib = s ? s->GetLibrary() : nullptr;
    const char* name = target ? target->GetName() : nullptr;
    if (!lib || !name)
        return RefuseNull(why, "There is no structure to place.");
    // The target must be the very structure the library holds under its name, so a structure of
    // the same name in another library is refused.
    if (target->GetLibrary() != lib || lib->FindStructure(name) != target)
        return RefuseNull(why, "The structure to place belongs to another library.");
    if (!CheckPlacement(p, why))
        return nullptr;
    if (WouldPlaceItself(s, target, lib)) {
        const char* own = s->GetName();
        return RefuseNull(why, "Could not insert structure '" + std::string(name) + "' into '" +
                                   std::string(own ? own : "") + "': it would place itself through its references.");
    }
    const double unit = lib->GetUnit();
    // P, then P + columns x column step and P + rows x row step (P itself for one column or
    // row). The steps are whole database units and the sums 64-bit, so that the array stays
    // on its grid (points truncated one by one would differ by a unit across zero) and a
    // point past the 32-bit range is refused rather than wrapped.
    std::int32_t xy[6];
    if (!ToDbUnits(x, unit, xy[0], why) || !ToDbUnits(y, unit, xy[1], why))
        return nullptr;
    // One point for a single reference. An array has three: the origin, the origin plus columns
    // times the column step, and the origin plus rows times the row step.
    const int n = p.array ? 3 : 1;
    if (p.array) {
        const double steps[4] = {p.colStepX, p.colStepY, p.rowStepX, p.rowStepY};
        const int counts[2] = {p.columns, p.rows};
        for (int i = 0; i < 4; ++i) {
            const int count = counts[i / 2];
            // With a unit of 0.001, x = 0, a column step of 2.5 and 4 columns, the step is 2500
            // and xy[2] = 10000. Even i takes an x value and odd i a y value; i / 2 picks columns,
            // then rows.
            const double step = count == 1 ? 0.0 : std::nearbyint(steps[i] / unit);
            const double v = double(xy[i % 2]) + double(count) * step;
            if (!std::isfinite(v) || v < double(INT32_MIN) || v > double(INT32_MAX))
                return RefuseNull(why, "The array reaches outside the range of the layout's 32-bit database units.");
            xy[2 + i] = std::int32_t(v);
        }
    }

    // Read before the reference is added. When the index was current, it is then updated by hand
    // below and stamped with the library's epoch of that moment instead of being rebuilt.
    const bool indexWasCurrent = IndexCurrent(lib);
    if (p.array)
        s->NewARef();
    else
        s->NewSRef();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    s->SetElemSName(name);
    // The top bit of the first STRANS byte is the GDS-II reflection flag; the magnification and
    // angle are set separately.
    const unsigned char strans[2] = {static_cast<unsigned char>(p.reflected ? 0x80 : 0x00), 0x00};
    e->SetStrans(strans, 2);
    e->SetMag(p.magnification);
    e->SetAngle(p.angle);
    if (p.array)
        e->SetColRow(p.columns, p.rows);
    e->SetAllXY(xy, n);
    // References are added under layer and datatype -1.
    e = s->AddElement(-1, -1, m_registry);
    // The parent index follows this editor's own reference.
    if (indexWasCurrent) {
        NoteParent(s, target);
        // Only a pair RefsTo has already cached gets the new element; an uncached pair is scanned
        // in full on its first request.
        auto it = m_refs.find({s, target});
        if (it != m_refs.end())
            it->second.push_back(e);
        m_indexEpoch = lib->GetHierarchyEpoch();
    }
    AfterAdd(s, e);
    return e;
}

// ------------------------------------------------------------------ structures

CGDSStructure* CLayoutEditor::AddStructure(CGDSLib* lib, const std::string& name, std::string* why)
{
    if (!lib)
        return RefuseNull(why, "There is no library to add the structure to.");
    if (!CheckName(name, why))
        return nullptr;
    if (lib->FindStructure(std::string_view(name)))
        return RefuseNull(why, "Structure '" + name + "' already exists.");
    // A structure the reader left open is finished first: the new one becomes current.
    if (lib->GetCurrentStructure())
        lib->EndStructure(nullptr);
    CGDSStructure* s = lib->AddNewStructure();
    lib->SetStrName(name.data(), int(name.size()));
    lib->EndStructure(nullptr);
    return s;
}

// ------------------------------------------------------------------ boxes

void CLayoutEditor::AfterAdd(CGDSStructure* s, CGDSElement* e)
{
    // The old box is read before the element's box goes in, so the comparison at the end sees
    // whether this add moved it.
    if (!s || !e)
        return;
    double old[4];
    const bool had = ValidBox(s, old);
    if (e->IsReference()) {
        // A placement node for the drawing, and the box of what the reference places
        // (the target's computed first when nobody asked for it yet).
        LayerCountsMap map;
        e->ResolveRef(s, &map);
        CGDSStructure* t = e->GetRefStructure();
        // The placing structure sits at least one level above the target's depth; an empty
        // reference adds no depth.
        if (t && !(e->GetFlags() & ELEM_FLAG_EMPTY_REF)) {
            int depth = 1;
            t->CalcDepth(t, &depth);
            s->UpdateDepth(depth + 1);
        }
    } else if (!e->IsBBoxValid()) {
        e->CalcBBox();
    }
    if (!s->IsBBoxValid()) {
        // No box yet: computed whole, so that it holds the other elements too.
        s->UpdateBBox();
    } else {
        double b[4];
        if (!(e->GetFlags() & ELEM_FLAG_EMPTY_REF) && e->GetBBox(b[0], b[1], b[2], b[3])) {
            // A box that is computed but empty is replaced by the element's box rather than united
            // with it.
            if (!had)
                s->SetBBox(b[0], b[1], b[2], b[3]);
            else
                s->UniteBBox(b[0], b[1], b[2], b[3]);
        }
    }
    double now[4];
    const bool has = ValidBox(s, now);
    if (SameBox(had, old, has, now))
        return;
    NoteChanged(s);
    Propagate(s);
}

// Redoes the box from scratch instead of uniting, so the box can also shrink, for example after an
// element is removed or moved.
void CLayoutEditor::AfterChange(CGDSStructure* s)
{
    if (!s || s->IsNodeRecord())
        return;
    double old[4];
    const bool had = ValidBox(s, old);
    if (s->GetLibrary()) {
        int depth = 1;
        s->CalcDepth(s, &depth);
        s->UpdateDepth(depth);
    }
    // Clearing the empty-reference flags before UpdateBBox lets each reference be resolved again
    // rather than skipped.
    s->InvalidateBBox();
    // Elements of references to structures that gained their first elements since.
    if (ElementList* refs = s->GetReferences())
        for (CGDSElement* r : *refs)
            r->SetFlags(r->GetFlags() & static_cast<uint8_t>(~ELEM_FLAG_EMPTY_REF));
    s->UpdateBBox();
    double now[4];
    const bool has = ValidBox(s, now);
    if (SameBox(had, old, has, now))
        return;
    NoteChanged(s);
    Propagate(s);
}

// Fast path: the structure's own index is used when it matches its slot in the library list.
// Otherwise m_ids, which BuildIndex fills only for structures whose index disagrees with their
// slot. -1 for a structure unknown to the index. m_indexLib must already be set.
int CLayoutEditor::IdOf(const CGDSStructure* s) const
{
    const std::vector<CGDSStructure*>& all = m_indexLib->GetStructures();
    const int i = s->GetIndex();
    if (i >= 0 && size_t(i) < all.size() && all[size_t(i)] == s)
        return i;
    auto it = m_ids.find(s);
    return it == m_ids.end() ? -1 : it->second;
}

bool CLayoutEditor::IndexCurrent(const CGDSLib* lib) const
{
    return m_indexValid && m_indexLib == lib && m_indexEpoch == lib->GetHierarchyEpoch();
}

// Repeat calls with the same parent return at once. Otherwise the parent is added to the target's
// list only when absent, so each list holds each parent once. A target without an id is ignored.
void CLayoutEditor::NoteParent(CGDSStructure* parent, const CGDSStructure* target)
{
    const int id = IdOf(target);
    // A parent's references are met one after another: mostly it was the last one entered.
    if (id < 0 || m_lastParent[size_t(id)] == parent)
        return;
    m_lastParent[size_t(id)] = parent;
    std::vector<CGDSStructure*>& list = m_parents[size_t(id)];
    if (std::find(list.begin(), list.end(), parent) == list.end())
        list.push_back(parent);
}

// Sizes the parent lists to the current structure count. The cache of reference lists is emptied,
// since RefsTo refills it per pair on request.
void CLayoutEditor::BuildIndex(const CGDSLib* lib)
{
    m_indexLib = lib;
    m_indexEpoch = lib->GetHierarchyEpoch();
    m_indexValid = true;
    const std::vector<CGDSStructure*>& all = lib->GetStructures();
    m_ids.clear();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->GetIndex() != int(i))
            m_ids[all[i]] = int(i);
    m_parents.assign(all.size(), {});
    m_lastParent.assign(all.size(), nullptr);
    m_refs.clear();
    for (CGDSStructure* p : all)
        ForEachRefTarget(p, lib, [&](CGDSStructure* t, CGDSElement*) { NoteParent(p, t); });
}

// Rebuilds the index first when it is stale. The returned list lives in m_parents and is replaced
// by the next rebuild.
const std::vector<CGDSStructure*>& CLayoutEditor::ParentsOf(const CGDSStructure* t)
{
    static const std::vector<CGDSStructure*> kNone;
    const CGDSLib* lib = t ? t->GetLibrary() : nullptr;
    if (!lib)
        return kNone;
    if (!IndexCurrent(lib))
        BuildIndex(lib);
    const int id = IdOf(t);
    return id < 0 ? kNone : m_parents[size_t(id)];
}

// The first request for a pair scans all of the parent's references and caches the matches; later
// requests return the cache until BuildIndex clears it.
const std::vector<CGDSElement*>& CLayoutEditor::RefsTo(CGDSStructure* parent, const CGDSStructure* t)
{
    auto it = m_refs.find({parent, t});
    if (it != m_refs.end())
        return it->second;
    std::vector<CGDSElement*>& refs = m_refs[{parent, t}];
    ForEachRefTarget(parent, parent->GetLibrary(), [&](CGDSStructure* target, CGDSElement* ref) {
        if (target == t)
            refs.push_back(ref);
    });
    return refs;
}

namespace {

// The box of s from the boxes its elements hold (those without one computed first); a
// reference is placed anew only when it has none.
void UniteOwnElements(CGDSStructure* s)
{
    // Collected in 64-bit database units from BoxXMin and the other box getters, then scaled by
    // the unit once at the end.
    int64_t b[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    LayerCountsMap map;
    auto take = [&](CGDSElement* e) {
        if (e->GetFlags() & ELEM_FLAG_EMPTY_REF)
            return;
        if (!e->IsBBoxValid()) {
            if (e->IsReference())
                e->ResolveRef(s, &map);
            else
                e->CalcBBox();
        }
        // Checked again because resolving a reference can mark it empty.
        if ((e->GetFlags() & ELEM_FLAG_EMPTY_REF) || e->IsBoxEmpty())
            return;
        b[0] = std::min<int64_t>(b[0], e->BoxXMin());
        b[1] = std::min<int64_t>(b[1], e->BoxYMin());
        b[2] = std::max<int64_t>(b[2], e->BoxXMax());
        b[3] = std::max<int64_t>(b[3], e->BoxYMax());
    };
    if (s->GetLayerLists())
        for (LayerElemList* list : *s->GetLayerLists())
            for (CGDSElement* e : list->elements)
                take(e);
    if (s->GetReferences())
        for (CGDSElement* e : *s->GetReferences())
            take(e);
    const double u = UnitOf(s);
    // No element contributed: the box is set inverted with kUnsetBox. It is still flagged computed
    // below, so the empty result is not computed again.
    if (b[0] > b[2])
        s->SetBBox(kUnsetBox, kUnsetBox, -kUnsetBox, -kUnsetBox);
    else
        s->SetBBox(double(b[0]) * u, double(b[1]) * u, double(b[2]) * u, double(b[3]) * u);
    s->SetFlag(CGDSStructure::kBBoxValid);
}

// A reference box (user units) of e; false when it has none.
bool RefBox(const CGDSElement* e, double* b)
{
    return !(e->GetFlags() & ELEM_FLAG_EMPTY_REF) && e->GetBBox(b[0], b[1], b[2], b[3]);
}

}  // namespace

// First pass: every structure above s is found, and each parent counts the edges that lead to it
// from structures in that set. Second pass: a parent is settled only when that count reaches zero,
// so all of its changed children are handled together. A parent with no changed child is still
// queued, so that its own parents can reach zero.
void CLayoutEditor::Propagate(CGDSStructure* s)
{
    // The structures above s, each settled once all of its children below s are: a
    // structure placing s by two ways sees both changes at once.
    std::unordered_map<const CGDSStructure*, int> waiting;
    std::deque<const CGDSStructure*> todo{s};
    std::unordered_set<const CGDSStructure*> seen{s};
    while (!todo.empty()) {
        const CGDSStructure* t = todo.front();
        todo.pop_front();
        for (CGDSStructure* parent : ParentsOf(t)) {
            ++waiting[parent];
            if (seen.insert(parent).second)
                todo.push_back(parent);
        }
    }
    // The children of each parent whose boxes changed.
    std::unordered_map<const CGDSStructure*, std::vector<const CGDSStructure*>> touched;
    std::unordered_set<const CGDSStructure*> changed{s};
    std::deque<const CGDSStructure*> ready{s};
    LayerCountsMap map;
    while (!ready.empty()) {
        const CGDSStructure* t = ready.front();
        ready.pop_front();
        const bool tChanged = changed.count(t) != 0;
        for (CGDSStructure* parent : ParentsOf(t)) {
            if (tChanged)
                touched[parent].push_back(t);
            if (--waiting[parent] > 0)
                continue;
            ready.push_back(parent);
            auto it = touched.find(parent);
            // Never computed: whoever asks for the box computes it with the new boxes.
            if (it == touched.end() || !parent->IsBBoxValid())
                continue;
            const std::vector<const CGDSStructure*> children = std::move(it->second);
            touched.erase(it);
            double old[4];
            const bool had = ValidBox(parent, old);
            // The references to what changed are placed anew. The box can only shrink where
            // one of them reached its border and now reaches less far.
            bool mayShrink = !had;
            for (const CGDSStructure* child : children)
                for (CGDSElement* ref : RefsTo(parent, child)) {
                    double ob[4], nb[4];
                    const bool hadBox = RefBox(ref, ob);
                    ref->SetFlags(ref->GetFlags() & static_cast<uint8_t>(~ELEM_FLAG_EMPTY_REF));
                    ref->ResolveRef(parent, &map);
                    const bool hasBox = RefBox(ref, nb);
                    if (had && hadBox &&
                        ((ob[0] <= old[0] && !(hasBox && nb[0] <= ob[0])) ||
                         (ob[1] <= old[1] && !(hasBox && nb[1] <= ob[1])) ||
                         (ob[2] >= old[2] && !(hasBox && nb[2] >= ob[2])) ||
                         (ob[3] >= old[3] && !(hasBox && nb[3] >= ob[3]))))
                        mayShrink = true;
                    // Once a full recompute is due, the remaining references are still resolved
                    // again but not united, since UniteOwnElements reads them all.
                    if (hasBox && !mayShrink)
                        parent->UniteBBox(nb[0], nb[1], nb[2], nb[3]);
                }
            if (mayShrink)
                UniteOwnElements(parent);
            double now[4];
            const bool has = ValidBox(parent, now);
            if (!SameBox(had, old, has, now)) {
                changed.insert(parent);
                NoteChanged(parent);
            }
        }
    }
}

void CLayoutEditor::NoteChanged(CGDSStructure* s)
{
    // A linear search keeps each structure once, in the order it first changed.
    if (std::find(m_changed.begin(), m_changed.end(), s) == m_changed.end())
        m_changed.push_back(s);
}

std::vector<CGDSStructure*> CLayoutEditor::TakeChanged()
{
    std::vector<CGDSStructure*> out;
    // Swapping leaves m_changed empty for the next round of edits.
    out.swap(m_changed);
    return out;
}

// ------------------------------------------------------------------ units

bool CLayoutEditor::ApplyUnits(CGDSLib* lib, double userUnits, double meters, std::string* why)
{
    if (!lib)
        return Refuse(why, "There is no library to change.");
    if (!CheckUnits(userUnits, meters, why))
        return false;
    lib->SetUnit(userUnits);
    lib->SetMetersPerUnit(meters);
    // Stored boxes are in user units scaled by the unit, so every box is recomputed after the unit
    // changes.
    lib->RecalcAllBBoxes();
    return true;
}
