#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "database/gdsstructure.h"
#include "database/layerpair.h"

class CGDSElement;
class CGDSLib;
class IShellDocument;

// What the GDS-II and OASIS readers share: the libraries they build and own, the library
// being built, and the registry of every (layer, datatype) pair met.
class CLibraryReader : public CLayerRegistry {
public:
    ~CLibraryReader() override;
    CLibraryReader(const CLibraryReader&) = delete;
    CLibraryReader& operator=(const CLibraryReader&) = delete;

    void SetDocument(IShellDocument* doc) { if (doc) m_doc = doc; }
    const std::vector<CGDSLib*>& GetLibraries() const { return m_libraries; }
    void CollectAllNodes(std::vector<CGDSStructure*>& out) const;
    void CollectStructures(std::vector<CGDSStructure*>& out) const;
    void ResolvePendingRefs(CGDSStructure* s);
    void CalcBBoxesByDepth(CGDSStructure* top);
    void ReportBBoxes(IShellDocument* doc, const std::vector<CGDSStructure*>& structures);

    // Registry record of the pair, created when new; null without a current library or
    // for layer -1. Safe to call from several threads reading structures at once.
    LayerPair* GetLayerRecord(int layer, int datatype) override;
    const std::map<LayerKey, LayerPair*>& GetLayerRegistry() const { return m_registry; }

protected:
    CLibraryReader() = default;
    // Deletes the current library unless it was delivered into the list.
    void ReleaseCurrent();
    // Throws CGDSError when a structure of the libraries (and, with `withCurrent`, of a
    // current library not yet delivered) places itself.
    void CheckCycles(bool withCurrent) const;
    // Finishes a structure left open and adds a new one to the current library.
    CGDSStructure* BeginStructure();
    // Ends the element being built in the current library with the registry record of its
    // pair, looked up again only when the pair changes.
    void EndElement();

    IShellDocument* m_doc = nullptr;
    CGDSLib* m_current = nullptr;
    std::vector<CGDSLib*> m_libraries;
    std::map<LayerKey, LayerPair*> m_registry;
    std::mutex m_registryLock;
    // The element last ended, and the pair and record of the last ended element.
    CGDSElement* m_lastElement = nullptr;
    int m_lastLayer = -2, m_lastDatatype = -2;
    LayerPair* m_lastPair = nullptr;
};
