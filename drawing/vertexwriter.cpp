/*
 * Writes the BOUNDARY polygons of a library as keyword text, or only counts them. Write opens a
 * replacing file, and Run walks either the chosen top structure or every structure the library
 * collects. Each structure goes out in one of two ways. WriteStructure decodes a structure's own
 * visible boundaries. WriteStructureFlat hands the structure to a CFlattenWalk, which calls
 * OnPolygon back. Both paths end in BoundaryBlock, which cleans the ring, orients it, adds it to
 * the counters and appends text to m_buf. Text flushes m_buf to the stream in 1 MiB batches, and
 * Write commits the file only after the final Flush.
 */
#include "drawing/vertexwriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "database/shellservices.h"

namespace {

// Text flushes once m_buf reaches this size. Coordinates appended directly to m_buf wait for the
// next Text call.
constexpr std::size_t kFlushSize = std::size_t(1) << 20;

// Puts path in place of the first "%s" of fmt and, when err is nonzero, appends ": " with
// strerror's text.
std::string Message(const char* fmt, const char* path, int err = 0)
{
    char buf[64];
    std::string s(fmt);
    const std::size_t at = s.find("%s");
    s.replace(at, 2, path);
    if (err) {
        std::snprintf(buf, sizeof buf, ": %s", std::strerror(err));
        s += buf;
    }
    return s;
}

}  // namespace

CWPolygVrtxWriter::CWPolygVrtxWriter(CGDSLib* lib, IShellDocument* doc) : m_lib(lib), m_doc(doc) {}

CWPolygVrtxWriter::~CWPolygVrtxWriter() = default;

void CWPolygVrtxWriter::SetPrecision(int digits)
{
    // The value is clamped to 0..17 decimals, so 20 becomes 17 and -3 becomes 0.
    m_precision = std::max(0, std::min(17, digits));
}

void CWPolygVrtxWriter::Write(const char* path)
{
    if (!path || !m_lib || !m_doc)
        return;
    m_path = path;
    if (!m_out.Open(path))
        throw CGDSError(Message("Could not open file:%s", path), "GDSError", 0);
    // Text and Number write only while this is true. Count leaves it false so that the same walk
    // only adds to the figures.
    m_toFile = true;
    try {
        Run();
        Flush();
        if (!m_out.Commit())
            throw CGDSError(Message("Cannot write file %s", path, errno ? errno : EIO), "GDSError", 0);
    } catch (...) {
        m_out.Abandon();
        m_buf.clear();
        m_toFile = false;
        throw;
    }
    m_toFile = false;
}

void CWPolygVrtxWriter::Count()
{
    if (!m_lib || !m_doc)
        return;
    m_toFile = false;
    // The counters and m_pairs are never reset, so a second run on the same writer adds to the
    // figures of the first.
    Run();
}

// ---------------------------------------------------------------- output

void CWPolygVrtxWriter::Text(const char* s)
{
    if (!m_toFile)
        return;
    m_buf.append(s);
    if (m_buf.size() >= kFlushSize)
        Flush();
}

void CWPolygVrtxWriter::Number(double v)
{
    if (!m_toFile)
        return;
    char buf[400];
    // + 0.0: a negative zero is written as 0.
    auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, m_precision);
    // If to_chars fails, the fallback writes only "nan" or "inf".
    if (r.ec == std::errc())
        m_buf.append(buf, r.ptr);
    else
        m_buf.append(std::isnan(v) ? "nan" : "inf");
}

void CWPolygVrtxWriter::Flush()
{
    if (m_buf.empty())
        return;
    // errno is cleared first so that a short fwrite reports its own error, or EIO when it set
    // none.
    errno = 0;
    FILE* f = m_out.Stream();
    if (!f || std::fwrite(m_buf.data(), 1, m_buf.size(), f) != m_buf.size())
        throw CGDSError(Message("Cannot write file %s", m_path.c_str(), errno ? errno : EIO), "GDSError", 0);
    m_bytes += m_buf.size();
    m_buf.clear();
}

// ---------------------------------------------------------------- structures

void CWPolygVrtxWriter::Run()
{
    char line[128];
    std::snprintf(line, sizeof line, "UNITS  %g  %g\n", m_lib->GetUnit(), m_lib->GetMetersPerUnit());
    Text(line);
    Text(m_orientation == kClockwise          ? "VERTICES_ORIENT  CW\n"
         : m_orientation == kCounterClockwise ? "VERTICES_ORIENT  CCW\n"
                                              : "VERTICES_ORIENT  AS_IS\n");
    std::vector<CGDSStructure*> list;
    if (m_top)
        list.push_back(m_top);
    else
        m_lib->CollectStructures(list);
    // Cleared on each run, so that within one run a structure listed twice is written flat only
    // once.
    m_writtenFlat.clear();
    for (CGDSStructure* s : list) {
        if (!s)
            continue;
        if (m_flatten)
            WriteStructureFlat(s);
        else
            WriteStructure(s);
    }
}

void CWPolygVrtxWriter::BeginStructure(const CGDSStructure* s)
{
    Text("BGNSTR\n  STRNAME  '");
    Text(s->GetName() ? s->GetName() : "");
    Text("'\n");
}

void CWPolygVrtxWriter::EndStructure(const CGDSStructure* s)
{
    double b[4];
    // The line is written only when GetBBox reports a box, and its values go in the order xmin
    // ymin xmax ymax.
    if (s->GetBBox(&b[0], &b[1], &b[2], &b[3]))
        BoxLine("  STRBBOX_XY", b);
    Text("ENDSTR\n");
}

void CWPolygVrtxWriter::BoxLine(const char* keyword, const double* b)
{
    Text(keyword);
    for (int i = 0; i < 4; ++i) {
        Text("  ");
        Number(b[i]);
    }
    Text("\n");
}

void CWPolygVrtxWriter::WriteStructure(CGDSStructure* s)
{
    BeginStructure(s);
    const double u = m_lib->GetUnit();
    if (auto* lists = s->GetLayerLists()) {
        for (LayerElemList* list : *lists) {
            if (!list)
                continue;
            for (CGDSElement* e : list->elements) {
                // Only non-reference BOUNDARY elements whose layer style exists and is visible are
                // written here.
                if (!e || e->IsReference() || e->GetKind() != ELEM_BOUNDARY)
                    continue;
                const LayerStatus* style = m_doc->GetLayerStyle(e->GetLayer(), e->GetDataType());
                const int n = e->GetNumPoints();
                if (!style || !style->m_visible || n <= 0)
                    continue;
                m_xy.resize(std::size_t(n) * 2);
                if (!e->DecodeXY(m_xy.data()))
                    continue;
                m_pts.resize(std::size_t(n));
                for (int i = 0; i < n; ++i)
                    m_pts[std::size_t(i)] = DPoint{m_xy[2 * std::size_t(i)] * u, m_xy[2 * std::size_t(i) + 1] * u};
                BoundaryBlock(style, m_pts.data(), n, false);
            }
        }
    }
    EndStructure(s);
}

void CWPolygVrtxWriter::WriteStructureFlat(CGDSStructure* s)
{
    if (!m_writtenFlat.insert(s).second)
        return;
    // The box is refreshed before the walk so that EndStructure's STRBBOX_XY matches the flattened
    // content.
    if (!s->IsBBoxValid())
        s->UpdateBBox();
    BeginStructure(s);
    CFlattenWalk walk(m_doc, *this);
    walk.WalkOwnElements(s);
    walk.WalkReferences(s);
    EndStructure(s);
}

// Ignores the walk's box; BoundaryBlock computes the box from the cleaned ring instead.
void CWPolygVrtxWriter::OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double*)
{
    BoundaryBlock(item.style, pts, n, true);
}

// ---------------------------------------------------------------- one boundary

void CWPolygVrtxWriter::BoundaryBlock(const LayerStatus* style, const DPoint* pts, int n, bool withBox)
{
    // The ring without its closing point and without repeats, the last one against the
    // first included, so that the count always matches the points written.
    m_ring.clear();
    // For example (0,0),(0,0),(1,0),(1,1),(0,0) becomes (0,0),(1,0),(1,1),(0,0), and the loop
    // below then drops the closing (0,0), leaving 3 points.
    for (int i = 0; i < n; ++i)
        if (m_ring.empty() || pts[i].x != m_ring.back().x || pts[i].y != m_ring.back().y)
            m_ring.push_back(pts[i]);
    while (m_ring.size() > 1 && m_ring.back().x == m_ring.front().x && m_ring.back().y == m_ring.front().y)
        m_ring.pop_back();
    const std::size_t m = m_ring.size();
    if (m == 0)
        return;
    // Twice the signed area, from the first point (positive: counter-clockwise).
    double twice = 0;
    const DPoint p0 = m_ring[0];
    // For the square (0,0),(1,0),(1,1),(0,1) the terms are 1 and 1, so twice = 2
    // (counter-clockwise, area 1).
    for (std::size_t j = 2; j < m; ++j)
        twice += (m_ring[j - 1].x - p0.x) * (m_ring[j].y - p0.y) - (m_ring[j - 1].y - p0.y) * (m_ring[j].x - p0.x);
    // Reversing from index 1 keeps p0 first. A zero-area ring counts as clockwise, so only CCW
    // mode reverses it.
    if (m >= 3 && ((m_orientation == kClockwise && twice > 0) || (m_orientation == kCounterClockwise && twice <= 0)))
        std::reverse(m_ring.begin() + 1, m_ring.end());

    ++m_boundaries;
    m_vertices += m;
    const std::pair<int, int> key{style->m_layer, style->m_datatype};
    // Caches the map entry of the last layer and datatype pair. std::map nodes do not move, so the
    // pointer stays valid while other pairs are added.
    if (!m_lastFigures || key != m_lastPair) {
        m_lastPair = key;
        m_lastFigures = &m_pairs[key];
    }
    ++m_lastFigures->count;
    m_lastFigures->area += std::fabs(twice) / 2;
    if (!m_toFile)
        return;

    char line[96];
    std::snprintf(line, sizeof line, "  BOUNDARY\n    LAYER  %d\n    DATATYPE  %d\n    NUM_VERTICES  %zu\n    XY",
                  int(style->m_layer), int(style->m_datatype), m);
    Text(line);
    // The box starts at p0 and grows over every point written.
    double b[4] = {p0.x, p0.y, p0.x, p0.y};
    for (const DPoint& p : m_ring) {
        m_buf.append("  ");
        Number(p.x);
        m_buf.append("  ");
        Number(p.y);
        b[0] = std::min(b[0], p.x);
        b[1] = std::min(b[1], p.y);
        b[2] = std::max(b[2], p.x);
        b[3] = std::max(b[3], p.y);
    }
    Text("\n");
    if (withBox)
        BoxLine("    BBOX_XY", b);
    Text("  ENDEL\n");
}

// Sets the writer up from the dialog's options and writes the file. Any CGDSError from Write
// propagates, so the returned count only comes back on success.
std::int64_t ExportPolygonVertices(CGDSLib* lib, IShellDocument* doc, const VertexExportOptions& o)
{
    CWPolygVrtxWriter w(lib, doc);
    w.SetOrientation(o.orientation);
    w.SetTopStructure(o.topStructure);
    w.SetPrecision(o.precision);
    w.SetFlatten(o.flatten);
    w.Write(o.path.c_str());
    return w.GetBoundaryCount();
}
