// Sets built from random grid rectangles, checked cell by cell against bitmaps.
// Every crossing lies on the grid, so results must be exact: equal areas, no tolerance.
#include "support_poly.h"

#include <climits>
#include <random>

namespace {

// Rectangle corners take indices 0 to kCells inclusive, so a grid of kCells cells has kCells + 1
// lines per axis.
constexpr int kCells = 8;
typedef std::vector<bool> Bitmap;  // kCells * kCells, cell (i, j) at j * kCells + i

struct Grid {
  int64_t origin, step;  // step even, so cell centres are grid points
  int32_t At(int i) const { return int32_t(origin + int64_t(i) * step); }
  // The centre is half a step past the cell's lower grid line, so it lies strictly inside the cell
  // and never on an edge. With Grid{0, 2}, cell 3 spans 6 to 8 and its centre is 7.
  int32_t Centre(int i) const { return int32_t(origin + int64_t(i) * step + step / 2); }
};

// Unites random rectangles one by one with the operation under test itself.
PolyPolygon* RandomRegion(std::mt19937& rng, const Grid& g, Bitmap& bits) {
  std::uniform_int_distribution<int> coord(0, kCells), count(1, 6);
  bits.assign(kCells * kCells, false);
  PolyPolygon* set = nullptr;
  // A region can end up null when every drawn rectangle is empty, and its bitmap is then all
  // false.
  for (int k = count(rng); k > 0; --k) {
    int x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Empty rectangles are skipped before their cells are marked, so the bitmap and the set stay
    // in step.
    if (x0 == x1 || y0 == y1) continue;
    for (int j = y0; j < y1; ++j)
      for (int i = x0; i < x1; ++i) bits[j * kCells + i] = true;
    SetHolder rect(MakeSet({Square(g.At(x0), g.At(y0), g.At(x1), g.At(y1))}));
    PolyPolygon* merged = nullptr;
    // The first union has a null left operand. The previous set is freed whatever the code is, and
    // EXPECT lets the loop go on.
    int code = PolyBooleanOp(set, rect.set, &merged, POLY_UNION);
    PolyFreePolygonSet(&set);
    EXPECT_EQ(code, POLY_OK);
    set = merged;
  }
  return set;
}

::testing::AssertionResult Matches(const PolyPolygon* set, const Bitmap& bits, const Grid& g) {
  if (!WellFormed(set)) return WellFormed(set);
  // SetArea2 is compared as a doubled area. At step 536870910 one cell is about 5.76e17, and 64
  // cells come to about 3.7e19, which is past the int64 limit, hence __int128.
  __int128 cellArea2 = (__int128)2 * g.step * g.step;
  __int128 want = 0;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      bool in = PolyPointInSet(g.Centre(i), g.Centre(j), set);
      if (in != bits[j * kCells + i])
        return ::testing::AssertionFailure() << "cell " << i << "," << j << " is " << (in ? "in" : "out") << "\n"
                                             << Describe(set);
      if (bits[j * kCells + i]) want += cellArea2;
    }
  if (SetArea2(set) != want) return ::testing::AssertionFailure() << "area differs\n" << Describe(set);
  return ::testing::AssertionSuccess();
}

class PolyGridRegions : public ::testing::TestWithParam<Grid> {};

TEST_P(PolyGridRegions, EveryOperationMatchesTheBitmaps) {
  const Grid g = GetParam();
  // A fixed seed gives both grid scales the same rectangle layouts.
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    Bitmap ba, bb;
    SetHolder a(RandomRegion(rng, g, ba));
    SetHolder b(RandomRegion(rng, g, bb));
    ASSERT_TRUE(Matches(a.set, ba, g));
    ASSERT_TRUE(Matches(b.set, bb, g));
    for (int op = 0; op < 4; ++op) {
      SCOPED_TRACE(testing::Message() << "op " << op << "\nA:\n" << Describe(a.set) << "B:\n" << Describe(b.set));
      Bitmap want(kCells * kCells);
      for (size_t c = 0; c < want.size(); ++c) {
        bool x = ba[c], y = bb[c];
        // The last branch covers every other op value as xor.
        want[c] = op == POLY_UNION ? (x || y) : op == POLY_INTERSECTION ? (x && y) : op == POLY_DIFFERENCE ? (x && !y) : (x != y);
      }
      SetHolder r;
      ASSERT_EQ(PolyBooleanOp(a.set, b.set, r.out(), op), POLY_OK);
      ASSERT_TRUE(Matches(r.set, want, g));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PolyGridRegions,
                         ::testing::Values(Grid{0, 2},
                                           // Spanning the whole int32 range.
                                           Grid{INT_MIN, 536870910}));

}  // namespace
