#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "database/elementlist.h"
#include "database/layerpair.h"
#include "database/pointerset.h"

class CGDSElement;
class CGDSLib;
class IShellDocument;

// Key of a (layer, datatype) pair, as in database/layerstatus.h (no aliasing outside 0..255).
using LayerKey = std::int64_t;
LayerKey MakeLayerKey(std::int32_t layer, std::int32_t datatype);

// Per (layer, datatype) counts of a structure's own elements.
struct LayerCounts {
    int32_t layer = 0;
    int32_t datatype = 0;
    int32_t paths = 0;
    int32_t boundaries = 0;
    int32_t boxes = 0;
    int32_t texts = 0;
};
// Pairs met by the box passes, by key (a struct so that it can be declared ahead).
struct LayerCountsMap : std::map<LayerKey, LayerCounts> {};

struct StructStats {
    LayerCountsMap layersMet;  // pairs met by the box passes; counts stay 0
    LayerCountsMap counts;     // what the structure's own elements hold per pair
    int32_t srefs = 0;
    int32_t arefs = 0;
    int64_t vertices = 0;
};

// The elements of one (layer, datatype) pair of a structure, in the order they were ended.
struct LayerElemList {
    LayerPair* key = nullptr;  // registry record, not owned; null for layer -1
    ElementList elements;
    LayerCounts* counts = nullptr;  // cached statistics record of the pair (read path)
};

// Most structures hold this many pairs or fewer.
constexpr std::size_t kFewLists = 16;

// The layer lists of a structure in order of first use. A structure may hold tens of
// thousands of pairs: past a few lists they are also found through a hash index by pair,
// so that ending an element into its list costs the same whatever the number of pairs.
class LayerListSet : public std::vector<LayerElemList*> {
public:
    LayerListSet() = default;
    LayerListSet(const LayerListSet&) = delete;
    LayerListSet& operator=(const LayerListSet&) = delete;
    ~LayerListSet() { delete[] m_slots; }
    void Append(LayerElemList* list);
    // The first list whose key holds the pair; null when none (lists without key never match).
    LayerElemList* Find(int layer, int datatype) const;
    // The first list whose key is that very record (null: the first list without key).
    LayerElemList* FindByKey(const LayerPair* key) const;

private:
    void Index(LayerElemList* list);
    void Rehash(std::size_t slots);
    LayerElemList** m_slots = nullptr;  // open addressing, a power of two, at most half full
    std::size_t m_mask = 0;
    LayerElemList* m_unkeyed = nullptr;  // the first list without key
};

// Accumulators of CGDSStructure::GetStatistics.
struct StructTotals {
    int64_t boundaries = 0;
    int64_t boxes = 0;
    int64_t texts = 0;
    int64_t paths = 0;
    int64_t srefs = 0;
    int64_t arefs = 0;
    int64_t vertices = 0;
};

// A structure (cell) of a library, and also a placement node of the hierarchy: every
// resolved reference gets a node, a child of the structure that holds the reference.
// Records come from the layout heap: use Create/Destroy, never new/delete.
//
// A structure makes the nodes of its resolved references only when they are first asked
// for (GetChildren, CollectChildren, FindChildNode): loading and drawing never need them,
// and they would cost a record per reference. From then on each new resolution adds its
// node at once, as before.
//
// There are millions of placement nodes in a big layout and they hold no elements, so a
// node made by AddPlacementNode is allocated with only the leading node part of the
// record (flagged kNode). Every accessor of the structure part checks that flag first and
// answers as an empty structure would; nothing may touch the tail of a node record.
class CGDSStructure {
public:
    enum : uint8_t {
        kLayerRefs = 1,   // a reference sits in a layer list
        kBBoxValid = 2,   // box computed
        kEmpty = 4,       // no element started
        kRootFlag = 8,    // set by the document for unreferenced structures
        kNode = 32,       // a placement node record: the node part only
        kNodesMade = 64,  // the nodes of the resolved references exist (MakeNodes)
    };

    static CGDSStructure* Create();             // Init'ed record; CGDSError when out of memory
    static void Destroy(CGDSStructure* s);      // Clear and give the record back

    void Init();
    void Clear();

    // --- name and library
    // A placement node's library is that of the structure holding its reference.
    void SetLibrary(CGDSLib* lib) { if (lib && !IsNodeRecord()) m_lib = lib; }
    CGDSLib* GetLibrary() const { return IsNodeRecord() ? NodeLibrary() : m_lib; }
    void SetName(const char* name, int length);
    void SetNameIndex(int idx) { m_nameIndex = idx; }
    int GetNameIndex() const { return m_nameIndex; }
    const char* GetName() const;

    bool IsNodeRecord() const { return (m_flags & kNode) != 0; }
    int32_t GetElementCount() const { return IsNodeRecord() ? 0 : m_elemCount; }
    int32_t GetDepth() const { return IsNodeRecord() ? 1 : m_depth; }
    void UpdateDepth(int d) { if (!IsNodeRecord() && d > m_depth) m_depth = d; }
    bool IsBBoxValid() const { return (m_flags & kBBoxValid) != 0; }
    bool IsEmpty() const { return (m_flags & kEmpty) != 0; }
    uint8_t GetFlags() const { return m_flags; }
    // kNode says how long the record is: it is never set or cleared from outside.
    void SetFlag(uint8_t f) { m_flags |= static_cast<uint8_t>(f & ~kNode); }
    void ClearFlag(uint8_t f) { m_flags &= static_cast<uint8_t>(~(f & ~kNode)); }
    int32_t GetIndex() const { return IsNodeRecord() ? 0 : m_index; }
    void SetIndex(int32_t i) { if (!IsNodeRecord()) m_index = i; }
    uint8_t GetShow() const { return m_show; }
    void SetShow(uint8_t s) { m_show = s; }

    NodeList* GetChildren() const
    {
        if (!(m_flags & (kNodesMade | kNode)))
            MakeNodes();
        return m_children;
    }
    std::vector<LayerElemList*>* GetLayerLists() const { return IsNodeRecord() ? nullptr : m_layers; }
    ElementList* GetReferences() const { return IsNodeRecord() ? nullptr : m_refs; }
    StructStats* GetStats() const { return IsNodeRecord() ? nullptr : m_stats; }
    StructStats* GetOrCreateStats();  // null for a placement node record

    // --- reader protocol (acts on the element being built)
    CGDSElement* GetCurrentElement() const { return Building(); }
    void NewBoundary();
    void NewPath();
    void NewSRef();
    void NewARef();
    void NewText();
    void NewNode();
    void NewBox();
    void NewElement(int recordType);

    void SetElemLayer(int v);
    void SetElemDataType(int v);
    void SetElemTextType(int v);
    void SetElemPathType(int v);
    void SetElemWidth(int v);
    void SetElemBgnExtn(int v);
    void SetElemEndExtn(int v);
    void SetElemNumPoints(int n);
    void SetElemPoint(int i, int x, int y);
    void TrimElemNumPoints(int n);
    void SetElemString(const char* text);
    void SetElemSName(const char* name, int length = -1);
    // The referenced structure by its index in the library's name table.
    void SetElemSNameIndex(int index);
    void SetElemStrans(const unsigned char* bytes, int length);
    void SetElemPresentation(const unsigned char* bytes, int length);
    void SetElemMag(double v);
    void SetElemAngle(double v);
    void SetElemColRow(int columns, int rows);
    void SetElemPropAttr(int) {}
    void SetElemPropValue(const char*) {}
    int GetElemDataType() const;
    int GetElemLayer() const;
    // hint: the caller's cache of the list last used (reset when the structure changes).
    CGDSElement* EndElement(LayerPair* layerRecord, LayerElemList** hint = nullptr);
    void FinishRead();
    // Gives back what the calling thread keeps for reading (a thread that reads bodies
    // calls it before it ends; FinishRead does it too).
    static void EndThreadRead();

    // --- editing
    CGDSElement* AddElement(int layer, int datatype, CLayerRegistry* registry);
    void DeleteElement(CGDSElement* elem);
    // Deletes every element of this structure that `doomed` holds, with one pass over each
    // of its lists (deleting many elements one by one recodes a list per element).
    // Elements of other structures are left alone. Answers how many were deleted.
    size_t DeleteElements(const PointerSet& doomed);
    void MoveElementToLayer(CGDSElement* elem, int layer, int datatype, CLayerRegistry* registry);

    // --- hierarchy nodes
    CGDSElement* GetReferencingElement() const { return m_refElem; }
    void SetReferencingElement(CGDSElement* e) { m_refElem = e; }
    CGDSStructure* GetParent() const { return m_parent; }
    void SetParent(CGDSStructure* p) { m_parent = p; }
    void AddChild(CGDSStructure* node);
    // A new placement node for the reference element `ref` of this structure: a child that
    // shares this structure's show state and takes its name from the reference.
    CGDSStructure* AddPlacementNode(CGDSElement* ref, CGDSLib* lib);
    // The reference element `ref` of this structure was resolved for the first time: its
    // node is made now when the nodes exist already, else when they are first asked for.
    void NotePlacement(CGDSElement* ref);
    CGDSStructure* GetRoot();
    bool IsRoot() const { return m_parent == nullptr; }
    void CollectAncestors(std::vector<CGDSStructure*>& out) const;
    void CollectChildren(std::vector<CGDSStructure*>& out) const;
    // The node this structure holds for a reference element, or null.
    CGDSStructure* FindChildNode(const CGDSElement* refElem) const;
    CGDSElement* FindFirstRealElement(int* layer, int* datatype) const;
    LayerElemList* FindLayerList(int layer, int datatype) const;
    LayerElemList* FindLayerListByKey(const LayerPair* key) const;

    // --- statistics
    void AddToStats(CGDSElement* elem);
    void RemoveFromStats(CGDSElement* elem);
    // Adds this structure's figures and those of every placement below it, counted once per
    // reference element (memoised, so shared hierarchies cost one visit per structure).
    // layerTable: 256 rows of 257 flags (indexed by layer, then datatype + 1), or null;
    // pairs outside that range are left out of it. depth: raised to depth - 1 + the height.
    void GetStatistics(StructTotals& totals, uint8_t (*layerTable)[257], int* depth);
    void FlagLayerRefs();

    // --- boxes and depth (hierarchy.cpp)
    bool GetBBox(double* xmin, double* ymin, double* xmax, double* ymax) const;
    const double* GetBBoxPtr() const;
    void SetBBox(double xmin, double ymin, double xmax, double ymax);
    void UniteBBox(double xmin, double ymin, double xmax, double ymax);
    void InvalidateBBox();
    void CalcLayerBBox();
    void CalcBBox(LayerCountsMap* layerMap);
    void UpdateBBox();
    void CalcSBBox(CGDSLib* lib);
    void ResolveLayerRefs(CGDSLib* lib);
    void ReportBBoxes(IShellDocument* doc);
    void CalcDepth(CGDSStructure* start, int* depth);
    void CollectDepths(std::map<CGDSStructure*, int>& structMap, CGDSLib* lib, CGDSStructure* top, int* depth);

    // Structure a reference element leads to: its target, else the library structure of its
    // name; null when neither exists.
    static CGDSStructure* RefTarget(const CGDSElement* ref, const CGDSLib* lib);

private:
    friend class CGDSLib;
    CGDSStructure() = default;
    CGDSElement* Building() const { return IsNodeRecord() ? nullptr : m_building; }
    CGDSLib* NodeLibrary() const;
    void ClearStructurePart();
    void ReserveNodesFor(const ElementList& refs);
    // Makes the nodes of every resolved reference, in the order of the references, once.
    // Logically const: the nodes stand for resolutions that already happened.
    void MakeNodes() const;
    // The nodes below this one as they exist, without making any.
    void CollectNodes(std::vector<CGDSStructure*>& out) const;
    void UniteElement(CGDSElement* e);
    void CalcBBoxLocal(LayerCountsMap* layerMap);
    LayerElemList* AppendLayerList(LayerPair* key);
    LayerElemList* ListForPair(int layer, int datatype, CLayerRegistry* registry);
    LayerElemList* ListHolding(const CGDSElement* e) const;
    CGDSElement* FileOpenElement(LayerElemList* list, bool listCounts);
    void RemoveChildNode(const CGDSElement* refElem);
    // An element already out of its list: counts and statistics without it, record freed.
    void Forget(CGDSElement* elem);
    void AddToStatsIn(CGDSElement* e, LayerElemList* list);
    static void CountElement(LayerCounts& c, const CGDSElement* e, int delta);
    // The statistics record of the pair, created when missing (the statistics must exist).
    LayerCounts& CountsOf(int layer, int datatype);

    // Node part: all a placement node record holds.
    CGDSStructure* m_parent;
    CGDSElement* m_refElem;
    NodeList* m_children;
    int32_t m_nameIndex;
    uint8_t m_show;
    uint8_t m_flags;
    // Structure part: absent from node records.
    CGDSLib* m_lib;
    double m_box[4];
    StructStats* m_stats;
    char* m_ownName;
    CGDSElement* m_building;
    LayerListSet* m_layers;
    ElementList* m_refs;
    int32_t m_elemCount;
    int32_t m_depth;
    int32_t m_index;

public:
    // Bytes of a placement node record.
    static const std::size_t kNodeRecordSize;
};

// Element records from the layout heap: Init'ed on creation (CGDSError when out of
// memory), Clear'ed before they are given back.
CGDSElement* CreateElementRecord();
void DestroyElementRecord(CGDSElement* e);

// The unset structure box value (the largest float, held as a double).
constexpr double kUnsetBox = 3.4028234663852886e38;
