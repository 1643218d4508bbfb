// The cuts follow the hole elimination of the "earcut" triangulation (a ray from each
// hole's leftmost vertex to the left finds the ring edge it meets first; the cut goes to
// the vertex of that edge, or to a vertex of the ring inside the triangle the ray spans
// when one stands in the way), in exact integer arithmetic: the crossing of the ray is
// kept as a fraction and every orientation test is made in 128 bits.
#include "drawing/keyhole.h"

#include <algorithm>

namespace {

using Wide = __int128;

struct Node {
    std::int64_t x, y;
    int prev, next;
};

class Rings {
public:
    // A ring of the points in the orientation asked for (sign of Area: ccw), closing
    // duplicates removed; the index of one of its nodes, or -1 for an empty one.
    int Add(const std::vector<IPoint>& pts, bool ccw)
    {
        Wide twice = 0;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
            twice += Wide(pts[j].x - std::int64_t(pts[i].x)) * (std::int64_t(pts[i].y) + pts[j].y);
        const bool keep = pts.empty() || (twice > 0) == ccw;
        int last = -1;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const IPoint& p = pts[keep ? k : pts.size() - 1 - k];
            last = Insert(p.x, p.y, last);
        }
        if (last >= 0 && Equals(last, m[last].next)) {
            const int next = m[last].next;
            Remove(last);
            last = next;
        }
        return last;
    }

    int Insert(std::int64_t x, std::int64_t y, int last)
    {
        const int i = int(m.size());
        m.push_back(Node{x, y, i, i});
        if (last >= 0) {
            m[i].next = m[last].next;
            m[i].prev = last;
            m[m[last].next].prev = i;
            m[last].next = i;
        }
        return i;
    }

    void Remove(int p)
    {
        m[m[p].next].prev = m[p].prev;
        m[m[p].prev].next = m[p].next;
    }

    bool Equals(int a, int b) const { return m[a].x == m[b].x && m[a].y == m[b].y; }

    // Negative for a left turn p -> q -> r (y up).
    Wide Area(int p, int q, int r) const
    {
        return Wide(m[q].y - m[p].y) * (m[r].x - m[q].x) - Wide(m[q].x - m[p].x) * (m[r].y - m[q].y);
    }

    bool LocallyInside(int a, int b) const
    {
        return Area(m[a].prev, a, m[a].next) < 0 ? Area(a, b, m[a].next) >= 0 && Area(a, m[a].prev, b) >= 0
                                                 : Area(a, b, m[a].prev) < 0 || Area(a, m[a].next, b) < 0;
    }

    bool SectorContainsSector(int s, int p) const
    {
        return Area(m[s].prev, s, m[p].prev) < 0 && Area(m[p].next, s, m[s].next) < 0;
    }

    int Leftmost(int start) const
    {
        int p = start, best = start;
        do {
            if (m[p].x < m[best].x || (m[p].x == m[best].x && m[p].y < m[best].y))
                best = p;
            p = m[p].next;
        } while (p != start);
        return best;
    }

    int FindHoleBridge(int hole, int outer) const;

    int Split(int a, int b)
    {
        const int a2 = Insert(m[a].x, m[a].y, -1);
        const int b2 = Insert(m[b].x, m[b].y, -1);
        const int an = m[a].next, bp = m[b].prev;
        m[a].next = b;
        m[b].prev = a;
        m[a2].next = an;
        m[an].prev = a2;
        m[b2].next = a2;
        m[a2].prev = b2;
        m[bp].next = b2;
        m[b2].prev = bp;
        return b2;
    }

    // Removes repeated and collinear points from start on; answers a node still in the ring.
    int Filter(int start, int end)
    {
        if (end < 0)
            end = start;
        int p = start;
        bool again;
        do {
            again = false;
            if (Equals(p, m[p].next) || Area(m[p].prev, p, m[p].next) == 0) {
                Remove(p);
                p = end = m[p].prev;
                if (p == m[p].next)
                    break;
                again = true;
            } else {
                p = m[p].next;
            }
        } while (again || p != end);
        return end;
    }

    std::vector<Node> m;
};

int Rings::FindHoleBridge(int hole, int outer) const
{
    const std::int64_t hx = m[hole].x, hy = m[hole].y;
    // The nearest crossing of the ray to the left so far: qnum / qden (qden > 0).
    bool haveQ = false;
    Wide qnum = 0;
    std::int64_t qden = 1;
    int bridge = -1;
    int p = outer;
    if (Equals(hole, p))
        return p;
    do {
        const int q = m[p].next;
        if (Equals(hole, q))
            return q;
        const Node& P = m[p];
        const Node& Q = m[q];
        if (hy <= P.y && hy >= Q.y && Q.y != P.y) {
            const std::int64_t den = P.y - Q.y;
            const Wide num = Wide(P.x) * den + Wide(P.y - hy) * (Q.x - P.x);
            const Wide hxs = Wide(hx) * den;
            if (num <= hxs && (!haveQ || num * qden > qnum * den)) {
                haveQ = true;
                qnum = num;
                qden = den;
                bridge = P.x < Q.x ? p : q;
                if (num == hxs)
                    return bridge;  // the hole touches this edge: its left end
            }
        }
        p = q;
    } while (p != outer);
    if (bridge < 0)
        return -1;

    // A vertex inside the triangle of the hole point, the crossing and the edge's end stands
    // in the way: the one nearest to the ray's direction is seen from the hole.
    const int stop = bridge;
    const std::int64_t mx = m[bridge].x, my = m[bridge].y;
    // x coordinates scaled by qden, so that the crossing is a whole number.
    const Wide hxs = Wide(hx) * qden, mxs = Wide(mx) * qden;
    const Wide ax = hy < my ? hxs : qnum, cx = hy < my ? qnum : hxs;
    bool haveTan = false;
    Wide tanNum = 0;
    std::int64_t tanDen = 1;
    p = bridge;
    do {
        const Node& P = m[p];
        if (hx >= P.x && P.x >= mx && hx != P.x) {
            const Wide px = Wide(P.x) * qden;
            const std::int64_t py = P.y;
            const bool inside = (cx - px) * (hy - py) >= (ax - px) * (hy - py) &&
                                (ax - px) * (my - py) >= (mxs - px) * (hy - py) &&
                                (mxs - px) * (hy - py) >= (cx - px) * (my - py);
            if (inside && LocallyInside(p, hole)) {
                const Wide tn = hy >= P.y ? Wide(hy - P.y) : Wide(P.y - hy);
                const std::int64_t td = hx - P.x;
                bool better = !haveTan;
                if (haveTan) {
                    const Wide l = tn * tanDen, r = tanNum * td;
                    better = l < r || (l == r && (P.x > m[bridge].x ||
                                                  (P.x == m[bridge].x && SectorContainsSector(bridge, p))));
                }
                if (better) {
                    bridge = p;
                    haveTan = true;
                    tanNum = tn;
                    tanDen = td;
                }
            }
        }
        p = m[p].next;
    } while (p != stop);
    return bridge;
}

}  // namespace

std::vector<IPoint> JoinHoles(const std::vector<IPoint>& outer, const std::vector<std::vector<IPoint>>& holes)
{
    Rings r;
    int start = outer.empty() ? -1 : r.Add(outer, true);
    if (start < 0)
        return {};
    std::vector<int> queue;
    for (const std::vector<IPoint>& h : holes) {
        if (h.size() < 3)
            continue;
        const int list = r.Add(h, false);
        if (list >= 0)
            queue.push_back(r.Leftmost(list));
    }
    std::stable_sort(queue.begin(), queue.end(), [&](int a, int b) { return r.m[a].x < r.m[b].x; });
    for (int hole : queue) {
        const int bridge = r.FindHoleBridge(hole, start);
        if (bridge < 0)
            continue;
        const int back = r.Split(bridge, hole);
        r.Filter(back, r.m[back].next);
        start = r.Filter(bridge, r.m[bridge].next);
    }
    std::vector<IPoint> out;
    int p = start;
    do {
        out.push_back(IPoint{std::int32_t(r.m[p].x), std::int32_t(r.m[p].y)});
        p = r.m[p].next;
    } while (p != start);
    return out;
}
