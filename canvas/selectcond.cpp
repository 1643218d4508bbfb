/*
 * Holds the selection condition and the hits that meet it. Make builds either a window condition
 * with ordered corners or a point condition. While drawing, the painters offer each element
 * through TestPolygon or TestPoints, which ask SelectTestPolygon and record the hit through
 * RecordHit; a finished threaded drawing hands its buffered hits over in one batch through
 * RecordHits. Hits live in m_hits, sorted by a 64-bit pixel key, with hits at one pixel kept in
 * the order they were recorded, so Find and GetNextSelected can use binary search. While m_tested
 * is not empty it limits which elements may be recorded. DeleteSelected and MoveSelected work on
 * Distinct elements and then drop the hits.
 */
#include "canvas/selectcond.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "database/gdselement.h"
#include "database/gdsstructure.h"
#include "drawing/drawwalk.h"

CSelectCond::CSelectCond(const ISelectionCanvas* canvas) : m_canvas(canvas) {}

CSelectCond::~CSelectCond() = default;

std::unique_ptr<CSelectCond> CSelectCond::Make(const ISelectionCanvas* canvas, int mouseMode, const double* w1,
                                               const double* w2, const int* d1, const int* d2)
{
    // No canvas, first world point or first device point: no selection is made at all.
    if (!canvas || !w1 || !d1)
        return nullptr;
    std::unique_ptr<CSelectCond> s(new CSelectCond(canvas));
    // A window needs both points; with mode 5 but a null w2 or d2, neither branch runs and mode
    // stays kModeUnset.
    if (mouseMode == kModeWindow && w2 && d2) {
        s->mode = kModeWindow;
        // Corners are ordered per axis, e.g. w1 (10, 5) and w2 (2, 8) give world (2, 5, 10, 8).
        s->world[0] = std::min(w1[0], w2[0]);
        s->world[1] = std::min(w1[1], w2[1]);
        s->world[2] = std::max(w1[0], w2[0]);
        s->world[3] = std::max(w1[1], w2[1]);
        s->device[0] = std::min(d1[0], d2[0]);
        s->device[1] = std::min(d1[1], d2[1]);
        s->device[2] = std::max(d1[0], d2[0]);
        s->device[3] = std::max(d1[1], d2[1]);
    } else if (mouseMode == kModePoint) {
        s->mode = kModePoint;
        s->world[0] = w1[0];
        s->world[1] = w1[1];
        s->device[0] = d1[0];
        s->device[1] = d1[1];
    }
    // An empty box has min above max, so the first WidenBox copies the first hit's box exactly.
    s->SetBoxEmpty();
    return s;
}

void CSelectCond::SetBoxEmpty()
{
    box[0] = box[1] = kUnset;
    box[2] = box[3] = -kUnset;
}

std::int64_t CSelectCond::Key(int x, int y)
{
    // y - INT_MIN lies in 0..2^32-1, so keys sort by x first and then by y. For example, (0,
    // INT_MAX) gives 2^32-1, below (1, INT_MIN) at 2^32. The extremes land exactly on -2^63 and
    // 2^63-1, so the key cannot overflow.
    return std::int64_t(x) * 4294967296LL + (std::int64_t(y) - INT_MIN);
}

const CSelectCond::Hit* CSelectCond::Find(int x, int y) const
{
    const std::int64_t k = Key(x, y);
    // lower_bound lands on the first hit with this key, which is the earliest one recorded at that
    // pixel.
    auto it = std::lower_bound(m_hits.begin(), m_hits.end(), k, [](const Hit& h, std::int64_t v) { return h.key < v; });
    return it != m_hits.end() && it->key == k ? &*it : nullptr;
}

// ------------------------------------------------------------------ tests

short CSelectCond::TestPolygon(const double* pts, int count, const double* scale, CGDSElement* e, CGDSStructure* owner)
{
    // No vertices means no test and no hit.
    if (!pts || count <= 0)
        return 0;
    SelectionQuery q;
    q.mode = mode == kModeWindow ? SelectionQuery::kWindow : mode == kModePoint ? SelectionQuery::kPoint
                                                                                 : SelectionQuery::kNone;
    q.minX = world[0];
    q.minY = world[1];
    q.maxX = world[2];
    q.maxY = world[3];
    // A null element passes kind 0. A non-zero answer is the highlight code that is returned in
    // window mode.
    const short code = SelectTestPolygon(q, pts, count, scale, e ? int(e->GetKind()) : 0);
    if (!code)
        return 0;
    if (mode == kModeWindow) {
        // The vertices' bounding box, seeded with the first vertex; the hit itself sits at that
        // first vertex.
        double b[4] = {pts[0], pts[1], pts[0], pts[1]};
        for (int i = 1; i < count; ++i) {
            b[0] = std::min(b[0], pts[2 * i]);
            b[1] = std::min(b[1], pts[2 * i + 1]);
            b[2] = std::max(b[2], pts[2 * i]);
            b[3] = std::max(b[3], pts[2 * i + 1]);
        }
        // The code is answered even when RecordHit refuses the element (tested set, point limit).
        // TestPoints tells the two apart by comparing the hit count.
        RecordHit(pts, e, b, owner);
        return code;
    }
    // The vertex that qualified: the first one within the square.
    const std::int64_t i = FirstPointNear(pts, count, world[0], world[1], PickTolerance(scale ? *scale : 0));
    // Point hits carry no box, so the selection box does not change in point mode.
    return i >= 0 && RecordHit(pts + 2 * i, e, nullptr, owner) ? 5 : 0;
}

short CSelectCond::TestPoints(const std::int32_t* pts, int count, CGDSElement* e, CGDSStructure* owner,
                              const double* unit, const double* scale, const int* ox, const int* oy)
{
    if (!pts || count <= 0)
        return 0;
    // The offset is added before the unit factor: vertex (100, 20) with ox 5 and unit 0.001
    // becomes (0.105, 0.02).
    std::vector<double> user(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        // The addition is done in double, so a large offset cannot overflow an int.
        double x = double(pts[2 * i]) + (ox ? *ox : 0);
        double y = double(pts[2 * i + 1]) + (oy ? *oy : 0);
        if (unit) {
            x *= *unit;
            y *= *unit;
        }
        user[2 * i] = x;
        user[2 * i + 1] = y;
    }
    if (mode == kModeWindow) {
        // In window mode a non-zero highlight code alone is not enough: 1 only when a hit was
        // actually added.
        const std::size_t before = m_hits.size();
        return TestPolygon(user.data(), count, scale, e, owner) && m_hits.size() > before ? 1 : 0;
    }
    // Point mode answers TestPolygon's own 5 or 0.
    return TestPolygon(user.data(), count, scale, e, owner);
}

// ------------------------------------------------------------------ hits

bool CSelectCond::Accepts(const CGDSElement* e, std::size_t pendingHits) const
{
    // A non-empty tested set admits only its own elements, that is, the ones moved by the current
    // move.
    if (!m_tested.Empty() && !m_tested.Contains(e))
        return false;
    // A point selection holds one hit.
    return !(mode == kModePoint && m_hits.size() + pendingHits > 0);
}

// Widens the selection box to the union with b (xmin, ymin, xmax, ymax).
void CSelectCond::WidenBox(const double* b)
{
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
}

bool CSelectCond::RecordHit(const double* pt, CGDSElement* e, const double* b, CGDSStructure* owner)
{
    if (!pt || !m_canvas)
        return false;
    // The state becomes recorded before the Accepts check, so it is set even when the element is
    // then refused.
    state = kStateRecorded;
    if (!Accepts(e, 0))
        return false;
    int px[2] = {0, 0};
    // The pixel comes from the canvas, truncated toward zero.
    m_canvas->WorldToDevice(pt, px);
    // The box widens only for an accepted element.
    if (b)
        WidenBox(b);
    // After those already at the pixel: a point finds the first recorded there.
    const std::int64_t k = Key(px[0], px[1]);
    // upper_bound places the new hit after every hit already at this key, which keeps the vector
    // sorted with the recording order inside a key.
    auto it = std::upper_bound(m_hits.begin(), m_hits.end(), k, [](std::int64_t v, const Hit& h) { return v < h.key; });
    m_hits.insert(it, Hit{k, e, owner});
    return true;
}

void CSelectCond::RecordHits(const std::vector<SelectionHit>& hits)
{
    // An empty batch or a missing canvas leaves both the state and the hits unchanged.
    if (hits.empty() || !m_canvas)
        return;
    state = kStateRecorded;
    std::vector<Hit> fresh;
    fresh.reserve(hits.size());
    for (const SelectionHit& h : hits) {
        // fresh.size() counts the hits accepted so far in this batch, so a point selection takes
        // only the first acceptable hit of the batch.
        if (!Accepts(h.element, fresh.size()))
            continue;
        if (h.hasBox)
            WidenBox(h.box);
        // A drawing only reads the layout; the selection that edits it holds the same records.
        fresh.push_back(Hit{Key(h.px, h.py), const_cast<CGDSElement*>(h.element), const_cast<CGDSStructure*>(h.owner)});
    }
    // Hits at one pixel stay in the order they were met, after those already held.
    auto byKey = [](const Hit& a, const Hit& b) { return a.key < b.key; };
    // Sorting only the batch, then merging, costs one pass over the held hits instead of one
    // insertion per hit.
    std::stable_sort(fresh.begin(), fresh.end(), byKey);
    std::vector<Hit> merged(m_hits.size() + fresh.size());
    // On equal keys std::merge takes from the first range first, so the hits already held stay
    // ahead of the new ones at the same pixel.
    std::merge(m_hits.begin(), m_hits.end(), fresh.begin(), fresh.end(), merged.begin(), byKey);
    m_hits.swap(merged);
}

bool CSelectCond::BoxContains(const double* pt) const
{
    // Edges count as inside; an empty box (min above max) contains no finite point.
    return pt && pt[0] >= box[0] && pt[0] <= box[2] && pt[1] >= box[1] && pt[1] <= box[3];
}

CGDSElement* CSelectCond::GetFirstSelected() const
{
    // front() has the smallest key, and among hits at that key it is the earliest recorded.
    return m_hits.empty() ? nullptr : m_hits.front().element;
}

CGDSElement* CSelectCond::GetNextSelected(const int* px, bool near) const
{
    if (!px)
        return nullptr;
    if (!near) {
        const Hit* h = Find(px[0], px[1]);
        return h ? h->element : nullptr;
    }
    // Order for each i: (x+i, y) through (x+i, y+3), then (x+i, y) through (x+i, y-3). For
    // example, i = 0 tries the pixel itself and the three below and above it. Pixels like (x+1,
    // y-1) lie outside both runs.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            if (const Hit* h = Find(px[0] + i, px[1] + j))
                return h->element;
        for (int j = 0; j < 4; ++j)
            if (const Hit* h = Find(px[0] - i, px[1] - j))
                return h->element;
    }
    return nullptr;
}

void CSelectCond::CollectSelected(std::map<CGDSElement*, int>& out) const
{
    // Numbering continues after the existing entries, and an element already present keeps its
    // number: with two entries in out and hits A, B, A, A becomes 2 and B becomes 3.
    int next = int(out.size());
    for (const Hit& h : m_hits)
        if (out.emplace(h.element, next).second)
            ++next;
}

std::vector<CSelectCond::Owned> CSelectCond::Distinct() const
{
    std::vector<Owned> out;
    out.reserve(m_hits.size());
    // A set makes array copies recorded several times count once; null elements are skipped.
    PointerSet seen;
    seen.Reserve(m_hits.size());
    for (const Hit& h : m_hits)
        if (h.element && seen.Insert(h.element))
            out.push_back(Owned{h.element, h.owner});
    return out;
}

CGDSStructure* CSelectCond::GetOwnerOf(const CGDSElement* e) const
{
    // Linear scan: the owner of the element's first hit in pixel order.
    for (const Hit& h : m_hits)
        if (h.element == e)
            return h.owner;
    return nullptr;
}

bool CSelectCond::AddTested(CGDSElement* e)
{
    // Answers what the set's Insert answers; MoveSelected skips an element for which this is
    // false.
    return m_tested.Insert(e);
}

void CSelectCond::DeleteSelected(std::vector<CGDSStructure*>* touched)
{
    // Distinct, so that an element recorded once per array copy is deleted once.
    const std::vector<Owned> all = Distinct();
    // One pass over each structure's lists for all of its elements.
    std::map<CGDSStructure*, PointerSet> byOwner;
    std::vector<CGDSElement*> ownerless;
    for (const Owned& h : all) {
        if (h.owner)
            byOwner[h.owner].Insert(h.element);
        else
            ownerless.push_back(h.element);
    }
    for (auto& kv : byOwner) {
        kv.first->DeleteElements(kv.second);
        if (touched)
            touched->push_back(kv.first);
    }
    // Elements recorded without a structure are destroyed directly.
    for (CGDSElement* e : ownerless)
        DestroyElementRecord(e);
    // The hits, the tested set and picked all point at the deleted elements, so all three are
    // emptied.
    m_hits.clear();
    m_tested.Clear();
    picked = nullptr;
}

bool CSelectCond::MoveSelected(std::int64_t dx, std::int64_t dy, std::vector<CGDSStructure*>* touched)
{
    const std::vector<Owned> all = Distinct();
    // Checked first, so that a move goes through whole or not at all.
    auto fits = [](std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
    if (!fits(dx) || !fits(dy))
        return false;
    for (const Owned& h : all) {
        const CGDSElement* e = h.element;
        // An element with an empty box has only its reference points checked.
        if (!e->IsBoxEmpty() && !(fits(e->BoxXMin() + dx) && fits(e->BoxXMax() + dx) && fits(e->BoxYMin() + dy) &&
                                  fits(e->BoxYMax() + dy)))
            return false;
        // A reference's points need not lie in its box (an array's step points).
        const int n = e->GetNumPoints();
        if (e->IsReference() && n > 0)
            if (const std::int32_t* xy = e->GetXY())
                for (int i = 0; i < n; ++i)
                    if (!fits(xy[2 * i] + dx) || !fits(xy[2 * i + 1] + dy))
                        return false;
    }
    // The tested set is rebuilt to hold exactly the moved elements; Accepts then records only them
    // in later drawings.
    m_tested.Clear();
    std::vector<CGDSStructure*> owners;
    for (const Owned& h : all) {
        if (!AddTested(h.element))
            continue;
        // The int casts keep their value, because dx and dy passed the fits check above.
        h.element->Move(int(dx), int(dy));
        // Move computes a shape's box from its vertices; a reference's box is its cell's.
        if (h.element->IsReference())
            h.element->OffsetBBox(int(dx), int(dy));
        // Each owner is reported once, in the order it was first met.
        if (h.owner && std::find(owners.begin(), owners.end(), h.owner) == owners.end())
            owners.push_back(h.owner);
    }
    if (touched)
        touched->insert(touched->end(), owners.begin(), owners.end());
    // The hits' pixels no longer match the moved elements. The selection box is left as it is.
    m_hits.clear();
    return true;
}

void CSelectCond::Reset()
{
    m_hits.clear();
    m_tested.Clear();
    picked = nullptr;
    // Without a canvas, RecordHit and RecordHits record nothing until a new selection is made.
    m_canvas = nullptr;
}
