#pragma once
// Stage 1 of loading a GDS-II file with scanning: one pass over every record of a plain or
// gzip-compressed stream that builds the scan catalogue and keeps no geometry. Records are
// taken in place from the buffered input (no read call and no allocation per record or
// element); progress goes to the main frame, which may cancel. Every failure is thrown
// as CGDSError: the record checks of the reader, a truncated file, a reference cycle.
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/scancatalogue.h"

class CByteInput;
class ILoadDocument;
struct GdsRecord;

class CGDSScanner {
public:
    CGDSScanner() = default;
    // Withdraws from the document what the catalogue told it.
    virtual ~CGDSScanner();
    CGDSScanner(const CGDSScanner&) = delete;
    CGDSScanner& operator=(const CGDSScanner&) = delete;

    // The document receives names, references and units (not owned).
    void SetDocument(ILoadDocument* doc) { m_doc = doc; }
    // LoadFileType 1 (plain) or 3 (gzip).
    void SetFileType(int type) { m_fileType = type; }
    // Scans the whole file once. A null path does nothing.
    void ScanFile(const char* path);
    // Scans a stream of `size` bytes (0 when unknown) from any input; `name` names it in
    // messages.
    void ScanInput(CByteInput& in, const char* name, uint64_t size);

    // Appends the structures of every completed library in file order.
    void CollectStructures(std::vector<CGDSScanStructure*>& out) const;
    const std::vector<std::unique_ptr<CGDSScanLib>>& GetLibraries() const { return m_libraries; }

private:
    void RunRecords(CByteInput& in, const char* name, uint64_t size, bool gzip);
    void Dispatch(const GdsRecord& rec);
    // Drops the library being built, and what it told the document.
    void DropCurrent();

    ILoadDocument* m_doc = nullptr;
    int m_fileType = 0;
    std::unique_ptr<CGDSScanLib> m_current;
    std::vector<std::unique_ptr<CGDSScanLib>> m_libraries;
};
