// Results of every operation cover each point of the plane at most once: their
// polygons overlap neither each other nor themselves, also after snap rounding.
#include "support_poly.h"

#include <algorithm>
#include <random>

namespace {

const char* OpName(int op) {
  static const char* names[] = {"union", "intersection", "difference", "xor"};
  return names[op];
}

void CheckAllOperations(const PolyPolygon* a, const PolyPolygon* b) {
  for (int op = 0; op < 4; ++op) {
    SetHolder r;
    ASSERT_EQ(PolyBooleanOp(const_cast<PolyPolygon*>(a), const_cast<PolyPolygon*>(b), r.out(), op), POLY_OK)
        << OpName(op);
    EXPECT_TRUE(WellFormed(r.set)) << OpName(op);
    EXPECT_TRUE(CoveredOnce(r.set)) << OpName(op);
  }
}

// Reported as overlapping after snap rounding: holes share vertices with their outer
// contours or touch them mid-edge, and crossings snap onto vertices of the other set.
TEST(PolyCoverage, SnappedCrossingsNearSharedVertices) {
  SetHolder a(MakeSet({{{-5, -5}, {-2, -5}, {-1, -8}, {-1, -5}, {2, -5}, {2, -4}, {1, -3}, {1, -2}, {2, -1},
                        {3, -3}, {6, 2}, {6, 3}, {4, 3}, {4, 4}, {2, 4}, {-2, 5}, {0, 6}, {3, 5}, {2, 6},
                        {-6, 6}, {-5, 5}, {-4, 3}, {-3, -1}, {-5, 1}, {-7, 6}, {-8, -4}, {-8, -8}}},
                      {{{-3, -1}, {-3, -2}, {-4, -2}}}));
  SetHolder b(MakeSet({{{-3, -4}, {-1, -7}, {-1, -3}, {0, -3}, {3, -7}, {6, -7}, {1, -2}, {7, -4}, {6, 1},
                        {8, -1}, {7, 2}, {8, 3}, {6, 4}, {8, 5}, {4, 5}, {1, 8}, {1, 4}, {-1, 4}, {-4, 6},
                        {-5, 4}, {-5, 3}, {-6, 0}, {-6, -1}, {-8, -7}}},
                      {{{1, 7}, {3, 6}, {3, 5}}, {{1, -1}, {3, 0}, {4, 0}, {5, -2}}}));
  ASSERT_TRUE(CoveredOnce(a.set));
  ASSERT_TRUE(CoveredOnce(b.set));
  CheckAllOperations(a.set, b.set);
  CheckAllOperations(b.set, a.set);
}

// A simple polygon through n random grid points: crossing edges are uncrossed
// (reversing the run between them) until none is left.
Ring RandomSimpleRing(std::mt19937& rng, int lo, int hi, int n) {
  std::uniform_int_distribution<int> coord(lo, hi);
  Ring r;
  while (int(r.size()) < n) {
    Pt p(coord(rng), coord(rng));
    if (std::find(r.begin(), r.end(), p) == r.end()) r.push_back(p);
  }
  auto orient = [](const Pt& a, const Pt& b, const Pt& c) {
    int64_t v = int64_t(b.first - a.first) * (c.second - a.second) - int64_t(b.second - a.second) * (c.first - a.first);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
  };
  for (int pass = 0; pass < 1000; ++pass) {
    bool changed = false;
    for (size_t i = 0; i < r.size() && !changed; ++i)
      for (size_t j = i + 2; j < r.size() && !changed; ++j) {
        if (i == 0 && j + 1 == r.size()) continue;
        const Pt &a = r[i], &b = r[i + 1], &c = r[j], &d = r[(j + 1) % r.size()];
        if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) {
          std::reverse(r.begin() + long(i) + 1, r.begin() + long(j) + 1);
          changed = true;
        }
      }
    if (!changed) break;
  }
  return r;
}

// A random set in the square [-8, 8]: up to three outer rings and two holes, kept only
// when it covers every point at most once (rings may touch, holes may touch their outer
// ring).
PolyPolygon* RandomSmallSet(std::mt19937& rng) {
  std::uniform_int_distribution<int> verts(3, 24), outers(1, 3), holes(0, 2), small(3, 6);
  for (;;) {
    std::vector<Ring> os, hs;
    for (int k = outers(rng); k > 0; --k) os.push_back(RandomSimpleRing(rng, -8, 8, verts(rng)));
    for (int k = holes(rng); k > 0; --k) hs.push_back(RandomSimpleRing(rng, -8, 8, small(rng)));
    PolyPolygon* set = nullptr;
    bool ok = true;
    auto add = [&](const Ring& ring, bool hole) {
      PolyContour* c = RawContour(ring);
      if (!PolyNormalizeContour(c)) {
        PolyFreeContour(&c);
        ok = false;
        return;
      }
      if (((c->flags & POLY_CONTOUR_CCW) != 0) == hole) PolyReverseContour(c);
      try {
        PolyAddContour(&set, c);
      } catch (int) {
        PolyFreeContour(&c);
        ok = false;
      }
    };
    for (const Ring& o : os) add(o, false);
    for (const Ring& h : hs) add(h, true);
    if (ok && set) {
      Coverage cov = MeasureCoverage(set);
      if (cov.minWinding >= 0 && cov.maxWinding <= 1) return set;
    }
    PolyFreePolygonSet(&set);
  }
}

TEST(PolyCoverage, RandomSmallSetsNeverOverlapAfterSnapping) {
  std::mt19937 rng(20261212);
  for (int trial = 0; trial < 1500; ++trial) {
    SetHolder a(RandomSmallSet(rng));
    SetHolder b(RandomSmallSet(rng));
    SCOPED_TRACE(testing::Message() << "trial " << trial << "\nA:\n" << Describe(a.set) << "B:\n" << Describe(b.set));
    CheckAllOperations(a.set, b.set);
    if (HasFailure()) return;
  }
}

}  // namespace
