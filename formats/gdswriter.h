#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/walkrecords.h"

class CDBGDSWriter;
class CGDSElement;
class CGDSStructure;
class ILoadDocument;
class IShellDocument;
class LayerStatus;

// The drawing engine's side of a window extraction (the window clipper of
// drawing/clipper.h): it cuts the extracted structure's own elements to the window and
// writes, placed and clipped, what lies below a reference that reaches into it.
class IWindowClipper {
public:
    virtual ~IWindowClipper() = default;
    // A BOUNDARY, BOX, PATH or TEXT of the extracted structure, its box overlapping the
    // window; true when something was written.
    virtual bool ClipElement(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style) = 0;
    // Everything below the reference `ref` of `top`, which places `target`, written into the
    // structure being written.
    virtual void ExpandReference(CDBGDSWriter& writer, IShellDocument* doc, CGDSStructure* top,
                                 const CGDSElement* ref, CGDSStructure* target) = 0;
};

// A window extraction: the active top structure, cut to the window, with every reference
// that reaches into the window flattened into it; references without a box stay
// references and bring their structures, written whole.
struct ExtractSpec {
    WindowRecord window;                      // user units
    std::unique_ptr<IWindowClipper> clipper;  // set up for this window
    std::string structureName;                // must name the active top structure
};

// The magnification, angle and reflection of a TEXT as placed through references.
struct PlacedStrans {
    double mag = 1.0;
    double angle = 0.0;  // degrees, counter-clockwise
    bool reflected = false;
};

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
//
// With an extraction request (SetExtractSpec) only the active top structure is written,
// cut to the window by the request's clipper: its elements inside the window unchanged
// (a BOX as a BOX), those crossing its border as their pieces, references reaching into
// the window expanded, the rest left out. A request for another structure than the active
// one, or a window that is not a finite box, throws CGDSError before anything is written.
class CDBGDSWriter {
public:
    CDBGDSWriter();
    virtual ~CDBGDSWriter();
    CDBGDSWriter(const CDBGDSWriter&) = delete;
    CDBGDSWriter& operator=(const CDBGDSWriter&) = delete;

    void SetDocument(ILoadDocument* doc) { if (doc) m_doc = doc; }
    // Owns the request from now on; without one the whole library is written.
    void SetExtractSpec(std::unique_ptr<ExtractSpec> extract) { m_extract = std::move(extract); }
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
    void WriteBox(const LayerStatus* style, const int32_t* xy, int count);
    // scale: width and extensions are written times it (a placement's magnification, and
    // the ratio of the element's unit to the file's), rounded.
    void WritePath(const CGDSElement* path, const LayerStatus* style, const int32_t* xy, int count,
                   double scale = 1.0);
    // placed: the text's transform as placed through references, instead of its own.
    void WriteText(const CGDSElement* text, const LayerStatus* style, int32_t x, int32_t y,
                   const PlacedStrans* placed = nullptr);

private:
    void WriteStructures();
    void WriteStructure(CGDSStructure* s, bool extract = false);
    void CheckExtractSpec();
    bool InWindow(const double* box) const;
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
    void Strans(const CGDSElement* e, const PlacedStrans* placed = nullptr);
    int32_t Scaled(int32_t value, double scale) const;
    void Put(const void* data, size_t n);
    void Put16(uint16_t v);
    void Put32(uint32_t v);
    void Flush();

    ILoadDocument* m_doc = nullptr;
    std::unique_ptr<ExtractSpec> m_extract;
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
