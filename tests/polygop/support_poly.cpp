#include "support_poly.h"

#include <algorithm>
#include <cmath>

PolyContour* RawContour(const Ring& pts) {
  PolyContour* c = nullptr;
  for (const Pt& p : pts) PolyAddVertex(&c, p.first, p.second);
  return c;
}

void AddRing(PolyPolygon** set, const Ring& pts, bool hole) {
  PolyContour* c = RawContour(pts);
  if (!PolyNormalizeContour(c)) {
    PolyFreeContour(&c);
    ADD_FAILURE() << "ring does not normalise";
    return;
  }
  bool ccw = (c->flags & POLY_CONTOUR_CCW) != 0;
  if (ccw == hole) PolyReverseContour(c);
  PolyAddContour(set, c);
}

PolyPolygon* MakeSet(const std::vector<Ring>& outers, const std::vector<Ring>& holes) {
  PolyPolygon* s = nullptr;
  for (const Ring& r : outers) AddRing(&s, r, false);
  for (const Ring& r : holes) AddRing(&s, r, true);
  return s;
}

Ring Square(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Ring Points(const PolyContour* c) {
  Ring r;
  if (!c || !c->first) return r;
  const PolyVertex* v = c->first;
  do {
    r.emplace_back(v->x, v->y);
    v = v->next;
  } while (v != c->first);
  return r;
}

__int128 Area2(const PolyContour* c) {
  __int128 a = 0;
  const PolyVertex* v = c->first;
  do {
    const PolyVertex* u = v->prev;
    a += (__int128)(int64_t(v->y) + u->y) * (int64_t(u->x) - v->x);
    v = v->next;
  } while (v != c->first);
  return a;
}

std::vector<const PolyContour*> Contours(const PolyPolygon* set) {
  std::vector<const PolyContour*> out;
  if (!set) return out;
  const PolyPolygon* p = set;
  do {
    for (const PolyContour* c = p->contours; c; c = c->next) out.push_back(c);
    p = p->next;
  } while (p != set);
  return out;
}

__int128 SetArea2(const PolyPolygon* set) {
  __int128 a = 0;
  for (const PolyContour* c : Contours(set)) a += Area2(c);
  return a;
}

int PolygonCount(const PolyPolygon* set) {
  int n = 0;
  if (!set) return 0;
  const PolyPolygon* p = set;
  do {
    ++n;
    p = p->next;
  } while (p != set);
  return n;
}

::testing::AssertionResult WellFormed(const PolyPolygon* set) {
  if (!set) return ::testing::AssertionSuccess();
  const PolyPolygon* p = set;
  int index = 0;
  do {
    if (p->next->prev != p) return ::testing::AssertionFailure() << "broken polygon list";
    if (!p->contours) return ::testing::AssertionFailure() << "polygon " << index << " has no contour";
    bool outer = true;
    for (const PolyContour* c = p->contours; c; c = c->next) {
      Ring r = Points(c);
      if (int(r.size()) != c->count)
        return ::testing::AssertionFailure() << "count " << c->count << " but ring of " << r.size();
      if (r.size() < 3) return ::testing::AssertionFailure() << "contour of " << r.size() << " vertices";
      const PolyVertex* v = c->first;
      do {
        if (v->next->prev != v) return ::testing::AssertionFailure() << "broken ring";
        v = v->next;
      } while (v != c->first);
      __int128 a = Area2(c);
      bool ccw = (c->flags & POLY_CONTOUR_CCW) != 0;
      if (ccw != outer || (outer ? a <= 0 : a >= 0))
        return ::testing::AssertionFailure() << "polygon " << index << ": contour orientation wrong";
      outer = false;
    }
    ++index;
    p = p->next;
  } while (p != set);
  return ::testing::AssertionSuccess();
}

bool SameRing(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (size_t s = 0; s < a.size(); ++s) {
    bool ok = true;
    for (size_t i = 0; i < a.size() && ok; ++i) ok = a[(s + i) % a.size()] == b[i];
    if (ok) return true;
  }
  return false;
}

bool NearBoundary(const PolyPolygon* set, double x, double y, double tol) {
  for (const PolyContour* c : Contours(set)) {
    const PolyVertex* v = c->first;
    do {
      long double ax = v->x, ay = v->y, bx = v->next->x, by = v->next->y;
      long double dx = bx - ax, dy = by - ay;
      long double len2 = dx * dx + dy * dy;
      long double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
      t = std::max<long double>(0, std::min<long double>(1, t));
      long double ex = ax + t * dx - x, ey = ay + t * dy - y;
      if (std::sqrt(ex * ex + ey * ey) < tol) return true;
      v = v->next;
    } while (v != c->first);
  }
  return false;
}

std::string Describe(const PolyPolygon* set) {
  std::string s;
  if (!set) return "(empty)\n";
  const PolyPolygon* p = set;
  int i = 0;
  do {
    for (const PolyContour* c = p->contours; c; c = c->next) {
      s += "  polygon " + std::to_string(i) + ((c->flags & POLY_CONTOUR_CCW) ? " outer:" : " hole:");
      for (const Pt& q : Points(c)) s += " (" + std::to_string(q.first) + "," + std::to_string(q.second) + ")";
      s += "\n";
    }
    ++i;
    p = p->next;
  } while (p != set);
  return s;
}

namespace {

struct Segment {
  long double x1, y1, x2, y2;
};

// x of the crossing of two segments strictly inside both, when there is one.
bool CrossingX(const Segment& a, const Segment& b, long double& x) {
  long double d = (a.x2 - a.x1) * (b.y2 - b.y1) - (a.y2 - a.y1) * (b.x2 - b.x1);
  if (d == 0) return false;
  long double t = ((b.x1 - a.x1) * (b.y2 - b.y1) - (b.y1 - a.y1) * (b.x2 - b.x1)) / d;
  long double u = ((b.x1 - a.x1) * (a.y2 - a.y1) - (b.y1 - a.y1) * (a.x2 - a.x1)) / d;
  if (t <= 0 || t >= 1 || u <= 0 || u >= 1) return false;
  x = a.x1 + t * (a.x2 - a.x1);
  return true;
}

}  // namespace

Coverage MeasureCoverage(const PolyPolygon* set) {
  // Between two neighbouring x values of vertices and crossings no edges cross, so the
  // covered length along a vertical line changes linearly: the middle line of each
  // slab gives the slab's areas exactly.
  std::vector<Segment> segs;
  std::vector<long double> xs;
  long double scale = 1;
  for (const PolyContour* c : Contours(set)) {
    const PolyVertex* v = c->first;
    do {
      segs.push_back({(long double)v->x, (long double)v->y, (long double)v->next->x, (long double)v->next->y});
      xs.push_back(v->x);
      scale = std::max(scale, std::max(std::fabs((long double)v->x), std::fabs((long double)v->y)));
      v = v->next;
    } while (v != c->first);
  }
  // Edges closer than this along a vertical line count as one (rounding of the long doubles).
  const long double tol = 1e-12L * scale;
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      long double x;
      if (CrossingX(segs[i], segs[j], x)) xs.push_back(x);
    }
  std::sort(xs.begin(), xs.end());
  Coverage cov;
  std::vector<std::pair<long double, int>> cuts;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    long double w = xs[i + 1] - xs[i];
    if (w < tol) continue;
    long double xm = (xs[i] + xs[i + 1]) / 2;
    cuts.clear();
    for (const Segment& s : segs) {
      if ((s.x1 < xm) == (s.x2 < xm)) continue;
      long double y = s.y1 + (s.y2 - s.y1) * (xm - s.x1) / (s.x2 - s.x1);
      // Going up a vertical line, an edge running right enters a counter-clockwise contour.
      cuts.emplace_back(y, s.x2 > s.x1 ? 1 : -1);
    }
    std::sort(cuts.begin(), cuts.end());
    int winding = 0;
    for (size_t k = 0; k < cuts.size();) {
      size_t e = k;
      long double y = cuts[k].first;
      while (e < cuts.size() && cuts[e].first - y < tol) winding += cuts[e++].second;
      if (e < cuts.size()) {
        long double h = cuts[e].first - y;
        cov.signedArea += w * h * winding;
        if (winding > 0) cov.unionArea += w * h;
      }
      cov.minWinding = std::min(cov.minWinding, winding);
      cov.maxWinding = std::max(cov.maxWinding, winding);
      k = e;
    }
  }
  return cov;
}

::testing::AssertionResult CoveredOnce(const PolyPolygon* set) {
  Coverage c = MeasureCoverage(set);
  if (c.minWinding >= 0 && c.maxWinding <= 1 && std::fabs((double)(c.signedArea - c.unionArea)) <= std::max(1e-6, 1e-12 * (double)c.unionArea))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "areas add up to " << (double)c.signedArea << ", their union is "
                                       << (double)c.unionArea << " (winding " << c.minWinding << " to "
                                       << c.maxWinding << ")\n"
                                       << Describe(set);
}
