// Boolean operations on small hand-made sets whose results are known exactly.
#include "support_poly.h"

#include <climits>
#include <cstdlib>

namespace {

const char* OpName(int op) {
  static const char* names[] = {"union", "intersection", "difference", "xor"};
  return op >= 0 && op < 4 ? names[op] : "?";
}

struct PolyBoolean : ::testing::Test {
  // Runs the operation and checks the shape of what comes back.
  PolyPolygon* Run(PolyPolygon* a, PolyPolygon* b, int op, int expectCode = POLY_OK) {
    int code = PolyBooleanOp(a, b, result.out(), op);
    EXPECT_EQ(code, expectCode) << OpName(op);
    EXPECT_TRUE(WellFormed(result.set)) << OpName(op);
    return result.set;
  }
  SetHolder result;
};

TEST_F(PolyBoolean, SquaresOverlappingAtACorner) {
  SetHolder a(MakeSet({Square(0, 0, 2, 2)}));
  SetHolder b(MakeSet({Square(1, 1, 3, 3)}));

  Run(a.set, b.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(result.set->contours->next, nullptr);
  EXPECT_TRUE(SameRing(Points(result.set->contours),
                       {{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}}));

  Run(a.set, b.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{1, 1}, {2, 1}, {2, 2}, {1, 2}}));

  Run(a.set, b.set, POLY_DIFFERENCE);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));

  Run(b.set, a.set, POLY_DIFFERENCE);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {2, 2}}));

  Run(a.set, b.set, POLY_XOR);
  EXPECT_EQ(SetArea2(result.set), 2 * 6);

  // The operands keep their geometry.
  EXPECT_EQ(Points(a.set->contours), Square(0, 0, 2, 2));
  EXPECT_EQ(Points(b.set->contours), Square(1, 1, 3, 3));
}

TEST_F(PolyBoolean, InnerSquare) {
  SetHolder outer(MakeSet({Square(0, 0, 10, 10)}));
  SetHolder inner(MakeSet({Square(3, 3, 6, 6)}));

  Run(outer.set, inner.set, POLY_DIFFERENCE);
  ASSERT_EQ(PolygonCount(result.set), 1);
  const PolyContour* hole = result.set->contours->next;
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->next, nullptr);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(0, 0, 10, 10)));
  EXPECT_TRUE(SameRing(Points(hole), {{3, 3}, {3, 6}, {6, 6}, {6, 3}}));

  Run(outer.set, inner.set, POLY_XOR);
  ASSERT_EQ(PolygonCount(result.set), 1);
  ASSERT_NE(result.set->contours->next, nullptr);
  EXPECT_TRUE(SameRing(Points(result.set->contours->next), {{3, 3}, {3, 6}, {6, 6}, {6, 3}}));

  Run(outer.set, inner.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(result.set->contours->next, nullptr);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(0, 0, 10, 10)));

  Run(outer.set, inner.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(3, 3, 6, 6)));

  Run(inner.set, outer.set, POLY_DIFFERENCE);
  EXPECT_EQ(result.set, nullptr);
}

TEST_F(PolyBoolean, DisjointSquares) {
  SetHolder a(MakeSet({Square(0, 0, 2, 2)}));
  SetHolder b(MakeSet({Square(5, 0, 7, 2)}));
  Run(a.set, b.set, POLY_XOR);
  ASSERT_EQ(PolygonCount(result.set), 2);
  EXPECT_EQ(Points(result.set->contours), Square(0, 0, 2, 2));
  EXPECT_EQ(Points(result.set->next->contours), Square(5, 0, 7, 2));
  Run(a.set, b.set, POLY_INTERSECTION);
  EXPECT_EQ(result.set, nullptr);
  Run(a.set, b.set, POLY_DIFFERENCE);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(Points(result.set->contours), Square(0, 0, 2, 2));
}

TEST_F(PolyBoolean, SquaresSharingAnEdge) {
  SetHolder a(MakeSet({Square(0, 0, 2, 2)}));
  SetHolder b(MakeSet({Square(2, 0, 4, 2)}));
  Run(a.set, b.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(0, 0, 4, 2)));
  Run(a.set, b.set, POLY_INTERSECTION);
  EXPECT_EQ(result.set, nullptr);
  Run(a.set, b.set, POLY_DIFFERENCE);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(0, 0, 2, 2)));
  Run(a.set, b.set, POLY_XOR);
  EXPECT_EQ(SetArea2(result.set), 2 * 8);

  // Part of an edge shared, running the same way: the overlap is the shared strip's square.
  SetHolder c(MakeSet({Square(0, 0, 4, 2)}));
  SetHolder d(MakeSet({Square(1, 0, 3, 5)}));
  Run(c.set, d.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(1, 0, 3, 2)));
  Run(c.set, d.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(SetArea2(result.set), 2 * (8 + 6));
  EXPECT_EQ(Points(result.set->contours).size(), 8u);
}

TEST_F(PolyBoolean, ContourTouchingNothingIsTakenOrDroppedWhole) {
  // a: two squares, the second far from b; b overlaps the first.
  SetHolder a(MakeSet({Square(0, 0, 4, 4), Square(20, 20, 24, 24)}));
  SetHolder b(MakeSet({Square(2, 2, 6, 6)}));
  struct {
    int op;
    bool farSquareKept;
    int area;
  } cases[] = {
      {POLY_UNION, true, 16 + 16 + 16 - 4},
      {POLY_INTERSECTION, false, 4},
      {POLY_DIFFERENCE, true, 12 + 16},
      {POLY_XOR, true, 12 + 12 + 16},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(OpName(tc.op));
    Run(a.set, b.set, tc.op);
    EXPECT_EQ(SetArea2(result.set), 2 * tc.area);
    bool found = false;
    for (const PolyContour* c : Contours(result.set)) found |= SameRing(Points(c), Square(20, 20, 24, 24));
    EXPECT_EQ(found, tc.farSquareKept);
  }
}

TEST_F(PolyBoolean, EmptyOperands) {
  SetHolder a(MakeSet({Square(0, 0, 2, 2)}));
  // An operand made only of polygons without contours is empty, not a failure.
  PolyPolygon* hollow = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
  hollow->next = hollow->prev = hollow;
  SetHolder hollowHolder(hollow);
  struct {
    bool firstSet, secondSet, hollowSecond;
    int op;
    bool hasResult;
  } cases[] = {
      {true, false, false, POLY_UNION, true},         {true, false, false, POLY_INTERSECTION, false},
      {true, false, false, POLY_DIFFERENCE, true},    {true, false, false, POLY_XOR, true},
      {false, true, false, POLY_UNION, true},         {false, true, false, POLY_INTERSECTION, false},
      {false, true, false, POLY_DIFFERENCE, false},   {false, true, false, POLY_XOR, true},
      {false, false, false, POLY_UNION, false},       {true, false, true, POLY_UNION, true},
      {true, false, true, POLY_INTERSECTION, false},  {true, false, true, POLY_DIFFERENCE, true},
      {true, false, false, 7, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << OpName(tc.op) << " first " << tc.firstSet << " second "
                                    << tc.secondSet << " hollow " << tc.hollowSecond);
    PolyPolygon* x = tc.firstSet ? a.set : nullptr;
    PolyPolygon* y = tc.secondSet ? a.set : (tc.hollowSecond ? hollow : nullptr);
    Run(x, y, tc.op);
    if (tc.hasResult) {
      ASSERT_EQ(PolygonCount(result.set), 1);
      EXPECT_NE(result.set, a.set);
      EXPECT_EQ(Points(result.set->contours), Square(0, 0, 2, 2));
    } else {
      EXPECT_EQ(result.set, nullptr);
    }
  }
}

TEST_F(PolyBoolean, ZeroLengthEdgesAreDropped) {
  // A ring with a repeated point, handed over without normalising.
  PolyContour* c = RawContour({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}});
  c->flags |= POLY_CONTOUR_CCW;
  PolyPolygon* raw = nullptr;
  PolyAddContour(&raw, c);
  SetHolder a(raw);
  SetHolder b(MakeSet({Square(2, 2, 6, 6)}));
  Run(a.set, b.set, POLY_UNION);
  EXPECT_EQ(SetArea2(result.set), 2 * 28);
  Run(a.set, b.set, POLY_INTERSECTION);
  EXPECT_EQ(SetArea2(result.set), 2 * 4);
}

TEST_F(PolyBoolean, CrossingsRoundToTheNearestGridPoint) {
  // Diagonals crossing at (2.5, 1.5): rounded halves upwards to (3, 2).
  SetHolder a(MakeSet({{{0, 0}, {5, 3}, {0, 3}}}));
  SetHolder b(MakeSet({{{0, 3}, {5, 0}, {5, 3}}}));
  Run(a.set, b.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{3, 2}, {5, 3}, {0, 3}}));
  // Negative half: crossing at (-2.5, 1) goes to (-2, 1).
  SetHolder c(MakeSet({{{-5, 0}, {0, 2}, {-5, 2}}}));
  SetHolder d(MakeSet({{{-5, 2}, {0, 0}, {0, 2}}}));
  Run(c.set, d.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{-2, 1}, {0, 2}, {-5, 2}}));
}

TEST_F(PolyBoolean, CrossingAtAVertexIsNotACrossing) {
  // b's diagonal passes exactly through a's corner (4, 4): no crossing event there,
  // the corner's hot pixel puts a vertex on the diagonal instead.
  SetHolder a(MakeSet({Square(0, 0, 4, 4)}));
  SetHolder b(MakeSet({{{2, 2}, {6, 2}, {6, 6}}}));
  Run(a.set, b.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 6}, {4, 4}, {0, 4}}));
  Run(a.set, b.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), {{2, 2}, {4, 2}, {4, 4}}));
}

TEST_F(PolyBoolean, SquaresTouchingAtACornerStayTwoPolygons) {
  SetHolder a(MakeSet({Square(0, 0, 2, 2)}));
  SetHolder b(MakeSet({Square(2, 2, 4, 4)}));
  Run(a.set, b.set, POLY_UNION);
  EXPECT_EQ(PolygonCount(result.set), 2);
  EXPECT_EQ(SetArea2(result.set), 2 * 8);
  Run(a.set, b.set, POLY_INTERSECTION);
  EXPECT_EQ(result.set, nullptr);
}

TEST_F(PolyBoolean, KeyholeInput) {
  // One counter-clockwise ring: a square with a slit at y = 5 leading to a hole [3,7]^2.
  Ring keyhole = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7},
                  {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}};
  SetHolder a(MakeSet({keyhole}));
  ASSERT_EQ(SetArea2(a.set), 2 * 84);

  SetHolder window(MakeSet({Square(-1, -1, 11, 11)}));
  Run(window.set, a.set, POLY_INTERSECTION);
  EXPECT_EQ(SetArea2(result.set), 2 * 84);
  EXPECT_FALSE(PolyPointInSet(5, 5, result.set));
  EXPECT_TRUE(PolyPointInSet(1, 1, result.set));

  // Filling the hole closes it; the slit leaves no trace.
  SetHolder plug(MakeSet({Square(3, 3, 7, 7)}));
  Run(a.set, plug.set, POLY_UNION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(result.set->contours->next, nullptr);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(0, 0, 10, 10)));

  // A window across the slit.
  SetHolder half(MakeSet({Square(0, 4, 10, 10)}));
  Run(a.set, half.set, POLY_INTERSECTION);
  EXPECT_EQ(SetArea2(result.set), 2 * (60 - 12));
  EXPECT_FALSE(PolyPointInSet(5, 5, result.set));
  EXPECT_TRUE(PolyPointInSet(1, 6, result.set));
  Run(a.set, half.set, POLY_DIFFERENCE);
  EXPECT_EQ(SetArea2(result.set), 2 * (40 - 4));
}

TEST_F(PolyBoolean, HugeCoordinatesAreExact) {
  // Far beyond the 64-bit range of the crossing products.
  const int32_t M = INT_MAX, m = INT_MIN;
  SetHolder a(MakeSet({Square(m, m, 1000000001, 1000000001)}));
  SetHolder b(MakeSet({Square(-1000000001, -1000000001, M, M)}));
  Run(a.set, b.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_TRUE(SameRing(Points(result.set->contours), Square(-1000000001, -1000000001, 1000000001, 1000000001)));

  // Two long diagonals crossing at a point with exact integer coordinates.
  SetHolder c(MakeSet({{{m, m}, {M, M}, {m, M}}}));
  SetHolder d(MakeSet({{{m, M - 1}, {M, m + 1}, {M, M - 1}}}));
  Run(c.set, d.set, POLY_INTERSECTION);
  ASSERT_EQ(PolygonCount(result.set), 1);
  Ring r = Points(result.set->contours);
  ASSERT_EQ(r.size(), 3u);
  bool hasCentre = false;
  for (const Pt& p : r) hasCentre |= (p == Pt{0, 0} || p == Pt{-1, -1} || p == Pt{0, -1} || p == Pt{-1, 0});
  EXPECT_TRUE(hasCentre);
}

TEST_F(PolyBoolean, FigureEightIsNotLost) {
  // A bow-tie whose lobes cancel in area: both lobes survive as outer contours.
  PolyContour* c = RawContour({{0, 0}, {4, 4}, {4, 0}, {0, 4}});
  ASSERT_TRUE(PolyNormalizeContour(c));
  PolyPolygon* s = nullptr;
  PolyAddContour(&s, c);
  SetHolder bow(s);
  SetHolder far(MakeSet({Square(10, 10, 12, 12)}));
  Run(bow.set, far.set, POLY_UNION);
  EXPECT_EQ(PolygonCount(result.set), 3);
  EXPECT_EQ(SetArea2(result.set), 2 * (4 + 4 + 4));
  SetHolder cover(MakeSet({Square(-1, -1, 5, 5)}));
  Run(cover.set, bow.set, POLY_INTERSECTION);
  EXPECT_EQ(PolygonCount(result.set), 2);
  EXPECT_EQ(SetArea2(result.set), 2 * 8);
}

TEST_F(PolyBoolean, HoleOperands) {
  // a ring with a hole, intersected and united with a bar across the hole.
  SetHolder ring(MakeSet({Square(0, 0, 10, 10)}, {Square(2, 2, 8, 8)}));
  SetHolder bar(MakeSet({Square(-2, 4, 12, 6)}));
  Run(ring.set, bar.set, POLY_UNION);
  EXPECT_EQ(SetArea2(result.set), 2 * (64 + 28 - 8));
  ASSERT_EQ(PolygonCount(result.set), 1);
  EXPECT_EQ(Contours(result.set).size(), 3u);  // the bar splits the hole in two
  Run(ring.set, bar.set, POLY_INTERSECTION);
  EXPECT_EQ(SetArea2(result.set), 2 * 8);
  EXPECT_EQ(PolygonCount(result.set), 2);
  Run(ring.set, bar.set, POLY_DIFFERENCE);
  EXPECT_EQ(SetArea2(result.set), 2 * 56);
  Run(ring.set, bar.set, POLY_XOR);
  EXPECT_EQ(SetArea2(result.set), 2 * (56 + 20));
}

TEST_F(PolyBoolean, SnappedSpikesCancelInPairs) {
  // The ring touches itself at (4, 2); snapping its edges through the hot pixels
  // (3, 3), (4, 3) and (3, 4) adds zero-width spikes that run along other edges.
  SetHolder a(MakeSet({{{5, 2}, {4, 3}, {4, 2}, {3, 4}, {3, 3}, {2, 4}, {2, 2},
                        {1, 2}, {2, 1}, {3, 1}, {3, 0}, {4, 0}, {4, 2}}}));
  Run(a.set, a.set, POLY_DIFFERENCE);
  EXPECT_EQ(result.set, nullptr) << Describe(result.set);
  Run(a.set, a.set, POLY_XOR);
  EXPECT_EQ(result.set, nullptr) << Describe(result.set);
  Run(a.set, a.set, POLY_UNION);
  SetHolder united(result.set);
  result.set = nullptr;
  Run(a.set, a.set, POLY_INTERSECTION);
  EXPECT_EQ(SetArea2(result.set), SetArea2(united.set));
}

TEST_F(PolyBoolean, EdgeAlongACancelledSpikeOfTheOther) {
  // Near (-24, 8) both operands have spikes after snapping, and an edge of b runs
  // along a cancelled spike of a: it lies inside a, not outside.
  SetHolder a(MakeSet(
      {{{31, 16}, {31, 20}, {16, 23}, {25, 35}, {4, 23}, {15, 38}, {5, 32}, {-1, 32}, {-3, 45},
        {-10, 46}, {-12, 41}, {-24, 45}, {-23, 36}, {-24, 29}, {-24, 24}, {-18, 17}, {-22, 16}, {-23, 12},
        {-39, 6}, {-23, 8}, {-34, -1}, {-30, -8}, {-16, 0}, {-15, -6}, {-9, 0}, {-7, -1}, {-4, -10},
        {0, -21}, {2, -8}, {7, -8}, {4, 3}, {24, -12}, {18, 2}, {31, 1}, {27, 11}}},
      {{{-2, 13}, {-3, 12}, {-3, 11}, {-6, 11}, {-7, 12}, {-7, 14}, {-6, 16}, {-4, 16}, {-4, 15}}}));
  SetHolder b(MakeSet(
      {{{-12, -6}, {-4, -2}, {-14, -3}, {-12, 0}, {-9, 7}, {-16, 1}, {-17, 4}, {-20, 5}, {-23, 9},
        {-25, 5}, {-28, 5}, {-29, 2}, {-30, 1}, {-36, 3}, {-31, -3}, {-31, -5}, {-39, -9}, {-36, -10},
        {-28, -10}, {-34, -18}, {-30, -18}, {-25, -13}, {-27, -24}, {-22, -26}, {-20, -17}, {-19, -14},
        {-13, -24}, {-14, -16}, {-14, -10}, {-3, -13}, {-12, -8}},
       {{30, 22}, {28, 26}, {22, 24}, {12, 34}, {5, 23}, {14, 14}, {16, 8}, {20, 3}, {26, 12}, {33, 14}}}));
  Run(a.set, b.set, POLY_DIFFERENCE);
  EXPECT_TRUE(PolyPointInSet(-20, 20, result.set));
  EXPECT_FALSE(PolyPointInSet(-5, 13, result.set));  // a's hole
  SetHolder diff(result.set);
  result.set = nullptr;
  Run(a.set, b.set, POLY_XOR);
  EXPECT_TRUE(PolyPointInSet(-20, 20, result.set));
  EXPECT_TRUE(PolyPointInSet(-25, -20, result.set));
  SetHolder both(result.set);
  result.set = nullptr;
  Run(a.set, b.set, POLY_INTERSECTION);
  __int128 inter = SetArea2(result.set);
  Run(a.set, b.set, POLY_UNION);
  // Snapping moves a's edges by less than a unit; the arrangement is shared by all results.
  EXPECT_NEAR(double(SetArea2(diff.set) + inter), double(SetArea2(a.set)), 200.0);
  EXPECT_EQ(SetArea2(both.set) + inter, SetArea2(result.set));
}

TEST_F(PolyBoolean, SegmentRunThreeTimesCancelsTheSameWayAtBothEnds) {
  // Snapping turns b's edges near (7, -1)-(8, -1) into that segment run forward,
  // back and forward again: one pair cancels, one edge stays, seen alike from both ends.
  SetHolder a(MakeSet({{{14, 6}, {11, 6}, {9, 10}, {6, 11}, {4, 11}, {-1, 10}, {-1, 9}, {0, 4}, {-2, 1},
                        {2, 1}, {-1, -4}, {4, 0}, {6, 0}, {9, -5}, {10, -1}, {11, 1}}}));
  SetHolder b(MakeSet({{{9, 2}, {8, 2}, {8, 4}, {5, 4}, {4, 3}, {4, 2}, {2, 2}, {1, 0}, {2, -2}, {6, -2},
                        {8, -1}, {7, -1}, {9, 0}}}));
  Run(a.set, b.set, POLY_INTERSECTION);
  EXPECT_TRUE(PolyPointInSet(6, 2, result.set));
  EXPECT_FALSE(PolyPointInSet(6, 6, result.set));
  EXPECT_FALSE(PolyPointInSet(2, 8, result.set));
  __int128 inter = SetArea2(result.set);
  Run(a.set, b.set, POLY_XOR);
  EXPECT_TRUE(PolyPointInSet(6, 6, result.set));
  EXPECT_FALSE(PolyPointInSet(6, 2, result.set));
  __int128 both = SetArea2(result.set);
  Run(a.set, b.set, POLY_UNION);
  EXPECT_TRUE(PolyPointInSet(6, 6, result.set));
  EXPECT_EQ(both + inter, SetArea2(result.set));
}

TEST_F(PolyBoolean, HoleLeftWithoutOuterGivesCode3) {
  // A malformed operand: its only contour runs clockwise. Taken whole into the
  // intersection it is a hole with nowhere to go.
  PolyContour* c = RawContour({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
  ASSERT_TRUE(PolyNormalizeContour(c));
  ASSERT_FALSE(c->flags & POLY_CONTOUR_CCW);
  PolyPolygon* p = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
  p->next = p->prev = p;
  p->contours = c;
  SetHolder a(p);
  SetHolder cover(MakeSet({Square(-5, -5, 10, 10)}));
  EXPECT_EQ(PolyBooleanOp(a.set, cover.set, result.out(), POLY_INTERSECTION), POLY_ERR_HOLE);
  EXPECT_EQ(result.set, nullptr);
}

}  // namespace
