#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class CGDSElement;
class CGDSStructure;
class ILoadDocument;
class LayerStatus;

// Writes the layout of a document as a new GDS-II stream file: every structure of the
// document's libraries, each followed by the structures it references, with the elements
// whose layer style exists and is visible.
//
// The file is written under a temporary name in the target folder and renamed over the
// target only when every byte was written, so a failed save never leaves a half-written
// file in place of the old one. Every failure throws CGDSError.
//
// Elements of more than 8191 points are written with several XY records in a row (a
// record holds at most 8191 points); the reader joins them again.
class CDBGDSWriter {
public:
    CDBGDSWriter();
    virtual ~CDBGDSWriter();
    CDBGDSWriter(const CDBGDSWriter&) = delete;
    CDBGDSWriter& operator=(const CDBGDSWriter&) = delete;

    void SetDocument(ILoadDocument* doc) { if (doc) m_doc = doc; }
    // Writes the whole file; nothing without a document.
    void WriteFile(const char* path);

    uint64_t GetBytesWritten() const { return m_bytesWritten; }
    uint64_t GetPolygonCount() const { return m_polygons; }
    uint64_t GetPathCount() const { return m_paths; }
    uint64_t GetTextCount() const { return m_texts; }
    uint64_t GetBoxCount() const { return m_boxes; }
    uint64_t GetReferenceCount() const { return m_refs; }

    // Element writers (database units); the layer and datatype are the style's.
    void WriteBoundary(const LayerStatus* style, const int32_t* xy, int count);
    void WritePath(const CGDSElement* path, const LayerStatus* style, const int32_t* xy, int count);
    void WriteText(const CGDSElement* text, const LayerStatus* style, int32_t x, int32_t y);

private:
    void WriteStructures();
    void WriteStructure(CGDSStructure* s);
    void DrainWaiting();
    void WriteElement(const CGDSElement* e, const LayerStatus* style);
    void WriteReference(const CGDSElement* ref, const CGDSStructure* target);
    void WriteDates();

    // Record output.
    void Header(uint8_t type, uint8_t dataType, size_t dataLength);
    void Record0(uint8_t type) { Header(type, 0, 0); }
    void Int16(uint8_t type, int64_t value, const char* what);
    void Int32(uint8_t type, int32_t value);
    void Real(uint8_t type, double value);
    void Name(uint8_t type, const char* text);
    void XY(const int32_t* xy, int count);
    void Strans(const CGDSElement* e);
    void Put(const void* data, size_t n);
    void Put16(uint16_t v);
    void Put32(uint32_t v);
    void Flush();

    ILoadDocument* m_doc = nullptr;
    FILE* m_file = nullptr;  // the temporary file while WriteFile runs (not owned)
    std::string m_path;  // of the file being written, for messages
    std::vector<uint8_t> m_buf;
    uint64_t m_bytesWritten = 0;
    uint64_t m_polygons = 0, m_paths = 0, m_texts = 0, m_boxes = 0, m_refs = 0;
    uint16_t m_dates[12] = {};
    std::set<std::string> m_written;
    std::map<std::string, CGDSStructure*> m_waiting;
    const CGDSStructure* m_writing = nullptr;
};
