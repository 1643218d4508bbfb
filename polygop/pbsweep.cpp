// Polygon Boolean operation: plane sweep with snap rounding onto the integer grid.
//
// Every product of coordinate differences is computed exactly in 128 bits, so any
// int32 coordinates are handled without overflow.
#include "polygop/pbinternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Stored in poolLink of each node PolyPoolAlloc hands out, in place of the free-list link.
PolyNode* const kNodeInUse = reinterpret_cast<PolyNode*>(intptr_t(-1));

// left is the endpoint that comes first in (x, then y) order. above and below link the edge into
// the circular status list headed by PolySweep::sentinel; Unlink nulls them again.
struct PolySweepEdge {
  PolyVertex* left;
  PolyVertex* right;
  PolySweepEdge* above;
  PolySweepEdge* below;
  unsigned char forward;  // the ring runs from left to right
};

// These values order events that share a point: ends come before crossings, and crossings before
// starts, so an ending edge leaves the status list before a new one is inserted there.
enum { kEventEnd = 0, kEventCross = 1, kEventStart = 2 };

struct PolySweepEvent {
  int32_t seq;
  int32_t x, y;
  int32_t bits;  // bits 0-1 type; crossings: bits 2-3 / 4-5 the x / y rounding residue
  PolySweepEdge* edge1;
  PolySweepEdge* edge2;
};

int EventType(const PolySweepEvent& e) { return e.bits & 3; }

// Decodes a two-bit field as a signed residue. A residue of -1 is stored as (-1 & 3) = 3 and comes
// back as 3 - 4 = -1; events that are not crossings lie exactly on the grid and read 0.
int Residue(const PolySweepEvent& e, int shift) {
  if (EventType(e) != kEventCross) return 0;
  int v = (e.bits >> shift) & 3;
  return (v & 2) ? v - 4 : v;
}

// True when a comes after b in the queue.
bool EventAfter(const PolySweepEvent& a, const PolySweepEvent& b) {
  if (a.x != b.x) return a.x > b.x;
  // Crossings rounded onto the same grid x are ordered by where the exact point lay: residue -1
  // (exact x below the rounded x) comes before 0, and 0 before +1.
  int ra = Residue(a, 2), rb = Residue(b, 2);
  if (ra != rb) return ra > rb;
  if (a.y != b.y) return a.y > b.y;
  ra = Residue(a, 4);
  rb = Residue(b, 4);
  if (ra != rb) return ra > rb;
  // Ties at one point fall back to type and then seq, so the order is total.
  if (EventType(a) != EventType(b)) return EventType(a) > EventType(b);
  return a.seq > b.seq;
}

typedef void (*PolyNodeCallback)(PolyNode** ring, PolyVertex* vertex, PolyNodePool* pool);

struct HotPixel {
  int32_t y;
  PolyNode* ring;
};

// queue is a binary heap ordered by EventAfter, so its front is the earliest event. sentinel heads
// the status list: its above is the lowest active edge and its below the highest. nextSeq numbers
// the crossing events after the 2n endpoint events.
struct PolySweep {
  PolyNodeCallback callback;
  PolyNodePool* pool;
  std::vector<PolySweepEvent> queue;
  PolySweepEdge sentinel;
  int32_t nextSeq;
};

int64_t Dx(const PolySweepEdge* e) { return int64_t(e->right->x) - e->left->x; }
int64_t Dy(const PolySweepEdge* e) { return int64_t(e->right->y) - e->left->y; }

// This is the cross product of the direction vectors of p and q. Because left precedes right, both
// dx are non-negative, so for non-vertical edges a positive value means p rises faster than q.
bool Steeper(const PolySweepEdge* p, const PolySweepEdge* q) {
  return PolyWide(Dy(p)) * Dx(q) - PolyWide(Dx(p)) * Dy(q) > 0;
}

PolyWide FloorDiv(PolyWide a, PolyWide b) {  // b > 0
  PolyWide q = a / b;
  // Division truncates toward zero, so one step down gives the floor of a negative quotient. For
  // example, -7/2 gives q = -3 with remainder -1, and q becomes -4.
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// Nearest integer to num/den (den > 0), halves toward +infinity.
PolyWide RoundDiv(PolyWide num, PolyWide den) { return FloorDiv(2 * num + den, 2 * den); }

int Sign(PolyWide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

void Push(PolySweep* s, const PolySweepEvent& e) {
  s->queue.push_back(e);
  // std::push_heap keeps the element that is greatest under the comparator at the front; with
  // EventAfter that is the event nothing else precedes.
  std::push_heap(s->queue.begin(), s->queue.end(), EventAfter);
}

PolySweepEvent Pop(PolySweep* s) {
  std::pop_heap(s->queue.begin(), s->queue.end(), EventAfter);
  PolySweepEvent e = s->queue.back();
  s->queue.pop_back();
  return e;
}

// Walks up from the lowest active edge while p's left endpoint lies above q, or lies on q's line
// with p steeper. It then links p directly below the first q that fails the test, or below the
// sentinel when p belongs at the top.
void Insert(PolySweep* s, PolySweepEdge* p) {
  PolySweepEdge* q = s->sentinel.above;
  while (q != &s->sentinel) {
    bool goOn;
    // For a vertical q the test compares with q->right, its top, because a vertical edge's right
    // endpoint has the larger y.
    if (q->left->x == q->right->x) {
      goOn = p->left->y >= q->right->y;
    } else {
      // d is the cross product of q's direction with the vector from q's left endpoint to p's left
      // endpoint. Since Dx(q) > 0 here, d is positive when p starts above q's line.
      PolyWide d = PolyWide(int64_t(p->left->y) - q->left->y) * Dx(q) -
                   PolyWide(int64_t(p->left->x) - q->left->x) * Dy(q);
      goOn = d > 0 || (d == 0 && Steeper(p, q));
    }
    if (!goOn) break;
    q = q->above;
  }
  // Splices p between q->below and q; the sentinel lets the empty-list and top cases share this
  // code.
  p->above = q;
  p->below = q->below;
  q->below->above = p;
  q->below = p;
}

void Unlink(PolySweepEdge* e) {
  e->below->above = e->above;
  e->above->below = e->below;
  // The null links mark the edge as out of the list, which Handle's end case checks.
  e->above = e->below = nullptr;
}

// Compares the exact point (X/D, Y/D) with the grid point (px, py) in (x, then y) order.
int ComparePoint(PolyWide X, PolyWide Y, PolyWide D, const PolyVertex* p) {
  int c = Sign(X - PolyWide(p->x) * D);
  return c != 0 ? c : Sign(Y - PolyWide(p->y) * D);
}

// Queues a crossing only for a pair where a lies directly below b and is steeper than b. The
// meeting point is found exactly as (X/D, Y/D) with D > 0, at parameter num/den along a.
void TestCrossing(PolySweep* s, PolySweepEdge* a, PolySweepEdge* b) {
  if (!a || !b || a == b || a == &s->sentinel || b == &s->sentinel) return;
  if (!Steeper(a, b)) return;
  const PolyVertex *p1 = a->left, *p2 = a->right, *p3 = b->left, *p4 = b->right;
  const int64_t x1 = p1->x, y1 = p1->y, x2 = p2->x, y2 = p2->y;
  const int64_t x3 = p3->x, y3 = p3->y, x4 = p4->x, y4 = p4->y;
  PolyWide num = PolyWide(y3 - y1) * (x3 - x4) - PolyWide(x3 - x1) * (y3 - y4);
  PolyWide den = PolyWide(x1 - x2) * (y3 - y4) - PolyWide(y1 - y2) * (x3 - x4);
  if (den == 0) PolyConsistencyFailure(__LINE__);  // a steeper edge is never parallel
  PolyWide D = den > 0 ? den : -den;
  PolyWide X, Y;
  if (den > 0) {
    // Both branches give X/D = x1 + (x2 - x1) * num / den. Flipping the sign keeps D positive, so
    // comparisons scaled by D keep their direction.
    X = PolyWide(x1) * D - PolyWide(x1 - x2) * num;
    Y = PolyWide(y1) * D - PolyWide(y1 - y2) * num;
  } else {
    X = PolyWide(x1) * D + PolyWide(x1 - x2) * num;
    Y = PolyWide(y1) * D + PolyWide(y1 - y2) * num;
  }
  // Touching at an endpoint is not a crossing event: the point must lie strictly after both left
  // endpoints and strictly before both right endpoints in (x, then y) order.
  if (ComparePoint(X, Y, D, p1) <= 0 || ComparePoint(X, Y, D, p3) <= 0) return;
  if (ComparePoint(X, Y, D, p2) >= 0 || ComparePoint(X, Y, D, p4) >= 0) return;
  PolyWide rx = RoundDiv(X, D), ry = RoundDiv(Y, D);
  // The residues record which side of the rounded pixel the exact point lay on. For example, X/D =
  // 2.4 rounds to 2 with residue +1.
  int resX = Sign(X - rx * D), resY = Sign(Y - ry * D);
  if (s->nextSeq == INT32_MAX) throw int(POLY_ERR_MEMORY);  // more crossings than events can number
  PolySweepEvent e;
  e.seq = s->nextSeq++;
  e.x = int32_t(rx);
  e.y = int32_t(ry);
  e.bits = kEventCross | ((resX & 3) << 2) | ((resY & 3) << 4);
  e.edge1 = a;
  e.edge2 = b;
  Push(s, e);
}

// started collects the edges inserted during a batch, so RunSweep can snap them; its active
// snapshot was taken before the batch began.
void Handle(PolySweep* s, const PolySweepEvent& e, std::vector<PolySweepEdge*>& started) {
  switch (EventType(e)) {
    case kEventEnd: {
      PolySweepEdge* below = e.edge1->below;
      PolySweepEdge* above = e.edge1->above;
      // An ending edge must still be linked, because its start event sorts before its end event.
      if (!below || !above) PolyConsistencyFailure(__LINE__);
      Unlink(e.edge1);
      // The two former neighbours are now adjacent and may cross further right.
      TestCrossing(s, below, above);
      break;
    }
    case kEventStart: {
      PolySweepEdge* p = e.edge1;
      Insert(s, p);
      started.push_back(p);
      TestCrossing(s, p, p->above);
      TestCrossing(s, p->below, p);
      break;
    }
    default: {
      PolySweepEdge* a = e.edge1;
      PolySweepEdge* b = e.edge2;
      // This also discards a repeated event for a pair already swapped, since b then lies below a.
      if (a->above != b) break;  // no longer neighbours: an old event
      PolySweepEdge* under = a->below;
      PolySweepEdge* over = b->above;
      // Swaps a and b in place, giving the order under, b, a, over. The sentinel may stand as
      // under or over.
      under->above = b;
      b->below = under;
      b->above = a;
      a->below = b;
      a->above = over;
      over->below = a;
      // Only the two new adjacencies can produce new crossings.
      TestCrossing(s, b->below, b);
      TestCrossing(s, a, a->above);
      break;
    }
  }
}

// y of the edge at x + half/2 (half = -1 or +1), rounded with halves upwards.
int64_t YAtHalf(const PolySweepEdge* e, int32_t x, int half) {
  // With t2 = 2(x - left.x) + half, y = left.y + dy * t2 / (2 dx). For example, edge (0,0) to
  // (4,2) at x = 1 with half = +1 gives t2 = 3, num = 6 and 2dx = 8, so RoundDiv returns 1 (exact
  // value 0.75).
  PolyWide dx = Dx(e), dy = Dy(e);
  PolyWide t2 = 2 * PolyWide(int64_t(x) - e->left->x) + half;
  PolyWide num = 2 * PolyWide(e->left->y) * dx + dy * t2;
  return int64_t(RoundDiv(num, 2 * dx));
}

// Reuses an endpoint of the edge when it lies on the hot pixel. Otherwise a new vertex is spliced
// in between e->right and its ring neighbour toward left, so vertices added later end up nearer
// right and the ring keeps the edge's order.
void Visit(PolySweep* s, PolySweepEdge* e, int32_t x, HotPixel& hp) {
  PolyVertex* v;
  if (e->left->x == x && e->left->y == hp.y) {
    v = e->left;
  } else if (e->right->x == x && e->right->y == hp.y) {
    v = e->right;
  } else {
    v = static_cast<PolyVertex*>(calloc(1, sizeof(PolyVertex)));
    if (!v) throw int(POLY_ERR_MEMORY);
    v->x = x;
    v->y = hp.y;
    // The new vertex takes left's flags, including the operand bit set by SetUpOperand.
    v->flags = e->left->flags;
    PolyVertex* r = e->right;
    if (e->forward) {
      v->next = r;
      v->prev = r->prev;
      r->prev->next = v;
      r->prev = v;
    } else {
      v->prev = r;
      v->next = r->next;
      r->next->prev = v;
      r->next = v;
    }
  }
  // Each vertex on the pixel joins that pixel's node ring.
  s->callback(&hp.ring, v, s->pool);
}

void SnapEdge(PolySweep* s, PolySweepEdge* e, int32_t x, std::vector<HotPixel>& pixels) {
  // The rounded y range at the column lies within the edge's own y extent: an edge
  // that stays clear of every hot pixel row needs no divisions.
  int32_t ey0 = std::min(e->left->y, e->right->y), ey1 = std::max(e->left->y, e->right->y);
  if (ey1 < pixels.front().y || ey0 > pixels.back().y) return;
  // Inside the column the edge runs from ylo to yhi. ylo is where it enters at x - 1/2, or its
  // left endpoint when that lies in the column; yhi is where it leaves at x + 1/2, or its right
  // endpoint.
  int64_t ylo = e->left->x == x ? e->left->y : YAtHalf(e, x, -1);
  int64_t yhi = e->right->x == x ? e->right->y : YAtHalf(e, x, +1);
  int64_t lo = std::min(ylo, yhi), hi = std::max(ylo, yhi);
  // first..last are the hot pixels with lo <= y <= hi; pixels is sorted by y.
  auto first = std::lower_bound(pixels.begin(), pixels.end(), lo,
                                [](const HotPixel& h, int64_t y) { return h.y < y; });
  auto last = std::upper_bound(pixels.begin(), pixels.end(), hi,
                               [](int64_t y, const HotPixel& h) { return y < h.y; });
  // Pixels are visited along the edge from its left end to its right end, descending when the edge
  // falls, so Visit's insertions follow the edge.
  if (ylo <= yhi) {
    for (auto it = first; it != last; ++it) Visit(s, e, x, *it);
  } else {
    for (auto it = last; it != first;) Visit(s, e, x, *--it);
  }
}

// Each outer iteration handles one grid column x. It takes a batch of every queued event whose
// rounded x is at most x, then snaps each edge alive in the column to the column's hot pixels,
// which are the y values of those events.
void RunSweep(PolySweep* s, PolySweepEdge* edges, size_t n) {
  s->queue.reserve(2 * n + 8);
  for (size_t k = 0; k < n; ++k) {
    PolySweepEvent e{};
    // Endpoint events get seq 2k and 2k+1; crossing events continue from 2n.
    e.seq = int32_t(2 * k);
    e.x = edges[k].left->x;
    e.y = edges[k].left->y;
    e.bits = kEventStart;
    e.edge1 = &edges[k];
    Push(s, e);
    e.seq = int32_t(2 * k + 1);
    e.x = edges[k].right->x;
    e.y = edges[k].right->y;
    e.bits = kEventEnd;
    Push(s, e);
  }
  s->nextSeq = int32_t(2 * n);

  std::vector<PolySweepEdge*> active;
  std::vector<PolySweepEdge*> started;
  std::vector<int32_t> ys;
  std::vector<HotPixel> pixels;
  active.reserve(32);
  started.reserve(32);
  ys.reserve(8);
  while (!s->queue.empty()) {
    active.clear();
    started.clear();
    ys.clear();
    // The snapshot is taken before the batch, so edges that end in this column are still snapped
    // here.
    for (PolySweepEdge* e = s->sentinel.above; e != &s->sentinel; e = e->above) active.push_back(e);
    PolySweepEvent e = Pop(s);
    const int32_t x = e.x;
    Handle(s, e, started);
    ys.push_back(e.y);
    // Events rounded onto this column (never an earlier one) belong to this batch.
    while (!s->queue.empty() && s->queue.front().x <= x) {
      e = Pop(s);
      Handle(s, e, started);
      ys.push_back(e.y);
    }
    // Duplicate rows are removed, so each y is a single hot pixel with a single node ring.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    pixels.clear();
    for (int32_t y : ys) pixels.push_back(HotPixel{y, nullptr});
    for (PolySweepEdge* a : active) SnapEdge(s, a, x, pixels);
    // Edges inserted during the batch are missing from the snapshot, so they are snapped here.
    for (PolySweepEdge* a : started) SnapEdge(s, a, x, pixels);
  }
}

// Calls f(vertex) for every vertex of every contour of the set.
template <typename F>
void ForEachVertex(const PolyPolygon* set, F f) {
  PolyForEachContour(set, [&](PolyContour* c) { PolyForEachRingVertex(c, f); });
}

void SetUpOperand(PolyPolygon* set, bool first) {
  // Clears stale state before the sweep: each contour's low two flag bits are set to
  // POLY_CLASS_UNKNOWN, and each vertex's label, operand bit and node links are reset.
  PolyForEachContour(set, [](PolyContour* c) { c->flags = (c->flags & ~3) | POLY_CLASS_UNKNOWN; });
  ForEachVertex(set, [first](PolyVertex* v) {
    v->flags = POLY_LABEL_UNDECIDED | (first ? POLY_FIRST_OPERAND : 0);
    v->link1 = v->link2 = nullptr;
  });
}

// Builds one edge per vertex, from v to v->next. k carries over between the two calls, so the
// edges of both operands share one array.
void FillEdges(const PolyPolygon* set, PolySweepEdge* edges, size_t& k) {
  ForEachVertex(set, [&](PolyVertex* v) {
    PolySweepEdge& e = edges[k++];
    PolyVertex* n = v->next;
    // forward records whether the ring runs from left to right along this edge.
    bool vLeft = v->x < n->x || (v->x == n->x && v->y < n->y);
    e.left = vLeft ? v : n;
    e.right = vLeft ? n : v;
    e.forward = vLeft ? 1 : 0;
  });
}

// Unlinks p from the set's list; returns the new head (null when p was the last).
PolyPolygon* RemovePolygon(PolyPolygon* head, PolyPolygon* p) {
  // rest is null when p is its own successor, that is, the only polygon.
  PolyPolygon* rest = p->next == p ? nullptr : p->next;
  p->prev->next = p->next;
  p->next->prev = p->prev;
  PolyFreePolygon(p);
  // PolyFreePolygon frees only the contours, so the record itself is freed here.
  free(p);
  return head == p ? rest : head;
}

// Drops zero-length edges (repeated points) from a copied operand, and contours
// left with fewer than three vertices; a polygon whose outer contour goes is
// dropped with its holes.
void CleanOperand(PolyPolygon** set) {
  PolyPolygon* head = *set;
  if (!head) return;
  // The polygons are collected first because RemovePolygon unlinks them during the walk.
  std::vector<PolyPolygon*> polys;
  PolyPolygon* p = head;
  do {
    polys.push_back(p);
    p = p->next;
  } while (p != head);
  for (PolyPolygon* poly : polys) {
    PolyContour** link = &poly->contours;
    bool dropPolygon = false;
    while (*link) {
      PolyContour* c = *link;
      PolyVertex* v = c->first;
      int32_t n = PolyRingLength(c);
      // The pass stops after n steps, each of which either removes a vertex or advances, or once a
      // single vertex is left.
      for (int32_t i = 0; i < n && c->first->next != c->first; ++i) {
        PolyVertex* nx = v->next;
        if (nx->x == v->x && nx->y == v->y) {
          v->next = nx->next;
          nx->next->prev = v;
          // Keeps first pointing at a live vertex when the vertex it named is freed.
          if (nx == c->first) c->first = v;
          free(nx);
        } else {
          v = nx;
        }
      }
      c->count = PolyRingLength(c);
      if (c->count < 3) {
        // Losing the outer contour drops the whole polygon; RemovePolygon frees its holes with it.
        if (c == poly->contours) {
          dropPolygon = true;
          break;
        }
        *link = c->next;
        PolyFreeContour(&c);
        continue;
      }
      link = &c->next;
    }
    if (dropPolygon || !poly->contours) head = RemovePolygon(head, poly);
  }
  *set = head;
}

void ClearLinks(PolyPolygon* set) {
  ForEachVertex(set, [](PolyVertex* v) { v->link1 = v->link2 = nullptr; });
}

void ClearResult(PolyPolygon* set) {
  // The result keeps only the orientation bit of each contour's flags and no vertex labels or node
  // links.
  PolyForEachContour(set, [](PolyContour* c) { c->flags &= POLY_CONTOUR_CCW; });
  ForEachVertex(set, [](PolyVertex* v) {
    v->flags = 0;
    v->link1 = v->link2 = nullptr;
  });
}

// Runs the operation in order: mark the operands, build the edges of both, sweep so every crossing
// is snapped to the grid and every vertex gets its node pair, verify, then label and assemble. Any
// step may fail with a thrown int or std::bad_alloc.
int Core(PolyPolygon* a, PolyPolygon* b, PolyPolygon** result, int op) {
  PolySweepEdge* edges = nullptr;
  PolyNodePool pool{};
  int rc = POLY_OK;
  try {
    SetUpOperand(a, true);
    SetUpOperand(b, false);
    size_t n = 0;
    ForEachVertex(a, [&n](PolyVertex*) { ++n; });
    ForEachVertex(b, [&n](PolyVertex*) { ++n; });
    // Keeps the 2n endpoint sequence numbers well within int32.
    if (n >= size_t(INT32_MAX / 4)) throw int(POLY_ERR_MEMORY);  // sequence numbers are int32
    edges = static_cast<PolySweepEdge*>(calloc(n, sizeof(PolySweepEdge)));
    if (!edges) throw int(POLY_ERR_MEMORY);
    size_t k = 0;
    FillEdges(a, edges, k);
    FillEdges(b, edges, k);
    {
      PolySweep sweep;
      sweep.callback = PolyAddNodePair;
      sweep.pool = &pool;
      sweep.sentinel = PolySweepEdge{};
      // An empty status list is the sentinel linked to itself.
      sweep.sentinel.above = sweep.sentinel.below = &sweep.sentinel;
      sweep.nextSeq = 0;
      RunSweep(&sweep, edges, n);
    }
    PolyVerifySweep(a, b);
    PolyLabelAndAssemble(a, b, result, op);
    ClearResult(*result);
  } catch (int code) {
    rc = code;
  } catch (const std::bad_alloc&) {
    rc = POLY_ERR_MEMORY;
  }
  free(edges);
  PolyPoolRelease(&pool);
  // On failure any partial result is freed, leaving *result null.
  if (rc != POLY_OK) PolyFreePolygonSet(result);
  return rc;
}

}  // namespace

// Nodes come in blocks threaded onto a free list. The loop runs backwards so nodes[0] is handed
// out first, and each node is zeroed before use; PolyPoolRelease frees whole blocks.
PolyNode* PolyPoolAlloc(PolyNodePool* pool) {
  if (!pool->freeList) {
    PolyNodeBlock* b = static_cast<PolyNodeBlock*>(calloc(1, sizeof(PolyNodeBlock)));
    if (!b) throw int(POLY_ERR_MEMORY);
    b->previous = pool->blocks;
    pool->blocks = b;
    for (int i = 15; i >= 0; --i) {
      b->nodes[i].poolLink = pool->freeList;
      pool->freeList = &b->nodes[i];
    }
  }
  PolyNode* n = pool->freeList;
  pool->freeList = n->poolLink;
  *n = PolyNode{};
  n->poolLink = kNodeInUse;
  return n;
}

void PolyPoolRelease(PolyNodePool* pool) {
  PolyNodeBlock* b = pool->blocks;
  while (b) {
    PolyNodeBlock* p = b->previous;
    free(b);
    b = p;
  }
  pool->blocks = nullptr;
  pool->freeList = nullptr;
}

void PolyAddNodePair(PolyNode** ring, PolyVertex* v, PolyNodePool* pool) {
  // A vertex reached from several edges or pixels gets its pair only once.
  if (v->link1) return;
  PolyNode* succ = PolyPoolAlloc(pool);
  PolyNode* pred = PolyPoolAlloc(pool);
  succ->vertex = pred->vertex = v;
  pred->flags = POLY_NODE_PRED;
  // succ is appended at the ring's end and pred is then placed just before it, so each vertex adds
  // the adjacent pair pred, succ.
  if (!*ring) {
    succ->next = succ->prev = succ;
    *ring = succ;
  } else {
    PolyNode* head = *ring;
    succ->next = head;
    succ->prev = head->prev;
    head->prev->next = succ;
    head->prev = succ;
  }
  pred->next = succ;
  pred->prev = succ->prev;
  succ->prev->next = pred;
  succ->prev = pred;
  v->link1 = pred;
  v->link2 = succ;
}

void PolyConsistencyFailure(int line) {
  printf("vm_dbg mismatch of calc in %s @ %d\n", "..\\polygop\\pbsweep", line);
  fflush(stdout);
  // The thrown code unwinds to the catch in Core or PolyBooleanOp.
  throw int(POLY_ERR_CONSISTENCY);
}

void PolyVerifySweep(const PolyPolygon* first, const PolyPolygon* second) {
  // Every vertex lies on an event point of its own column, so it must have its nodes.
  bool ok = true;
  auto check = [&ok](PolyVertex* v) {
    if (!v->link1 || !v->link2) ok = false;
  };
  ForEachVertex(first, check);
  ForEachVertex(second, check);
  if (!ok) PolyConsistencyFailure(__LINE__);
}

int PolyBooleanOp(PolyPolygon* first, PolyPolygon* second, PolyPolygon** result, int op) {
  if (!result) return POLY_ERR_CONSISTENCY;
  *result = nullptr;
  PolyPolygon* a = nullptr;
  PolyPolygon* b = nullptr;
  int rc = POLY_OK;
  try {
    a = PolyCopyPolygonSet(first);
    // Copying points link1 of each source vertex at its copy; these links are cleared once the
    // copy exists.
    ClearLinks(first);
    CleanOperand(&a);
    b = PolyCopyPolygonSet(second);
    ClearLinks(second);
    CleanOperand(&b);
  } catch (int code) {
    rc = code;
  } catch (const std::bad_alloc&) {
    rc = POLY_ERR_MEMORY;
  }
  if (rc != POLY_OK) {
    // The links are also cleared after a failed copy, which may have set them only partly.
    ClearLinks(first);
    ClearLinks(second);
    PolyFreePolygonSet(&a);
    PolyFreePolygonSet(&b);
    return rc;
  }
  if (a && b) {
    rc = Core(a, b, result, op);
    PolyFreePolygonSet(&a);
    PolyFreePolygonSet(&b);
    return rc;
  }
  // An empty operand (null, or nothing usable in it): the result is one operand or nothing.
  PolyPolygon* keep = nullptr;
  // Only one of a and b is non-null here. Union, difference and XOR keep a lone first operand;
  // union and XOR keep a lone second; intersection yields nothing. For example, difference with an
  // empty second operand returns the first.
  if (a && (op == POLY_UNION || op == POLY_DIFFERENCE || op == POLY_XOR)) std::swap(keep, a);
  if (b && (op == POLY_UNION || op == POLY_XOR)) std::swap(keep, b);
  PolyFreePolygonSet(&a);
  PolyFreePolygonSet(&b);
  ClearResult(keep);
  *result = keep;
  return POLY_OK;
}
