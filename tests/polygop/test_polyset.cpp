// Contours and polygon sets: normalising, orientation, containment, copies.
#include "polygop/pbinternal.h"
#include "support_poly.h"

#include <climits>

namespace {

// One table row: an input ring, whether PolyNormalizeContour should accept it, and how many
// vertices should remain when it does. The vertex count is only checked for accepted rows.
struct NormalizeCase {
  const char* name;
  Ring in;
  bool ok;
  size_t vertices;
};

TEST(PolyNormalize, CleansAndOrients) {
  // Cleaning drops points that add no corner. In "spike" the detour (4,0)->(6,0)->(4,0) collapses,
  // leaving the four corners. In "there and back" nothing with area survives, so that ring is
  // rejected.
  const NormalizeCase cases[] = {
      {"square", Square(0, 0, 4, 4), true, 4},
      {"point mid-side", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 4},
      {"repeated point", {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 4},
      {"repeated first point", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, true, 4},
      {"spike", {{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 4},
      {"three collinear", {{0, 0}, {1, 1}, {2, 2}}, false, 0},
      {"two points", {{0, 0}, {5, 5}}, false, 0},
      {"there and back", {{0, 0}, {5, 0}, {9, 0}, {5, 0}}, false, 0},
      // Products of these differences leave the 64-bit range.
      {"collinear at int32 ends", {{INT_MIN, INT_MIN}, {0, 0}, {INT_MAX, INT_MAX}}, false, 0},
      {"huge square with mid-side point",
       {{INT_MIN, INT_MIN}, {0, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}}, true, 4},
  };
  // Each row gets its own contour, freed at the end of its iteration, so rows share no state.
  for (const NormalizeCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    PolyContour* c = RawContour(tc.in);
    bool ok = PolyNormalizeContour(c);
    EXPECT_EQ(ok, tc.ok);
    if (ok) {
      EXPECT_EQ(Points(c).size(), tc.vertices);
      EXPECT_EQ(c->count, int(tc.vertices));
      EXPECT_TRUE(c->flags & POLY_CONTOUR_CCW);
      // The box is rebuilt from what is left.
      EXPECT_EQ(c->xmin, tc.in[0].first);
      EXPECT_EQ(c->ymin, tc.in[0].second);
    }
    // PolyFreeContour takes the address of the pointer and sets it to null.
    PolyFreeContour(&c);
    EXPECT_EQ(c, nullptr);
  }
}

// The input runs clockwise, so normalizing accepts it but leaves POLY_CONTOUR_CCW clear. Reversing
// sets the flag, keeps the same first vertex and walks the ring the other way.
TEST(PolyNormalize, ClockwiseAndReverse) {
  PolyContour* c = RawContour({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
  ASSERT_TRUE(PolyNormalizeContour(c));
  EXPECT_FALSE(c->flags & POLY_CONTOUR_CCW);
  PolyVertex* first = c->first;
  PolyReverseContour(c);
  EXPECT_TRUE(c->flags & POLY_CONTOUR_CCW);
  EXPECT_EQ(c->first, first);
  EXPECT_EQ(Points(c), (Ring{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  PolyFreeContour(&c);
}

TEST(PolyNormalize, FigureEightWithZeroAreaIsKept) {
  // Two equal lobes of opposite turn: the area sums to zero, yet it covers two triangles.
  PolyContour* c = RawContour({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  // The shoelace terms for this ring are 0, -4, 4 and 0, summing to 0, so acceptance cannot rest
  // on a nonzero area.
  EXPECT_TRUE(PolyNormalizeContour(c));
  EXPECT_EQ(c->count, 4);
  PolyFreeContour(&c);
}

TEST(PolyContour, FreeWalksTheRingWhateverTheCount) {
  PolyContour* c = RawContour(Square(0, 0, 3, 3));
  c->count = 1;  // a stale count must not leak or overrun (checked under the sanitizers)
  // Freeing has to follow the next links. With count 1 and four vertices, trusting the count would
  // leave three behind.
  PolyFreeContour(&c);
  EXPECT_EQ(c, nullptr);
  PolyFreeContour(&c);  // null is fine
}

TEST(PolyContour, CopyWithLinks) {
  PolyContour* c = RawContour(Square(0, 0, 3, 3));
  ASSERT_TRUE(PolyNormalizeContour(c));
  // With true, each copied vertex and its original point at each other through link1.
  PolyContour* k = PolyCopyContour(c, true);
  EXPECT_EQ(Points(k), Points(c));
  EXPECT_EQ(k->flags, c->flags);
  EXPECT_EQ(k->xmax, 3);
  const PolyVertex* a = c->first;
  const PolyVertex* b = k->first;
  // Both rings are walked in step for one lap of the original; the equal point lists above ensure
  // the copy is as long.
  do {
    EXPECT_EQ(a->link1, b);
    EXPECT_EQ(b->link1, a);
    a = a->next;
    b = b->next;
  } while (a != c->first);
  PolyFreeContour(&k);
  PolyFreeContour(&c);
}

TEST(PolyPointIn, StrictInside) {
  // Outer 0..10 with a hole 4..6: boundary points are out of both. (5,5) is in the outer contour
  // but in the hole. (4,5) lies on the hole's edge, so it still counts as in the set.
  SetHolder s(MakeSet({Square(0, 0, 10, 10)}, {Square(4, 4, 6, 6)}));
  const PolyContour* outer = s.set->contours;
  struct {
    int32_t x, y;
    bool inContour, inSet;
  } cases[] = {
      {5, 1, true, true},   {0, 5, false, false}, {5, 0, false, false}, {10, 5, false, false},
      {5, 10, false, false}, {0, 0, false, false}, {5, 5, true, false},  {4, 5, true, true},
      {11, 5, false, false}, {-1, -1, false, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.x << "," << tc.y);
    EXPECT_EQ(PolyPointInContour(tc.x, tc.y, outer), tc.inContour);
    EXPECT_EQ(PolyPointInSet(tc.x, tc.y, s.set), tc.inSet);
  }
  EXPECT_FALSE(PolyPointInContour(1, 1, nullptr));
  EXPECT_FALSE(PolyPointInSet(1, 1, nullptr));
}

TEST(PolyPointIn, HugeCoordinates) {
  SetHolder s(MakeSet({{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN + 1}, {INT_MAX, INT_MAX}, {INT_MIN + 1, INT_MAX}}}));
  EXPECT_TRUE(PolyPointInSet(0, 0, s.set));
  // The bottom edge rises by one unit over the whole width.
  EXPECT_TRUE(PolyPointInSet(INT_MAX - 1, INT_MIN + 1, s.set));
  // At x = INT_MAX-2 the bottom edge stands at INT_MIN plus (2^32-3)/(2^32-1), just under one
  // unit, so y = INT_MIN is below it. Likewise INT_MIN+1 at x = INT_MAX-1 is just above the edge.
  EXPECT_FALSE(PolyPointInSet(INT_MAX - 2, INT_MIN, s.set));
}

// The 10..90 square lies inside 0..100 yet becomes a second polygon. The 40..60 hole then joins
// that inner polygon, not the first one.
TEST(PolyAddContour, HolesGoToTheInnermostOuter) {
  PolyPolygon* set = nullptr;
  AddRing(&set, Square(0, 0, 100, 100));
  AddRing(&set, Square(10, 10, 90, 90));  // an island standing in a hole of nothing: its own polygon
  AddRing(&set, Square(40, 40, 60, 60), true);
  ASSERT_EQ(PolygonCount(set), 2);
  EXPECT_EQ(set->contours->next, nullptr);
  ASSERT_NE(set->next->contours->next, nullptr);
  // The hole is expected in clockwise order.
  EXPECT_TRUE(SameRing(Points(set->next->contours->next), {{40, 40}, {40, 60}, {60, 60}, {60, 40}}));
  PolyFreePolygonSet(&set);
  EXPECT_EQ(set, nullptr);
}

// The hole's first vertex touches the outer contour at (5,0). The asserts below make sure that
// vertex comes first after normalizing, so placement cannot be decided by it.
TEST(PolyAddContour, HoleTouchingItsOuterAtTheFirstVertex) {
  PolyPolygon* set = nullptr;
  AddRing(&set, Square(0, 0, 10, 10));
  // A triangle hole whose first vertex lies on the outer contour's bottom edge.
  PolyContour* hole = RawContour({{5, 0}, {3, 4}, {7, 4}});
  ASSERT_TRUE(PolyNormalizeContour(hole));
  ASSERT_FALSE(hole->flags & POLY_CONTOUR_CCW);
  ASSERT_EQ(hole->first->x, 5);
  ASSERT_EQ(hole->first->y, 0);
  EXPECT_NO_THROW(PolyAddContour(&set, hole));
  EXPECT_EQ(set->contours->next, hole);
  EXPECT_TRUE(WellFormed(set));
  PolyFreePolygonSet(&set);
}

// The hole fits no outer contour, first in an empty set, then beside a disjoint 10..20 square.
// Each time an int code is thrown.
TEST(PolyAddContour, HoleInNoOuterRaises3) {
  PolyPolygon* set = nullptr;
  PolyContour* hole = RawContour({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
  ASSERT_TRUE(PolyNormalizeContour(hole));
  EXPECT_THROW(
      {
        try {
          PolyAddContour(&set, hole);
        } catch (int code) {
          EXPECT_EQ(code, POLY_ERR_HOLE);
          // Rethrowing lets EXPECT_THROW see the int after the code is checked.
          throw;
        }
      },
      int);
  AddRing(&set, Square(10, 10, 20, 20));
  EXPECT_THROW(PolyAddContour(&set, hole), int);  // beside the only outer contour
  PolyFreeContour(&hole);
  PolyFreePolygonSet(&set);
}

TEST(PolyContourInSet, TouchingVerticesDoNotDecide) {
  // Sharing vertices with the outer is allowed. A ring equal to the outer, inside the hole,
  // outside, or crossing the outer is not in the set.
  SetHolder s(MakeSet({Square(0, 0, 10, 10)}, {Square(6, 6, 9, 9)}));
  struct {
    const char* name;
    Ring ring;
    bool in;
  } cases[] = {
      {"strictly inside", Square(1, 1, 3, 3), true},
      {"sharing a corner of the outer", Square(0, 0, 3, 3), true},
      {"sharing the whole outer", Square(0, 0, 10, 10), false},
      {"inside the hole", Square(7, 7, 8, 8), false},
      {"outside", Square(20, 20, 30, 30), false},
      {"crossing the outer", Square(5, 5, 15, 8), false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    PolyContour* c = RawContour(tc.ring);
    ASSERT_TRUE(PolyNormalizeContour(c));
    EXPECT_EQ(PolyContourInSet(c, s.set), tc.in);
    PolyFreeContour(&c);
  }
}

TEST(PolyCopy, SetCopyKeepsOrderAndSkipsEmptyPolygons) {
  SetHolder s(MakeSet({Square(0, 0, 10, 10), Square(20, 0, 30, 10)}, {Square(2, 2, 4, 4)}));
  // Add a polygon without contours at the end of the list.
  PolyPolygon* empty = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
  // The list is circular and doubly linked with s.set as its head, so linking in before the head
  // puts the empty polygon at the end.
  empty->next = s.set;
  empty->prev = s.set->prev;
  s.set->prev->next = empty;
  s.set->prev = empty;
  SetHolder copy(PolyCopyPolygonSet(s.set));
  ASSERT_EQ(PolygonCount(copy.set), 2);
  EXPECT_TRUE(WellFormed(copy.set));
  EXPECT_EQ(SetArea2(copy.set), SetArea2(s.set));
  EXPECT_EQ(Points(copy.set->contours), Points(s.set->contours));
  EXPECT_EQ(Points(copy.set->contours->next), Points(s.set->contours->next));

  // A lone contourless polygon links to itself; both copy functions give null for it.
  PolyPolygon* lone = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
  lone->next = lone->prev = lone;
  EXPECT_EQ(PolyCopyPolygonSet(lone), nullptr);
  EXPECT_EQ(PolyCopyPolygon(lone), nullptr);
  PolyFreePolygonSet(&lone);
}

TEST(PolySweepCheck, InconsistentStateIsReportedAsCode2) {
  // Vertices without crossing nodes after a sweep mean the sweep went wrong.
  SetHolder s(MakeSet({Square(0, 0, 10, 10)}));
  testing::internal::CaptureStdout();
  // Starting at -1 makes a call that throws nothing fail the check below.
  int code = -1;
  try {
    PolyVerifySweep(s.set, nullptr);
  } catch (int c) {
    code = c;
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, POLY_ERR_CONSISTENCY);
  EXPECT_NE(out.find("vm_dbg mismatch of calc in"), std::string::npos);
}

}  // namespace
