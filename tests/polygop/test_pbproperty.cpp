// Identities of the Boolean operations over random polygons, up to the int32 range.
#include "support_poly.h"

#include <climits>
#include <cmath>
#include <algorithm>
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

int Orient(const Pt& a, const Pt& b, const Pt& c) {
  __int128 v = (__int128)((int64_t)b.first - a.first) * ((int64_t)c.second - a.second) -
               (__int128)((int64_t)b.second - a.second) * ((int64_t)c.first - a.first);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Segments ab and cd cross at a point inside both.
bool Cross(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  return Orient(a, b, c) * Orient(a, b, d) < 0 && Orient(c, d, a) * Orient(c, d, b) < 0;
}

__int128 LoopArea2(const Ring& r) {
  __int128 a = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const Pt& u = r[(i + r.size() - 1) % r.size()];
    a += (__int128)((int64_t)r[i].second + u.second) * ((int64_t)u.first - r[i].first);
  }
  return a;
}

// Rounding a star to the grid can spoil it. Valid input may touch itself at a
// repeated vertex, but must not cross itself, put a vertex inside another edge, or
// form a lobe turning the other way (that would cover some area twice).
bool Valid(const Ring& r) {
  size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const Pt &a = r[i], &b = r[(i + 1) % n];
    if (a == b) return false;
    for (size_t j = 0; j < n; ++j) {
      const Pt& c = r[j];
      if (c != a && c != b && Orient(a, b, c) == 0 && std::min(a.first, b.first) <= c.first &&
          c.first <= std::max(a.first, b.first) && std::min(a.second, b.second) <= c.second &&
          c.second <= std::max(a.second, b.second))
        return false;
    }
    for (size_t j = i + 2; j < n; ++j)
      if (Cross(a, b, r[j], r[(j + 1) % n])) return false;
  }
  const __int128 whole = LoopArea2(r);
  Ring stack;
  for (const Pt& p : r) {
    auto it = std::find(stack.begin(), stack.end(), p);
    if (it == stack.end()) {
      stack.push_back(p);
      continue;
    }
    Ring loop(it, stack.end());
    if ((LoopArea2(loop) > 0) != (whole > 0) && LoopArea2(loop) != 0) return false;
    stack.erase(it + 1, stack.end());
  }
  return true;
}

bool RingsCross(const Ring& a, const Ring& b) {
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j)
      if (Cross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
  return false;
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
    Ring outer = Star(rng, cx, cy, rmin, rmax, nv);
    if (!Valid(outer)) continue;
    outers.push_back(outer);
    // With six vertices or more no angle gap exceeds 1.9 rad, so the outer ring keeps
    // a clear disc of radius rmin * cos(0.95) > rmin / 2 around its centre.
    if (s.holes && nv >= 6 && rng() % 2) {
      Ring hole = Star(rng, cx, cy, rmin / 10, rmin / 4, verts(rng));
      if (Valid(hole) && !RingsCross(hole, outer)) holes.push_back(hole);
    }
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
    EXPECT_TRUE(CoveredOnce(r[op].set)) << "op " << op;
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

class PolyBooleanIdentities : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PolyBooleanIdentities, HoldOverRandomPolygons) {
  std::mt19937_64 rng(0x9e3779b97f4a7c15ULL);
  for (int t = 0; t < GetParam().trials; ++t) {
    CheckPair(rng, GetParam().shape, t);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PolyBooleanIdentities,
    ::testing::Values(
        // Whole int32 range: coordinates up to about +-2.1e9.
        PropertyCase{"full_range", {1000000000, 1100000000, 3, 24, true}, 400},
        PropertyCase{"small_coords", {20, 40, 3, 40, true}, 1500},
        // A tight grid: many shared vertices, collinear edges and snapped crossings.
        PropertyCase{"small_grid", {3, 5, 3, 20, false}, 4000}),
    [](const testing::TestParamInfo<PropertyCase>& i) { return std::string(i.param.name); });

}  // namespace
