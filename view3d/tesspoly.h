#pragma once
// CWTessPoly: one GLU polygon tessellator that fills a face outline with triangles.
//
// GLU needs no GL context for this, so a scene build on a worker thread owns one and
// collects the triangles itself instead of sending them to GL. The edge-flag callback is
// registered, so GLU hands out separate triangles only (no fans or strips). Faces are
// filled by the positive winding rule with the normal GLU computes, so a single outline
// is filled whatever its orientation, a keyhole outline leaves its hole open and a
// self-crossing one fills only the regions of positive winding.
//
// Threads: an instance belongs to one thread at a time.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct GLUtesselator;

class CWTessPoly {
public:
    CWTessPoly();
    virtual ~CWTessPoly();
    CWTessPoly(const CWTessPoly&) = delete;
    CWTessPoly& operator=(const CWTessPoly&) = delete;

    // A fresh GLU tessellator with the positive winding rule (any old one is deleted).
    // False when GLU cannot make one.
    bool Init();
    // Deletes the GLU tessellator.
    void Delete();
    void SetWindingRule(double rule);
    bool IsReady() const { return m_tess != nullptr; }

    // Triangulates the outline of n points (x, y pairs; the closing point that repeats the
    // first is left out by the caller). Points that are not finite are skipped. Answers the
    // triangles as indices: 0..n-1 are the outline's points, n.. the points GLU added where
    // edges cross (their x, y pairs in `added`). False when GLU reported an error: the face
    // is then dropped (tris empty) and LastError() says why.
    bool Tessellate(const double* xy, int n, std::vector<std::uint32_t>& tris, std::vector<double>& added);
    const std::string& LastError() const { return m_error; }

    // GLU's callbacks (C linkage wrappers forward here).
    void OnVertex(void* vertex);
    void OnCombine(const double coords[3], void* out[1]);
    void OnError(unsigned code);

private:
    struct Vertex {
        double xyz[3];
        std::uint32_t index;
    };
    GLUtesselator* m_tess = nullptr;
    std::vector<Vertex> m_vertices;    // the outline being tessellated
    std::deque<Vertex> m_combined;     // points GLU added (stable addresses)
    std::vector<std::uint32_t>* m_tris = nullptr;
    std::vector<double>* m_added = nullptr;
    std::uint32_t m_outlineCount = 0;
    bool m_failed = false;
    std::string m_error;
};
