#pragma once
// The display-free hierarchy walk: every placed copy of every element below a top
// structure, through every level and every array position, handed to a consumer (the
// window clipper of an extraction, the polygon vertex text writer, the nearest-vertex
// search, the figures of the benches). No canvas, no level of detail, no culling beyond
// the window the consumer asks for.
//
// Order: the structure's element lists in order, a reference met in a list walked where
// it stands, then the structure's reference list. All copies of one element under one
// chain of references come together: the outermost array level's copy varies slowest, and
// within one array, column by column and, within a column, row by row.
//
// Copies are made one at a time, so an array of any size is walked without a buffer of
// its copies. A consumer's window prunes whole placements by their boxes, and the range
// of array copies that can reach it is computed, not searched. A structure that places
// itself through its references is walked once on each path and reported once.
//
// Threads: one walk runs on one thread; it only reads the layout, except that a
// (layer, datatype) pair without a style gets the document's default style (as the
// drawing does). Nothing is shared between walks.
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "database/walkrecords.h"
#include "drawing/affine.h"

class CGDSElement;
class CGDSStructure;
class IShellDocument;
class LayerStatus;

// What comes with every placed element; one record serves all copies of the element under
// one chain of references.
struct FlatItem {
    const CGDSElement* element = nullptr;
    LayerStatus* style = nullptr;
    int level = 1;        // 1 for the top structure's own elements, +1 per reference
    double unit = 1.0;    // size of the element's database unit in user units
    // The placement of the chain of references (for the top structure's own elements 1,
    // 0 and false): what a path's width and a text's transform compose with.
    double mag = 1.0;
    double angle = 0.0;   // degrees, counter-clockwise, in [0, 360)
    bool reflected = false;
};

// The consumer of a walk.
class IFlattenSink {
public:
    virtual ~IFlattenSink() = default;
    // PATH and TEXT elements besides BOUNDARY and BOX.
    virtual bool WantsPathsAndTexts() const { return false; }
    // Box (xmin, ymin, xmax, ymax; top user units) outside which nothing is wanted, or null
    // for everything; touching counts as reaching it. Read as the walk goes; it may shrink.
    virtual const double* Window() const { return nullptr; }
    // When not null, only the disc inscribed in the window, around this centre, is wanted:
    // placements are pruned by their distance from it.
    virtual const DPoint* DiscCentre() const { return nullptr; }
    // A placed BOUNDARY or BOX: its vertices as stored (the closing point included) in top
    // user units, and the box of this copy.
    virtual void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box) = 0;
    // A placed PATH: its centre line in top user units and the box of this copy (the band).
    virtual void OnPath(const FlatItem&, const DPoint*, int, const double*) {}
    // A placed TEXT: its anchor in top user units.
    virtual void OnText(const FlatItem&, const DPoint&) {}
};

struct FlattenStats {
    std::uint64_t structuresWalked = 0;  // placements of structures walked (top included)
    std::uint64_t elementsVisited = 0;   // elements looked at (not copies)
    std::uint64_t copies = 0;            // placed copies handed to the sink
    std::uint64_t cyclesFound = 0;
};

class CFlattenWalk {
public:
    CFlattenWalk(IShellDocument* doc, IFlattenSink& sink);
    ~CFlattenWalk();
    CFlattenWalk(const CFlattenWalk&) = delete;
    CFlattenWalk& operator=(const CFlattenWalk&) = delete;

    // The top structure's own elements (level 1), list by list.
    void WalkOwnElements(CGDSStructure* top);
    // Everything below the references of top, reference by reference: those in its element
    // lists first, then its reference list.
    void WalkReferences(CGDSStructure* top);
    // Everything below one reference of top (level 2 and deeper); target: the structure it
    // places, when the caller knows it already.
    void WalkReference(CGDSStructure* top, const CGDSElement* ref, CGDSStructure* target = nullptr);

    const FlattenStats& Stats() const { return m_stats; }

private:
    struct Span {
        double bx, by;  // offset of copy (i0, j0) less i0 * column step + j0 * row step
        std::int64_t i0, i1, j0, j1;
    };
    // One level of the chain of references: where its structure's copies land.
    struct Level {
        Affine m;  // structure user units -> top user units, for array copy 0 of every level
        double mag = 1.0, angle = 0.0;
        bool reflected = false;
        std::int64_t cols = 1, rows = 1;
        double cvx = 0, cvy = 0, rvx = 0, rvy = 0;  // array steps in top user units
        bool hasBox = false;
        double copyBox[4] = {0, 0, 0, 0};  // the structure's box placed as copy 0
        double arrayBox[4] = {0, 0, 0, 0};  // ... and spread over the whole array
        // Offsets of the copies of the level above that reach the window, each with the
        // range of this level's copies that can (too many: enumerated from above instead).
        bool materialized = true;
        std::vector<Span> spans;
        std::uint64_t copies = 1;  // at most this many copies (saturating)
    };
    class CopyFn;

    void Begin(CGDSStructure* top);
    void Descend(const CGDSElement* ref, CGDSStructure* target);
    void WalkStructure(const CGDSStructure* s);
    void VisitElement(const CGDSElement* e);
    bool PlaceVertices(const CGDSElement* e, int n, double unit, const Affine& m);
    LayerStatus* StyleFor(int layer, int datatype);
    double UnitOf(const CGDSElement* e);

    template <class Fn>
    void ForEachCopy(std::size_t k, const double* rel, Fn&& fn);
    void ForEachCopyOf(std::size_t k, const double* rel, CopyFn& fn);
    bool InDisc(const double* box, const double* win) const;
    template <class Fn>
    void EmitRange(const Level& L, double bx, double by, std::int64_t i0, std::int64_t i1, std::int64_t j0,
                   std::int64_t j1, const double* rel, Fn&& fn);

    IShellDocument* m_doc;
    IFlattenSink& m_sink;
    bool m_pathsAndTexts;
    const DPoint* m_disc;  // the sink's disc centre, or null
    std::deque<Level> m_levels;  // [0]: the top structure
    std::vector<const CGDSStructure*> m_path;
    FlattenStats m_stats;
    bool m_reportedCycle = false;
    std::vector<std::int32_t> m_decoded;
    std::vector<DPoint> m_base;  // the element's vertices placed as copy 0
    std::vector<DPoint> m_pts;   // one copy
    std::unordered_map<std::int64_t, LayerStatus*> m_styles;
    std::int64_t m_lastKey = INT64_MIN;
    LayerStatus* m_lastStyle = nullptr;
    std::uint16_t m_unitLib = 0;
    double m_unit = 1.0;
};

// Everything below one reference of the top structure, handed to the sink: the walk the
// vertex text writer and the nearest-vertex search run once per reference of their top
// structure.
void WalkFlatten(IShellDocument* doc, CGDSStructure* top, const CGDSElement* ref, IFlattenSink& sink);
