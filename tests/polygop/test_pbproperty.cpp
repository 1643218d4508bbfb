// Identities of the Boolean operations over random polygons, up to the int32 range.
#include "support_poly.h"

#include <climits>
#include <cmath>
#include <random>

namespace {

struct Shape {
  int64_t centreMax;  // |centre| bound
  int64_t radiusMax;
  int vertsMin, vertsMax;
  bool holes;
};

// A star-shaped ring around a centre: simple by construction (angles increase).
Ring Star(std::mt19937_64& rng, int64_t cx, int64_t cy, double rmin, double rmax, int n) {
  std::uniform_real_distribution<double> jitter(0.0, 0.8), radius(rmin, rmax);
  Ring r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * (i + jitter(rng)) / n;
    double rad = radius(rng);
    int64_t x = cx + std::llround(rad * std::cos(a));
    int64_t y = cy + std::llround(rad * std::sin(a));
    x = std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, x));
    y = std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, y));
    r.emplace_back(int32_t(x), int32_t(y));
  }
  return r;
}

PolyPolygon* RandomSet(std::mt19937_64& rng, const Shape& s) {
  std::uniform_int_distribution<int64_t> centre(-s.centreMax, s.centreMax);
  std::uniform_int_distribution<int> verts(s.vertsMin, s.vertsMax);
  std::uniform_int_distribution<int> polys(1, 2);
  std::vector<Ring> outers, holes;
  // Polygons of one set must not overlap: two of them keep to either side of x = 0.
  int n = polys(rng);
  for (int i = 0; i < n; ++i) {
    int64_t r = n == 1 ? s.radiusMax : s.radiusMax / 2;
    int64_t cx = n == 1 ? centre(rng) : (i == 0 ? -r - 1 : r + 1), cy = centre(rng);
    double rmax = double(r), rmin = rmax / 3;
    int nv = verts(rng);
    outers.push_back(Star(rng, cx, cy, rmin, rmax, nv));
    // With six vertices or more no angle gap exceeds 1.9 rad, so the outer ring keeps
    // a clear disc of radius rmin * cos(0.95) > rmin / 2 around its centre.
    if (s.holes && nv >= 6 && rng() % 2) holes.push_back(Star(rng, cx, cy, rmin / 10, rmin / 4, verts(rng)));
  }
  PolyPolygon* set = nullptr;
  for (const Ring& r : outers) {
    PolyContour* c = RawContour(r);
    if (!PolyNormalizeContour(c)) {
      PolyFreeContour(&c);
      continue;
    }
    if (!(c->flags & POLY_CONTOUR_CCW)) PolyReverseContour(c);
    PolyAddContour(&set, c);
  }
  for (const Ring& r : holes) {
    PolyContour* c = RawContour(r);
    if (!set || !PolyNormalizeContour(c)) {
      PolyFreeContour(&c);
      continue;
    }
    if (c->flags & POLY_CONTOUR_CCW) PolyReverseContour(c);
    try {
      PolyAddContour(&set, c);
    } catch (int) {
      PolyFreeContour(&c);  // a hole that fell outside after rounding: leave it out
    }
  }
  return set;
}

long double Perimeter(const PolyPolygon* set) {
  long double p = 0;
  for (const PolyContour* c : Contours(set)) {
    const PolyVertex* v = c->first;
    do {
      p += std::hypot((long double)v->next->x - v->x, (long double)v->next->y - v->y);
      v = v->next;
    } while (v != c->first);
  }
  return p;
}

bool Wanted(int op, bool inA, bool inB) {
  switch (op) {
    case POLY_UNION: return inA || inB;
    case POLY_INTERSECTION: return inA && inB;
    case POLY_DIFFERENCE: return inA && !inB;
    default: return inA != inB;
  }
}

void CheckPair(std::mt19937_64& rng, const Shape& shape, int trial) {
  SetHolder a(RandomSet(rng, shape));
  SetHolder b(RandomSet(rng, shape));
  if (!a.set || !b.set) return;
  SCOPED_TRACE(testing::Message() << "trial " << trial << "\nA:\n" << Describe(a.set) << "B:\n" << Describe(b.set));
  const long double areaA = (long double)SetArea2(a.set), areaB = (long double)SetArea2(b.set);
  // Snapping moves each edge by less than one unit: bound the area error by the perimeters.
  const long double tol = 4 * (Perimeter(a.set) + Perimeter(b.set)) + 16;

  SetHolder r[4];
  long double area[4];
  for (int op = 0; op < 4; ++op) {
    ASSERT_EQ(PolyBooleanOp(a.set, b.set, r[op].out(), op), POLY_OK) << "op " << op;
    ASSERT_TRUE(WellFormed(r[op].set)) << "op " << op;
    area[op] = (long double)SetArea2(r[op].set);
  }
  EXPECT_NEAR(double(area[POLY_UNION] + area[POLY_INTERSECTION]), double(areaA + areaB), double(tol));
  EXPECT_NEAR(double(area[POLY_DIFFERENCE]), double(areaA - area[POLY_INTERSECTION]), double(tol));
  EXPECT_NEAR(double(area[POLY_XOR]), double(area[POLY_UNION] - area[POLY_INTERSECTION]), double(tol));

  // Points away from every boundary must fall on the right side of each result.
  int32_t lo = INT_MAX, hi = INT_MIN;
  for (const PolyContour* c : Contours(a.set)) lo = std::min(lo, std::min(c->xmin, c->ymin)), hi = std::max(hi, std::max(c->xmax, c->ymax));
  for (const PolyContour* c : Contours(b.set)) lo = std::min(lo, std::min(c->xmin, c->ymin)), hi = std::max(hi, std::max(c->xmax, c->ymax));
  std::uniform_int_distribution<int64_t> coord(lo, hi);
  for (int i = 0; i < 40; ++i) {
    int32_t x = int32_t(coord(rng)), y = int32_t(coord(rng));
    if (NearBoundary(a.set, x, y, 2) || NearBoundary(b.set, x, y, 2)) continue;
    bool inA = PolyPointInSet(x, y, a.set), inB = PolyPointInSet(x, y, b.set);
    for (int op = 0; op < 4; ++op)
      EXPECT_EQ(PolyPointInSet(x, y, r[op].set), Wanted(op, inA, inB))
          << "op " << op << " at " << x << "," << y << "\nresult:\n" << Describe(r[op].set);
  }

  // A with itself.
  const long double tolA = 4 * Perimeter(a.set) + 16;
  SetHolder self;
  ASSERT_EQ(PolyBooleanOp(a.set, a.set, self.out(), POLY_UNION), POLY_OK);
  EXPECT_TRUE(WellFormed(self.set));
  EXPECT_NEAR(double(SetArea2(self.set)), double(areaA), double(tolA));
  ASSERT_EQ(PolyBooleanOp(a.set, a.set, self.out(), POLY_INTERSECTION), POLY_OK);
  EXPECT_TRUE(WellFormed(self.set));
  EXPECT_NEAR(double(SetArea2(self.set)), double(areaA), double(tolA));
  ASSERT_EQ(PolyBooleanOp(a.set, a.set, self.out(), POLY_DIFFERENCE), POLY_OK);
  EXPECT_EQ(self.set, nullptr);
  ASSERT_EQ(PolyBooleanOp(a.set, a.set, self.out(), POLY_XOR), POLY_OK);
  EXPECT_EQ(self.set, nullptr);
}

struct PropertyCase {
  const char* name;
  Shape shape;
  int trials;
};

class BooleanIdentities : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(BooleanIdentities, HoldOverRandomPolygons) {
  std::mt19937_64 rng(0x9e3779b97f4a7c15ULL);
  for (int t = 0; t < GetParam().trials; ++t) {
    CheckPair(rng, GetParam().shape, t);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BooleanIdentities,
    ::testing::Values(
        // Whole int32 range: coordinates up to about +-2.1e9.
        PropertyCase{"full_range", {1000000000, 1100000000, 3, 12, true}, 400},
        PropertyCase{"mid_range", {2000000, 3000000, 3, 40, true}, 200},
        // A tight grid: many shared vertices, collinear edges and snapped crossings.
        PropertyCase{"small_grid", {6, 8, 3, 7, false}, 1000}),
    [](const testing::TestParamInfo<PropertyCase>& i) { return std::string(i.param.name); });

}  // namespace
