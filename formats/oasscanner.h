#pragma once
// Stage 1 of loading an OASIS file with scanning: the OASIS twin of the GDS-II scanner. It
// decodes every record through the reader's record layer (compressed blocks inflated, name
// tables resolved wherever they sit, the reader's alias for a duplicate cell name), so it
// accepts exactly the files the reader accepts, but keeps only the scan catalogue: cells
// as structures, placements as references, and each element record counted once whatever
// its repetition (a repeated placement as one array reference; rectangles as boxes,
// trapezoids and circles as boundaries), without vertices. Failures throw COASError or
// CGDSError. User-interface thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formats/oasparser.h"
#include "formats/scancatalogue.h"

class CByteInput;
class ILoadDocument;

class COASScanner : public COASParser {
public:
    COASScanner();
    // Withdraws from the document what the catalogue told it.
    ~COASScanner() override;

    void SetDocument(ILoadDocument* doc) { m_doc = doc; }
    // LoadFileType 2 (plain) or 4 (gzip).
    void SetFileType(int type) { m_fileType = type; }
    // Scans the whole file once. A null path does nothing.
    void ScanFile(const char* path);
    // Scans an OASIS stream from any input; `size` (0 when unknown) drives the progress.
    void ScanInput(CByteInput& in, const char* name, uint64_t size);

    // Appends the structures of every completed library in file order.
    void CollectStructures(std::vector<CGDSScanStructure*>& out) const;
    const std::vector<std::unique_ptr<CGDSScanLib>>& GetLibraries() const { return m_libraries; }

private:
    void OnStart(double unit) override;
    void BeginCell(uint64_t number, const std::string* name) override;
    bool InCell() const override;
    bool HasCellNamed(const std::string& name) const override;
    void EmitBoundaries(const int64_t* verts, size_t count, int record, bool repeated) override;
    void EmitPath(const int64_t* verts, size_t count, int pathType, int64_t width, int64_t bgn, int64_t end,
                  bool repeated) override;
    void EmitTexts(const NameRef& text, bool repeated) override;
    void Place(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle,
               bool repeated) override;
    void OnEnd() override;
    // Counts one element record of the current cell.
    void CountElement(int recordType, int64_t layer, int64_t datatype, bool repeated);
    void Finish();

    ILoadDocument* m_doc = nullptr;
    int m_fileType = 2;
    std::unique_ptr<CGDSScanLib> m_current;
    std::vector<std::unique_ptr<CGDSScanLib>> m_libraries;
    // Cells and placements by a number whose CELLNAME comes later in the file.
    struct PendingRef {
        CGDSScanStructure* structure;
        uint64_t number;
        uint64_t records;
    };
    std::deque<std::pair<CGDSScanStructure*, uint64_t>> m_pendingCells;
    std::deque<PendingRef> m_pendingRefs;
    // The entries of the structure whose placements came last, by cell number.
    const CGDSScanStructure* m_pendingOwner = nullptr;
    std::unordered_map<uint64_t, size_t> m_pendingSlot;
};
