#include "platform/strokeoutline.h"

#include <cmath>

bool StrokeEdgeQuad(StrokePt a, StrokePt b, bool extA, bool extB, double r, StrokePt q[4])
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const bool axis = dx == 0 || dy == 0;
    // Along an axis the length is exact without the library's hypot.
    const double len = axis ? std::fabs(dx) + std::fabs(dy) : std::hypot(dx, dy);
    // An askew edge this short has no direction to trust: its quad would be a sliver whose
    // sides a scanline may meet in the wrong order, cancelling pixels of the parts around it.
    if (!(len > 0) || !std::isfinite(len) || (!axis && len < kStrokeShortestAskew))
        return false;
    // Along an axis the division gives +-1, and a zero of the difference's own sign.
    const double ux = axis ? (dx == 0 ? dx : std::copysign(1.0, dx)) : dx / len;
    const double uy = axis ? (dy == 0 ? dy : std::copysign(1.0, dy)) : dy / len;
    if (extA)
        a.x -= ux * r, a.y -= uy * r;
    if (extB)
        b.x += ux * r, b.y += uy * r;
    const double nx = -uy * r, ny = ux * r;
    q[0] = {a.x + nx, a.y + ny};
    q[1] = {b.x + nx, b.y + ny};
    q[2] = {b.x - nx, b.y - ny};
    q[3] = {a.x - nx, a.y - ny};
    return true;
}

StrokeCorner StrokeJoinCorner(StrokePt prev, StrokePt v, StrokePt next, double r, LineJoin join,
                              double miterLimit, StrokePt q[4], int* sign)
{
    double d1x = v.x - prev.x, d1y = v.y - prev.y, d2x = next.x - v.x, d2y = next.y - v.y;
    const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
    if (l1 == 0 || l2 == 0)
        return StrokeCorner::None;
    d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
    const double cross = d1x * d2y - d1y * d2x;
    // Straight on, the two quads already meet; straight back, a mitre or bevel has no area
    // (a sliver of one would only cancel pixels of the quads).
    if (std::fabs(cross) < 1e-12 && (join != LineJoin::Round || d1x * d2x + d1y * d2y > 0))
        return StrokeCorner::None;
    if (join == LineJoin::Round)
        return StrokeCorner::Disc;
    // The outer corners of the two edges, on the side the line turns away from; v, p1, p2
    // turn the way the line turns, so the sign makes the corner wind as the quads do.
    const double side = cross > 0 ? -1.0 : 1.0;
    *sign = cross > 0 ? 1 : -1;
    const StrokePt p1{v.x - d1y * r * side, v.y + d1x * r * side};
    const StrokePt p2{v.x - d2y * r * side, v.y + d2x * r * side};
    q[0] = v;
    q[1] = p1;
    if (join == LineJoin::Miter) {
        if ((d1x == 0 || d1y == 0) && (d2x == 0 || d2y == 0)) {
            // Axis-parallel edges at a right angle: the mitre is the square with the quads'
            // own outer sides, taken from p1 and p2 rather than worked out.
            q[2] = {p1.x == v.x ? p2.x : p1.x, p1.y == v.y ? p2.y : p1.y};
            q[3] = p2;
            return StrokeCorner::Square;
        }
        // The mitre point lies t on from p1 along the first edge and t back from p2 along the
        // second; it is taken from the side of an axis-parallel edge so that its outline goes
        // straight on along that edge's, whatever pixel centres lie on it.
        const double dot = d1x * d2x + d1y * d2y;
        const double t = r * std::fabs(cross) / (1 + dot);
        if (1 + dot >= 2 / (miterLimit * miterLimit)) {  // the mitre is at most the limit long
            q[2] = d1x == 0 || d1y == 0 || !(d2x == 0 || d2y == 0) ? StrokePt{p1.x + d1x * t, p1.y + d1y * t}
                                                                  : StrokePt{p2.x - d2x * t, p2.y - d2y * t};
            q[3] = p2;
            return StrokeCorner::Mitre;
        }
    }
    q[2] = p2;
    return StrokeCorner::Bevel;
}
