// Helpers for the polygon Boolean tests: building sets and measuring results.
#pragma once

#include "polygop/pbsweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef std::pair<int32_t, int32_t> Pt;
typedef std::vector<Pt> Ring;

// Owns a polygon set and frees it at the end of the scope.
struct SetHolder {
  PolyPolygon* set = nullptr;
  SetHolder() = default;
  explicit SetHolder(PolyPolygon* s) : set(s) {}
  SetHolder(const SetHolder&) = delete;
  SetHolder& operator=(const SetHolder&) = delete;
  ~SetHolder() { PolyFreePolygonSet(&set); }
  PolyPolygon** out() {
    PolyFreePolygonSet(&set);
    return &set;
  }
};

PolyContour* RawContour(const Ring& pts);
// Normalises the ring and orients it as an outer contour (or a hole) before adding it.
void AddRing(PolyPolygon** set, const Ring& pts, bool hole = false);
PolyPolygon* MakeSet(const std::vector<Ring>& outers, const std::vector<Ring>& holes = {});
Ring Square(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

Ring Points(const PolyContour* c);
__int128 Area2(const PolyContour* c);       // twice the signed area
__int128 SetArea2(const PolyPolygon* set);  // outer areas minus holes
int PolygonCount(const PolyPolygon* set);
std::vector<const PolyContour*> Contours(const PolyPolygon* set);
// Outer contours counter-clockwise and flagged so, holes clockwise, counts match rings.
::testing::AssertionResult WellFormed(const PolyPolygon* set);
// Same ring up to the choice of the first vertex.
bool SameRing(const Ring& a, const Ring& b);
// Distance (in units) from the point to the nearest edge of the set is below tol.
bool NearBoundary(const PolyPolygon* set, double x, double y, double tol);
// Readable dump of a set for failure messages.
std::string Describe(const PolyPolygon* set);

// How much the contours of a set cover some area more than once (or with the wrong
// sign): the signed areas of all contours integrated against the area of their
// union. Zero for a set whose polygons overlap neither each other nor themselves.
struct Coverage {
  long double signedArea = 0;  // outer areas minus holes
  long double unionArea = 0;   // area where the winding number is positive
  int minWinding = 0, maxWinding = 0;
};
Coverage MeasureCoverage(const PolyPolygon* set);
// Every point of the plane is covered zero times or once.
::testing::AssertionResult CoveredOnce(const PolyPolygon* set);
