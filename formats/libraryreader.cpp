/*
 * Holds what the GDS-II and OASIS readers build: the delivered libraries in m_libraries, a current
 * library that may or may not be among them, and the registry of LayerPair records. The destructor
 * deletes all three. Most queries forward to every delivered library in list order. BeginStructure
 * and EndElement work on m_current, so a current library must be set before they run.
 */
#include "formats/libraryreader.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "database/gdslib.h"
#include "database/hierarchy.h"

CLibraryReader::~CLibraryReader()
{
    // Runs before the list is freed, because it checks the list to tell whether m_current is also
    // there.
    ReleaseCurrent();
    for (CGDSLib* lib : m_libraries)
        delete lib;
    m_libraries.clear();
    for (auto& kv : m_registry)
        delete kv.second;
}

void CLibraryReader::ReleaseCurrent()
{
    // A current library that was already delivered is freed with the list, so deleting it here
    // would free it twice.
    if (m_current && std::find(m_libraries.begin(), m_libraries.end(), m_current) == m_libraries.end())
        delete m_current;
    m_current = nullptr;
}

void CLibraryReader::CollectAllNodes(std::vector<CGDSStructure*>& out) const
{
    for (CGDSLib* lib : m_libraries)
        lib->CollectAllNodes(out);
}

void CLibraryReader::CollectStructures(std::vector<CGDSStructure*>& out) const
{
    for (CGDSLib* lib : m_libraries)
        lib->CollectStructures(out);
}

void CLibraryReader::ResolvePendingRefs(CGDSStructure* s)
{
    if (!s)
        return;
    for (CGDSLib* lib : m_libraries)
        lib->ResolvePendingRefs(s);
}

void CLibraryReader::CalcBBoxesByDepth(CGDSStructure* top)
{
    if (!top)
        return;
    for (CGDSLib* lib : m_libraries)
        lib->CalcBBoxesByDepth(top);
}

void CLibraryReader::ReportBBoxes(IShellDocument* doc, const std::vector<CGDSStructure*>& structures)
{
    if (!doc)
        return;
    for (CGDSStructure* s : structures) {
        if (!s || !s->GetLayerLists())
            continue;
        s->ReportBBoxes(doc);
        // Depth starts at 1 for the structure itself before CalcDepth walks below it.
        int depth = 1;
        s->CalcDepth(s, &depth);
        s->UpdateDepth(depth);
    }
}

void CLibraryReader::CheckCycles(bool withCurrent) const
{
    // A structure whose post-order finished is cycle-free below, so each is walked once.
    std::unordered_set<const CGDSStructure*> done;
    // The predicate stops the post-order at structures already in done instead of walking them
    // again.
    auto check = [&](CGDSLib* lib) {
        for (CGDSStructure* s : lib->GetStructures()) {
            if (done.count(s))
                continue;
            const std::vector<CGDSStructure*> order =
                HierarchyPostOrder(s, lib, [&](const CGDSStructure* t) { return done.count(t) == 0; });
            done.insert(order.begin(), order.end());
        }
    };
    for (CGDSLib* lib : m_libraries)
        check(lib);
    // A current library that is already in the list was checked above.
    if (withCurrent && m_current && std::find(m_libraries.begin(), m_libraries.end(), m_current) == m_libraries.end())
        check(m_current);
}

CGDSStructure* CLibraryReader::BeginStructure()
{
    if (m_current->GetCurrentStructure())
        m_current->EndStructure(m_doc);
    CGDSStructure* s = CGDSStructure::Create();
    // If AddStructure throws, the new structure is destroyed before the exception goes on, so it
    // does not leak.
    try {
        m_current->AddStructure(s);
    } catch (...) {
        CGDSStructure::Destroy(s);
        throw;
    }
    return s;
}

void CLibraryReader::EndElement()
{
    const int layer = m_current->GetLayer();
    const int datatype = m_current->GetDataType();
    // Example: 1000 elements in a row on layer 5, datatype 0 look up the registry, and take its
    // lock, once, for the first.
    if (layer != m_lastLayer || datatype != m_lastDatatype) {
        m_lastPair = GetLayerRecord(layer, datatype);
        m_lastLayer = layer;
        m_lastDatatype = datatype;
    }
    m_lastElement = m_current->EndElement(m_lastElement, m_lastPair);
}

LayerPair* CLibraryReader::GetLayerRecord(int layer, int datatype)
{
    if (!m_current || layer == -1)
        return nullptr;
    const LayerKey key = MakeLayerKey(layer, datatype);
    // The lock makes find-or-create one step when several threads meet a new pair at once;
    // lower_bound also gives the hint for the insert.
    std::lock_guard<std::mutex> lock(m_registryLock);
    auto it = m_registry.lower_bound(key);
    if (it != m_registry.end() && it->first == key)
        return it->second;
    // The unique_ptr frees the record if emplace_hint throws; after the insert the registry owns
    // it.
    std::unique_ptr<LayerPair> rec(new LayerPair{layer, datatype});
    m_registry.emplace_hint(it, key, rec.get());
    return rec.release();
}
