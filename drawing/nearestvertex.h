#pragma once
// Nearest-vertex search for the measuring ruler: the point of the shown geometry (the
// polygons of visible layers of the active and the overlay top structure: their own
// BOUNDARY elements, and every BOUNDARY and BOX below their references) nearest to a
// reference point: a vertex or the foot of a polygon edge.
//
// Edges run from each stored point to the next; the closing edge is measured because a
// stored ring repeats its first point. A point replaces the best one only when it is
// strictly nearer, so that of several at the same distance the one met first stays, in
// this order: the active top structure before the overlay one; within a structure its own
// elements, list by list, before everything below its references, reference by reference.
//
// The search answers exactly what measuring every placed polygon in that order answers,
// but looks only at placements whose box lies within the best distance found so far (an
// array's reachable copies are computed): it starts within a small radius, widening it
// while nothing is found, and once a distance is known it walks again within it.
//
// Threads: runs on the thread that calls it; it only reads the layout (a pair without a
// style gets the document's default style, as in the drawing).
#include <cstdint>
#include <vector>

#include "drawing/flattenwalk.h"

class CGDSStructure;
class IShellDocument;

class CCalcNnb : private IFlattenSink {
public:
    // tops: the active top structure, then the overlay one (nulls are skipped, and a
    // structure given twice is searched once).
    CCalcNnb(IShellDocument* doc, std::vector<CGDSStructure*> tops, const DPoint& reference);
    ~CCalcNnb() override;
    CCalcNnb(const CCalcNnb&) = delete;
    CCalcNnb& operator=(const CCalcNnb&) = delete;

    // The box (xmin, ymin, xmax, ymax; user units) that an element of a top structure with
    // two or more points must overlap to be measured (the canvas passes its visible world
    // box). Without one, no element is left out for its place.
    void SetSearchBox(const double* box);
    void Run();

    bool Found() const { return m_found; }
    const DPoint& GetBestPoint() const { return m_best; }
    // The largest single-precision value while nothing was found.
    double GetBestDistance() const { return m_bestDist; }

    // Measuring: an element of a top structure (database units times unit, its box in user
    // units), and a placed polygon (user units).
    void TestIntPoints(const std::int32_t* xy, int n, const double* box, double unit);
    void TestPoints(const DPoint* pts, int n, const double* box);

private:
    const double* Window() const override { return m_bounded ? m_window : nullptr; }
    const DPoint* DiscCentre() const override { return &m_ref; }
    void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box) override;
    void Measure(const DPoint& q);
    void SetLimit(double limit);
    void Narrow();

    IShellDocument* m_doc;
    std::vector<CGDSStructure*> m_tops;
    DPoint m_ref;
    bool m_hasSearchBox = false;
    double m_searchBox[4] = {0, 0, 0, 0};
    bool m_found = false;
    DPoint m_best;
    double m_bestDist;
    double m_limit = 0;     // half the side of the box looked into
    bool m_bounded = false;
    double m_window[4] = {0, 0, 0, 0};
    friend class CProcWorker;
};

// Walks a list of top structures for a search: each structure once (by identity), its
// own elements, then everything below its references.
class CProcWorker {
public:
    explicit CProcWorker(IShellDocument* doc) : m_doc(doc) {}
    void Run(const std::vector<CGDSStructure*>& list, CCalcNnb& search);

private:
    IShellDocument* m_doc;
};

// The ruler's snap request with the canvas's values.
struct NearestVertex {
    bool found = false;
    double x = 0, y = 0;
    double distance = 3.4028234663852886e38;
};
NearestVertex FindNearestVertex(IShellDocument* doc, CGDSStructure* active, CGDSStructure* overlay, double x, double y,
                                const double* searchBox);
