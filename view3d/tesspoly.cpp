/*
 * Wraps one GLU tessellator so that it fills an outline without drawing. Init creates it and
 * registers C-linkage callbacks, which forward to OnVertex, OnCombine and OnError through the
 * polygon-data pointer that Tessellate passes to gluTessBeginPolygon. Tessellate copies the finite
 * points into m_vertices and feeds them to GLU as one contour. While GLU runs, the callbacks
 * append indices to the caller's vectors through m_tris and m_added, which are set only for that
 * call. Points GLU creates at crossings get indices after the outline's n, and on any error both
 * outputs come back empty.
 */
#include "view3d/tesspoly.h"

#include <cmath>

#include <GL/glu.h>

namespace {

// GLU refuses coordinates beyond this ("a coordinate is too large").
constexpr double kMaxTessCoord = 1e150;

extern "C" {
// With the edge-flag callback set, GLU begins only GL_TRIANGLES, so the primitive type needs no
// handling.
static void GLAPIENTRY TessBegin(GLenum, void*) {}
static void GLAPIENTRY TessEnd(void*) {}
// Registered only so that GLU hands out separate triangles.
static void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
// `self` is the polygon data given to gluTessBeginPolygon, which is the CWTessPoly running
// Tessellate.
static void GLAPIENTRY TessVertexCallback(void* vertex, void* self)
{
    static_cast<CWTessPoly*>(self)->OnVertex(vertex);
}
// The neighbour data and weights are ignored: a new point keeps only its coordinates and gets a
// fresh index.
static void GLAPIENTRY TessCombineCallback(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
{
    static_cast<CWTessPoly*>(self)->OnCombine(coords, out);
}
static void GLAPIENTRY TessErrorCallback(GLenum code, void* self)
{
    static_cast<CWTessPoly*>(self)->OnError(code);
}
}

using GluCallback = void(GLAPIENTRY*)();

}  // namespace

CWTessPoly::CWTessPoly() = default;

CWTessPoly::~CWTessPoly()
{
    Delete();
}

bool CWTessPoly::Init()
{
    // A second Init replaces the tessellator instead of leaking the first one.
    Delete();
    m_tess = gluNewTess();
    if (!m_tess)
        return false;
    // The _DATA variants hand each callback the `this` pointer; the cast matches gluTessCallback's
    // parameter type.
    gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<GluCallback>(&TessBegin));
    gluTessCallback(m_tess, GLU_TESS_END_DATA, reinterpret_cast<GluCallback>(&TessEnd));
    gluTessCallback(m_tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(&TessEdgeFlag));
    gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(&TessVertexCallback));
    gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(&TessCombineCallback));
    gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(&TessErrorCallback));
    SetWindingRule(GLU_TESS_WINDING_POSITIVE);
    return true;
}

void CWTessPoly::Delete()
{
    if (m_tess)
        gluDeleteTess(m_tess);
    m_tess = nullptr;
}

void CWTessPoly::SetWindingRule(double rule)
{
    if (m_tess)
        gluTessProperty(m_tess, GLU_TESS_WINDING_RULE, rule);
}

bool CWTessPoly::Tessellate(const double* xy, int n, std::vector<std::uint32_t>& tris, std::vector<double>& added)
{
    tris.clear();
    added.clear();
    m_error.clear();
    // Answers false without a tessellator. With null points or fewer than three, it answers true
    // with empty outputs.
    if (!m_tess || !xy || n < 3)
        return m_tess != nullptr;
    // Every vertex is stored before any pointer to it reaches GLU, because a reallocation would
    // move the records GLU holds.
    m_vertices.clear();
    m_vertices.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // The index is the input position, so a skipped point leaves a gap: points 0, 1, NaN, 3
        // keep indices 0, 1, 3.
        m_vertices.push_back(Vertex{{x, y, 0.0}, std::uint32_t(i)});
    }
    // A deque, so that push_back never moves combined points that GLU still points to.
    m_combined.clear();
    m_tris = &tris;
    m_added = &added;
    // Added points are numbered from n even when points were skipped.
    m_outlineCount = std::uint32_t(n);
    m_failed = false;
    gluTessBeginPolygon(m_tess, this);
    gluTessBeginContour(m_tess);
    for (Vertex& v : m_vertices) {
        // GLU reports these itself, but only after it has taken the point in.
        if (std::fabs(v.xyz[0]) > kMaxTessCoord || std::fabs(v.xyz[1]) > kMaxTessCoord) {
            // The point is marked as an error and left out, but the contour still ends normally.
            OnError(GLU_TESS_COORD_TOO_LARGE);
            continue;
        }
        gluTessVertex(m_tess, v.xyz, &v);
    }
    gluTessEndContour(m_tess);
    gluTessEndPolygon(m_tess);
    // Cleared so that a callback outside a run writes nothing.
    m_tris = nullptr;
    m_added = nullptr;
    m_combined.clear();
    // A triangle count that is not a multiple of three counts as a failure: 7 indices empty both
    // outputs and give false.
    if (m_failed || tris.size() % 3 != 0) {
        tris.clear();
        added.clear();
        return false;
    }
    return true;
}

void CWTessPoly::OnVertex(void* vertex)
{
    if (m_tris && vertex)
        m_tris->push_back(static_cast<const Vertex*>(vertex)->index);
}

void CWTessPoly::OnCombine(const double coords[3], void* out[1])
{
    // With a 5-point outline, the first added point gets index 5 and the next gets 6.
    const std::uint32_t index = m_outlineCount + std::uint32_t(m_combined.size());
    m_combined.push_back(Vertex{{coords[0], coords[1], coords[2]}, index});
    if (m_added) {
        m_added->push_back(coords[0]);
        m_added->push_back(coords[1]);
    }
    out[0] = &m_combined.back();
}

void CWTessPoly::OnError(unsigned code)
{
    m_failed = true;
    // Only the first error's text is kept; later errors still set m_failed.
    if (m_error.empty()) {
        const GLubyte* text = gluErrorString(GLenum(code));
        m_error = text ? reinterpret_cast<const char*>(text) : "unknown error";
    }
}
