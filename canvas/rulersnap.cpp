/*
 * Snaps a ruler point in user units to the nearest vertex of the layout, to the nearest grid
 * point, or to whichever of the two is closer. The snap switches live in one options record shared
 * by the whole process.
 */
#include "canvas/rulersnap.h"

#include <cmath>

#include "drawing/nearestvertex.h"

RulerSnapOptions& GetRulerSnapOptions()
{
    static RulerSnapOptions options;
    return options;
}

bool NearestGridPoint(double x, double y, double spacing, double* out)
{
    if (!out || !std::isfinite(spacing) || !(spacing > 0))
        return false;
    // The nearest lattice point is the nearest multiple in each coordinate on its own;
    // candidates around the truncated point miss the diagonal neighbour.
    const double gx = std::round(x / spacing) * spacing, gy = std::round(y / spacing) * spacing;
    if (!std::isfinite(gx) || !std::isfinite(gy))
        return false;
    out[0] = gx;
    out[1] = gy;
    return true;
}

bool SnapRulerWorldPoint(const RulerSnapRequest& r, double x, double y, double* out)
{
    if (!out || !std::isfinite(x) || !std::isfinite(y))
        return false;
    NearestVertex v;
    if (r.options.snapToCorner && r.document)
        v = FindNearestVertex(r.document, r.active, r.overlay, x, y, r.searchBox);
    double g[2];
    // The grid takes part only when it is shown, its snap is enabled and the spacing gives a
    // finite point.
    const bool grid = r.gridShown && r.options.snapToGrid && NearestGridPoint(x, y, r.gridSpacing, g);
    if (v.found && grid) {
        const double dv = v.distance, dg = std::hypot(g[0] - x, g[1] - y);
        // A tie between the vertex and the grid point goes to the vertex.
        if (dv <= dg) {
            out[0] = v.x;
            out[1] = v.y;
        } else {
            out[0] = g[0];
            out[1] = g[1];
        }
        return true;
    }
    if (v.found) {
        out[0] = v.x;
        out[1] = v.y;
        return true;
    }
    if (grid) {
        out[0] = g[0];
        out[1] = g[1];
        return true;
    }
    // Neither snap applies, so out is left unwritten.
    return false;
}
