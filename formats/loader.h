#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/layerpair.h"
#include "database/layerstatus.h"
#include "formats/gdsreader.h"

class CGDSStructure;
class COASReader;
class ILoadDocument;
class IShellDocument;

// Turns a file path into layout data for one document: recognises the file type from
// the content, reads the file, keeps one reader per path for the life of the document
// and creates the document's layer styles from the (layer, datatype) pairs found.
// Every failure is logged with a message saying what went wrong.
class CLoader {
public:
    CLoader();
    virtual ~CLoader();
    CLoader(const CLoader&) = delete;
    CLoader& operator=(const CLoader&) = delete;

    // LoadFileType of the file's content (0 when not recognised or unreadable).
    static int GetFileType(const char* path);

    // Reads the file into the document; true when it was read and holds at least one
    // (layer, datatype) pair.
    bool LoadFile(ILoadDocument* doc, const char* path, int fileType);
    // Merges a further GDS-II file into the document's library. Either the whole file
    // is merged or nothing is.
    bool AddFile(const char* path, ILoadDocument* doc);
    bool AddFileOfType(ILoadDocument* doc, const char* path, int fileType);

    void GetStructures(const char* path, std::vector<CGDSStructure*>& out, int fileType);
    void GetAllNodes(const char* path, std::vector<CGDSStructure*>& out);
    void ResolveAllRefs(ILoadDocument* doc, const char* path);
    void CalcStructureBBoxes(ILoadDocument* doc, const char* path, CGDSStructure* top);
    void ReportBBoxes(IShellDocument* doc, const char* path, int docFileType, const std::vector<CGDSStructure*>& structures);
    // Creates the missing layer styles of the pairs found (3D order, height and z-level
    // from the frame's height step), makes every style visible without fills, and enters
    // them into the document's layer map.
    void CollectLayers(ILoadDocument* doc, LayerMap& docLayerMap);

    CGDSReader* FindGDSReader(const char* path) const;
    COASReader* FindOASReader(const char* path) const;
    CGDSReader* GetOrCreateGDSReader(ILoadDocument* doc, const char* path, int fileType);
    const std::map<LayerKey, LayerPair*>& GetLayerMap() const { return m_layerMap; }
    const std::string& GetLastChosenStructure() const { return m_lastChosen; }
    // Without a main frame: true skips the scan stages.
    void SetScanWithoutMainFrame(bool skip) { m_skipScanWithoutFrame = skip; }

    // Deletes every reader and empties the maps.
    void Clear();

private:
    // Reads the whole file into the reader, made the document's, and keeps the reader
    // under the path; false (logged) when the read fails or the file holds neither
    // layers nor structures.
    template <class Reader>
    bool ReadWhole(std::unique_ptr<Reader> reader, ILoadDocument* doc, const char* path, int fileType,
                   std::map<std::string, Reader*>& readers);
    // The reader kept for the path among those of the file type's format.
    CLibraryReader* FindReaderOfType(const char* path, int fileType) const;

    std::map<LayerKey, LayerPair*> m_layerMap;
    std::map<std::string, CGDSReader*> m_gdsReaders;
    std::map<std::string, COASReader*> m_oasReaders;
    std::string m_lastChosen;
    bool m_skipScanWithoutFrame = false;
};
