#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/gdsstructure.h"

class CGDSElement;

// One loaded layout library: its structures in file order, the structure-name map, the
// table of every structure name met (defined or referenced), names and dates, and the
// size of the database unit. Readers and the document build it record by record through
// the reader protocol below, which forwards to the current structure and its element.
// Names are byte strings compared byte for byte.
class CGDSLib {
public:
    CGDSLib();
    virtual ~CGDSLib();
    CGDSLib(const CGDSLib&) = delete;
    CGDSLib& operator=(const CGDSLib&) = delete;

    void Init();
    void Clear();

    // --- names and dates
    void SetLibName(const char* text) { if (text) m_libName = text; }
    const char* GetLibName() const { return m_libName.empty() ? nullptr : m_libName.c_str(); }
    void SetModTime(const char* text);
    void SetAccessTime(const char* text);
    const char* GetModTime() const { return m_modTime; }
    const char* GetAccessTime() const { return m_accessTime; }

    // --- units and smallest coordinate steps
    double GetUnit() const { return m_unit; }
    void SetUnit(double u) { m_unit = u; }
    double GetMetersPerUnit() const { return m_metersPerUnit; }
    void SetMetersPerUnit(double m) { m_metersPerUnit = m; }
    int32_t GetMinStepX() const { return m_minStepX.load(std::memory_order_relaxed); }
    int32_t GetMinStepY() const { return m_minStepY.load(std::memory_order_relaxed); }
    // Lowers the smallest non-zero steps by one vertex step (absolute values, 64-bit).
    // Structures may be read on several threads at once.
    void NoteStep(int64_t dx, int64_t dy)
    {
        if (dx < 0) dx = -dx;
        if (dy < 0) dy = -dy;
        LowerStep(m_minStepX, dx);
        LowerStep(m_minStepY, dy);
    }

    // --- name table
    // Index of the name in the name table, entering it when new. False for a null name or index.
    bool LocateNdx4Sname(const char* name, int* index) { return name && index && LocateNdx4Sname(std::string_view(name), index); }
    // The table may be filled from several reading threads at once (see SetStrName).
    bool LocateNdx4Sname(std::string_view name, int* index);
    const char* GetSNameString(int index) const;
    int GetNameTableSize() const { return static_cast<int>(m_nameTable.size()); }
    CGDSStructure* FindStructure(const char* name) const;
    CGDSStructure* FindStructure(std::string_view name) const;
    // The defined structure whose name sits at that index of the name table, or null.
    CGDSStructure* FindStructureByIndex(int nameIndex) const
    {
        return nameIndex >= 0 && static_cast<size_t>(nameIndex) < m_structByName.size() ? m_structByName[nameIndex] : nullptr;
    }
    const std::map<std::string, CGDSStructure*, std::less<>>& GetNameMap() const { return m_nameMap; }

    // --- structures
    void AddStructure(CGDSStructure* s);
    CGDSStructure* AddNewStructure();  // a fresh record, added and made current
    void SetCurrentStructure(void* document, CGDSStructure* s);
    CGDSStructure* GetCurrentStructure() const { return m_current; }
    void EndStructure(void* document);
    // The current structure stops being current without being finished: its body is read
    // elsewhere (on another thread), which finishes it.
    void LeaveStructure() { m_current = nullptr; ResetHint(); }
    void SetStrName(const char* name, int length);
    void RemoveLastStructure();
    void RenameStructure(const char* oldName, const char* newName, int newLength);
    const std::vector<CGDSStructure*>& GetStructures() const { return m_structures; }
    void CollectStructures(std::vector<CGDSStructure*>& out) const;
    void CollectAllNodes(std::vector<CGDSStructure*>& out) const;

    // --- hierarchy passes (hierarchy.cpp)
    void CalcBBoxesByDepth(CGDSStructure* top);
    void RecalcAllBBoxes();
    CGDSStructure* ResolvePendingRefs(CGDSStructure* s);
    // Logs the first reference to an undefined structure name, once per name.
    void ReportMissing(const char* name);
    // Height of s in the reference hierarchy (1 without references), remembered until a
    // reference or a structure name of the library changes. CGDSError on a cycle.
    int HeightOf(CGDSStructure* s);
    // Called whenever references or structure names change.
    void NoteHierarchyChange() { m_refEpoch.fetch_add(1, std::memory_order_relaxed); }
    // Changes with every NoteHierarchyChange: what was derived from the references at one
    // value is stale at another.
    uint64_t GetHierarchyEpoch() const { return m_refEpoch.load(std::memory_order_relaxed); }

    // --- reader protocol: forwards to the current structure
    void NewBoundary() { if (m_current) m_current->NewBoundary(); }
    void NewPath() { if (m_current) m_current->NewPath(); }
    void NewSRef() { if (m_current) m_current->NewSRef(); }
    void NewARef() { if (m_current) m_current->NewARef(); }
    void NewText() { if (m_current) m_current->NewText(); }
    void NewNode() { if (m_current) m_current->NewNode(); }
    void NewBox() { if (m_current) m_current->NewBox(); }
    void SetLayer(int v) { if (m_current) m_current->SetElemLayer(v); }
    void SetDataType(int v) { if (m_current) m_current->SetElemDataType(v); }
    void SetTextType(int v) { if (m_current) m_current->SetElemTextType(v); }
    void SetPathType(int v) { if (m_current) m_current->SetElemPathType(v); }
    void SetWidth(int v) { if (m_current) m_current->SetElemWidth(v); }
    void SetBgnExtn(int v) { if (m_current) m_current->SetElemBgnExtn(v); }
    void SetEndExtn(int v) { if (m_current) m_current->SetElemEndExtn(v); }
    void SetNumXY(int n) { if (m_current) m_current->SetElemNumPoints(n); }
    void SetXY(int i, int x, int y) { if (m_current) m_current->SetElemPoint(i, x, y); }
    void TrimNumXY(int n) { if (m_current) m_current->TrimElemNumPoints(n); }
    void SetString(const char* text) { if (m_current) m_current->SetElemString(text); }
    void SetSName(const char* name, int length = -1) { if (m_current) m_current->SetElemSName(name, length); }
    void SetStrans(const unsigned char* bytes, int length) { if (m_current) m_current->SetElemStrans(bytes, length); }
    void SetPresentation(const unsigned char* bytes, int length) { if (m_current) m_current->SetElemPresentation(bytes, length); }
    void SetMag(double v) { if (m_current) m_current->SetElemMag(v); }
    void SetAngle(double v) { if (m_current) m_current->SetElemAngle(v); }
    void SetColRow(int columns, int rows) { if (m_current) m_current->SetElemColRow(columns, rows); }
    void SetPropAttr(int) {}
    void SetPropValue(const char*) {}
    CGDSElement* EndElement(CGDSElement* /*previous*/, LayerPair* layerRecord)
    {
        if (m_current != m_hintOwner) {
            m_hintOwner = m_current;
            m_hint = nullptr;
        }
        return m_current ? m_current->EndElement(layerRecord, &m_hint) : nullptr;
    }
    int GetLayer() const { return m_current ? m_current->GetElemLayer() : -1; }
    int GetDataType() const { return m_current ? m_current->GetElemDataType() : -1; }

    // The library's index in the process's library registry: what its elements hold in
    // place of a pointer. 0 when the registry is full (its elements then have no library).
    uint16_t GetRegistryIndex() const { return m_registryIndex; }

private:
    static void LowerStep(std::atomic<int32_t>& step, int64_t d)
    {
        int32_t old = step.load(std::memory_order_relaxed);
        while (d > 0 && d < old && !step.compare_exchange_weak(old, static_cast<int32_t>(d), std::memory_order_relaxed)) {
        }
    }
    void ResetHint() { m_hintOwner = nullptr; m_hint = nullptr; }

    std::string m_libName;
    double m_unit = 1.0;
    double m_metersPerUnit = 1e-9;
    std::atomic<int32_t> m_minStepX{INT32_MAX};
    std::atomic<int32_t> m_minStepY{INT32_MAX};
    std::vector<CGDSStructure*> m_structures;
    CGDSStructure* m_current = nullptr;
    std::map<std::string, CGDSStructure*, std::less<>> m_nameMap;
    // Stable storage for the names (a deque never moves its elements), looked up by view.
    // Guards the name table, its index and m_structByName while structures are read on
    // several threads (their references enter names).
    mutable std::recursive_mutex m_nameLock;
    std::deque<std::string> m_nameTable;
    std::unordered_map<std::string_view, int> m_nameIndex;
    std::vector<CGDSStructure*> m_structByName;  // name index -> defined structure
    std::set<std::string> m_reportedMissing;
    // The layer list the last element of m_hintOwner went into.
    CGDSStructure* m_hintOwner = nullptr;
    LayerElemList* m_hint = nullptr;
    std::atomic<uint64_t> m_refEpoch{0};
    uint64_t m_heightEpoch = ~uint64_t(0);
    std::unordered_map<const CGDSStructure*, int> m_heights;
    char m_modTime[20];
    char m_accessTime[20];
    uint16_t m_registryIndex = 0;
};
