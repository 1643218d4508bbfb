// Internals shared by the files of the polygon Boolean module.
#pragma once

#include "polygop/pbsweep.h"

#include <cstdint>

typedef __int128 PolyWide;

// Vertex flag bits used during an operation.
constexpr int32_t POLY_LABEL_MASK = 7;
constexpr int32_t POLY_VISITED = 8;
constexpr int32_t POLY_FIRST_OPERAND = 16;
constexpr int32_t POLY_TOUCHED = 32;  // the vertex shares its grid point with the other operand

// Edge labels.
enum {
  POLY_LABEL_INSIDE = 0,
  POLY_LABEL_OUTSIDE = 1,
  POLY_LABEL_SHARED_SAME = 2,
  POLY_LABEL_SHARED_OPPOSITE = 3,
  POLY_LABEL_CANCELLED = 4,
  POLY_LABEL_UNDECIDED = 5
};

// Contour classification (bits 0-1 of the contour flags).
enum {
  POLY_CLASS_OUTSIDE = 0,
  POLY_CLASS_INSIDE = 1,
  POLY_CLASS_UNKNOWN = 2,
  POLY_CLASS_CUT = 3
};

// Node flag bits.
constexpr int32_t POLY_NODE_PRED = 1;       // the node stands for the edge to the predecessor
constexpr int32_t POLY_NODE_PROCESSED = 2;  // its ring has been sorted
constexpr int32_t POLY_NODE_FIRST = 4;      // its vertex belongs to the first operand

struct PolyNode {
  PolyNode* next;
  PolyNode* prev;
  PolyVertex* vertex;
  int64_t dx, dy;
  int32_t flags;
  PolyVertex* partner;
  PolyNode* poolLink;
};

struct PolyNodeBlock {
  PolyNodeBlock* previous;
  PolyNode nodes[16];
};

struct PolyNodePool {
  PolyNodeBlock* blocks;
  PolyNode* freeList;
};

PolyNode* PolyPoolAlloc(PolyNodePool* pool);
void PolyPoolRelease(PolyNodePool* pool);

// Gives the vertex its pair of nodes in the hot pixel's ring (once per vertex).
void PolyAddNodePair(PolyNode** ring, PolyVertex* vertex, PolyNodePool* pool);

inline PolyNode* PolyPredNode(const PolyVertex* v) { return static_cast<PolyNode*>(v->link1); }
inline PolyNode* PolySuccNode(const PolyVertex* v) { return static_cast<PolyNode*>(v->link2); }

// Calls f(contour) for every contour of the set, outer contours and holes.
template <typename F>
void PolyForEachContour(const PolyPolygon* set, F&& f) {
  if (!set) return;
  const PolyPolygon* p = set;
  do {
    for (PolyContour* c = p->contours; c; c = c->next) f(c);
    p = p->next;
  } while (p && p != set);
}

// Calls f(vertex) for every vertex of the contour's ring, reading each successor
// before the call.
template <typename F>
void PolyForEachRingVertex(const PolyContour* c, F&& f) {
  PolyVertex* first = c->first;
  if (!first) return;
  PolyVertex* v = first;
  do {
    PolyVertex* n = v->next;
    f(v);
    v = n;
  } while (v != first);
}

// Point classification in half units (coordinates doubled, so edge midpoints are exact):
// 1 inside, 0 on the boundary, -1 outside.
int PolyClassifyHalf(int64_t x2, int64_t y2, const PolyContour* contour);
int PolySetClassifyHalf(int64_t x2, int64_t y2, const PolyPolygon* set);
// Whether the point (x2, y2) / 2 moved by an infinitesimal step along (nx, ny) lies
// inside the set. Coinciding edges running both ways (a zero-width spike) cancel, so
// a point on such a spike is answered by the area on both sides of it.
bool PolySetContainsNudged(int64_t x2, int64_t y2, int64_t nx, int64_t ny, const PolyPolygon* set);
// Contour inner inside contour outer, decided by the first vertex (then edge midpoint)
// of inner that is not on outer's boundary; the boxes must nest.
bool PolyContourInContour(const PolyContour* inner, const PolyContour* outer);
// The innermost polygon of the set whose outer contour encloses the hole, or null.
PolyPolygon* PolyFindHoleOwner(PolyPolygon* set, const PolyContour* hole);
// Links the hole right after the polygon's outer contour.
void PolyLinkHole(PolyPolygon* polygon, PolyContour* hole);
// Number of vertices in the ring.
int32_t PolyRingLength(const PolyContour* contour);

// Reports a failed internal check and raises POLY_ERR_CONSISTENCY.
[[noreturn]] void PolyConsistencyFailure(int line);

// Raises POLY_ERR_CONSISTENCY unless every vertex of both sets got its nodes.
void PolyVerifySweep(const PolyPolygon* first, const PolyPolygon* second);

// Labels both operands (copies after the sweep) and builds the result set.
void PolyLabelAndAssemble(PolyPolygon* first, PolyPolygon* second, PolyPolygon** result, int op);
