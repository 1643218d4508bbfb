/*
 * Implements the layout library: its lifetime, its slot in a process-wide registry, its
 * structure-name table and the structure list that readers build. Each library takes a 16-bit
 * registry index on construction and gives it back on destruction, so elements can find their
 * library through ElementLibraryAt. Structure names live in two places: m_nameMap holds defined
 * structures, and the name table holds every name met, with m_structByName linking a table index
 * to its defined structure. Reader calls move the current structure forward, and each switch
 * finishes the one before it.
 */
#include "database/gdslib.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <wx/log.h>
#include <wx/string.h>

#include "database/dbutils.h"
#include "database/elementowner.h"
#include "database/gdselement.h"
#include "database/gdserror.h"

#include <atomic>
#include <mutex>

namespace {

// The library registry: elements name their library by a 16-bit index into it. Lookups
// come from any thread without a lock; registering and leaving take the mutex.
constexpr size_t kRegistrySize = 65536;
// Index 0 is never handed out because g_nextIndex starts at 1, so 0 can mean "no library".
std::atomic<CGDSLib*> g_registry[kRegistrySize];
std::mutex g_registryMutex;
// Freed indices are reused last-in first-out before any fresh index is taken.
std::vector<uint16_t> g_freeIndices;
uint32_t g_nextIndex = 1;

// If 1, 2 and 3 are registered and 2 is then freed, the next library gets 2 again. The release
// store pairs with the acquire load in ElementLibraryAt, so a reader that sees the pointer also
// sees the library's earlier writes.
uint16_t Register(CGDSLib* lib)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    uint16_t index = 0;
    if (!g_freeIndices.empty()) {
        index = g_freeIndices.back();
        g_freeIndices.pop_back();
    } else if (g_nextIndex < kRegistrySize) {
        index = uint16_t(g_nextIndex++);
    } else {
        wxLogError("Too many layouts open at once: the new one has no library unit.");
        return 0;
    }
    g_registry[index].store(lib, std::memory_order_release);
    return index;
}

void Unregister(uint16_t index)
{
    // Index 0 is the "registry full" result, so it is never put on the free list.
    if (!index)
        return;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry[index].store(nullptr, std::memory_order_release);
    g_freeIndices.push_back(index);
}

// Elements added before their structure joined a library take the library now.
void StampElements(CGDSStructure* s, uint16_t index)
{
    // Either element container may be null, for example in a structure with no elements yet.
    if (s->GetLayerLists())
        for (LayerElemList* list : *s->GetLayerLists())
            for (CGDSElement* e : list->elements)
                e->SetLibraryIndex(index);
    if (s->GetReferences())
        for (CGDSElement* e : *s->GetReferences())
            e->SetLibraryIndex(index);
}

// The buffer fits one %s conversion plus 16 spare bytes. A 40-character format with a 10-character
// argument gets 66 bytes, and snprintf cuts off anything longer.
std::string Format(const char* fmt, const std::string& arg)
{
    std::vector<char> buf(std::strlen(fmt) + arg.size() + 16);
    std::snprintf(buf.data(), buf.size(), fmt, arg.c_str());
    return std::string(buf.data());
}

void CopyTime(char (&dst)[20], const char* src)
{
    // At most 19 characters and the terminator: a short text is never over-read.
    size_t n = 0;
    while (n < 19 && src[n] != '\0')
        ++n;
    std::memcpy(dst, src, n);
    // The rest of the 20 bytes is zeroed. Copying "ABC" copies 3 bytes and clears the other 17.
    std::memset(dst + n, 0, sizeof(dst) - n);
}

}  // namespace

CGDSLib::CGDSLib()
{
    std::memset(m_modTime, 0, sizeof(m_modTime));
    std::memset(m_accessTime, 0, sizeof(m_accessTime));
    Init();
    // Registration comes last, once the fields are set. A full registry gives index 0.
    m_registryIndex = Register(this);
}

CGDSLib::~CGDSLib()
{
    // Structures are destroyed while the index still maps to this library, and only then is the
    // slot released.
    Clear();
    Unregister(m_registryIndex);
}

uint16_t ElementOwnerLibraryIndex(const CGDSStructure* owner)
{
    const CGDSLib* lib = owner ? owner->GetLibrary() : nullptr;
    return lib ? lib->GetRegistryIndex() : 0;
}

CGDSLib* ElementLibraryAt(uint16_t index)
{
    // No bounds check is needed: a uint16_t index can only reach 0..65535, which is exactly
    // kRegistrySize entries.
    return g_registry[index].load(std::memory_order_acquire);
}

int ElementStructureNameIndex(const CGDSStructure* s)
{
    return s ? s->GetNameIndex() : -1;
}

CGDSStructure* ElementLibraryStructure(const CGDSLib* lib, int nameIndex)
{
    return lib ? lib->FindStructureByIndex(nameIndex) : nullptr;
}

void CGDSLib::Init()
{
    m_libName.clear();
    m_unit = 1.0;
    m_current = nullptr;
    // INT32_MAX means no step has been seen yet. NoteStep only ever lowers it.
    m_minStepX = INT32_MAX;
    m_minStepY = INT32_MAX;
}

void CGDSLib::Clear()
{
    // Bumping the epoch first marks every derived height as stale. m_heights is cleared as well.
    // The unit and the step minimums are left alone; Init resets those.
    NoteHierarchyChange();
    m_heights.clear();
    m_libName.clear();
    m_nameMap.clear();
    for (CGDSStructure* s : m_structures)
        CGDSStructure::Destroy(s);
    m_structures.clear();
    m_structures.shrink_to_fit();
    m_current = nullptr;
    ResetHint();
    m_nameIndex.clear();
    m_nameTable.clear();
    m_structByName.clear();
    m_reportedMissing.clear();
}

void CGDSLib::SetModTime(const char* text)
{
    if (text)
        CopyTime(m_modTime, text);
}

void CGDSLib::SetAccessTime(const char* text)
{
    if (text)
        CopyTime(m_accessTime, text);
}

bool CGDSLib::LocateNdx4Sname(std::string_view name, int* index)
{
    if (!index)
        return false;
    // The lock covers the lookup and the insert together, so two threads entering the same name
    // get one index.
    std::lock_guard<std::recursive_mutex> lock(m_nameLock);
    auto it = m_nameIndex.find(name);
    if (it != m_nameIndex.end()) {
        *index = it->second;
        return true;
    }
    // A new name takes the next index, so a table holding 3 names gives index 3. m_structByName
    // grows with the table so the two stay the same length.
    const int idx = static_cast<int>(m_nameTable.size());
    m_nameTable.emplace_back(name);
    m_structByName.push_back(nullptr);
    // The key views the deque's copy of the name, which never moves, rather than the caller's
    // buffer.
    m_nameIndex.emplace(std::string_view(m_nameTable.back()), idx);
    *index = idx;
    return true;
}

const char* CGDSLib::GetSNameString(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nameTable.size())
        return nullptr;
    return m_nameTable[index].c_str();
}

CGDSStructure* CGDSLib::FindStructure(const char* name) const
{
    return name ? FindStructure(std::string_view(name)) : nullptr;
}

CGDSStructure* CGDSLib::FindStructure(std::string_view name) const
{
    auto it = m_nameMap.find(name);
    return it == m_nameMap.end() ? nullptr : it->second;
}

void CGDSLib::AddStructure(CGDSStructure* s)
{
    if (!s)
        return;
    s->SetLibrary(this);
    StampElements(s, m_registryIndex);
    // The structure's index is its position in m_structures. A structure added as the fifth gets
    // index 4.
    s->SetIndex(static_cast<int32_t>(m_structures.size()));
    m_structures.push_back(s);
    m_current = s;
    ResetHint();
}

CGDSStructure* CGDSLib::AddNewStructure()
{
    CGDSStructure* s = CGDSStructure::Create();
    try {
        AddStructure(s);
    } catch (...) {
        CGDSStructure::Destroy(s);
        throw;
    }
    return s;
}

void CGDSLib::SetCurrentStructure(void* document, CGDSStructure* s)
{
    // A null document or structure changes nothing: the current structure stays as it was and is
    // not finished.
    if (!document || !s)
        return;
    if (m_current)
        m_current->FinishRead();
    m_current = s;
    ResetHint();
}

void CGDSLib::EndStructure(void* /*document*/)
{
    // The document is not needed to finish a structure; readers driven without one
    // (tests, tools) end their structures the same way.
    if (!m_current)
        return;
    m_current->FinishRead();
    m_current = nullptr;
    ResetHint();
}

void CGDSLib::SetStrName(const char* name, int length)
{
    if (!m_current || !name)
        return;
    // A negative length means the name is null-terminated.
    const std::string_view view(name, length < 0 ? std::strlen(name) : static_cast<size_t>(length));
    std::lock_guard<std::recursive_mutex> lock(m_nameLock);

    // A structure named twice through the protocol drops its earlier map entry.
    if (const char* old = m_current->GetName()) {
        auto it = m_nameMap.find(std::string_view(old));
        if (it != m_nameMap.end() && it->second == m_current) {
            if (m_current->GetNameIndex() >= 0 && static_cast<size_t>(m_current->GetNameIndex()) < m_structByName.size())
                m_structByName[m_current->GetNameIndex()] = nullptr;
            m_nameMap.erase(it);
        }
    }

    NoteHierarchyChange();
    m_current->SetName(view.data(), static_cast<int>(view.size()));
    // A name already defined by another structure throws CGDSError.
    if (m_nameMap.find(view) != m_nameMap.end())
        throw CGDSError(Format("CGDSLib::SetStrName Structure %s found again!", std::string(view)), "Assign StrName", 0);
    try {
        m_nameMap.emplace(std::string(view), m_current);
    } catch (const std::bad_alloc&) {
        throw CGDSError("Out of free memory for application.\n", "GDSError", 0);
    }
    const int idx = m_current->GetNameIndex();
    // The table slot is filled only when the structure's name index lies inside the table.
    if (idx >= 0 && static_cast<size_t>(idx) < m_structByName.size())
        m_structByName[idx] = m_current;
}

void CGDSLib::RemoveLastStructure()
{
    if (m_structures.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_nameLock);
    CGDSStructure* s = m_structures.back();
    // The map entry is removed only if it points to this structure, so a same-named entry owned by
    // another structure is kept.
    if (const char* name = s->GetName()) {
        auto it = m_nameMap.find(std::string_view(name));
        if (it != m_nameMap.end() && it->second == s)
            m_nameMap.erase(it);
    }
    const int idx = s->GetNameIndex();
    if (idx >= 0 && static_cast<size_t>(idx) < m_structByName.size() && m_structByName[idx] == s)
        m_structByName[idx] = nullptr;
    if (m_current == s)
        m_current = nullptr;
    ResetHint();
    NoteHierarchyChange();
    // The structure is popped from the list before it is destroyed.
    m_structures.pop_back();
    CGDSStructure::Destroy(s);
}

void CGDSLib::RenameStructure(const char* oldName, const char* newName, int newLength)
{
    if (!oldName || !newName)
        return;
    CGDSStructure* s = FindStructure(oldName);
    // A null argument or an unknown old name returns without any change.
    if (!s)
        return;
    const std::string newStr(newName, newLength < 0 ? std::strlen(newName) : static_cast<size_t>(newLength));
    // A name that is only referenced is in the name table already: taking it would give
    // the table two entries of one name, so it is refused like a defined one.
    if (FindStructure(std::string_view(newStr)) || m_nameIndex.count(std::string_view(newStr)))
        throw CGDSError(Format("Could not rename!\nStructure with name '%s' already exists.", newStr), "GDSError", 0);

    const std::string oldStr(oldName);
    auto idxIt = m_nameIndex.find(std::string_view(oldStr));
    if (idxIt == m_nameIndex.end())
        throw CGDSError("Could not find string for rename", "GDSError", 0);
    const int idx = idxIt->second;
    NoteHierarchyChange();

    // The old name was just found through FindStructure, so this find succeeds.
    m_nameMap.erase(m_nameMap.find(std::string_view(oldStr)));
    m_nameMap.emplace(newStr, s);
    m_nameIndex.erase(idxIt);  // before the string it views changes
    // The name keeps its table index. Anything that holds index idx now reads the new name, and
    // m_structByName[idx] still points to s.
    m_nameTable[idx] = newStr;
    m_nameIndex.emplace(std::string_view(m_nameTable[idx]), idx);
    s->SetNameIndex(idx);
}

void CGDSLib::CollectStructures(std::vector<CGDSStructure*>& out) const
{
    // Only root structures are added. out is appended to and never cleared.
    for (CGDSStructure* s : m_structures)
        if (s->IsRoot())
            out.push_back(s);
}

void CGDSLib::CollectAllNodes(std::vector<CGDSStructure*>& out) const
{
    for (CGDSStructure* s : m_structures) {
        // Each structure is followed by its children, so a child may appear more than once across
        // parents.
        out.push_back(s);
        s->CollectChildren(out);
    }
}

void CGDSLib::ReportMissing(const char* name)
{
    if (!name)
        return;
    // The set's insert result is true only the first time a name is seen, so each missing name is
    // logged once.
    if (m_reportedMissing.insert(name).second)
        wxLogMessage("Structure '%s' is referenced but not defined.", TextFromBytes(name));
}
