#include "database/gdsstructure.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "database/elementowner.h"
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/layerstatus.h"
#include "database/gdslib.h"
#include "database/layoutheap.h"

namespace {

// The element being built has not been ended into a list yet.
constexpr uint8_t kBuildingOpen = 16;

const char* const kOutOfMemory = "Out of free memory for application.\n";

}  // namespace

CGDSElement* CreateElementRecord()
{
    void* mem = LayoutHeapAlloc(sizeof(CGDSElement));
    if (!mem)
        throw CGDSError(kOutOfMemory, "GDSError", 0);
    CGDSElement* e = static_cast<CGDSElement*>(mem);
    e->Init();
    return e;
}

namespace {

// A reader ends millions of rectangles, each built in a long record and then moved to a
// short one: the long record is kept for the thread's next element instead of going back
// to the heap only to be taken again. Given back when a structure's read ends.
thread_local CGDSElement* t_spareRecord = nullptr;
thread_local size_t t_spareBytes = 0;   // its size

void ReleaseSpareRecord()
{
    if (t_spareRecord) {
        LayoutHeapFree(t_spareRecord);
        t_spareRecord = nullptr;
    }
}

// A record with room for the kind data of recordType, so that one block serves the element.
CGDSElement* CreateElementRecordFor(int recordType)
{
    const size_t bytes = CGDSElement::RecordSize(recordType);
    void* mem;
    if (t_spareRecord && bytes == t_spareBytes) {
        mem = t_spareRecord;
        t_spareRecord = nullptr;
    } else {
        mem = LayoutHeapAlloc(bytes);
    }
    if (!mem)
        throw CGDSError(kOutOfMemory, "GDSError", 0);
    CGDSElement* e = static_cast<CGDSElement*>(mem);
    e->InitWithRoom(bytes);
    return e;
}

}  // namespace

void DestroyElementRecord(CGDSElement* e)
{
    if (!e)
        return;
    e->Clear();
    LayoutHeapFree(e);
}

// What the element asks of its library (declared in elementowner.h).
double ElementLibraryUnit(const CGDSLib* lib)
{
    return lib ? lib->GetUnit() : 1.0;
}

const char* ElementLibraryName(const CGDSLib* lib, int index)
{
    return lib ? lib->GetSNameString(index) : nullptr;
}

void ElementLibraryNoteSteps(CGDSLib* lib, uint32_t dx, uint32_t dy)
{
    if (lib)
        lib->NoteStep(dx, dy);
}

bool ElementFindFirstReal(CGDSStructure* target, int& layer, int& datatype)
{
    layer = -1;
    datatype = -1;
    return target && target->FindFirstRealElement(&layer, &datatype) != nullptr;
}

// ---------------------------------------------------------------- life cycle

const size_t CGDSStructure::kNodeRecordSize = offsetof(CGDSStructure, m_lib);
static_assert(std::is_standard_layout<CGDSStructure>::value, "node records rely on the member order");

CGDSStructure* CGDSStructure::Create()
{
    void* mem = LayoutHeapAlloc(sizeof(CGDSStructure));
    if (!mem)
        throw CGDSError(kOutOfMemory, "GDSError", 0);
    CGDSStructure* s = new (mem) CGDSStructure();
    s->Init();
    return s;
}

void CGDSStructure::Destroy(CGDSStructure* s)
{
    if (!s)
        return;
    s->Clear();
    s->~CGDSStructure();
    LayoutHeapFree(s);
}

void CGDSStructure::Init()
{
    m_box[0] = m_box[1] = kUnsetBox;
    m_box[2] = m_box[3] = -kUnsetBox;
    m_refElem = nullptr;
    m_parent = nullptr;
    m_children = nullptr;
    m_stats = nullptr;
    m_lib = nullptr;
    m_ownName = nullptr;
    m_building = nullptr;
    m_layers = nullptr;
    m_refs = nullptr;
    m_elemCount = 0;
    m_nameIndex = -1;
    m_depth = 1;
    m_index = 0;
    m_show = 0;
    m_flags = kEmpty;
}

void CGDSStructure::Clear()
{
    ReleaseSpareRecord();
    if (!IsNodeRecord())
        ClearStructurePart();
    if (m_children) {
        // Node trees are as deep as the hierarchy: free them without recursion.
        std::vector<CGDSStructure*> nodes;
        CollectNodes(nodes);
        delete m_children;
        m_children = nullptr;
        for (CGDSStructure* c : nodes) {
            delete c->m_children;
            c->m_children = nullptr;
        }
        for (CGDSStructure* c : nodes)
            Destroy(c);
    }
    m_refElem = nullptr;
    if (!IsNodeRecord())
        m_lib = nullptr;
}

CGDSLib* CGDSStructure::NodeLibrary() const
{
    const CGDSStructure* s = m_parent;
    while (s && s->IsNodeRecord())
        s = s->m_parent;
    return s ? s->m_lib : nullptr;
}

void CGDSStructure::ClearStructurePart()
{
    delete[] m_ownName;
    m_ownName = nullptr;
    // An element started but never ended is in no list: free it here.
    if (m_building && (m_flags & kBuildingOpen))
        DestroyElementRecord(m_building);
    m_building = nullptr;
    m_flags &= static_cast<uint8_t>(~kBuildingOpen);
    if (m_layers) {
        for (LayerElemList* list : *m_layers) {
            for (CGDSElement* e : list->elements)
                DestroyElementRecord(e);
            delete list;
        }
        delete m_layers;
        m_layers = nullptr;
    }
    if (m_refs) {
        if (m_lib && !m_refs->empty())
            m_lib->NoteHierarchyChange();
        for (CGDSElement* e : *m_refs)
            DestroyElementRecord(e);
        delete m_refs;
        m_refs = nullptr;
    }
    delete m_stats;
    m_stats = nullptr;
}

void CGDSStructure::SetName(const char* name, int length)
{
    if (!name)
        return;
    const size_t n = length < 0 ? std::strlen(name) : static_cast<size_t>(length);
    if (IsNodeRecord()) {
        // A node has no name of its own: only a library name can be given to it.
        int idx = -1;
        CGDSLib* lib = GetLibrary();
        if (lib && lib->LocateNdx4Sname(std::string_view(name, n), &idx))
            m_nameIndex = idx;
        return;
    }
    delete[] m_ownName;
    m_ownName = nullptr;
    if (m_lib) {
        int idx = -1;
        if (m_lib->LocateNdx4Sname(std::string_view(name, n), &idx))
            m_nameIndex = idx;
        return;
    }
    m_ownName = new char[n + 1];
    std::memcpy(m_ownName, name, n);
    m_ownName[n] = '\0';
    m_nameIndex = -1;
}

const char* CGDSStructure::GetName() const
{
    if (m_nameIndex == -1)
        return IsNodeRecord() ? nullptr : m_ownName;
    const CGDSLib* lib = GetLibrary();
    return lib ? lib->GetSNameString(m_nameIndex) : nullptr;
}

StructStats* CGDSStructure::GetOrCreateStats()
{
    if (IsNodeRecord())
        return nullptr;
    if (!m_stats)
        m_stats = new StructStats();
    return m_stats;
}

// ---------------------------------------------------------------- reader protocol

void CGDSStructure::NewElement(int recordType)
{
    if (IsNodeRecord())
        return;  // a placement node holds no elements
    if (m_building && (m_flags & kBuildingOpen)) {
        // The previous element was never ended (a damaged file): drop it rather than leak it.
        DestroyElementRecord(m_building);
    }
    m_building = nullptr;
    m_flags &= static_cast<uint8_t>(~kBuildingOpen);
    CGDSElement* e = CreateElementRecordFor(recordType);
    try {
        e->SetElemType(recordType);
    } catch (...) {
        DestroyElementRecord(e);
        throw;
    }
    e->SetStructure(this);
    m_building = e;
    m_flags = static_cast<uint8_t>((m_flags & ~kEmpty) | kBuildingOpen);
}

void CGDSStructure::NewBoundary() { NewElement(GDS_REC_BOUNDARY); }
void CGDSStructure::NewPath() { NewElement(GDS_REC_PATH); }
void CGDSStructure::NewSRef() { NewElement(GDS_REC_SREF); }
void CGDSStructure::NewARef() { NewElement(GDS_REC_AREF); }
void CGDSStructure::NewText() { NewElement(GDS_REC_TEXT); }
void CGDSStructure::NewNode() { NewElement(GDS_REC_NODE); }
void CGDSStructure::NewBox() { NewElement(GDS_REC_BOX); }

void CGDSStructure::SetElemLayer(int v) { if (CGDSElement* b = Building()) b->SetLayer(v); }
void CGDSStructure::SetElemDataType(int v) { if (CGDSElement* b = Building()) b->SetDataType(v); }
void CGDSStructure::SetElemTextType(int v) { if (CGDSElement* b = Building()) b->SetTextType(v); }
void CGDSStructure::SetElemPathType(int v) { if (CGDSElement* b = Building()) b->SetPathType(v); }
void CGDSStructure::SetElemWidth(int v) { if (CGDSElement* b = Building()) b->SetWidth(v); }
void CGDSStructure::SetElemBgnExtn(int v) { if (CGDSElement* b = Building()) b->SetBgnExtn(v); }
void CGDSStructure::SetElemEndExtn(int v) { if (CGDSElement* b = Building()) b->SetEndExtn(v); }
void CGDSStructure::SetElemNumPoints(int n) { if (CGDSElement* b = Building()) b->AllocXY(n); }
void CGDSStructure::SetElemPoint(int i, int x, int y) { if (CGDSElement* b = Building()) b->SetXY(i, x, y); }
void CGDSStructure::TrimElemNumPoints(int n) { if (CGDSElement* b = Building()) b->TrimNumPoints(n); }
void CGDSStructure::SetElemString(const char* text) { if (CGDSElement* b = Building(); b && text) b->SetString(text); }

void CGDSStructure::SetElemSName(const char* name, int length)
{
    CGDSElement* b = Building();
    if (!b || !name || !m_lib)
        return;
    int idx = -1;
    const size_t n = length < 0 ? std::strlen(name) : static_cast<size_t>(length);
    if (m_lib->LocateNdx4Sname(std::string_view(name, n), &idx))
        b->SetSNameIndex(idx);
}

void CGDSStructure::SetElemSNameIndex(int index)
{
    if (CGDSElement* b = Building(); b && m_lib && index >= 0)
        b->SetSNameIndex(index);
}

void CGDSStructure::SetElemStrans(const unsigned char* bytes, int length)
{
    if (CGDSElement* b = Building(); b && bytes)
        b->SetStrans(bytes, length);
}

void CGDSStructure::SetElemPresentation(const unsigned char* bytes, int length)
{
    if (CGDSElement* b = Building(); b && bytes)
        b->SetPresentation(bytes, static_cast<uint16_t>(length));
}

void CGDSStructure::SetElemMag(double v) { if (CGDSElement* b = Building()) b->SetMag(v); }
void CGDSStructure::SetElemAngle(double v) { if (CGDSElement* b = Building()) b->SetAngle(v); }
void CGDSStructure::SetElemColRow(int columns, int rows) { if (CGDSElement* b = Building()) b->SetColRow(columns, rows); }

int CGDSStructure::GetElemDataType() const { return Building() ? m_building->GetDataType() : -1; }
int CGDSStructure::GetElemLayer() const { return Building() ? m_building->GetLayer() : -1; }

LayerElemList* CGDSStructure::AppendLayerList(LayerPair* key)
{
    if (!m_layers)
        m_layers = new LayerListSet();
    LayerElemList* list = new LayerElemList();
    list->key = key;
    // Fewer regrowths while a file is read; FinishRead gives the slack back. A structure of
    // many pairs has few elements in each: there the room would only be allocated and
    // given back again.
    if (m_layers->size() < kFewLists)
        list->elements.reserve(16);
    try {
        m_layers->Append(list);
    } catch (...) {
        delete list;
        throw;
    }
    return list;
}

CGDSElement* CGDSStructure::EndElement(LayerPair* layerRecord, LayerElemList** hint, bool noteHierarchy)
{
    if (!Building())
        return nullptr;
    CGDSElement* e = m_building;
    if (!(m_flags & kBuildingOpen))
        return e;  // ended already
    LayerElemList* list = nullptr;
    if (hint && *hint && (*hint)->key == layerRecord)
        list = *hint;
    else
        list = FindLayerListByKey(layerRecord);
    if (!list)
        list = AppendLayerList(layerRecord);
    if (hint)
        *hint = list;
    // A reference has no layer: it leaves its (empty) list without key behind, so that
    // every structure with elements has element lists.
    return FileOpenElement(list, true, noteHierarchy);
}

// Ends the open element into `list`, or into the reference list for a reference, and
// counts it (through the list's cached statistics record when listCounts is set).
CGDSElement* CGDSStructure::FileOpenElement(LayerElemList* list, bool listCounts, bool noteHierarchy)
{
    CGDSElement* e = m_building;
    const bool isRef = e->IsReference();
    e->UpdateBBox(this);
    // Readers may hand in coordinates compressed already.
    if (IsCoordCompression() && e->GetDeltaWidth() == 0)
        e->CompressXY();
    {
        // Nobody holds the element yet: its record can shrink before it goes into the list
        // (where its address is coded from its neighbours'). An editor's new path or
        // reference keeps its long record: more edits tend to follow.
        CGDSElement* old = nullptr;
        e = listCounts ? e->ShrinkRecord(&old) : e->ShrinkRect();
        if (old) {
            ReleaseSpareRecord();
            t_spareRecord = old;
            t_spareBytes = old->GetRecordBytes();
        }
        m_building = e;
    }
    if (isRef) {
        if (!m_refs)
            m_refs = new ElementList();
        m_refs->push_back(e);
        if (m_lib && noteHierarchy)
            m_lib->NoteHierarchyChange();
    } else {
        list->elements.push_back(e);
    }
    m_flags &= static_cast<uint8_t>(~kBuildingOpen);
    ++m_elemCount;
    if (listCounts && !isRef)
        AddToStatsIn(e, list);
    else
        AddToStats(e);
    return e;
}

void CGDSStructure::EndThreadRead()
{
    ReleaseSpareRecord();
}

void CGDSStructure::FinishRead()
{
    ReleaseSpareRecord();
    if (GetElementCount() < 1)
        return;
    // Lists grew by doubling while the file was read; give the slack back.
    if (m_layers)
        for (LayerElemList* list : *m_layers)
            list->elements.ShrinkToFit();
    if (m_refs)
        m_refs->ShrinkToFit();
    FlagLayerRefs();
    if (!(m_flags & kLayerRefs))
        CalcLayerBBox();
}

void CGDSStructure::FlagLayerRefs()
{
    if (IsNodeRecord() || !m_layers)
        return;
    for (LayerElemList* list : *m_layers)
        for (CGDSElement* e : list->elements)
            if (e->IsReference()) {
                m_flags |= kLayerRefs;
                return;
            }
}

// ---------------------------------------------------------------- editing

LayerElemList* CGDSStructure::ListForPair(int layer, int datatype, CLayerRegistry* registry)
{
    if (LayerElemList* list = FindLayerList(layer, datatype))
        return list;
    LayerPair* rec = registry ? registry->GetLayerRecord(layer, datatype) : nullptr;
    if (rec) {
        rec->layer = layer;
        rec->datatype = datatype;
        return AppendLayerList(rec);
    }
    // No registry record (layer -1, or no registry): one shared list without key.
    if (LayerElemList* list = FindLayerListByKey(nullptr))
        return list;
    return AppendLayerList(nullptr);
}

LayerElemList* CGDSStructure::ListHolding(const CGDSElement* e) const
{
    if (IsNodeRecord() || !m_layers)
        return nullptr;
    LayerElemList* list = FindLayerList(e->GetLayer(), e->GetDataType());
    if (list && std::find(list->elements.begin(), list->elements.end(), e) != list->elements.end())
        return list;
    for (LayerElemList* l : *m_layers)
        if (std::find(l->elements.begin(), l->elements.end(), e) != l->elements.end())
            return l;
    return nullptr;
}

CGDSElement* CGDSStructure::AddElement(int layer, int datatype, CLayerRegistry* registry)
{
    if (!Building())
        return nullptr;
    CGDSElement* e = m_building;
    if (!(m_flags & kBuildingOpen))
        return e;
    return FileOpenElement(ListForPair(layer, datatype, registry), false);
}

void CGDSStructure::DeleteElement(CGDSElement* elem)
{
    if (!elem || IsNodeRecord())
        return;
    if (elem->IsReference()) {
        if (!m_refs || !m_refs->EraseFirst(elem))
            return;
        if (m_lib)
            m_lib->NoteHierarchyChange();
        // The placement node points at the element: it goes with it.
        RemoveChildNode(elem);
    } else {
        LayerElemList* list = ListHolding(elem);
        if (!list)
            return;
        list->elements.EraseFirst(elem);
    }
    Forget(elem);
}

void CGDSStructure::Forget(CGDSElement* elem)
{
    RemoveFromStats(elem);
    if (m_elemCount > 0)
        --m_elemCount;
    if (m_building == elem)
        m_building = nullptr;
    DestroyElementRecord(elem);
}

size_t CGDSStructure::DeleteElements(const PointerSet& doomed)
{
    if (doomed.Empty() || IsNodeRecord())
        return 0;
    std::vector<CGDSElement*> gone;
    auto take = [&](CGDSElement* e) {
        if (!doomed.Contains(e))
            return false;
        gone.push_back(e);
        return true;
    };
    if (m_layers)
        for (LayerElemList* list : *m_layers)
            list->elements.RemoveIf(take);
    if (m_refs)
        m_refs->RemoveIf(take);
    PointerSet refsGone;
    for (CGDSElement* e : gone)
        if (e->IsReference())
            refsGone.Insert(e);
    if (!refsGone.Empty()) {
        if (m_lib)
            m_lib->NoteHierarchyChange();
        // Their placement nodes point at them: they go with them.
        if (m_children)
            m_children->RemoveIf([&](CGDSStructure* node) {
                if (!refsGone.Contains(node->m_refElem))
                    return false;
                Destroy(node);
                return true;
            });
    }
    for (CGDSElement* e : gone)
        Forget(e);
    return gone.size();
}

void CGDSStructure::MoveElementToLayer(CGDSElement* elem, int layer, int datatype, CLayerRegistry* registry)
{
    // References live in the reference list only; putting one into a layer list would
    // give it two owners.
    if (!elem || elem->IsReference())
        return;
    LayerElemList* from = ListHolding(elem);
    if (!from)
        return;  // not an element of this structure
    RemoveFromStats(elem);
    from->elements.EraseFirst(elem);
    LayerElemList* to = ListForPair(layer, datatype, registry);
    to->elements.push_back(elem);
    elem->SetLayer(layer);
    if (elem->GetKind() == ELEM_TEXT)
        elem->SetTextType(datatype);
    else
        elem->SetDataType(datatype);
    AddToStats(elem);
}

// ---------------------------------------------------------------- nodes

void CGDSStructure::AddChild(CGDSStructure* node)
{
    if (!node)
        return;
    if (!m_children)
        m_children = new NodeList();
    m_children->push_back(node);
}

CGDSStructure* CGDSStructure::AddPlacementNode(CGDSElement* ref, CGDSLib* /*lib: the node's is this structure's*/)
{
    // Only the node part is allocated and set; the tail of the record does not exist.
    void* mem = LayoutHeapAlloc(kNodeRecordSize);
    if (!mem)
        throw CGDSError(kOutOfMemory, "GDSError", 0);
    CGDSStructure* node = static_cast<CGDSStructure*>(mem);
    node->m_parent = this;
    node->m_refElem = ref;
    node->m_children = nullptr;
    node->m_nameIndex = ref->GetSNameIndex();
    node->m_show = m_show;
    node->m_flags = kNode | kEmpty;
    try {
        AddChild(node);
    } catch (...) {
        LayoutHeapFree(node);
        throw;
    }
    return node;
}

void CGDSStructure::NotePlacement(CGDSElement* ref)
{
    if (m_flags & kNodesMade)
        AddPlacementNode(ref, m_lib);
}

void CGDSStructure::MakeNodes() const
{
    if (m_flags & (kNodesMade | kNode))
        return;
    CGDSStructure* self = const_cast<CGDSStructure*>(this);
    self->m_flags |= kNodesMade;
    // The order the box passes resolve them in: layer lists first, then the reference list.
    std::vector<CGDSElement*> resolved;
    if ((m_flags & kLayerRefs) && m_layers)
        for (LayerElemList* list : *m_layers)
            for (CGDSElement* e : list->elements)
                if (e->IsReference() && e->GetRefStructure())
                    resolved.push_back(e);
    if (m_refs)
        for (CGDSElement* e : *m_refs)
            if (e->IsReference() && e->GetRefStructure())
                resolved.push_back(e);
    if (resolved.empty())
        return;
    if (!m_children)
        self->m_children = new NodeList();
    self->m_children->reserve(m_children->size() + resolved.size());
    for (CGDSElement* e : resolved)
        self->AddPlacementNode(e, m_lib);
}

void CGDSStructure::ReserveNodesFor(const ElementList& refs)
{
    if (!(m_flags & kNodesMade))
        return;
    // Children vectors sized once for the nodes a pass is about to add instead of grown by
    // doubling: with a million placements the slack would cost as much as the nodes.
    size_t pending = 0;
    for (const CGDSElement* e : refs)
        if (e->IsReference() && !e->GetRefStructure())
            ++pending;
    if (pending == 0)
        return;
    if (!m_children)
        m_children = new NodeList();
    if (m_children->capacity() < m_children->size() + pending)
        m_children->reserve(m_children->size() + pending);
}

CGDSStructure* CGDSStructure::GetRoot()
{
    CGDSStructure* s = this;
    while (s->m_parent)
        s = s->m_parent;
    return s;
}

void CGDSStructure::CollectAncestors(std::vector<CGDSStructure*>& out) const
{
    for (CGDSStructure* p = m_parent; p; p = p->m_parent)
        out.push_back(p);
}

void CGDSStructure::CollectChildren(std::vector<CGDSStructure*>& out) const
{
    MakeNodes();
    CollectNodes(out);
}

void CGDSStructure::CollectNodes(std::vector<CGDSStructure*>& out) const
{
    if (!m_children)
        return;
    // Depth first, each child followed by its own children; explicit stack, since node
    // trees made by walks can be as deep as the hierarchy.
    std::vector<std::pair<const NodeList*, size_t>> stack;
    stack.emplace_back(m_children, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second >= top.first->size()) {
            stack.pop_back();
            continue;
        }
        CGDSStructure* c = (*top.first)[top.second++];
        out.push_back(c);
        if (c->m_children && !c->m_children->empty())
            stack.emplace_back(c->m_children, 0);
    }
}

CGDSStructure* CGDSStructure::FindChildNode(const CGDSElement* refElem) const
{
    MakeNodes();
    if (!m_children || !refElem)
        return nullptr;
    for (CGDSStructure* c : *m_children)
        if (c->m_refElem == refElem)
            return c;
    return nullptr;
}

void CGDSStructure::RemoveChildNode(const CGDSElement* refElem)
{
    if (!m_children)
        return;
    auto it = std::find_if(m_children->begin(), m_children->end(),
                           [refElem](const CGDSStructure* c) { return c->m_refElem == refElem; });
    if (it == m_children->end())
        return;
    CGDSStructure* node = *it;
    m_children->erase(it);
    Destroy(node);
}

LayerElemList* CGDSStructure::FindLayerList(int layer, int datatype) const
{
    return IsNodeRecord() || !m_layers ? nullptr : m_layers->Find(layer, datatype);
}

LayerElemList* CGDSStructure::FindLayerListByKey(const LayerPair* key) const
{
    return IsNodeRecord() || !m_layers ? nullptr : m_layers->FindByKey(key);
}

// ---------------------------------------------------------------- layer list set

namespace {

// Below this many lists a scan is as quick as the index and costs no memory.
constexpr std::size_t kIndexFrom = kFewLists;

bool Holds(const LayerElemList* list, int layer, int datatype)
{
    return list->key && list->key->layer == layer && list->key->datatype == datatype;
}

std::size_t PairHash(int layer, int datatype)
{
    const uint64_t v = (uint64_t(uint32_t(layer)) << 32 | uint32_t(datatype)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(v ^ (v >> 29));
}

}  // namespace

void LayerListSet::Append(LayerElemList* list)
{
    push_back(list);
    try {
        if (m_slots) {
            if (2 * size() > m_mask + 1)
                Rehash(2 * (m_mask + 1));
            else
                Index(list);
        } else if (size() > kIndexFrom) {
            Rehash(64);
        }
    } catch (...) {
        pop_back();  // the caller still owns the list
        throw;
    }
    if (!list->key && !m_unkeyed)
        m_unkeyed = list;
}

void LayerListSet::Rehash(std::size_t slots)
{
    LayerElemList** fresh = new LayerElemList*[slots]();
    delete[] m_slots;
    m_slots = fresh;
    m_mask = slots - 1;
    for (LayerElemList* list : *this)
        Index(list);
}

void LayerListSet::Index(LayerElemList* list)
{
    // Only the first list of a pair is found by pair; lists without key are never found.
    if (!list->key)
        return;
    for (std::size_t i = PairHash(list->key->layer, list->key->datatype) & m_mask;; i = (i + 1) & m_mask) {
        if (!m_slots[i]) {
            m_slots[i] = list;
            return;
        }
        if (Holds(m_slots[i], list->key->layer, list->key->datatype))
            return;
    }
}

LayerElemList* LayerListSet::Find(int layer, int datatype) const
{
    if (!m_slots) {
        for (LayerElemList* list : *this)
            if (Holds(list, layer, datatype))
                return list;
        return nullptr;
    }
    for (std::size_t i = PairHash(layer, datatype) & m_mask; m_slots[i]; i = (i + 1) & m_mask)
        if (Holds(m_slots[i], layer, datatype))
            return m_slots[i];
    return nullptr;
}

LayerElemList* LayerListSet::FindByKey(const LayerPair* key) const
{
    if (!key)
        return m_unkeyed;
    if (m_slots) {
        LayerElemList* list = Find(key->layer, key->datatype);
        if (!list || list->key == key)
            return list;
        // Another record of the same pair came first (records of two registries): scan.
    }
    for (LayerElemList* list : *this)
        if (list->key == key)
            return list;
    return nullptr;
}

CGDSElement* CGDSStructure::FindFirstRealElement(int* layer, int* datatype) const
{
    // Depth first through references found in layer lists; each structure is searched once,
    // which also stops at reference cycles.
    struct Frame {
        const CGDSStructure* s;
        size_t list;
        size_t elem;
    };
    std::vector<Frame> stack{{this, 0, 0}};
    std::vector<const CGDSStructure*> seen{this};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<LayerElemList*>* lists = f.s->GetLayerLists();
        if (!lists || f.list >= lists->size()) {
            stack.pop_back();
            continue;
        }
        const ElementList& elems = (*lists)[f.list]->elements;
        if (f.elem >= elems.size()) {
            ++f.list;
            f.elem = 0;
            continue;
        }
        CGDSElement* e = elems[f.elem++];
        if (e->IsReference()) {
            CGDSStructure* t = e->GetRefStructure();
            if (t && std::find(seen.begin(), seen.end(), t) == seen.end()) {
                seen.push_back(t);
                stack.push_back({t, 0, 0});
            }
            continue;
        }
        if (layer)
            *layer = e->GetLayer();
        if (datatype)
            *datatype = e->GetDataType();
        return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------- statistics

void CGDSStructure::AddToStatsIn(CGDSElement* e, LayerElemList* list)
{
    GetOrCreateStats();
    LayerCounts* c = list->counts;
    const int layer = e->GetLayer();
    const int datatype = e->GetDataType();
    if (!c || c->layer != layer || c->datatype != datatype)
        list->counts = c = &CountsOf(layer, datatype);
    CountElement(*c, e, +1);
    m_stats->vertices += e->GetNumPoints();
}

LayerCounts& CGDSStructure::CountsOf(int layer, int datatype)
{
    const LayerKey key = MakeLayerKey(layer, datatype);
    auto it = m_stats->counts.lower_bound(key);
    if (it == m_stats->counts.end() || it->first != key) {
        LayerCounts c;
        c.layer = layer;
        c.datatype = datatype;
        it = m_stats->counts.emplace_hint(it, key, c);
    }
    return it->second;
}

void CGDSStructure::CountElement(LayerCounts& c, const CGDSElement* e, int delta)
{
    switch (e->GetKind()) {
    case ELEM_PATH: c.paths += delta; break;
    case ELEM_BOUNDARY: c.boundaries += delta; break;
    case ELEM_BOX: c.boxes += delta; break;
    case ELEM_TEXT: c.texts += delta; break;
    default: break;
    }
}

void CGDSStructure::AddToStats(CGDSElement* e)
{
    if (!e || IsNodeRecord())
        return;
    GetOrCreateStats();
    const int kind = e->GetKind();
    if (kind == ELEM_SREF) {
        ++m_stats->srefs;
        return;
    }
    if (kind == ELEM_AREF) {
        ++m_stats->arefs;
        return;
    }
    CountElement(CountsOf(e->GetLayer(), e->GetDataType()), e, +1);
    m_stats->vertices += e->GetNumPoints();
}

void CGDSStructure::RemoveFromStats(CGDSElement* e)
{
    if (IsNodeRecord() || !m_stats || !e)
        return;
    const int kind = e->GetKind();
    if (kind == ELEM_SREF) {
        --m_stats->srefs;
        return;
    }
    if (kind == ELEM_AREF) {
        --m_stats->arefs;
        return;
    }
    auto it = m_stats->counts.find(MakeLayerKey(e->GetLayer(), e->GetDataType()));
    if (it == m_stats->counts.end())
        return;
    CountElement(it->second, e, -1);
    m_stats->vertices -= e->GetNumPoints();
}
