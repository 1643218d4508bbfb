#pragma once
// The polygon vertex text file: the BOUNDARY polygons of a library as keyword lines.
//
//   UNITS  u1  u2                       (the library's two units, six significant digits)
//   VERTICES_ORIENT  AS_IS | CW | CCW
//   BGNSTR
//     STRNAME  'name'
//     BOUNDARY
//       LAYER  l
//       DATATYPE  d
//       NUM_VERTICES  n
//       XY  x  y  x  y ...              (user units, fixed with the precision's decimals)
//       BBOX_XY  xmin  ymin  xmax  ymax (flattened form only)
//     ENDEL
//     STRBBOX_XY  xmin  ymin  xmax  ymax (when the structure has a box)
//   ENDSTR
//
// (indents of two and four spaces; fields are separated by two spaces.)
//
// Per-structure form: each structure's own BOUNDARY elements on visible layers. Flattened
// form: each structure's own BOUNDARY and BOX elements, then every BOUNDARY and BOX below
// its references, placed into the structure (the display-free walk of flattenwalk.h).
//
// A ring is written without its closing point and with consecutive repeats removed (the
// last point against the first too), so NUM_VERTICES always counts what XY holds; with CW
// or CCW it is turned to that orientation from its first point (p0, p(n-1), ..., p1).
//
// The file is written under a temporary name and renamed when complete; a file that
// cannot be opened or written throws CGDSError and leaves no file behind.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/replacefile.h"
#include "drawing/flattenwalk.h"

class CGDSLib;
class CGDSStructure;
class IShellDocument;

class CWPolygVrtxWriter : private IFlattenSink {
public:
    enum Orientation : std::int32_t { kAsIs = 0, kClockwise = 1, kCounterClockwise = 2 };
    // Boundaries and their area (square user units, overlaps counted twice) of one pair.
    struct PairFigures {
        std::int64_t count = 0;
        double area = 0;
    };

    CWPolygVrtxWriter(CGDSLib* lib, IShellDocument* doc);
    ~CWPolygVrtxWriter() override;
    CWPolygVrtxWriter(const CWPolygVrtxWriter&) = delete;
    CWPolygVrtxWriter& operator=(const CWPolygVrtxWriter&) = delete;

    // 0 as is, 1 clockwise, 2 counter-clockwise (anything else: as is).
    void SetOrientation(int orientation) { m_orientation = orientation; }
    // Only this structure (null: every top structure of the library, in its order).
    void SetTopStructure(CGDSStructure* s) { m_top = s; }
    // Decimals of the coordinates, brought into 0..17.
    void SetPrecision(int digits);
    void SetFlatten(bool on) { m_flatten = on; }

    // Writes the file; nothing without a path, library or document. CGDSError
    // "Could not open file:%s" or a write error.
    void Write(const char* path);
    // The same walk without a file: only the figures below.
    void Count();

    std::int64_t GetBoundaryCount() const { return m_boundaries; }
    std::uint64_t GetVertexCount() const { return m_vertices; }
    std::uint64_t GetBytesWritten() const { return m_bytes; }
    const std::map<std::pair<int, int>, PairFigures>& GetPairs() const { return m_pairs; }

private:
    void Run();
    void BeginStructure(const CGDSStructure* s);
    void EndStructure(const CGDSStructure* s);
    void BoxLine(const char* keyword, const double* box);
    void WriteStructure(CGDSStructure* s);
    void WriteStructureFlat(CGDSStructure* s);
    void BoundaryBlock(const LayerStatus* style, const DPoint* pts, int n, bool withBox);
    void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box) override;
    void Text(const char* s);
    void Number(double v);
    void Flush();

    CGDSLib* m_lib;
    IShellDocument* m_doc;
    int m_orientation = kAsIs;
    CGDSStructure* m_top = nullptr;
    int m_precision = 4;
    bool m_flatten = false;
    bool m_toFile = false;
    CReplacingFile m_out;
    std::string m_path;  // of the file being written, for messages
    std::string m_buf;
    std::int64_t m_boundaries = 0;
    std::uint64_t m_vertices = 0;
    std::uint64_t m_bytes = 0;
    std::map<std::pair<int, int>, PairFigures> m_pairs;
    std::pair<int, int> m_lastPair{INT32_MIN, INT32_MIN};
    PairFigures* m_lastFigures = nullptr;
    std::unordered_set<const CGDSStructure*> m_writtenFlat;
    std::vector<DPoint> m_ring;
    std::vector<std::int32_t> m_xy;
    std::vector<DPoint> m_pts;
};

// The Export Vertices command with the dialog's values.
struct VertexExportOptions {
    std::string path;
    int orientation = CWPolygVrtxWriter::kAsIs;
    CGDSStructure* topStructure = nullptr;  // "Current": the active top structure; null: all
    int precision = 4;
    bool flatten = false;
};

// Writes the file and answers the number of BOUNDARY blocks written. Throws CGDSError.
std::int64_t ExportPolygonVertices(CGDSLib* lib, IShellDocument* doc, const VertexExportOptions& options);
