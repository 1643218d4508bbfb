#pragma once
// The selection of a document: a condition (a window, or a clicked point) that
// every drawing evaluates again. The drawing offers each element it draws; every
// one that meets the condition is recorded as a hit, keyed by the client pixel of
// one of its vertices (several hits may share a pixel). The hits are what the rest
// of the program treats as selected: the count in the status bar, the highlight,
// Delete, moving the selection or one vertex, and the properties dialog.
//
// Hits are elements of a top structure, each recorded with the structure that holds
// it. A placed cell is selected as its reference, once for each placement of it that
// the drawing finds something of to take (an array reference once per copy drawn), at
// the first vertex of the first shape taken, with the box of the shapes taken; one hit
// is one object selected. An element recorded more than once (the copies of an array)
// is moved or deleted once.
//
// Threads: the user-interface thread only. A drawing thread never touches a
// selection: its hits wait in a buffer of the canvas's own, which the canvas hands
// over (RecordHits) once the drawing has ended. Whatever changes a selection
// stops the canvas's drawing first.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "canvas/viewtransform.h"
#include "database/pointerset.h"
#include "drawing/canvasservices.h"

class CGDSElement;
class CGDSStructure;

// What turns a user-unit point into client pixels (the canvas).
class ISelectionCanvas {
public:
    virtual ~ISelectionCanvas() = default;
    // (x, y) in user units to client pixels, truncated toward zero.
    virtual void WorldToDevice(const double* p, int* out) const = 0;
};

class CSelectCond {
public:
    enum Mode { kModeUnset = -1, kModeWindow = 5, kModePoint = 6 };
    enum State {
        kStateNew = 0,            // made, or a vertex picked
        kStateDragVertex = 1,     // the picked vertex is being dragged
        kStatePressedInside = 3,  // the left button went down inside the selection box
        kStateMoving = 4,         // the selection is being moved
        kStateRecorded = 5,       // hits recorded (also after a move)
    };
    // The unset box value: the largest float, held as a double.
    static constexpr double kUnset = 3.4028234663852886e38;

    explicit CSelectCond(const ISelectionCanvas* canvas);
    virtual ~CSelectCond();
    CSelectCond(const CSelectCond&) = delete;
    CSelectCond& operator=(const CSelectCond&) = delete;

    // A selection for the frame's mouse mode: 5 a window between the two points
    // (corners ordered), 6 the first point; any other mode keeps mode -1 and records
    // nothing. w2 and d2 may be null for a point. Null without a canvas or first points.
    static std::unique_ptr<CSelectCond> Make(const ISelectionCanvas* canvas, int mouseMode, const double* w1,
                                             const double* w2, const int* d1, const int* d2);

    // --- the condition
    int mode = kModeUnset;
    int state = kStateNew;
    CGDSElement* picked = nullptr;  // Move Corner: the element whose vertex was picked
    int pickedVertex = 0;
    // Window: xmin, ymin, xmax, ymax; point: the point in [0], [1].
    double world[4] = {0, 0, 0, 0};
    int device[4] = {0, 0, 0, 0};  // the same in client pixels
    // Union of the boxes of the window hits; empty is (kUnset, kUnset, -kUnset, -kUnset).
    double box[4] = {kUnset, kUnset, -kUnset, -kUnset};
    const ISelectionCanvas* GetCanvas() const { return m_canvas; }
    bool IsBoxEmpty() const { return box[0] > box[2]; }
    void SetBoxEmpty();

    // --- the test the painters make
    // Window mode: every vertex inside the window (edges included) records a hit on
    // the first vertex with the vertices' box and answers the highlight kind (3 SREF,
    // 4 AREF, 1 otherwise); point mode: the first vertex within 4 pixels (a square)
    // of the point records a hit and answers 5. scale: pixels per user unit (null: 4
    // user units). Otherwise 0.
    short TestPolygon(const double* pts, int count, const double* scale, CGDSElement* e, CGDSStructure* owner);
    // The same for database-unit vertices: each is ((x + ox) * unit, (y + oy) * unit),
    // the factors only when given. Window mode answers 1 when the hit was recorded.
    short TestPoints(const std::int32_t* pts, int count, CGDSElement* e, CGDSStructure* owner, const double* unit,
                     const double* scale, const int* ox, const int* oy);

    // --- hits
    // Records e at the pixel of pt, after any hit already there, unless the tested
    // set excludes it or a point selection already holds its hit; a given box widens
    // the selection box when e is recorded. False without a point or a canvas.
    bool RecordHit(const double* pt, CGDSElement* e, const double* box, CGDSStructure* owner = nullptr);
    // A drawing's hits, in the order it met them, each under its pixel, by the same rules.
    void RecordHits(const std::vector<SelectionHit>& hits);
    bool BoxContains(const double* pt) const;
    int GetCount() const { return int(m_hits.size()); }
    // The first element recorded at the smallest pixel (x first, then y); null without hits.
    CGDSElement* GetFirstSelected() const;
    // With the flag: the first element recorded at or near the pixel, searching (x + i, y + j)
    // then (x - i, y - j) for i, j in 0..3; without it only the pixel itself. Null when
    // none is found there.
    CGDSElement* GetNextSelected(const int* px, bool near) const;
    // Adds every distinct recorded element not yet in `out`, numbered on from its size,
    // in pixel order.
    void CollectSelected(std::map<CGDSElement*, int>& out) const;
    // Distinct elements with the structures holding them, in pixel order.
    struct Owned {
        CGDSElement* element;
        CGDSStructure* owner;
    };
    std::vector<Owned> Distinct() const;
    // The structure an element was recorded with; null when it is not recorded.
    CGDSStructure* GetOwnerOf(const CGDSElement* e) const;

    // --- the elements moved by the current move: while the set is not empty, only
    // they are recorded
    bool AddTested(CGDSElement* e);
    void ClearTested() { m_tested.Clear(); }
    const PointerSet& Tested() const { return m_tested; }

    // The hits go; the condition, the selection box and the tested set stay.
    void ClearHits() { m_hits.clear(); }
    // Deletes every distinct recorded element from its structure (each structure's
    // lists are passed once); then no hits, no picked element and an empty tested set
    // (its elements are gone). The structures whose elements went are added to
    // `touched` when given.
    void DeleteSelected(std::vector<CGDSStructure*>* touched = nullptr);
    // Moves every distinct recorded element by (dx, dy) database units, references'
    // boxes with them. Refused (false, nothing moves) when an element would leave the
    // 32-bit coordinate range. The tested set becomes the moved elements; the hits go.
    bool MoveSelected(std::int64_t dx, std::int64_t dy, std::vector<CGDSStructure*>* touched = nullptr);
    // Empties hits and tested set, drops the picked element and the canvas.
    void Reset();

private:
    struct Hit {
        std::int64_t key;  // x, then y
        CGDSElement* element;
        CGDSStructure* owner;
    };
    static std::int64_t Key(int x, int y);
    const Hit* Find(int x, int y) const;
    bool Accepts(const CGDSElement* e, std::size_t pendingHits) const;
    void WidenBox(const double* b);

    const ISelectionCanvas* m_canvas;
    std::vector<Hit> m_hits;  // sorted by key; those of one key in the order recorded
    PointerSet m_tested;
};
