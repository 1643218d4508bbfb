// Contours and polygon sets: building, normalising, containment, copying, freeing.
#include "polygop/pbinternal.h"

#include <cstdlib>

namespace {

// A new vertex is a one-element ring pointing at itself.
PolyVertex* NewVertex(int32_t x, int32_t y) {
  PolyVertex* v = static_cast<PolyVertex*>(calloc(1, sizeof(PolyVertex)));
  if (!v) throw int(POLY_ERR_MEMORY);
  v->x = x;
  v->y = y;
  v->next = v->prev = v;
  return v;
}

void Widen(PolyContour* c, int32_t x, int32_t y) {
  if (x < c->xmin) c->xmin = x;
  if (x > c->xmax) c->xmax = x;
  if (y < c->ymin) c->ymin = y;
  if (y > c->ymax) c->ymax = y;
}

// b lies on the line through a and c (also when it coincides with either).
bool Collinear(const PolyVertex* a, const PolyVertex* b, const PolyVertex* c) {
  // Compares the slopes of a-b and b-c by cross multiplication. For example, (0,0), (1,1), (2,2)
  // gives 1*1 on both sides.
  PolyWide l = PolyWide(int64_t(b->y) - a->y) * (int64_t(c->x) - b->x);
  PolyWide r = PolyWide(int64_t(c->y) - b->y) * (int64_t(b->x) - a->x);
  return l == r;
}

// An inclusive box test, which is only a necessary condition for containment.
bool BoxEncloses(const PolyContour* outer, const PolyContour* inner) {
  return outer->xmin <= inner->xmin && outer->ymin <= inner->ymin &&
         inner->xmax <= outer->xmax && inner->ymax <= outer->ymax;
}

}  // namespace

int32_t PolyRingLength(const PolyContour* c) {
  // Counts by walking the ring and never reads the count field.
  if (!c || !c->first) return 0;
  int32_t n = 0;
  const PolyVertex* v = c->first;
  do {
    ++n;
    v = v->next;
  } while (v != c->first);
  return n;
}

void PolyAddVertex(PolyContour** pc, int32_t x, int32_t y) {
  PolyVertex* v = NewVertex(x, y);
  PolyContour* c = *pc;
  if (!c) {
    c = static_cast<PolyContour*>(calloc(1, sizeof(PolyContour)));
    if (!c) {
      free(v);
      throw int(POLY_ERR_MEMORY);
    }
    *pc = c;
  }
  // A contour with no vertices, as calloc leaves it, takes v as its ring and box.
  if (!c->first) {
    c->first = v;
    c->count = 1;
    c->xmin = c->xmax = x;
    c->ymin = c->ymax = y;
    return;
  }
  // Inserting before first puts v at the tail of the ring.
  PolyVertex* f = c->first;
  v->next = f;
  v->prev = f->prev;
  f->prev->next = v;
  f->prev = v;
  c->count++;
  Widen(c, x, y);
}

bool PolyNormalizeContour(PolyContour* c) {
  if (!c || !c->first) return false;
  c->count = PolyRingLength(c);
  if (c->count < 3) return false;

  // Drop repeated and collinear vertices until one full pass finds none. After a
  // removal the walk steps back so the triples around the gap are tested again.
  PolyVertex* a = c->first;
  // clean counts consecutive triples found not collinear; a full ring of them ends the loop.
  int32_t clean = 0;
  while (clean < c->count) {
    PolyVertex* b = a->next;
    PolyVertex* d = b->next;
    // For example, the square (0,0), (2,0), (2,2), (0,2) with (1,0) added loses (1,0) and keeps
    // four vertices.
    if (Collinear(a, b, d)) {
      // Removing b would leave only two vertices, so the contour is rejected.
      if (c->count <= 3) return false;
      if (b == c->first) c->first = a;
      a->next = d;
      d->prev = a;
      free(b);
      c->count--;
      a = a->prev;
      clean = 0;
    } else {
      a = a->next;
      ++clean;
    }
  }

  // Box and twice the signed area.
  PolyVertex* v = c->first;
  c->xmin = c->xmax = v->x;
  c->ymin = c->ymax = v->y;
  PolyWide area2 = 0;
  // Each step adds a trapezoid term. For the counter-clockwise unit square (0,0), (1,0), (1,1),
  // (0,1), only v = (0,1) with u = (1,1) contributes (1+1)*(1-0) = 2, so area2 = 2 and CCW is set.
  do {
    const PolyVertex* u = v->prev;
    area2 += PolyWide(int64_t(v->y) + u->y) * (int64_t(u->x) - v->x);
    Widen(c, v->x, v->y);
    v = v->next;
  } while (v != c->first);

  // A zero sum with no collinear vertex left is a figure-eight whose lobes cancel:
  // it still covers area, so it is kept as an outer contour and the Boolean
  // operation separates the lobes.
  if (area2 >= 0)
    c->flags |= POLY_CONTOUR_CCW;
  else
    c->flags &= ~POLY_CONTOUR_CCW;
  return true;
}

// Swapping next and prev at every vertex reverses the ring. first stays first, and the orientation
// bit is toggled rather than recomputed.
void PolyReverseContour(PolyContour* c) {
  if (!c || !c->first) return;
  PolyVertex* v = c->first;
  do {
    PolyVertex* n = v->next;
    v->next = v->prev;
    v->prev = n;
    v = n;
  } while (v != c->first);
  c->flags ^= POLY_CONTOUR_CCW;
}

PolyContour* PolyCopyContour(PolyContour* c, bool link) {
  if (!c || !c->first) return nullptr;
  PolyContour* copy = nullptr;
  PolyVertex* v = c->first;
  try {
    do {
      PolyAddVertex(&copy, v->x, v->y);
      if (link) {
        // The vertex just appended is the tail, first->prev.
        PolyVertex* nv = copy->first->prev;
        v->link1 = nv;
        nv->link1 = v;
      }
      v = v->next;
    } while (v != c->first);
  } catch (...) {
    PolyFreeContour(&copy);
    throw;
  }
  // Flags and box are taken from the source, not recomputed; PolyAddVertex has already kept count.
  copy->flags = c->flags;
  copy->xmin = c->xmin;
  copy->ymin = c->ymin;
  copy->xmax = c->xmax;
  copy->ymax = c->ymax;
  return copy;
}

void PolyFreeContour(PolyContour** pc) {
  if (!pc || !*pc) return;
  PolyContour* c = *pc;
  if (PolyVertex* f = c->first) {
    // Walk the ring rather than trusting the count.
    PolyVertex* v = f->next;
    while (v != f) {
      PolyVertex* n = v->next;
      free(v);
      v = n;
    }
    free(f);
  }
  free(c);
  *pc = nullptr;
}

// Takes doubled coordinates so edge midpoints are exact; for example, the midpoint of (0,0)-(1,3)
// is passed as (1,3). Returns 1 inside, 0 on the boundary and -1 outside, with the box test
// rejecting early.
int PolyClassifyHalf(int64_t px, int64_t py, const PolyContour* c) {
  if (!c || !c->first) return -1;
  if (px < 2 * int64_t(c->xmin) || px > 2 * int64_t(c->xmax) || py < 2 * int64_t(c->ymin) ||
      py > 2 * int64_t(c->ymax))
    return -1;
  bool inside = false;
  const PolyVertex* q = c->first;
  do {
    const PolyVertex* r = q->prev;
    int64_t qx = 2 * int64_t(q->x), qy = 2 * int64_t(q->y);
    int64_t rx = 2 * int64_t(r->x), ry = 2 * int64_t(r->y);
    // cross is the cross product of edge q-r with q-p. Zero puts p on the edge's line, and the
    // range test then places it on the segment.
    PolyWide cross = PolyWide(rx - qx) * (py - qy) - PolyWide(px - qx) * (ry - qy);
    if (cross == 0 && px >= (qx < rx ? qx : rx) && px <= (qx < rx ? rx : qx) &&
        py >= (qy < ry ? qy : ry) && py <= (qy < ry ? ry : qy))
      return 0;
    // The edge crosses the horizontal through the point strictly to its right;
    // a vertex counts for the edge that starts at or below it and ends above it.
    if (qy <= py && py < ry) {
      if (cross > 0) inside = !inside;
    } else if (ry <= py && py < qy) {
      if (cross < 0) inside = !inside;
    }
    q = r;
  } while (q != c->first);
  return inside ? 1 : -1;
}

namespace {

// Whether some polygon of the set holds the point (or contour) asked about: inside(k)
// answers for one contour, and a polygon holds it when its outer contour does and none
// of its holes does.
template <typename Inside>
bool SetHolds(const PolyPolygon* set, Inside inside) {
  if (!set) return false;
  const PolyPolygon* p = set;
  do {
    if (const PolyContour* outer = p->contours) {
      if (inside(outer)) {
        bool inHole = false;
        for (const PolyContour* h = outer->next; h && !inHole; h = h->next) inHole = inside(h);
        if (!inHole) return true;
      }
    }
    p = p->next;
  } while (p && p != set);
  return false;
}

}  // namespace

bool PolyPointInContour(int32_t x, int32_t y, const PolyContour* c) {
  if (!c || !c->first) return false;
  // A point on the box border cannot be strictly inside, so the strict box test rejects early.
  if (!(c->xmin < x && x < c->xmax && c->ymin < y && y < c->ymax)) return false;
  return PolyClassifyHalf(2 * int64_t(x), 2 * int64_t(y), c) > 0;
}

// Returns 1 when some polygon holds the doubled point strictly. Returns 0 when the point lies on
// an outer contour, or lies inside an outer contour and on one of its holes with no hole holding
// it. Returns -1 otherwise.
int PolySetClassifyHalf(int64_t x2, int64_t y2, const PolyPolygon* set) {
  if (!set) return -1;
  bool onBoundary = false;
  const PolyPolygon* p = set;
  do {
    if (const PolyContour* outer = p->contours) {
      int k = PolyClassifyHalf(x2, y2, outer);
      if (k == 0) onBoundary = true;
      if (k > 0) {
        int result = 1;
        for (const PolyContour* h = outer->next; h; h = h->next) {
          int kh = PolyClassifyHalf(x2, y2, h);
          if (kh > 0) {
            result = -1;
            break;
          }
          if (kh == 0) result = 0;
        }
        if (result > 0) return 1;
        if (result == 0) onBoundary = true;
      }
    }
    p = p->next;
  } while (p && p != set);
  return onBoundary ? 0 : -1;
}

namespace {

// a <= y + eps * ny and y + eps * ny < a, for an infinitesimal eps > 0.
bool AtOrBelow(int64_t a, int64_t y, int64_t ny) { return a != y ? a < y : ny >= 0; }
bool Above(int64_t a, int64_t y, int64_t ny) { return a != y ? y < a : ny < 0; }

// Runs the crossing test for p + eps*(nx, ny). The row comparisons go through AtOrBelow and Above,
// and when p lies on an edge's line the nudge decides which side it is on.
bool NudgedInContour(int64_t px, int64_t py, int64_t nx, int64_t ny, const PolyContour* c) {
  if (!c || !c->first) return false;
  bool inside = false;
  const PolyVertex* q = c->first;
  do {
    const PolyVertex* r = q->prev;
    int64_t qx = 2 * int64_t(q->x), qy = 2 * int64_t(q->y);
    int64_t rx = 2 * int64_t(r->x), ry = 2 * int64_t(r->y);
    bool up = AtOrBelow(qy, py, ny) && Above(ry, py, ny);
    bool down = AtOrBelow(ry, py, ny) && Above(qy, py, ny);
    if (up || down) {
      PolyWide cross = PolyWide(rx - qx) * (py - qy) - PolyWide(px - qx) * (ry - qy);
      // The cross product of r - q with p + eps*n - q is (r-q)×(p-q) + eps*(r-q)×n; once the first
      // term is zero, the second gives the sign.
      if (cross == 0) cross = PolyWide(rx - qx) * ny - PolyWide(nx) * (ry - qy);
      if ((up && cross > 0) || (down && cross < 0)) inside = !inside;
    }
    q = r;
  } while (q != c->first);
  return inside;
}

}  // namespace

bool PolySetContainsNudged(int64_t x2, int64_t y2, int64_t nx, int64_t ny, const PolyPolygon* set) {
  return SetHolds(set, [&](const PolyContour* k) { return NudgedInContour(x2, y2, nx, ny, k); });
}

bool PolyPointInSet(int32_t x, int32_t y, const PolyPolygon* set) {
  return SetHolds(set, [&](const PolyContour* k) { return PolyPointInContour(x, y, k); });
}

bool PolyContourInContour(const PolyContour* k, const PolyContour* o) {
  if (!k || !o || !k->first || !o->first) return false;
  if (!BoxEncloses(o, k)) return false;
  // A vertex of k may touch o; the first one that does not decides.
  const PolyVertex* v = k->first;
  do {
    int c = PolyClassifyHalf(2 * int64_t(v->x), 2 * int64_t(v->y), o);
    if (c != 0) return c > 0;
    v = v->next;
  } while (v != k->first);
  v = k->first;
  do {
    // The sum of a vertex and its successor is the doubled midpoint of the edge; for example,
    // (0,0) and (2,1) give (2,1), that is (1, 0.5).
    int c = PolyClassifyHalf(int64_t(v->x) + v->next->x, int64_t(v->y) + v->next->y, o);
    if (c != 0) return c > 0;
    v = v->next;
  } while (v != k->first);
  return false;  // k runs along o's boundary everywhere
}

bool PolyContourInSet(const PolyContour* k, const PolyPolygon* set) {
  if (!k) return false;
  return SetHolds(set, [&](const PolyContour* o) { return PolyContourInContour(k, o); });
}

// Keeps the innermost candidate: a polygon replaces best when its outer contour lies inside
// best's.
PolyPolygon* PolyFindHoleOwner(PolyPolygon* set, const PolyContour* hole) {
  if (!set) return nullptr;
  PolyPolygon* best = nullptr;
  PolyPolygon* p = set;
  do {
    if (p->contours && PolyContourInContour(hole, p->contours)) {
      if (!best || PolyContourInContour(p->contours, best->contours)) best = p;
    }
    p = p->next;
  } while (p && p != set);
  return best;
}

void PolyLinkHole(PolyPolygon* polygon, PolyContour* hole) {
  // The hole goes right after the outer contour, ahead of holes linked earlier.
  hole->next = polygon->contours->next;
  polygon->contours->next = hole;
}

void PolyAddContour(PolyPolygon** set, PolyContour* c) {
  if (!set || !c) return;
  // A hole can only join a polygon already in the set, so outer contours must be added before
  // their holes.
  if (c->flags & POLY_CONTOUR_CCW) {
    PolyPolygon* p = static_cast<PolyPolygon*>(calloc(1, sizeof(PolyPolygon)));
    if (!p) throw int(POLY_ERR_MEMORY);
    c->next = nullptr;
    p->contours = c;
    if (!*set) {
      // A new polygon is appended at the tail of the circular list.
      p->next = p->prev = p;
      *set = p;
    } else {
      PolyPolygon* head = *set;
      p->next = head;
      p->prev = head->prev;
      head->prev->next = p;
      head->prev = p;
    }
    return;
  }
  PolyPolygon* owner = PolyFindHoleOwner(*set, c);
  if (!owner) throw int(POLY_ERR_HOLE);
  PolyLinkHole(owner, c);
}

namespace {

// Joins list b after the end of list a.
PolyPolygon* JoinSets(PolyPolygon* a, PolyPolygon* b) {
  if (!a) return b;
  if (!b) return a;
  // Splices two circular lists: a's tail links to b's head, and b's tail back to a's head.
  PolyPolygon* aTail = a->prev;
  PolyPolygon* bTail = b->prev;
  aTail->next = b;
  b->prev = aTail;
  bTail->next = a;
  a->prev = bTail;
  return a;
}

}  // namespace

PolyPolygon* PolyCopyPolygon(PolyPolygon* polygon) {
  if (!polygon) return nullptr;
  PolyPolygon* result = nullptr;
  PolyContour* copy = nullptr;
  try {
    // PolyAddContour places each copied hole by containment among the copies made so far; the
    // outer contour is listed first, so it is copied first.
    for (PolyContour* c = polygon->contours; c; c = c->next) {
      copy = PolyCopyContour(c, true);
      PolyAddContour(&result, copy);
      // Once added, the contour belongs to result; nulling copy keeps the handler from freeing it
      // a second time.
      copy = nullptr;
    }
  } catch (...) {
    PolyFreeContour(&copy);
    PolyFreePolygonSet(&result);
    throw;
  }
  return result;
}

PolyPolygon* PolyCopyPolygonSet(PolyPolygon* set) {
  if (!set) return nullptr;
  PolyPolygon* result = nullptr;
  PolyPolygon* p = set;
  try {
    do {
      // A polygon without contours copies to null, which JoinSets passes over.
      result = JoinSets(result, PolyCopyPolygon(p));
      p = p->next;
    } while (p && p != set);
  } catch (...) {
    PolyFreePolygonSet(&result);
    throw;
  }
  return result;
}

void PolyFreePolygon(PolyPolygon* polygon) {
  if (!polygon) return;
  PolyContour* c = polygon->contours;
  while (c) {
    PolyContour* n = c->next;
    PolyFreeContour(&c);
    c = n;
  }
  // The record itself is left for the caller to free, as RemovePolygon and PolyFreePolygonSet do.
  polygon->contours = nullptr;
}

void PolyFreePolygonSet(PolyPolygon** set) {
  if (!set || !*set) return;
  PolyPolygon* head = *set;
  PolyPolygon* p = head;
  do {
    PolyPolygon* n = p->next;
    PolyFreePolygon(p);
    free(p);
    p = n;
  } while (p && p != head);
  *set = nullptr;
}
