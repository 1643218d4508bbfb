#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/layerpair.h"
#include "database/layerstatus.h"
#include "formats/gdsreader.h"

class CGDSScanStructure;
class CGDSScanner;
class CGDSStructure;
class COASReader;
class COASScanner;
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
    // (layer, datatype) pair. With the main frame's "Skip scanning" off, the file is first
    // scanned (stage 1), the frame lets the user pick a structure among those scanned
    // (stage 2), the names of that structure and of everything below it are collected
    // (stage 3), and a GDS-II reader then reads only those (stage 4; OASIS reads all).
    // Without a main frame nobody can pick, and the whole file is read.
    bool LoadFile(ILoadDocument* doc, const char* path, int fileType);
    // Merges a further GDS-II file into the document's library. Either the whole file
    // is merged or nothing is. A file already read or merged is refused, also when it
    // is named by another path (a link).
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
    // The reader kept for the path among those of the file type's format.
    CLibraryReader* FindReaderOfType(const char* path, int fileType) const;
    // The scanner of a file while its load runs stages 1 to 3, else null.
    CGDSScanner* FindGDSScanner(const char* path) const;
    COASScanner* FindOASScanner(const char* path) const;
    CGDSReader* GetOrCreateGDSReader(ILoadDocument* doc, const char* path, int fileType);
    const std::map<LayerKey, LayerPair*>& GetLayerMap() const { return m_layerMap; }
    // The structure picked in stage 2 of the last load (the Load Selection dialog's
    // preselection); empty when there was no stage 2.
    const std::string& GetLastChosenStructure() const { return m_lastChosen; }

    // Deletes every reader and empties the maps.
    void Clear();

private:
    // Whether the file at path was read or merged already (same path or same file).
    bool HasRead(const char* path) const;
    // Reads the whole file into the reader, made the document's, and keeps the reader
    // under the path; false (logged) when the read fails or the file holds neither
    // layers nor structures.
    template <class Reader>
    bool ReadWhole(std::unique_ptr<Reader> reader, ILoadDocument* doc, const char* path, int fileType,
                   std::map<std::string, Reader*>& readers);
    // Stages 1 to 3: false when the load is to end (logged scan error or cancel); else
    // `names` holds the names to read, or stays empty when nothing was picked.
    template <class Scanner>
    bool ScanAndChoose(ILoadDocument* doc, const char* path, int fileType, std::map<std::string, Scanner*>& scanners,
                       std::set<std::string>& names);

    std::map<LayerKey, LayerPair*> m_layerMap;
    std::map<std::string, CGDSReader*> m_gdsReaders;
    std::map<std::string, COASReader*> m_oasReaders;
    std::map<std::string, CGDSScanner*> m_gdsScanners;
    std::map<std::string, COASScanner*> m_oasScanners;
    std::vector<std::string> m_addedPaths;  // files merged by AddFile
    std::string m_lastChosen;
};
