/*
 * Draws the picture's own decorations (grid crosses, axes, origin sign, extraction-band outline)
 * from the drawing parameters, and the overlays (vertex-drag edges, rulers, selection box) from a
 * CanvasOverlays record. Each decoration maps user units to pixels through the CCanvasMapping that
 * MappingOf builds. Each one saves the device's raster op, draws in Copy and puts the old op back,
 * so these calls can follow one another in any order. The grid's extent is settled as integer
 * index ranges before any pixel is touched.
 */
#include "canvas/overlays.h"

#include <cmath>

namespace {

// Index bounds beyond this would lose whole multiples to rounding.
constexpr double kMaxGridIndex = 9007199254740992.0;  // 2^53

bool IndexRange(double lo, double hi, double s, GridIndexRange& out)
{
    // One multiple beyond each edge, so crosses cut by the border still show: visible 0 to 25 with
    // spacing 10 gives ceil(0) - 1 = -1 and floor(2.5) + 1 = 3, so indices -1 to 3.
    const double first = std::ceil(lo / s) - 1, last = std::floor(hi / s) + 1;
    if (!std::isfinite(first) || !std::isfinite(last) || std::fabs(first) > kMaxGridIndex ||
        std::fabs(last) > kMaxGridIndex || first > last)
        return false;
    out.first = std::int64_t(first);
    out.last = std::int64_t(last);
    return true;
}

RasterPen Pen(RasterColour colour, int width, int style)
{
    RasterPen pen;
    pen.colour = colour;
    pen.width = width;
    pen.style = style;
    return pen;
}

}  // namespace

CCanvasMapping MappingOf(const DrawParams& p)
{
    CCanvasMapping m;
    m.fitScale = p.scale;
    m.originX = p.originX;
    m.originY = p.originY;
    m.layoutHeight = p.flipHeight;
    m.view = p.view;
    return m;
}

// ------------------------------------------------------------------ grid

bool GridIndexRanges(const DrawParams& p, GridIndexRange& xs, GridIndexRange& ys)
{
    const double s = p.gridSpacing;
    if (!std::isfinite(s) || !(s > 0))
        return false;
    // The pitch decides before any loop runs: a tiny spacing over a large view would
    // otherwise mean billions of crosses.
    const double pitchX = std::fabs(s * p.scale * p.view.sx), pitchY = std::fabs(s * p.scale * p.view.sy);
    // Written as a negated >= so that a NaN pitch also rejects: spacing 0.001 at scale 1000 with
    // view factor 1 gives a pitch of 1 pixel, below 4, so no grid is drawn.
    if (!(pitchX >= kMinGridPitch) || !(pitchY >= kMinGridPitch))
        return false;
    return IndexRange(p.visible[0], p.visible[2], s, xs) && IndexRange(p.visible[1], p.visible[3], s, ys);
}

void DrawGridCrosses(CRasterDevice& dev, const DrawParams& p)
{
    GridIndexRange xs, ys;
    if (!GridIndexRanges(p, xs, ys))
        return;
    const double s = p.gridSpacing;
    const CCanvasMapping m = MappingOf(p);
    const RasterOp op = dev.GetRasterOp();
    dev.SetRasterOp(RasterOp::Copy);
    const RasterColour c = p.axisColour;
    // Integer steps: a coordinate grown by repeated additions stalls once the spacing
    // falls below its precision.
    for (std::int64_t i = xs.first; i <= xs.last; ++i) {
        for (std::int64_t j = ys.first; j <= ys.last; ++j) {
            int px, py;
            m.WorldToDeviceInt(double(i) * s, double(j) * s, px, py);
            // A cross whose centre lies one pixel outside still has an arm inside (px = -1 puts
            // its right arm at 0), so only centres farther out are skipped.
            if (px < -1 || py < -1 || px > dev.GetWidth() || py > dev.GetHeight())
                continue;
            dev.SetPixel(px - 1, py, c);
            dev.SetPixel(px, py, c);
            dev.SetPixel(px + 1, py, c);
            dev.SetPixel(px, py - 1, c);
            dev.SetPixel(px, py + 1, c);
        }
    }
    dev.SetRasterOp(op);
}

// ------------------------------------------------------------------ axes and origin

void DrawCanvasAxes(CRasterDevice& dev, const DrawParams& p)
{
    const int w = p.width, h = p.height, band = p.axisBand;
    const CCanvasMapping m = MappingOf(p);
    // The device corners in user units: the top-left gives left and top, the top-right gives
    // right, and the bottom-left gives bottom; unused takes each coordinate that is not needed.
    double left, top, right, unused, bottom;
    if (!m.DeviceToWorld(0, 0, left, top) || !m.DeviceToWorld(w, 0, right, unused) ||
        !m.DeviceToWorld(0, h, unused, bottom))
        return;
    const RasterOp op = dev.GetRasterOp();
    dev.SetRasterOp(RasterOp::Copy);
    auto draw = [&](CAxis& a, const AxisRect& r, double low, double high) {
        a.labelFont = p.axisFont;
        a.tickColour = a.labelColour = p.axisColour;
        a.minorDivisions = 5;
        a.rect = r;
        a.SetRange(low, high);
        a.ComputeTicks();
        a.Layout(dev);
        a.Draw(dev);
    };
    CAxis horizontal;
    // The horizontal axis fills the bottom band, one pixel wider and taller than the window; the
    // vertical one runs from bottom to top along the left band.
    draw(horizontal, AxisRect{0, double(h - band), double(w + 1), double(band + 1)}, left, right);
    CAxis vertical;
    vertical.vertical = true;
    draw(vertical, AxisRect{0, 0, double(band + 1), double(h + 1)}, bottom, top);
    dev.SetRasterOp(op);
}

void DrawOriginSign(CRasterDevice& dev, const DrawParams& p)
{
    if (!(p.visible[0] <= 0 && 0 <= p.visible[2] && p.visible[1] <= 0 && 0 <= p.visible[3]))
        return;
    int a, b;
    MappingOf(p).WorldToDeviceInt(0, 0, a, b);
    const RasterOp op = dev.GetRasterOp();
    dev.SetRasterOp(RasterOp::Copy);
    dev.SetPen(Pen(p.originColour, 2, RasterPenLongDash));
    dev.DrawLine(a, b, a + 40.0, b);
    dev.DrawLine(a, b, a, b - 40.0);
    dev.SetRasterOp(op);
}

void DrawExtractBandOutline(CRasterDevice& dev, const DrawParams& p)
{
    if (!p.hasExtractBand)
        return;
    const CCanvasMapping m = MappingOf(p);
    double P[2], Q[2];
    m.WorldToDevice(p.extractBand[0], p.extractBand[1], P[0], P[1]);
    m.WorldToDevice(p.extractBand[2], p.extractBand[3], Q[0], Q[1]);
    for (double* v : {P, Q}) {
        // Truncated toward zero, so 12.7 and -3.2 become 12 and -3, which puts the band's corners
        // on whole pixels.
        v[0] = std::trunc(v[0]);
        v[1] = std::trunc(v[1]);
    }
    const double ring[10] = {P[0], P[1], Q[0], P[1], Q[0], Q[1], P[0], Q[1], P[0], P[1]};
    const RasterOp op = dev.GetRasterOp();
    dev.SetRasterOp(RasterOp::Copy);
    dev.SetPen(Pen(p.rulerColour, 2, RasterPenSolid));
    dev.DrawLines(ring, 5);
    dev.SetRasterOp(op);
}

// ------------------------------------------------------------------ overlays

void VertexDragEdges::AppendKey(std::vector<double>& key) const
{
    // The neighbour count comes first, so a record without a drag adds a single value, and any
    // change of count changes the key.
    key.push_back(neighbours);
    if (neighbours == 0)
        return;
    key.insert(key.end(), ends, ends + 4);
    key.insert(key.end(), vertex, vertex + 2);
    key.insert(key.end(), pointer, pointer + 2);
    key.push_back(pen.width);
    key.push_back(pen.style);
}

void DrawVertexDragEdges(CRasterDevice& dev, const VertexDragEdges& d)
{
    if (d.neighbours < 1)
        return;
    // One polyline through the vertex, so that the pixels both edges share are inverted once.
    auto through = [&d](const double* middle, double* line) {
        line[0] = d.ends[0];
        line[1] = d.ends[1];
        line[2] = middle[0];
        line[3] = middle[1];
        line[4] = d.ends[2];
        line[5] = d.ends[3];
        // With one neighbour only ends[0] and ends[1] are used, giving a two-point line; with two
        // neighbours, the middle point joins both ends.
        return d.neighbours > 1 ? size_t(3) : size_t(2);
    };
    double line[6];
    const RasterOp op = dev.GetRasterOp();
    dev.SetPen(d.pen);
    // In Invert, drawing the same line a second time restores the picture beneath it; the raster
    // op that was in force is put back afterwards.
    dev.SetRasterOp(RasterOp::Invert);
    dev.DrawLines(line, through(d.vertex, line));
    dev.DrawLines(line, through(d.pointer, line));
    dev.SetRasterOp(op);
}

void DrawCanvasOverlays(CRasterDevice& dev, const CanvasOverlays& o)
{
    DrawVertexDragEdges(dev, o.vertexDrag);
    // The drag edges are drawn first, in Invert; everything after them is drawn in Copy, which
    // stays set after the call returns.
    dev.SetRasterOp(RasterOp::Copy);
    for (CRulerAxis* r : o.rulers)
        if (r)
            r->Draw(dev, o.mapping, o.band, false);
    if (o.hasSelectionBox) {
        dev.SetPen(Pen(RasterRGB(255, 0, 0), 1, RasterPenDot));
        dev.DrawLines(o.selectionRing, 5);
    }
}
