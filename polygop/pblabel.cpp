// Labelling of the swept operands and assembly of the Boolean result.
#include "polygop/pbinternal.h"

#include <algorithm>
#include <tuple>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int Label(const PolyVertex* v) { return v->flags & POLY_LABEL_MASK; }
void SetLabel(PolyVertex* v, int label) { v->flags = (v->flags & ~POLY_LABEL_MASK) | label; }
bool IsFirst(const PolyVertex* v) { return (v->flags & POLY_FIRST_OPERAND) != 0; }
bool Visited(const PolyVertex* v) { return (v->flags & POLY_VISITED) != 0; }
int Class(const PolyContour* c) { return c->flags & 3; }
void SetClass(PolyContour* c, int k) { c->flags = (c->flags & ~3) | k; }

bool IsPredSide(const PolyNode* n) { return (n->flags & POLY_NODE_PRED) != 0; }
bool NodeFirst(const PolyNode* n) { return (n->flags & POLY_NODE_FIRST) != 0; }
bool SameRay(const PolyNode* a, const PolyNode* b) { return a->dx == b->dx && a->dy == b->dy; }

// The vertex whose edge (to its ring successor) the node stands for.
PolyVertex* EdgeOwner(const PolyNode* n) { return IsPredSide(n) ? n->vertex->prev : n->vertex; }

int Quadrant(const PolyNode* n) {
  if (n->dx > 0 && n->dy >= 0) return 0;
  if (n->dx <= 0 && n->dy > 0) return 1;
  if (n->dx < 0 && n->dy <= 0) return 2;
  return 3;
}

// Counter-clockwise from the positive x axis; on one ray the second operand first.
bool AngleBefore(const PolyNode* a, const PolyNode* b) {
  int qa = Quadrant(a), qb = Quadrant(b);
  if (qa != qb) return qa < qb;
  PolyWide cross = PolyWide(a->dy) * b->dx - PolyWide(a->dx) * b->dy;
  if (cross != 0) return cross < 0;
  return !NodeFirst(a) && NodeFirst(b);
}

struct SegmentEdge {
  bool first;
  int32_t x1, y1, x2, y2;  // the smaller end first
  bool forward;            // the edge runs from (x1, y1) to (x2, y2)
  PolyVertex* owner;
  PolyContour* contour;
};

struct Assembly {
  int op;
  std::unordered_map<PolyVertex*, PolyVertex*> partner;  // start vertices of shared edges
  std::vector<PolyNode*> scratch;
  std::vector<SegmentEdge> segments;
  std::vector<std::pair<int32_t, int32_t>> points;
  std::vector<std::pair<PolyContour*, bool>> pending;  // holes; true when walked
  size_t edgeCount = 0;
};

void RemoveNode(PolyNode* n) {
  if (!n) return;
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->next = n->prev = n;
}

// Edges of one operand that cover the same segment both ways (a zero-width spike
// or slit left by the input or by snapping) cancel in pairs. Pairing whole segments
// keeps the choice the same at both ends, however many times the segment is run.
void CancelCoincidentEdges(Assembly& as, PolyPolygon* first, PolyPolygon* second) {
  std::vector<SegmentEdge>& edges = as.segments;
  edges.clear();
  for (PolyPolygon* set : {first, second}) {
    PolyForEachContour(set, [&](PolyContour* k) {
      PolyForEachRingVertex(k, [&](PolyVertex* u) {
        const PolyVertex* w = u->next;
        bool fwd = u->x < w->x || (u->x == w->x && u->y < w->y);
        const PolyVertex* lo = fwd ? u : w;
        const PolyVertex* hi = fwd ? w : u;
        edges.push_back(SegmentEdge{IsFirst(u), lo->x, lo->y, hi->x, hi->y, fwd, u, k});
      });
    });
  }
  auto key = [](const SegmentEdge& e) { return std::make_tuple(e.first, e.x1, e.y1, e.x2, e.y2); };
  std::stable_sort(edges.begin(), edges.end(),
                   [&](const SegmentEdge& a, const SegmentEdge& b) { return key(a) < key(b); });
  auto cancel = [](const SegmentEdge& e) {
    PolyVertex* u = e.owner;
    PolyVertex* w = u->next;
    SetLabel(u, POLY_LABEL_CANCELLED);
    SetClass(e.contour, POLY_CLASS_CUT);
    RemoveNode(PolySuccNode(u));
    u->link2 = nullptr;
    RemoveNode(PolyPredNode(w));
    w->link1 = nullptr;
  };
  for (size_t i = 0; i < edges.size();) {
    size_t end = i + 1;
    while (end < edges.size() && key(edges[end]) == key(edges[i])) ++end;
    size_t fwd = 0, back = 0;
    for (size_t j = i; j < end; ++j) (edges[j].forward ? fwd : back)++;
    size_t pairs = std::min(fwd, back), fwdGone = 0, backGone = 0;
    for (size_t j = i; j < end && (fwdGone < pairs || backGone < pairs); ++j) {
      size_t& gone = edges[j].forward ? fwdGone : backGone;
      if (gone < pairs) {
        ++gone;
        cancel(edges[j]);
      }
    }
    i = end;
  }
}

// Sorts the ring of crossing nodes at v by angle. A ring left with only the two
// nodes of one vertex joins nothing and is dissolved; one that lost nodes to
// cancelling may join the ends of a slit and stays, so the walk can pass across.
void CrossingRing(Assembly& as, PolyContour* k, PolyVertex* v) {
  PolyNode* n = PolyPredNode(v) ? PolyPredNode(v) : PolySuccNode(v);
  if (!n) return;
  if (n->flags & POLY_NODE_PROCESSED) {
    SetClass(k, POLY_CLASS_CUT);
    return;
  }
  std::vector<PolyNode*>& list = as.scratch;
  list.clear();
  PolyNode* m = n;
  bool oneVertex = true;
  do {
    const PolyVertex* nb = IsPredSide(m) ? m->vertex->prev : m->vertex->next;
    m->dx = int64_t(nb->x) - v->x;
    m->dy = int64_t(nb->y) - v->y;
    m->flags = (m->flags & ~POLY_NODE_FIRST) | (IsFirst(m->vertex) ? POLY_NODE_FIRST : 0);
    oneVertex = oneVertex && m->vertex == v;
    list.push_back(m);
    m = m->next;
  } while (m != n);
  if (oneVertex) {
    v->link1 = v->link2 = nullptr;
    return;
  }
  bool firstSeen = false, secondSeen = false;
  for (PolyNode* r : list) (NodeFirst(r) ? firstSeen : secondSeen) = true;
  if (firstSeen && secondSeen)
    for (PolyNode* r : list) r->vertex->flags |= POLY_TOUCHED;
  std::stable_sort(list.begin(), list.end(), AngleBefore);
  SetClass(k, POLY_CLASS_CUT);
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    list[i]->next = list[(i + 1) % count];
    list[i]->prev = list[(i + count - 1) % count];
    list[i]->flags |= POLY_NODE_PROCESSED;
  }
}

// Labels v's edge from the crossing ring of node p; false when the ring cannot tell.
bool Decide(Assembly& as, PolyVertex* v, PolyNode* p) {
  if (p->next == p) return false;
  PolyNode* q = p->next;
  while (q != p && NodeFirst(q) == NodeFirst(p)) q = q->next;
  if (q == p) return false;
  PolyNode* r = p->prev;
  while (r != p && NodeFirst(r) == NodeFirst(p)) r = r->prev;
  PolyNode* same = SameRay(q, p) ? q : (SameRay(r, p) ? r : nullptr);
  if (same) {
    int label = IsPredSide(p) == IsPredSide(same) ? POLY_LABEL_SHARED_SAME : POLY_LABEL_SHARED_OPPOSITE;
    PolyVertex* sp = EdgeOwner(p);
    PolyVertex* sq = EdgeOwner(same);
    SetLabel(sp, label);
    SetLabel(sq, label);
    if (PolySuccNode(sp)) PolySuccNode(sp)->partner = sq;
    if (PolySuccNode(sq)) PolySuccNode(sq)->partner = sp;
    as.partner[sp] = sq;
    as.partner[sq] = sp;
    return true;
  }
  SetLabel(v, IsPredSide(q) && !IsPredSide(r) ? POLY_LABEL_INSIDE : POLY_LABEL_OUTSIDE);
  return true;
}

void LabelOperand(Assembly& as, PolyPolygon* self, PolyPolygon* other) {
  PolyForEachContour(self, [&](PolyContour* k) {
    if (Class(k) != POLY_CLASS_CUT) {
      SetClass(k, PolyContourInSet(k, other) ? POLY_CLASS_INSIDE : POLY_CLASS_OUTSIDE);
      return;
    }
    PolyForEachRingVertex(k, [&](PolyVertex* v) {
      if (Label(v) != POLY_LABEL_UNDECIDED) return;
      PolyNode* p = PolySuccNode(v) ? PolySuccNode(v) : PolyPredNode(v->next);
      if (p && Decide(as, v, p)) return;
      // Away from the other operand an edge keeps the state of the edge before it.
      int before = Label(v->prev);
      if (!(v->flags & POLY_TOUCHED) && (before == POLY_LABEL_INSIDE || before == POLY_LABEL_OUTSIDE)) {
        SetLabel(v, before);
        return;
      }
      // Otherwise test the middle of the edge, nudged off it to the left: after
      // snapping the edge can lie on the other operand's boundary only along a
      // cancelled spike, which has the same side on both hands.
      const PolyVertex* w = v->next;
      bool in = PolySetContainsNudged(int64_t(v->x) + w->x, int64_t(v->y) + w->y, -(int64_t(w->y) - v->y),
                                      int64_t(w->x) - v->x, other);
      SetLabel(v, in ? POLY_LABEL_INSIDE : POLY_LABEL_OUTSIDE);
    });
  });
}

// +1 taken forward, -1 taken reversed, 0 not taken.
int EdgeRule(int op, int label, bool first) {
  switch (op) {
    case POLY_UNION:
      return label == POLY_LABEL_OUTSIDE || label == POLY_LABEL_SHARED_SAME ? 1 : 0;
    case POLY_INTERSECTION:
      return label == POLY_LABEL_INSIDE || label == POLY_LABEL_SHARED_SAME ? 1 : 0;
    case POLY_DIFFERENCE:
      if (first) return label == POLY_LABEL_OUTSIDE || label == POLY_LABEL_SHARED_OPPOSITE ? 1 : 0;
      return label == POLY_LABEL_INSIDE || label == POLY_LABEL_SHARED_OPPOSITE ? -1 : 0;
    case POLY_XOR:
      return label == POLY_LABEL_OUTSIDE ? 1 : (label == POLY_LABEL_INSIDE ? -1 : 0);
    default:
      return 0;
  }
}

int EdgeRule(const Assembly& as, const PolyVertex* owner) {
  return EdgeRule(as.op, Label(owner), IsFirst(owner));
}

int ContourRule(int op, int cls, bool first) {
  switch (op) {
    case POLY_UNION:
      return cls == POLY_CLASS_OUTSIDE ? 1 : 0;
    case POLY_INTERSECTION:
      return cls == POLY_CLASS_INSIDE ? 1 : 0;
    case POLY_DIFFERENCE:
      if (first) return cls == POLY_CLASS_OUTSIDE ? 1 : 0;
      return cls == POLY_CLASS_INSIDE ? -1 : 0;
    case POLY_XOR:
      return cls == POLY_CLASS_OUTSIDE ? 1 : (cls == POLY_CLASS_INSIDE ? -1 : 0);
    default:
      return 0;
  }
}

void AddResultContour(Assembly& as, PolyPolygon** result, PolyContour* c, bool walked) {
  if (c->flags & POLY_CONTOUR_CCW) {
    try {
      PolyAddContour(result, c);
    } catch (...) {
      PolyFreeContour(&c);
      throw;
    }
    return;
  }
  try {
    as.pending.emplace_back(c, walked);
  } catch (...) {
    PolyFreeContour(&c);
    throw;
  }
}

PolyContour* BuildContour(const std::pair<int32_t, int32_t>* pts, size_t n) {
  PolyContour* c = nullptr;
  try {
    for (size_t i = 0; i < n; ++i) PolyAddVertex(&c, pts[i].first, pts[i].second);
  } catch (...) {
    PolyFreeContour(&c);
    throw;
  }
  return c;
}

// A walk may pass a grid point twice (a contour touching itself, a figure-eight);
// it is cut there into simple loops, each normalised and oriented on its own.
void EmitWalk(Assembly& as, PolyPolygon** result) {
  std::vector<std::pair<int32_t, int32_t>>& pts = as.points;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> loops;
  std::vector<std::pair<int32_t, int32_t>> stack;
  std::unordered_map<uint64_t, size_t> seen;
  auto key = [](const std::pair<int32_t, int32_t>& p) {
    return (uint64_t(uint32_t(p.first)) << 32) | uint32_t(p.second);
  };
  for (const auto& p : pts) {
    auto it = seen.find(key(p));
    if (it == seen.end()) {
      seen.emplace(key(p), stack.size());
      stack.push_back(p);
      continue;
    }
    size_t at = it->second;
    loops.emplace_back(stack.begin() + long(at), stack.end());
    for (size_t j = at + 1; j < stack.size(); ++j) seen.erase(key(stack[j]));
    stack.resize(at + 1);
  }
  loops.push_back(std::move(stack));
  for (const auto& loop : loops) {
    if (loop.size() < 3) continue;
    PolyContour* c = BuildContour(loop.data(), loop.size());
    if (!PolyNormalizeContour(c)) {
      PolyFreeContour(&c);
      continue;
    }
    AddResultContour(as, result, c, true);
  }
}

void MarkVisited(Assembly& as, PolyVertex* owner) {
  owner->flags |= POLY_VISITED;
  int label = Label(owner);
  if (label == POLY_LABEL_SHARED_SAME || label == POLY_LABEL_SHARED_OPPOSITE) {
    auto it = as.partner.find(owner);
    if (it != as.partner.end()) it->second->flags |= POLY_VISITED;
  }
}

void Walk(Assembly& as, PolyPolygon** result, PolyVertex* start, int dir) {
  as.points.clear();
  PolyVertex* cur = start;
  size_t steps = 0;
  for (;;) {
    PolyVertex* owner = dir > 0 ? cur : cur->prev;
    if (Visited(owner)) break;
    if (++steps > as.edgeCount) PolyConsistencyFailure(__LINE__);
    as.points.emplace_back(cur->x, cur->y);
    MarkVisited(as, owner);
    PolyVertex* next = dir > 0 ? cur->next : cur->prev;
    PolyNode* arriving = dir > 0 ? PolyPredNode(next) : PolySuccNode(next);
    cur = next;
    if (!arriving) continue;
    // Leave the crossing by the first selected edge clockwise from the arrival.
    for (PolyNode* n = arriving->prev; n != arriving; n = n->prev) {
      if (SameRay(n, arriving)) continue;
      if (IsPredSide(n)) {
        if (EdgeRule(as, n->vertex->prev) < 0) {
          cur = n->vertex;
          dir = -1;
          break;
        }
      } else if (EdgeRule(as, n->vertex) > 0) {
        cur = n->vertex;
        dir = 1;
        break;
      }
    }
  }
  EmitWalk(as, result);
}

void Collect(Assembly& as, PolyPolygon* self, PolyPolygon** result) {
  PolyForEachContour(self, [&](PolyContour* k) {
    if (!k->first) return;
    if (Class(k) != POLY_CLASS_CUT) {
      int dir = ContourRule(as.op, Class(k), IsFirst(k->first));
      if (!dir) return;
      PolyContour* c = PolyCopyContour(k, false);
      c->next = nullptr;
      c->flags = 0;
      if (!PolyNormalizeContour(c)) {
        PolyFreeContour(&c);
        return;
      }
      if (dir < 0) PolyReverseContour(c);
      AddResultContour(as, result, c, false);
      return;
    }
    PolyForEachRingVertex(k, [&](PolyVertex* v) {
      if (Visited(v)) return;
      int dir = EdgeRule(as, v);
      if (dir > 0) Walk(as, result, v, 1);
      if (dir < 0) Walk(as, result, v->next, -1);
    });
  });
}

void AttachHoles(Assembly& as, PolyPolygon** result) {
  // Holes were put at the front of the pending list: the last found goes first.
  std::reverse(as.pending.begin(), as.pending.end());
  std::vector<std::pair<PolyContour*, bool>> orphans;
  for (auto& h : as.pending) {
    if (PolyPolygon* owner = PolyFindHoleOwner(*result, h.first)) {
      PolyLinkHole(owner, h.first);
      h.first = nullptr;
    }
  }
  // Valid operands give every walked hole an outer contour. A walked clockwise loop
  // without one comes from a self-crossing operand contour (a figure-eight lobe that
  // runs the other way): it is kept as an outer contour rather than lost.
  for (auto& h : as.pending) {
    if (h.first && h.second) {
      PolyReverseContour(h.first);
      PolyAddContour(result, h.first);
      h.first = nullptr;
    }
  }
  for (auto& h : as.pending) {
    if (!h.first) continue;
    PolyPolygon* owner = PolyFindHoleOwner(*result, h.first);
    if (!owner) throw int(POLY_ERR_HOLE);
    PolyLinkHole(owner, h.first);
    h.first = nullptr;
  }
  as.pending.clear();
}

}  // namespace

void PolyLabelAndAssemble(PolyPolygon* first, PolyPolygon* second, PolyPolygon** result, int op) {
  Assembly as;
  as.op = op;
  try {
    CancelCoincidentEdges(as, first, second);
    for (PolyPolygon* set : {first, second})
      PolyForEachContour(set, [&](PolyContour* k) {
        PolyForEachRingVertex(k, [&](PolyVertex* v) { CrossingRing(as, k, v); });
      });
    LabelOperand(as, first, second);
    LabelOperand(as, second, first);
    PolyForEachContour(first, [&](PolyContour* k) { as.edgeCount += size_t(PolyRingLength(k)); });
    PolyForEachContour(second, [&](PolyContour* k) { as.edgeCount += size_t(PolyRingLength(k)); });
    Collect(as, first, result);
    Collect(as, second, result);
    AttachHoles(as, result);
  } catch (...) {
    for (auto& h : as.pending) PolyFreeContour(&h.first);
    as.pending.clear();
    PolyFreePolygonSet(result);
    throw;
  }
}
