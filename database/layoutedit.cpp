#include "database/layoutedit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "formats/gdserror.h"

namespace {

bool Refuse(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

std::nullptr_t RefuseNull(std::string* why, const std::string& text)
{
    Refuse(why, text);
    return nullptr;
}

// The structure's box when it is computed and not empty.
bool ValidBox(const CGDSStructure* s, double* b)
{
    return s->IsBBoxValid() && s->GetBBox(&b[0], &b[1], &b[2], &b[3]);
}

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

double UnitOf(const CGDSStructure* s)
{
    const CGDSLib* lib = s ? s->GetLibrary() : nullptr;
    return lib ? lib->GetUnit() : 0.0;
}

// Whether box b reaches the border of box outer (so that losing b may shrink outer).
bool Touches(const double* b, const double* outer)
{
    return b[0] <= outer[0] || b[1] <= outer[1] || b[2] >= outer[2] || b[3] >= outer[3];
}

}  // namespace

// ------------------------------------------------------------------ checks

bool CLayoutEditor::ToDbUnits(double v, double unit, std::int32_t& out, std::string* why)
{
    if (!(unit > 0) || !std::isfinite(unit))
        return Refuse(why, "The layout has no usable database unit.");
    const double q = v / unit;
    if (!std::isfinite(q))
        return Refuse(why, "A coordinate is not a number.");
    // A typed 10.5 with a unit of 0.001 is 10500, whatever the binary fractions make of it.
    const double r = std::nearbyint(q);
    const double d = std::fabs(q - r) <= 1e-9 * std::max(1.0, std::fabs(q)) ? r : std::trunc(q);
    if (d < double(INT32_MIN) || d > double(INT32_MAX))
        return Refuse(why, "A coordinate lies outside the range of the layout's 32-bit database units.");
    out = std::int32_t(d);
    return true;
}

bool CLayoutEditor::CheckUnits(double userUnits, double meters, std::string* why)
{
    if (!std::isfinite(userUnits) || !(userUnits > 0))
        return Refuse(why, "Enter the number of dbunits > 0");
    if (!std::isfinite(meters) || !(meters > 0))
        return Refuse(why, "Enter the size of dbunits > 0");
    return true;
}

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
    if (name.empty())
        return Refuse(why, "Enter the new cell name!");
    return CheckText(name, why);
}

bool CLayoutEditor::CheckText(const std::string& text, std::string* why)
{
    if (text.find('\0') != std::string::npos)
        return Refuse(why, "A name or text cannot hold a NUL character.");
    if (text.size() > kMaxRecordText)
        return Refuse(why, "The name or text is longer than a GDS-II record holds (65530 bytes).");
    return true;
}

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

CGDSElement* CLayoutEditor::FileElement(CGDSStructure* s, int layer, int datatype)
{
    // Ends the element being built into its list (compressed, its box computed).
    return s->AddElement(layer, datatype, m_registry);
}

CGDSElement* CLayoutEditor::AddBox(CGDSStructure* s, int layer, int datatype, double x0, double y0, double x1,
                                   double y1, std::string* why)
{
    if (!s || !CheckLayer(layer, datatype, why))
        return nullptr;
    const double unit = UnitOf(s);
    std::int32_t a[2], b[2];
    if (!ToDbUnits(std::min(x0, x1), unit, a[0], why) || !ToDbUnits(std::min(y0, y1), unit, a[1], why) ||
        !ToDbUnits(std::max(x0, x1), unit, b[0], why) || !ToDbUnits(std::max(y0, y1), unit, b[1], why))
        return nullptr;
    if (a[0] == b[0] || a[1] == b[1])
        return RefuseNull(why, "The rectangle has no width or no height: nothing was added.");
    const std::int32_t xy[10] = {a[0], a[1], a[0], b[1], b[0], b[1], b[0], a[1], a[0], a[1]};
    s->NewBoundary();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    e->SetLayer(layer);
    e->SetDataType(datatype);
    e->SetAllXY(xy, 5);
    e = FileElement(s, layer, datatype);
    AfterAdd(s, e);
    return e;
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
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    if (xy.size() / 2 > std::size_t(kMaxElementPoints))
        return RefuseNull(why, "The polygon has more points than an element holds: nothing was added.");
    s->NewBoundary();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    e->SetLayer(layer);
    e->SetDataType(datatype);
    e->SetAllXY(xy.data(), int(xy.size() / 2));
    e = FileElement(s, layer, datatype);
    AfterAdd(s, e);
    return e;
}

CGDSElement* CLayoutEditor::AddPath(CGDSStructure* s, int layer, int datatype, const std::vector<double>& pts,
                                    std::string* why)
{
    if (!s || !CheckLayer(layer, datatype, why))
        return nullptr;
    std::vector<std::int32_t> xy;
    if (!ConvertPoints(pts, UnitOf(s), xy, why))
        return nullptr;
    if (xy.size() / 2 < 2)
        return RefuseNull(why, "A path needs at least 2 distinct points: nothing was added.");
    if (xy.size() / 2 > std::size_t(kMaxElementPoints))
        return RefuseNull(why, "The path has more points than an element holds: nothing was added.");
    s->NewPath();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    e->SetLayer(layer);
    e->SetDataType(datatype);
    e->SetAllXY(xy.data(), int(xy.size() / 2));
    e = FileElement(s, layer, datatype);
    AfterAdd(s, e);
    return e;
}

CGDSElement* CLayoutEditor::AddText(CGDSStructure* s, int layer, int texttype, double x, double y,
                                    const std::string& text, std::string* why)
{
    if (!s || !CheckLayer(layer, texttype, why))
        return nullptr;
    if (text.empty())
        return RefuseNull(why, "The text is empty: nothing was added.");
    if (!CheckText(text, why))
        return nullptr;
    std::int32_t xy[2];
    const double unit = UnitOf(s);
    if (!ToDbUnits(x, unit, xy[0], why) || !ToDbUnits(y, unit, xy[1], why))
        return nullptr;
    s->NewText();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    e->SetLayer(layer);
    e->SetTextType(texttype);
    e->SetString(text.data(), text.size());
    e->SetAllXY(xy, 1);
    e = FileElement(s, layer, texttype);
    AfterAdd(s, e);
    return e;
}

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
    // Array points in doubles: P, P + columns x column step, P + rows x row step.
    const double px[3] = {x, p.columns == 1 ? x : x + p.columns * p.colStepX, p.rows == 1 ? x : x + p.rows * p.rowStepX};
    const double py[3] = {y, p.columns == 1 ? y : y + p.columns * p.colStepY, p.rows == 1 ? y : y + p.rows * p.rowStepY};
    const int n = p.array ? 3 : 1;
    std::int32_t xy[6];
    for (int i = 0; i < n; ++i)
        if (!ToDbUnits(px[i], unit, xy[2 * i], why) || !ToDbUnits(py[i], unit, xy[2 * i + 1], why))
            return nullptr;

    const std::uint64_t epochBefore = lib->GetHierarchyEpoch();
    const bool indexWasCurrent = m_indexValid && m_indexLib == lib && m_indexEpoch == epochBefore;
    if (p.array)
        s->NewARef();
    else
        s->NewSRef();
    CGDSElement* e = s->GetCurrentElement();
    if (!e)
        return nullptr;
    s->SetElemSName(name);
    const unsigned char strans[2] = {static_cast<unsigned char>(p.reflected ? 0x80 : 0x00), 0x00};
    e->SetStrans(strans, 2);
    e->SetMag(p.magnification);
    e->SetAngle(p.angle);
    if (p.array)
        e->SetColRow(p.columns, p.rows);
    e->SetAllXY(xy, n);
    e = FileElement(s, -1, -1);
    // The parent index follows this editor's own reference.
    if (indexWasCurrent) {
        m_parents[target].emplace_back(s, e);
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

void CLayoutEditor::BuildParents(const CGDSLib* lib)
{
    m_parents.clear();
    m_indexLib = lib;
    m_indexEpoch = lib->GetHierarchyEpoch();
    m_indexValid = true;
    for (CGDSStructure* p : lib->GetStructures())
        ForEachRefTarget(p, lib, [&](CGDSStructure* t, CGDSElement* ref) { m_parents[t].emplace_back(p, ref); });
}

const CLayoutEditor::Parents& CLayoutEditor::ParentsOf(const CGDSStructure* t)
{
    static const Parents kNone;
    const CGDSLib* lib = t ? t->GetLibrary() : nullptr;
    if (!lib)
        return kNone;
    if (!m_indexValid || m_indexLib != lib || m_indexEpoch != lib->GetHierarchyEpoch())
        BuildParents(lib);
    auto it = m_parents.find(t);
    return it == m_parents.end() ? kNone : it->second;
}

void CLayoutEditor::Propagate(CGDSStructure* s)
{
    // The structures above s, each handled once all of its children below s are: a
    // structure placing s by two ways sees both changes at once.
    std::unordered_map<const CGDSStructure*, int> waiting;  // references still to be settled
    std::deque<const CGDSStructure*> todo{s};
    std::unordered_set<const CGDSStructure*> seen{s};
    while (!todo.empty()) {
        const CGDSStructure* t = todo.front();
        todo.pop_front();
        for (const auto& pr : ParentsOf(t)) {
            ++waiting[pr.first];
            if (seen.insert(pr.first).second)
                todo.push_back(pr.first);
        }
    }
    std::unordered_map<const CGDSStructure*, std::vector<CGDSElement*>> touched;
    std::unordered_set<const CGDSStructure*> changedSet{s};
    std::deque<const CGDSStructure*> ready{s};
    while (!ready.empty()) {
        const CGDSStructure* t = ready.front();
        ready.pop_front();
        const bool tChanged = changedSet.count(t) != 0;
        for (const auto& pr : ParentsOf(t)) {
            if (tChanged)
                touched[pr.first].push_back(pr.second);
            if (--waiting[pr.first] > 0)
                continue;
            CGDSStructure* parent = pr.first;
            auto it = touched.find(parent);
            if (it == touched.end()) {
                ready.push_back(parent);
                continue;
            }
            const std::vector<CGDSElement*> refs = std::move(it->second);
            touched.erase(it);
            double old[4];
            const bool had = ValidBox(parent, old);
            if (!parent->IsBBoxValid()) {
                // Never computed: whoever asks for it computes it with the new boxes.
                ready.push_back(parent);
                continue;
            }
            bool mayShrink = !had;
            LayerCountsMap map;
            for (CGDSElement* ref : refs) {
                double rb[4];
                if (had && !(ref->GetFlags() & ELEM_FLAG_EMPTY_REF) && ref->GetBBox(rb[0], rb[1], rb[2], rb[3]) &&
                    Touches(rb, old))
                    mayShrink = true;
                ref->SetFlags(ref->GetFlags() & static_cast<uint8_t>(~ELEM_FLAG_EMPTY_REF));
                ref->ResolveRef(parent, &map);
            }
            if (mayShrink) {
                parent->ClearFlag(CGDSStructure::kBBoxValid);
                parent->SetBBox(kUnsetBox, kUnsetBox, -kUnsetBox, -kUnsetBox);
                parent->UpdateBBox();
            } else {
                for (CGDSElement* ref : refs) {
                    double rb[4];
                    if (!(ref->GetFlags() & ELEM_FLAG_EMPTY_REF) && ref->GetBBox(rb[0], rb[1], rb[2], rb[3]))
                        parent->UniteBBox(rb[0], rb[1], rb[2], rb[3]);
                }
            }
            double now[4];
            const bool has = ValidBox(parent, now);
            if (!SameBox(had, old, has, now)) {
                changedSet.insert(parent);
                NoteChanged(parent);
            }
            ready.push_back(parent);
        }
    }
}

void CLayoutEditor::NoteChanged(CGDSStructure* s)
{
    if (std::find(m_changed.begin(), m_changed.end(), s) == m_changed.end())
        m_changed.push_back(s);
}

std::vector<CGDSStructure*> CLayoutEditor::TakeChanged()
{
    std::vector<CGDSStructure*> out;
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
    lib->RecalcAllBBoxes();
    return true;
}
