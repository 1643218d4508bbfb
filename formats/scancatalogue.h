#pragma once
// The catalogue a pre-scan of a layout file builds (stage 1 of a load with scanning): the
// structures of the file in file order, and for each its name, the names it places, its
// element counts per (layer, datatype), its SREF, AREF and vertex counts, and two flags,
// empty and root. It keeps no geometry. The GDS-II and OASIS scanners fill it through the
// same record-level calls; the scan selection dialog lists and sums it, and stage 3
// collects from the chosen structure the names the reader is to read.
//
// Every pass over the hierarchy (sums, tree, collection, cycle check) visits a structure
// once and walks without recursion; a structure that places itself is refused by name.
// Built, read and deleted on the user-interface thread.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/gdsrecords.h"
#include "database/layerstatus.h"

class CGDSScanLib;
class ILoadDocument;

// Element counts of one (layer, datatype) pair of a structure; a text counts under its
// text type.
struct ScanLayerCounts {
    int32_t layer = 0;
    int32_t datatype = 0;
    uint64_t paths = 0;
    uint64_t boundaries = 0;
    uint64_t boxes = 0;
    uint64_t texts = 0;
};

// Sums over a structure and everything below it. They saturate instead of wrapping: a
// shared hierarchy multiplies counts quickly.
struct ScanTotals {
    uint64_t boundaries = 0;
    uint64_t boxes = 0;
    uint64_t texts = 0;
    uint64_t paths = 0;
    uint64_t srefs = 0;
    uint64_t arefs = 0;
    uint64_t xyPairs = 0;
};

class CGDSScanStructure;

// A catalogued structure placed by `refs` reference records of its parent.
struct ScanChild {
    CGDSScanStructure* structure;
    uint64_t refs;
};

// One item of the hierarchy tree below a structure. Items are keyed by (level, parent
// structure, child structure): the reference records from one structure to the same
// child show as one item with their number, and the children of a structure met again
// on the same level hang only under the item of its first meeting.
struct ScanTreeItem {
    int parent = -1;  // index of the parent item; -1 for the root item
    const CGDSScanStructure* structure = nullptr;
    uint64_t count = 1;  // reference records leading here over every path (saturating)
};

struct ScanHierarchy {
    std::vector<ScanTreeItem> items;  // root first, then in depth-first order
    uint64_t referencesVisited = 0;   // the sum of the counts below the root
    uint32_t deepestLevel = 0;        // the deepest level holding a structure with references
};

// One structure (cell) of the catalogue.
class CGDSScanStructure {
public:
    enum : uint8_t {
        kEmpty = 4,  // no element record at all
        kRoot = 8,   // no reference record of the file names it (set by the document)
    };

    CGDSScanStructure() = default;
    virtual ~CGDSScanStructure() = default;
    CGDSScanStructure(const CGDSScanStructure&) = delete;
    CGDSScanStructure& operator=(const CGDSScanStructure&) = delete;

    // Null until named.
    const char* GetName() const { return m_named ? m_name.c_str() : nullptr; }
    std::string_view GetNameView() const { return m_name; }
    bool HasName() const { return m_named; }
    CGDSScanLib* GetLibrary() const { return m_lib; }
    uint8_t GetFlags() const { return m_flags; }
    bool IsEmpty() const { return (m_flags & kEmpty) != 0; }
    bool IsRoot() const { return (m_flags & kRoot) != 0; }
    void SetRoot(bool on) { m_flags = on ? uint8_t(m_flags | kRoot) : uint8_t(m_flags & ~kRoot); }

    uint64_t GetSRefCount() const { return m_srefs; }
    uint64_t GetARefCount() const { return m_arefs; }
    uint64_t GetXYPairs() const { return m_xyPairs; }
    bool HasReferences() const { return !m_refs.empty(); }
    // The names this structure places (SNAME indices of the library) in the order of
    // their first reference, each with its number of reference records.
    struct NameRefs {
        uint32_t name;
        uint64_t count;
    };
    const std::vector<NameRefs>& GetReferencedNames() const { return m_refs; }
    // The counts of every pair, ordered by LayerKey.
    std::vector<ScanLayerCounts> GetLayerCounts() const;
    // The catalogued structures placed here, each once, in the order of their first
    // reference, with the number of reference records naming them.
    const std::vector<ScanChild>& GetChildren() const;

    // Adds the counts of this structure and of everything below it to `totals`, a target
    // counting once per reference record that places it (an array reference once, whatever
    // its size); `pairs`, when given, receives every (layer, datatype) used there.
    void GetStatistics(ScanTotals& totals, std::set<LayerKey>* pairs) const;
    // The hierarchy tree below this structure (see ScanTreeItem).
    void BuildHierarchy(ScanHierarchy& out) const;
    // Stage 3: inserts this structure's name and the name of every catalogued structure
    // below it into `names`, reporting counter * 100 / total to the main frame as each
    // new name goes in. A Cancel that is not resumed ends the collection there; the
    // result then is false and the names collected so far stay.
    bool CollectNames(std::set<std::string>& names, uint32_t& counter, uint32_t total) const;

private:
    friend class CGDSScanLib;
    ScanLayerCounts& CountsOf(int32_t layer, int32_t datatype);

    std::string m_name;
    bool m_named = false;
    uint8_t m_flags = kEmpty;
    CGDSScanLib* m_lib = nullptr;
    uint64_t m_srefs = 0;
    uint64_t m_arefs = 0;
    uint64_t m_xyPairs = 0;
    std::vector<NameRefs> m_refs;
    // Layer counts in the order met, found through the last hit, a short search or (for
    // structures of many pairs) an index.
    std::vector<ScanLayerCounts> m_counts;
    std::unordered_map<LayerKey, uint32_t> m_countIndex;
    uint32_t m_lastCount = 0;
    mutable std::vector<ScanChild> m_children;
    mutable uint64_t m_childrenFor = UINT64_MAX;  // library generation m_children was made for
};

// One library of a scanned file: its structures, and the table of every name a reference
// record gives (each stored once, referred to by index).
class CGDSScanLib {
public:
    CGDSScanLib() = default;
    virtual ~CGDSScanLib();
    CGDSScanLib(const CGDSScanLib&) = delete;
    CGDSScanLib& operator=(const CGDSScanLib&) = delete;

    // --- filling, in the order the file's records come. Element calls act on the open
    // element of the current structure and do nothing without one.
    // Takes ownership; the structure becomes current.
    void AddStructure(CGDSScanStructure* s);
    // Names the current structure (a structure keeps its first name). Throws CGDSError
    // when the document or this library already holds the name.
    void SetStrName(const char* name, size_t length, ILoadDocument* doc)
    {
        NameStructure(m_currentStructure, name, length, doc);
    }
    // The same for any structure of the library (OASIS cells named later in the file).
    void NameStructure(CGDSScanStructure* s, const char* name, size_t length, ILoadDocument* doc);
    // Opens an element of a GDS-II element record type (BOUNDARY 8, PATH 9, SREF 10,
    // AREF 11, TEXT 12, BOX 45); an element still open is dropped uncounted.
    void NewElement(int recordType);
    void NewBoundary() { NewElement(gdsrec::R_BOUNDARY); }
    void NewPath() { NewElement(gdsrec::R_PATH); }
    void NewSRef() { NewElement(gdsrec::R_SREF); }
    void NewARef() { NewElement(gdsrec::R_AREF); }
    void NewText() { NewElement(gdsrec::R_TEXT); }
    void NewBox() { NewElement(gdsrec::R_BOX); }
    void SetLayer(int32_t layer);
    void SetDataType(int32_t datatype);
    void SetTextType(int32_t texttype);
    // Adds points to the open element (consecutive XY records of one element add up).
    void AddPoints(uint64_t n);
    // The name the open reference places, recorded when the element ends. A name outside
    // a reference element (a stray name) places nothing but still counts as a reference
    // for the root flags.
    void SetSName(const char* name, size_t length);
    // Counts the open element once and closes it.
    void EndElement();
    // No structure is current any more.
    void EndStructure();
    // Records `count` reference records of a structure (not necessarily the current one)
    // to the name: OASIS placements whose cell is named later in the file.
    void AddReference(CGDSScanStructure* s, std::string_view name, uint64_t count);

    // The library is complete: its reference counts go to the document.
    void Complete(ILoadDocument* doc);
    bool IsComplete() const { return m_complete; }
    // Throws CGDSError naming a structure that places itself through its references.
    void CheckCycles() const;

    // --- queries
    const std::vector<CGDSScanStructure*>& GetStructures() const { return m_structures; }
    // Appends every structure in file order.
    void CollectStructures(std::vector<CGDSScanStructure*>& out) const;
    CGDSScanStructure* GetCurrentStructure() const { return m_currentStructure; }
    size_t GetSNameCount() const { return m_snames.size(); }
    // Null for an index outside the table.
    const std::string* GetSName(uint32_t index) const;
    CGDSScanStructure* FindStructure(std::string_view name) const;
    // The SNAME index of the name, entered into the table when new.
    uint32_t LocateNdx4Sname(std::string_view name);
    // The catalogued structure an SNAME index names, or null.
    CGDSScanStructure* TargetOf(uint32_t index) const;
    // References to the SNAME index told to the document (every reference record, stray
    // ones included); 0 before Complete().
    uint64_t GetReportedRefs(uint32_t index) const;
    // Moves with every change of names or references (for caches of derived data).
    uint64_t GetGeneration() const { return m_generation; }

private:
    struct OpenElement {
        uint8_t recordType = 0;  // 0: none open
        int32_t layer = -1;
        int32_t datatype = -1;
        uint64_t points = 0;
        uint32_t sname = UINT32_MAX;  // the name a reference places
    };
    void AddRefs(CGDSScanStructure* s, uint32_t index, uint64_t count);
    uint32_t FindSName(std::string_view name, uint64_t hash) const;
    void GrowSNameHash();

    std::vector<CGDSScanStructure*> m_structures;
    CGDSScanStructure* m_currentStructure = nullptr;
    OpenElement m_open;
    // Names of the structures, viewing their own copies.
    std::unordered_map<std::string_view, CGDSScanStructure*> m_byName;
    // The SNAME table and its open-addressed hash index (SNAME index + 1 per slot, 0
    // free); the last name looked up answers runs of references to one cell without
    // hashing.
    std::deque<std::string> m_snames;
    std::vector<uint32_t> m_snameHash;
    uint32_t m_lastSName = UINT32_MAX;
    // Where each SNAME index sits in the referenced names of the structure that last
    // took a reference (valid while `epoch` is that structure's), so that counting a
    // reference finds its entry at once.
    struct RefSlot {
        uint32_t epoch;
        uint32_t pos;
    };
    std::vector<RefSlot> m_refSlots;
    const CGDSScanStructure* m_slotOwner = nullptr;
    uint32_t m_slotEpoch = 0;
    std::vector<uint64_t> m_refCounts;  // per SNAME index: reference records, stray ones too
    // Bumped by every change of names or references: the caches below and the children
    // of the structures are rebuilt when it moved.
    uint64_t m_generation = 0;
    mutable std::vector<CGDSScanStructure*> m_targets;
    mutable uint64_t m_targetsFor = UINT64_MAX;
    bool m_complete = false;
};

// The document's maps of a scan: structure names to their catalogue structures, and
// referenced names to their reference counts. A structure whose name no reference names
// is a root. The maps point into the catalogue: the scanner withdraws its libraries
// before they die.
class CScanNameIndex {
public:
    // Throws CGDSError "Structure %s repeated again! fline:%d" when the name is held.
    void AssignStrName(std::string_view name, CGDSScanStructure* s);
    void AddStrRef(std::string_view name, uint64_t count);
    // Sets the root flag of every structure whose name no reference names.
    void FlagUnreferencedStructures();
    // Removes the names of the library's structures and the references it reported.
    void Withdraw(const CGDSScanLib& lib);
    bool IsEmpty() const { return m_names.empty() && m_refs.empty(); }
    size_t NameCount() const { return m_names.size(); }
    uint64_t RefCount(std::string_view name) const;

private:
    std::map<std::string, CGDSScanStructure*, std::less<>> m_names;
    std::map<std::string, uint64_t, std::less<>> m_refs;
};

// Adds with saturation at the largest value.
inline uint64_t SatAdd(uint64_t a, uint64_t b)
{
    const uint64_t s = a + b;
    return s < a ? UINT64_MAX : s;
}
inline uint64_t SatMul(uint64_t a, uint64_t b)
{
    uint64_t p;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}
