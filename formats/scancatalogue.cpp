/*
 * Holds the scan catalogue filled by the scanners and read by statistics and the hierarchy view. A
 * CGDSScanLib owns its CGDSScanStructure objects and takes each element through NewElement, the
 * Set calls and EndElement. It interns every referenced name once, so references are kept as name
 * indices with counts. Element counts live on each structure per layer and datatype pair. Targets
 * are resolved lazily by TargetOf and GetChildren, whose caches stay valid until m_generation
 * changes with a new name or reference. CScanNameIndex is the document's map of structure names
 * and reference counts, filled through NameStructure and Complete and reduced again by Withdraw.
 */
#include "formats/scancatalogue.h"

#include <algorithm>
#include <unordered_set>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/hierarchy_impl.h"
#include "database/postorder.h"
#include "formats/loadservices.h"
#include "formats/textformat.h"

namespace {

// Structures with at most this many pairs are searched; more get an index.
constexpr size_t kSearchedPairs = 8;

}  // namespace

// ---------------------------------------------------------------- structure

ScanLayerCounts& CGDSScanStructure::CountsOf(int32_t layer, int32_t datatype)
{
    // Consecutive elements usually share a pair, so the pair found last is tried first.
    if (m_lastCount < m_counts.size()) {
        ScanLayerCounts& c = m_counts[m_lastCount];
        if (c.layer == layer && c.datatype == datatype)
            return c;
    }
    const LayerKey key = MakeLayerKey(layer, datatype);
    // Up to kSearchedPairs pairs are found by a linear search; beyond that m_countIndex maps each
    // key to its position.
    if (m_countIndex.empty()) {
        for (size_t i = 0; i < m_counts.size(); ++i)
            if (m_counts[i].layer == layer && m_counts[i].datatype == datatype) {
                m_lastCount = uint32_t(i);
                return m_counts[i];
            }
    } else {
        auto it = m_countIndex.find(key);
        if (it != m_countIndex.end()) {
            m_lastCount = it->second;
            return m_counts[it->second];
        }
    }
    m_lastCount = uint32_t(m_counts.size());
    ScanLayerCounts c;
    c.layer = layer;
    c.datatype = datatype;
    m_counts.push_back(c);
    // When the ninth pair arrives, the index is built from all earlier pairs at once; after that
    // each new pair is added to it as it comes.
    if (m_counts.size() > kSearchedPairs) {
        if (m_countIndex.empty())
            for (size_t i = 0; i + 1 < m_counts.size(); ++i)
                m_countIndex.emplace(MakeLayerKey(m_counts[i].layer, m_counts[i].datatype), uint32_t(i));
        m_countIndex.emplace(key, m_lastCount);
    }
    return m_counts.back();
}

std::vector<ScanLayerCounts> CGDSScanStructure::GetLayerCounts() const
{
    // The stored order is first appearance, which m_lastCount and the index depend on, so a sorted
    // copy is returned.
    std::vector<ScanLayerCounts> out = m_counts;
    std::sort(out.begin(), out.end(), [](const ScanLayerCounts& a, const ScanLayerCounts& b) {
        return MakeLayerKey(a.layer, a.datatype) < MakeLayerKey(b.layer, b.datatype);
    });
    return out;
}

const std::vector<ScanChild>& CGDSScanStructure::GetChildren() const
{
    // The list is rebuilt only when the library's generation has moved since the last build;
    // without a library the stored list is returned unchanged.
    if (!m_lib || m_childrenFor == m_lib->GetGeneration())
        return m_children;
    m_children.clear();
    std::unordered_map<const CGDSScanStructure*, size_t> slot;
    // Names with no structure are skipped. Children keep the order of their first reference, and
    // counts for the same target are summed, saturating.
    for (const NameRefs& r : m_refs) {
        CGDSScanStructure* t = m_lib->TargetOf(r.name);
        if (!t)
            continue;
        auto it = slot.emplace(t, m_children.size());
        if (it.second)
            m_children.push_back({t, r.count});
        else
            m_children[it.first->second].refs = SatAdd(m_children[it.first->second].refs, r.count);
    }
    m_childrenFor = m_lib->GetGeneration();
    return m_children;
}

namespace {

// The structures below root, each once, children first; throws on a cycle.
std::vector<const CGDSScanStructure*> ScanPostOrder(const CGDSScanStructure* root)
{
    return PostOrder(
        root,
        [](const CGDSScanStructure* s, auto&& visit) {
            for (const ScanChild& c : s->GetChildren())
                visit(c.structure);
        },
        [](const CGDSScanStructure*) { return true; },
        [](const CGDSScanStructure* s) { throw ReferenceCycleError(s->GetName()); });
}

void AddTotals(ScanTotals& to, const ScanTotals& t, uint64_t times)
{
    // Each product and sum saturates: a child placed 3 times that holds 10 boxes adds 30 boxes.
    to.boundaries = SatAdd(to.boundaries, SatMul(t.boundaries, times));
    to.boxes = SatAdd(to.boxes, SatMul(t.boxes, times));
    to.texts = SatAdd(to.texts, SatMul(t.texts, times));
    to.paths = SatAdd(to.paths, SatMul(t.paths, times));
    to.srefs = SatAdd(to.srefs, SatMul(t.srefs, times));
    to.arefs = SatAdd(to.arefs, SatMul(t.arefs, times));
    to.xyPairs = SatAdd(to.xyPairs, SatMul(t.xyPairs, times));
}

}  // namespace

void CGDSScanStructure::GetStatistics(ScanTotals& totals, std::set<LayerKey>* pairs) const
{
    // Children come before their parents in order, so sums.at always finds a child's totals. A
    // structure's totals are its own counts plus each child's totals times the references to it.
    // For example, top placing B twice while B holds 5 paths gives top 10 paths and 2 srefs.
    const std::vector<const CGDSScanStructure*> order = ScanPostOrder(this);
    std::unordered_map<const CGDSScanStructure*, ScanTotals> sums;
    sums.reserve(order.size() * 2);
    for (const CGDSScanStructure* s : order) {
        ScanTotals t;
        t.srefs = s->m_srefs;
        t.arefs = s->m_arefs;
        t.xyPairs = s->m_xyPairs;
        for (const ScanLayerCounts& c : s->m_counts) {
            t.boundaries = SatAdd(t.boundaries, c.boundaries);
            t.boxes = SatAdd(t.boxes, c.boxes);
            t.texts = SatAdd(t.texts, c.texts);
            t.paths = SatAdd(t.paths, c.paths);
            // An element without a LAYER record has no pair to show.
            if (pairs && c.layer != -1)
                pairs->insert(MakeLayerKey(c.layer, c.datatype));
        }
        for (const ScanChild& c : s->GetChildren())
            AddTotals(t, sums.at(c.structure), c.refs);
        sums.emplace(s, t);
    }
    // Only this structure's sum is added to totals, and totals is not reset, so repeated calls
    // accumulate.
    AddTotals(totals, sums.at(this), 1);
}

void CGDSScanStructure::BuildHierarchy(ScanHierarchy& out) const
{
    out = ScanHierarchy();
    // Walking every path from the root, as the tree reads, takes exponential time on a
    // shared hierarchy. The same tree comes from expanding each (level, structure) once:
    // a structure met again on a level only adds to the counts of the items its first
    // meeting made, and the counts follow from the number of paths reaching each
    // structure on each level.
    struct Key {
        uint32_t level;
        const CGDSScanStructure* parent;
        const CGDSScanStructure* child;
        bool operator==(const Key& o) const { return level == o.level && parent == o.parent && child == o.child; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.parent) * 31u + std::hash<const void*>()(k.child) * 7u + k.level;
        }
    };
    struct LevelHash {
        size_t operator()(const std::pair<uint32_t, const CGDSScanStructure*>& k) const
        {
            return std::hash<const void*>()(k.second) * 31u + k.first;
        }
    };
    std::unordered_map<Key, int, KeyHash> itemOf;
    std::unordered_set<std::pair<uint32_t, const CGDSScanStructure*>, LevelHash> expanded;
    // Item 0 is the root, with parent -1 and count 1; every later item names the index of its
    // parent item.
    out.items.push_back({-1, this, 1});
    struct Frame {
        const CGDSScanStructure* s;
        uint32_t level;
        int item;
        size_t next;
    };
    // This is a depth-first walk in which each frame remembers the next child to visit; the root's
    // (level 1, root) pair is marked expanded from the start.
    std::vector<Frame> stack{{this, 1, 0, 0}};
    expanded.insert({1u, this});
    // An acyclic hierarchy has no path longer than its number of structures.
    const uint32_t maxLevel = m_lib ? uint32_t(std::min<size_t>(m_lib->GetStructures().size() + 1, UINT32_MAX)) : 1;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<ScanChild>& kids = f.s->GetChildren();
        if (f.next >= kids.size()) {
            stack.pop_back();
            continue;
        }
        const ScanChild& c = kids[f.next++];
        const int item = int(out.items.size());
        // Every child of an expanded frame gets an item, but only the first meeting of a structure
        // on a level is expanded below.
        out.items.push_back({f.item, c.structure, 0});
        // Each (level, parent) is expanded once, so this key is unique; the counting pass uses it
        // to find the item to add to.
        itemOf.emplace(Key{f.level, f.s, c.structure}, item);
        // A level above the number of structures means some path repeats a structure, which is a
        // cycle.
        if (f.level + 1 > maxLevel)
            throw ReferenceCycleError(c.structure->GetName());
        if (expanded.insert({f.level + 1, c.structure}).second) {
            const Frame next{c.structure, f.level + 1, item, 0};
            stack.push_back(next);
        }
    }
    // Paths per structure, level by level.
    std::unordered_map<const CGDSScanStructure*, uint64_t> level{{this, 1}};
    // level holds, for level a, how many paths from the root reach each structure, and the counts
    // pass to children multiplied by the references. For example, root placing A twice and A
    // placing B three times gives level 2 {A: 2} and level 3 {B: 6}, so B's item counts 6.
    for (uint32_t a = 1; !level.empty(); ++a) {
        if (a > maxLevel)
            throw ReferenceCycleError(GetName());
        std::unordered_map<const CGDSScanStructure*, uint64_t> next;
        for (const auto& kv : level) {
            const CGDSScanStructure* p = kv.first;
            // deepestLevel becomes the deepest level holding a structure that places anything.
            if (p->HasReferences())
                out.deepestLevel = std::max(out.deepestLevel, a);
            for (const ScanChild& c : p->GetChildren()) {
                const uint64_t n = SatMul(kv.second, c.refs);
                auto it = itemOf.find(Key{a, p, c.structure});
                if (it != itemOf.end())
                    out.items[size_t(it->second)].count = SatAdd(out.items[size_t(it->second)].count, n);
                // referencesVisited counts every placement along every path from the root,
                // saturating.
                out.referencesVisited = SatAdd(out.referencesVisited, n);
                uint64_t& m = next[c.structure];
                m = SatAdd(m, n);
            }
        }
        level.swap(next);
    }
}

bool CGDSScanStructure::CollectNames(std::set<std::string>& names, uint32_t& counter, uint32_t total) const
{
    ILoadFrame* frame = GetLoadFrame();
    // Depth first in file order, descending only below a name met for the first time.
    std::vector<const CGDSScanStructure*> stack{this};
    while (!stack.empty()) {
        const CGDSScanStructure* s = stack.back();
        stack.pop_back();
        // Unnamed structures and names already in the set are skipped together with everything
        // below them.
        if (!s->m_named || !names.insert(s->m_name).second)
            continue;
        if (frame) {
            // counter rises once per new name and gives percent = counter·100/total, capped at
            // 100: counter 3 of total 12 shows 25. A total of 0 shows 100.
            const uint64_t percent = total ? std::min<uint64_t>(100, uint64_t(counter) * 100 / total) : 100;
            // The walk stops and returns false only when UpdateProgress returns false and
            // AskResumeProgress also returns false.
            if (!frame->UpdateProgress(int(percent)) && !frame->AskResumeProgress())
                return false;
        }
        ++counter;
        const std::vector<ScanChild>& kids = s->GetChildren();
        // Children are pushed in reverse so that they pop in file order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(it->structure);
    }
    return true;
}

// ---------------------------------------------------------------- library

CGDSScanLib::~CGDSScanLib()
{
    // The library owns its structures and deletes them with itself.
    for (CGDSScanStructure* s : m_structures)
        delete s;
}

void CGDSScanLib::AddStructure(CGDSScanStructure* s)
{
    if (!s)
        return;
    // Adding a structure drops any open element and makes the new one current for the following
    // records.
    m_open = OpenElement();
    s->m_lib = this;
    m_structures.push_back(s);
    m_currentStructure = s;
}

void CGDSScanLib::NameStructure(CGDSScanStructure* s, const char* name, size_t length, ILoadDocument* doc)
{
    // A null structure, a structure of another library, a null name, or a structure already named
    // is ignored, so a second name never replaces the first.
    if (!s || s->m_lib != this || !name || s->m_named)
        return;
    const std::string_view view(name, length);
    // The document is told first, so its duplicate check runs before the library's own.
    if (doc)
        doc->AssignStrName(view, s);
    if (m_byName.count(view))
        throw CGDSError(Printf("CGDSScanLib::SetStrName Structure %s repeated again!", std::string(view).c_str()),
                        "Assign StrName", 0);
    s->m_name.assign(name, length);
    s->m_named = true;
    // The key views the structure's own string, which lives as long as the structure.
    m_byName.emplace(std::string_view(s->m_name), s);
    // A new name can make earlier references resolve, so the TargetOf and GetChildren caches are
    // invalidated.
    ++m_generation;
}

void CGDSScanLib::NewElement(int recordType)
{
    CGDSScanStructure* s = m_currentStructure;
    if (!s)
        return;
    m_open = OpenElement();
    m_open.recordType = uint8_t(recordType);
    // Any element that is opened, even one never ended, clears the kEmpty flag.
    s->m_flags &= uint8_t(~CGDSScanStructure::kEmpty);
}

void CGDSScanLib::SetLayer(int32_t layer)
{
    // Setters act only while an element is open, that is while recordType is nonzero.
    if (m_open.recordType)
        m_open.layer = layer;
}

void CGDSScanLib::SetDataType(int32_t datatype)
{
    if (m_open.recordType)
        m_open.datatype = datatype;
}

void CGDSScanLib::SetTextType(int32_t texttype)
{
    // The texttype is kept in the datatype field, and only for a text element.
    if (m_open.recordType == GDS_REC_TEXT)
        m_open.datatype = texttype;
}

void CGDSScanLib::AddPoints(uint64_t n)
{
    if (m_open.recordType)
        m_open.points = SatAdd(m_open.points, n);
}

void CGDSScanLib::SetSName(const char* name, size_t length)
{
    if (!m_currentStructure || !name || !length)
        return;
    // The name is interned for any element, but only an SREF or AREF turns it into a child
    // reference; elsewhere it only raises the document count.
    const uint32_t index = LocateNdx4Sname(std::string_view(name, length));
    // A reference places its name when it ends (a second name of one element replaces
    // the first: the element places one cell).
    if (m_open.recordType == GDS_REC_SREF || m_open.recordType == GDS_REC_AREF)
        m_open.sname = index;
    else
        m_refCounts[index] = SatAdd(m_refCounts[index], 1);
}

void CGDSScanLib::AddRefs(CGDSScanStructure* s, uint32_t index, uint64_t count)
{
    // m_refSlots, indexed by name, gives the position of that name in the current owner's m_refs,
    // and an entry counts only when its epoch equals m_slotEpoch. A new owner bumps the epoch,
    // which makes every old entry stale without clearing it, and then loads the owner's existing
    // names. When the epoch wraps to 0 the table is cleared once and restarts at 1, so no stale
    // entry can match.
    if (s != m_slotOwner) {
        m_slotOwner = s;
        if (++m_slotEpoch == 0) {
            std::fill(m_refSlots.begin(), m_refSlots.end(), RefSlot{0, 0});
            m_slotEpoch = 1;
        }
        for (size_t i = 0; i < s->m_refs.size(); ++i)
            m_refSlots[s->m_refs[i].name] = {m_slotEpoch, uint32_t(i)};
    }
    // Each added reference invalidates the cached children lists.
    ++m_generation;
    RefSlot& slot = m_refSlots[index];
    if (slot.epoch == m_slotEpoch) {
        s->m_refs[slot.pos].count = SatAdd(s->m_refs[slot.pos].count, count);
        return;
    }
    slot = {m_slotEpoch, uint32_t(s->m_refs.size())};
    s->m_refs.push_back({index, count});
}

void CGDSScanLib::AddReference(CGDSScanStructure* s, std::string_view name, uint64_t count)
{
    // An empty name or a zero count adds nothing.
    if (!s || name.empty() || !count)
        return;
    const uint32_t index = LocateNdx4Sname(name);
    AddRefs(s, index, count);
    // m_refCounts totals the references to each name for the document, apart from the
    // per-structure counts.
    m_refCounts[index] = SatAdd(m_refCounts[index], count);
}

void CGDSScanLib::EndElement()
{
    CGDSScanStructure* s = m_currentStructure;
    // The element is copied and m_open reset first, so every return leaves no element open.
    const OpenElement e = m_open;
    m_open = OpenElement();
    if (!s || !e.recordType)
        return;
    switch (e.recordType) {
    case GDS_REC_SREF:
    case GDS_REC_AREF:
        // A reference adds to srefs or arefs even without a name; with a name it also adds a child
        // reference and a document count.
        ++(e.recordType == GDS_REC_SREF ? s->m_srefs : s->m_arefs);
        if (e.sname != UINT32_MAX) {
            AddRefs(s, e.sname, 1);
            m_refCounts[e.sname] = SatAdd(m_refCounts[e.sname], 1);
        }
        return;
    default: break;
    }
    // Geometry and text count under their layer and datatype pair, and their points add to the
    // structure's xy pairs.
    ScanLayerCounts& c = s->CountsOf(e.layer, e.datatype);
    switch (e.recordType) {
    case GDS_REC_PATH: ++c.paths; break;
    case GDS_REC_BOUNDARY: ++c.boundaries; break;
    case GDS_REC_BOX: ++c.boxes; break;
    case GDS_REC_TEXT: ++c.texts; break;
    default: break;
    }
    s->m_xyPairs = SatAdd(s->m_xyPairs, e.points);
}

void CGDSScanLib::EndStructure()
{
    m_open = OpenElement();
    m_currentStructure = nullptr;
}

void CGDSScanLib::Complete(ILoadDocument* doc)
{
    if (m_currentStructure)
        EndStructure();
    m_complete = true;
    if (!doc)
        return;
    // Reference counts reach the document only here, after every reference is in. Withdraw later
    // subtracts the same numbers through GetReportedRefs, which reports zero before Complete.
    for (uint32_t i = 0; i < m_snames.size(); ++i)
        if (m_refCounts[i])
            doc->AddStrRef(m_snames[i], m_refCounts[i]);
}

void CGDSScanLib::CheckCycles() const
{
    // A structure whose post-order finished is cycle-free below, so each is walked once.
    std::unordered_set<const CGDSScanStructure*> done;
    for (const CGDSScanStructure* s : m_structures) {
        if (done.count(s))
            continue;
        const std::vector<const CGDSScanStructure*> order = PostOrder(
            s,
            [](const CGDSScanStructure* p, auto&& visit) {
                for (const ScanChild& c : p->GetChildren())
                    visit(c.structure);
            },
            [&](const CGDSScanStructure* t) { return done.count(t) == 0; },
            [](const CGDSScanStructure* t) { throw ReferenceCycleError(t->GetName()); });
        done.insert(order.begin(), order.end());
    }
}

void CGDSScanLib::CollectStructures(std::vector<CGDSScanStructure*>& out) const
{
    out.insert(out.end(), m_structures.begin(), m_structures.end());
}

const std::string* CGDSScanLib::GetSName(uint32_t index) const
{
    return index < m_snames.size() ? &m_snames[index] : nullptr;
}

CGDSScanStructure* CGDSScanLib::FindStructure(std::string_view name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

namespace {

uint64_t NameHash(std::string_view name)
{
    // This is an FNV-1a style hash; the final h ^ (h >> 29) mixes high bits into the low bits that
    // the table mask keeps.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
}

}  // namespace

uint32_t CGDSScanLib::FindSName(std::string_view name, uint64_t hash) const
{
    // The table has a power-of-two size and holds index+1 per slot, with 0 meaning empty, and
    // probes linearly. It returns the stored index+1, or 0 when the name is absent. The table is
    // kept at most half full, so an empty slot always ends the loop.
    const size_t mask = m_snameHash.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const uint32_t v = m_snameHash[i];
        if (!v || m_snames[v - 1] == name)
            return v;
    }
}

void CGDSScanLib::GrowSNameHash()
{
    // The table has at least 64 slots and doubles each time; every name is inserted again because
    // slots depend on the mask.
    std::vector<uint32_t> table(std::max<size_t>(64, m_snameHash.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (uint32_t k = 0; k < m_snames.size(); ++k) {
        size_t i = size_t(NameHash(m_snames[k])) & mask;
        while (table[i])
            i = (i + 1) & mask;
        table[i] = k + 1;
    }
    m_snameHash.swap(table);
}

uint32_t CGDSScanLib::LocateNdx4Sname(std::string_view name)
{
    // A repeat of the name found last returns without hashing.
    if (m_lastSName < m_snames.size() && m_snames[m_lastSName] == name)
        return m_lastSName;
    // Kept at most half full, so a probe ends soon.
    if ((m_snames.size() + 1) * 2 > m_snameHash.size())
        GrowSNameHash();
    // The table has already grown when needed, so the hash taken now matches its mask; for
    // example, the 33rd name grows 64 slots to 128.
    const uint64_t hash = NameHash(name);
    if (const uint32_t found = FindSName(name, hash)) {
        m_lastSName = found - 1;
        return m_lastSName;
    }
    // A new name gets the next index, and m_refCounts and m_refSlots grow with m_snames so that
    // all three share indices.
    const uint32_t index = uint32_t(m_snames.size());
    m_snames.emplace_back(name);
    m_refCounts.push_back(0);
    m_refSlots.push_back({0, 0});
    const size_t mask = m_snameHash.size() - 1;
    size_t i = size_t(hash) & mask;
    while (m_snameHash[i])
        i = (i + 1) & mask;
    m_snameHash[i] = index + 1;
    m_lastSName = index;
    ++m_generation;
    return index;
}

CGDSScanStructure* CGDSScanLib::TargetOf(uint32_t index) const
{
    if (index >= m_snames.size())
        return nullptr;
    // Names are looked up once per table, not once per reference.
    if (m_targetsFor != m_generation) {
        // After any generation change the whole table is rebuilt, with one FindStructure per name.
        m_targets.assign(m_snames.size(), nullptr);
        for (size_t i = 0; i < m_snames.size(); ++i)
            m_targets[i] = FindStructure(m_snames[i]);
        m_targetsFor = m_generation;
    }
    return m_targets[index];
}

uint64_t CGDSScanLib::GetReportedRefs(uint32_t index) const
{
    // This is zero until Complete, matching exactly what Complete reported to the document.
    return m_complete && index < m_refCounts.size() ? m_refCounts[index] : 0;
}

// ---------------------------------------------------------------- document maps

void CScanNameIndex::AssignStrName(std::string_view name, CGDSScanStructure* s)
{
    if (!s)
        return;
    // The same name met twice across all libraries reported to this document throws.
    if (m_names.find(name) != m_names.end())
        throw CGDSError(Printf("Structure %s repeated again! fline:%d", std::string(name).c_str(), 1846),
                        "Assign StrName", 0);
    m_names.emplace(std::string(name), s);
}

void CScanNameIndex::AddStrRef(std::string_view name, uint64_t count)
{
    if (!count)
        return;
    auto it = m_refs.find(name);
    if (it == m_refs.end())
        m_refs.emplace(std::string(name), count);
    else
        it->second = SatAdd(it->second, count);
}

void CScanNameIndex::FlagUnreferencedStructures()
{
    // A named structure whose name no reference matches is flagged as a root.
    for (const auto& kv : m_names)
        if (kv.second && m_refs.find(kv.first) == m_refs.end())
            kv.second->SetRoot(true);
}

void CScanNameIndex::Withdraw(const CGDSScanLib& lib)
{
    for (const CGDSScanStructure* s : lib.GetStructures()) {
        if (!s->HasName())
            continue;
        auto it = m_names.find(s->GetNameView());
        // Only an entry that still points at this very structure is removed; an entry belonging to
        // another structure stays.
        if (it != m_names.end() && it->second == s)
            m_names.erase(it);
    }
    for (uint32_t i = 0; i < lib.GetSNameCount(); ++i) {
        const uint64_t n = lib.GetReportedRefs(i);
        if (!n)
            continue;
        auto it = m_refs.find(*lib.GetSName(i));
        if (it == m_refs.end())
            continue;
        // Counts are subtracted, and the entry is erased when it would reach zero or less: 5 held
        // by the document minus 5 reported by the library removes it.
        if (it->second <= n)
            m_refs.erase(it);
        else
            it->second -= n;
    }
}

uint64_t CScanNameIndex::RefCount(std::string_view name) const
{
    auto it = m_refs.find(name);
    return it == m_refs.end() ? 0 : it->second;
}
