#pragma once
// How a wide pen's stroke is built. A stroke covers the union of its parts: a quad along
// each edge, a corner at each join, and the caps at its ends. The raster device fills these
// parts to draw a stroke; the drawing scans the same parts to tell which pixels a selection
// outline can ink, so both always agree on what a stroke covers.
//
// Points are device coordinates of the centre line; a pixel is covered when its centre lies
// inside a part. Parts that would have no area (a corner where the line runs straight on or
// straight back, an askew edge shorter than kStrokeShortestAskew) are left out, and the rest
// wind as their sign says, so that overlapping parts add up under the winding rule instead
// of cancelling.

#include <algorithm>

enum class LineCap { Round, Square, Flat };
enum class LineJoin { Round, Bevel, Miter };

struct StrokePt {
    double x, y;
};

constexpr double kStrokeMiterLimit = 10.0;  // the GDI default: mitre length over half-width
// Askew edges shorter than this (pixels) have no direction to trust and are left out.
constexpr double kStrokeShortestAskew = 1e-6;

// The quad a pen of half-width r covers along a..b, carried on by r past a where extA and
// past b where extB (square caps). Its corners turn from y towards x (winding -1) whichever
// way the edge runs; along an axis it is a rectangle, q[0] and q[2] opposite corners. False
// where the edge has no part.
bool StrokeEdgeQuad(StrokePt a, StrokePt b, bool extA, bool extB, double r, StrokePt q[4]);

// StrokeEdgeQuad in whole pixels, for an edge along an axis from (ax, ay) to (bx, by),
// whole pixels, and a pen of whole half-width h centred on the pixels' centres (as the raster
// device centres wide pens), carried on by h past both ends. The quad is a rectangle whose
// sides pass through pixel centres, and its pixels are those with their centres in
// [left, right) x [top, bottom): the 2h rows (or columns) from h before the edge's own, and
// along it from h before its first pixel to h - 1 after its last. Inclusive bounds.
struct StrokePixelBox {
    long long x0, y0, x1, y1;
};
inline StrokePixelBox StrokeAxisEdgePixels(long long ax, long long ay, long long bx, long long by, long long h)
{
    if (ay == by)
        return {std::min(ax, bx) - h, ay - h, std::max(ax, bx) + h - 1, ay + h - 1};
    return {ax - h, std::min(ay, by) - h, ax + h - 1, std::max(ay, by) + h - 1};
}

// What the join at v between prev..v and v..next adds to its edges' quads.
enum class StrokeCorner {
    None,    // nothing: the quads already meet, or the corner would have no area
    Disc,    // a round join: the disc of radius r about v
    Square,  // a mitred right angle between edges along the axes: the rectangle q[0..3]
    Mitre,   // the quad q[0..3]
    Bevel,   // the triangle q[0..2] (also a mitre longer than miterLimit half-widths)
};
// *sign: the winding of q's corners, which turn the way the line turns at v. A mitre holds
// its bevel.
StrokeCorner StrokeJoinCorner(StrokePt prev, StrokePt v, StrokePt next, double r, LineJoin join,
                              double miterLimit, StrokePt q[4], int* sign);
