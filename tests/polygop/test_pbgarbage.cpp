// Malformed operands (self-crossing rings, overlapping polygons, repeated points):
// the operation must end with a code and a sound result, never crash or hang.
#include "support_poly.h"

#include <climits>
#include <cstdlib>
#include <random>

namespace {

// Polygons are linked directly, without containment checks, as a careless caller might.
PolyPolygon* GarbageSet(std::mt19937& rng, int32_t span) {
  std::uniform_int_distribution<int32_t> coord(-span, span);
  std::uniform_int_distribution<int> verts(1, 9), polys(1, 3), holes(0, 2);
  PolyPolygon* set = nullptr;
  for (int p = polys(rng); p > 0; --p) {
    PolyPolygon* poly = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
    if (!set) {
      poly->next = poly->prev = poly;
      set = poly;
    } else {
      poly->next = set;
      poly->prev = set->prev;
      set->prev->next = poly;
      set->prev = poly;
    }
    PolyContour** tail = &poly->contours;
    for (int k = 1 + holes(rng); k > 0; --k) {
      PolyContour* c = nullptr;
      for (int v = verts(rng); v > 0; --v) {
        int32_t x = coord(rng), y = coord(rng);
        PolyAddVertex(&c, x, y);
        if (rng() % 4 == 0) PolyAddVertex(&c, x, y);  // repeated point
      }
      PolyNormalizeContour(c);  // whatever it says, the ring is handed over
      if (rng() % 3 == 0) c->flags ^= POLY_CONTOUR_CCW;
      *tail = c;
      tail = &c->next;
    }
  }
  return set;
}

TEST(PolyBooleanGarbage, EndsWithACodeAndASoundResult) {
  std::mt19937 rng(777);
  const int32_t spans[] = {3, 20, INT_MAX};
  for (int32_t span : spans) {
    for (int trial = 0; trial < 300; ++trial) {
      SCOPED_TRACE(testing::Message() << "span " << span << " trial " << trial);
      SetHolder a(GarbageSet(rng, span));
      SetHolder b(GarbageSet(rng, span));
      for (int op = 0; op < 4; ++op) {
        SetHolder r;
        int code = PolyBooleanOp(a.set, b.set, r.out(), op);
        EXPECT_TRUE(code == POLY_OK || code == POLY_ERR_HOLE || code == POLY_ERR_CONSISTENCY) << code;
        if (code != POLY_OK) {
          EXPECT_EQ(r.set, nullptr);
        }
        for (const PolyContour* c : Contours(r.set)) {
          ASSERT_EQ(int(Points(c).size()), c->count);
          ASSERT_GE(c->count, 3);
        }
      }
    }
  }
}

}  // namespace
