// Polygon Boolean operations on integer polygon sets with holes.
//
// Procedural module: records come from calloc and go back with free; the set
// operations below raise failures as a thrown int (POLY_ERR_*), which
// PolyBooleanOp turns into its return value.
#pragma once

#include <cstdint>

enum PolyBoolOp {
  POLY_UNION = 0,
  POLY_INTERSECTION = 1,
  POLY_DIFFERENCE = 2,  // first operand minus second
  POLY_XOR = 3
};

enum PolyResult {
  POLY_OK = 0,
  POLY_ERR_MEMORY = 1,
  POLY_ERR_CONSISTENCY = 2,  // the sweep found its own state inconsistent
  POLY_ERR_HOLE = 3          // a hole that lies in no outer contour
};

// Contour flag: set for a counter-clockwise (outer) contour, clear for a hole.
constexpr int32_t POLY_CONTOUR_CCW = 0x100;

struct PolyVertex {
  PolyVertex* next;
  PolyVertex* prev;
  int32_t flags;  // bits 0-2 edge label, bit 3 visited, bit 4 first operand (inside an operation)
  int32_t x, y;
  void* link1;  // copy cross-link; during an operation the predecessor-side node
  void* link2;  // during an operation the successor-side node
};

struct PolyContour {
  PolyContour* next;  // next contour of the same polygon
  PolyVertex* first;
  int32_t count;
  int32_t flags;  // POLY_CONTOUR_CCW; bits 0-1 classification inside an operation
  int32_t xmin, ymin, xmax, ymax;
};

struct PolyPolygon {
  PolyPolygon* next;  // circular, doubly linked list of the set
  PolyPolygon* prev;
  PolyContour* contours;  // outer contour first, then its holes
};

// Appends a vertex at the end of the ring; creates the contour when *contour is null.
void PolyAddVertex(PolyContour** contour, int32_t x, int32_t y);
// Removes repeated and collinear vertices, rebuilds the box and sets the orientation
// flag. False when fewer than 3 vertices are left; the caller then frees it. A ring
// whose signed area sums to zero without being flat (a figure-eight) is kept as an
// outer contour: PolyBooleanOp separates its lobes.
bool PolyNormalizeContour(PolyContour* contour);
void PolyReverseContour(PolyContour* contour);
// With link set, link1 of every source vertex and of its copy point at each other.
PolyContour* PolyCopyContour(PolyContour* contour, bool link);
void PolyFreeContour(PolyContour** contour);
// An outer contour starts a new polygon; a hole joins the innermost polygon whose
// outer contour encloses it (raises POLY_ERR_HOLE when there is none).
void PolyAddContour(PolyPolygon** set, PolyContour* contour);

// Strict containment: points on the boundary are outside.
bool PolyPointInContour(int32_t x, int32_t y, const PolyContour* contour);
bool PolyPointInSet(int32_t x, int32_t y, const PolyPolygon* set);
bool PolyContourInSet(const PolyContour* contour, const PolyPolygon* set);

PolyPolygon* PolyCopyPolygon(PolyPolygon* polygon);
PolyPolygon* PolyCopyPolygonSet(PolyPolygon* set);
void PolyFreePolygon(PolyPolygon* polygon);
void PolyFreePolygonSet(PolyPolygon** set);

// Combines two sets (either may be null) into a new set stored in *result
// (null when empty). Returns POLY_OK or a POLY_ERR_* code with an empty result.
// The operands keep their geometry; link1 of their vertices is cleared.
int PolyBooleanOp(PolyPolygon* first, PolyPolygon* second, PolyPolygon** result, int op);
