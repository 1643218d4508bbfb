#pragma once
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/viewtransformer.h"
#include "platform/rasterdevice.h"

struct DrawStyle;

// Small painters that put one drawn thing on the raster device: labels, element
// texts, polygons and paths. Points are device coordinates as doubles; the painter
// applies the view transform in place when it is not the identity and truncates
// toward zero to whole pixels.

// What the painters read of the canvas besides the style.
struct PaintContext {
    bool outlineOnly = true;
    RasterColour axisColour = RasterRGB(0, 0, 0);  // selection highlight
};

// --- labels of the axes and rulers

struct PaintRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class CPaintObj {
public:
    explicit CPaintObj(const PaintRect& rect) : m_rect(rect) { Init(); }
    virtual ~CPaintObj() = default;
    virtual void Draw(CRasterDevice& dev) { (void)dev; }
    virtual int GetKind() const { return 8; }

    RasterPen m_pen;
    PaintRect m_rect;

protected:
    void Init() { m_pen = RasterPen(); m_pen.width = 1; m_pen.colour = RasterRGB(0, 0, 0); }
};

class CPaintRect : public CPaintObj {
public:
    using CPaintObj::CPaintObj;
};

class CPaintRawText : public CPaintRect {
public:
    explicit CPaintRawText(const PaintRect& rect);
    void SetText(const std::string* text) { if (text) m_text = *text; }
    void SetFont(const RasterFontSpec& font) { m_font = font; }
    void Draw(CRasterDevice& dev) override;

    std::string m_text;
    RasterFontSpec m_font;
    RasterColour m_colour = RasterRGB(0, 0, 0);
};

// --- layout painters

class CPaintFastText {
public:
    // anchor: device point (x, y), moved in place by the view transform; not owned.
    CPaintFastText(double* anchor, const RasterFontSpec& font) : m_anchor(anchor), m_font(font) {}
    virtual ~CPaintFastText() = default;
    void SetAngle(double degrees) { m_angle = degrees; }
    // The text's extent in m_font as the device measures it, when the caller knows it already.
    void SetExtent(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_extentKnown = true;
    }
    // Null text draws nothing.
    void Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view, const char* text,
              const DrawStyle& style, short selCode);
    // How far above the anchor (device pixels, before halving) a text of extent w x h turned
    // by angle degrees starts: the label is centred on its anchor across its baseline.
    static int Rise(double angle, int w, int h);

    double* m_anchor;
    RasterFontSpec m_font;
    std::int32_t m_flag = 1;
    double m_angle = 0;
    int m_width = 0, m_height = 0;
    bool m_extentKnown = false;
};

class CPaintPolygon {
public:
    // points: count (x, y) pairs owned by the caller. scratch: a buffer the painter may
    // reuse (one per walk); null uses one of its own.
    CPaintPolygon(double* points, std::uint32_t count, std::vector<double>* scratch = nullptr)
        : m_points(points), m_count(count), m_scratch(scratch)
    {
    }
    void Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view, const DrawStyle& style,
              short selCode);

    double* m_points;
    std::uint32_t m_count;

private:
    std::vector<double>* m_scratch;
    std::vector<double> m_own;
};

class CPaintPath {
public:
    CPaintPath(double* points, std::int32_t count) : m_points(points), m_count(count) {}
    // Pen of the layer's fill colour, int(sx * width) wide, caps and joins of the path type.
    void Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view, const DrawStyle& style,
              short selCode);

    double m_width = 0;          // pixels before the view's x scale
    std::int32_t m_pathType = 0;
    double* m_points;
    std::int32_t m_count;
};

// Caps and joins by GDS-II path type.
void PathCapJoin(int pathType, LineCap& cap, LineJoin& join);

// --- selection highlight (device points)

constexpr int kSymbolHalfSize = 3;
// How far beyond its points a highlight may ink, in pixels: the two-pixel outline's
// mitred corners (ten half-widths at most) and the truncation of the points.
constexpr int kHighlightReach = 12;
void DrawSelectionHighlight(CRasterDevice& dev, const double* points, std::int64_t count, short selCode,
                            RasterColour axisColour);

// What a highlight can ink, so that a drawing can tell whether drawing it would change a pixel.
//
// ForEachOutlineInk calls fn(x0, y0, x1, y1) (pixels, inclusive) with rectangles that together
// hold every pixel in rows y0..y1 that the outline of DrawSelectionHighlight through these
// whole-pixel points can ink, until fn answers false. It answers false then, and for points
// too far out to be told. The two-pixel pen is centred on the pixels' centres: an edge along
// an axis inks the two rows (or columns) about it, and its right-angled corners a pixel
// beyond its ends; other edges and corners, mitred, are scanned row by row.
template <class Fn>
bool ForEachOutlineInk(const double* points, std::size_t count, int y0, int y1, Fn&& fn);
// The pixels the sign of a highlight code can ink about its whole-pixel point: (dx, dy) pairs.
const std::vector<std::int8_t>& HighlightSignInk(short selCode);
void DrawSquareSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);
void DrawCrossSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);
void DrawDiamondSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);

// ---------------------------------------------------------------- outline ink

namespace outline_ink {

constexpr double kHalfPen = 1.0;    // DrawSelectionHighlight's two-pixel pen
constexpr double kMiterLimit = 10;  // the raster device's, in half-widths
constexpr double kSlack = 1e-6;     // rounding of the device's own arithmetic

// The rows from..to of a convex polygon: fn(x0, y, x1, y) for the pixels whose centres lie in it.
template <class Fn>
bool ScanConvex(const double* xy, int n, int from, int to, Fn&& fn)
{
    double y0 = xy[1], y1 = xy[1];
    for (int i = 1; i < n; ++i) {
        y0 = std::min(y0, xy[2 * i + 1]);
        y1 = std::max(y1, xy[2 * i + 1]);
    }
    const double r0 = std::max(double(from), std::ceil(y0 - 0.5 - kSlack));
    const double r1 = std::min(double(to), std::floor(y1 - 0.5 + kSlack));
    for (double r = r0; r <= r1; ++r) {
        const double yc = r + 0.5;
        double xl = INFINITY, xr = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const double* a = xy + 2 * i;
            const double* b = xy + 2 * ((i + 1) % n);
            const double lo = std::min(a[1], b[1]) - kSlack, hi = std::max(a[1], b[1]) + kSlack;
            if (yc < lo || yc > hi)
                continue;
            if (std::fabs(b[1] - a[1]) < kSlack) {
                xl = std::min({xl, a[0], b[0]});
                xr = std::max({xr, a[0], b[0]});
                continue;
            }
            const double at = std::clamp(yc, std::min(a[1], b[1]), std::max(a[1], b[1]));
            const double x = a[0] + (b[0] - a[0]) * (at - a[1]) / (b[1] - a[1]);
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (!(xl <= xr))
            continue;
        const double c0 = std::ceil(xl - 0.5 - kSlack), c1 = std::floor(xr - 0.5 + kSlack);
        if (c0 <= c1 && !fn(int(c0), int(r), int(c1), int(r)))
            return false;
    }
    return true;
}

}  // namespace outline_ink

template <class Fn>
bool ForEachOutlineInk(const double* p, std::size_t n, int y0, int y1, Fn&& fn)
{
    using namespace outline_ink;
    for (std::size_t i = 0; i < 2 * n; ++i)
        if (!(std::fabs(p[i]) < 1e9))
            return false;
    auto same = [&](std::size_t i, std::size_t j) { return p[2 * i] == p[2 * j] && p[2 * i + 1] == p[2 * j + 1]; };
    bool allAxis = true;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double* a = p + 2 * i;
        const double* b = a + 2;
        if (same(i, i + 1))
            continue;
        allAxis = allAxis && (a[0] == b[0] || a[1] == b[1]);
        if (a[1] == b[1]) {
            if (!fn(int(std::min(a[0], b[0])) - 1, int(a[1]) - 1, int(std::max(a[0], b[0])), int(a[1])))
                return false;
        } else if (a[0] == b[0]) {
            if (!fn(int(a[0]) - 1, int(std::min(a[1], b[1])) - 1, int(a[0]), int(std::max(a[1], b[1]))))
                return false;
        } else {
            // The quad of the pen along the edge, flat at its ends.
            const double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
            const double nx = -dy / len * kHalfPen, ny = dx / len * kHalfPen;
            const double q[8] = {a[0] + 0.5 + nx, a[1] + 0.5 + ny, b[0] + 0.5 + nx, b[1] + 0.5 + ny,
                                 b[0] + 0.5 - nx, b[1] + 0.5 - ny, a[0] + 0.5 - nx, a[1] + 0.5 - ny};
            if (!ScanConvex(q, 4, y0, y1, fn))
                return false;
        }
    }
    // Corners other than right angles between edges along the axes: the mitre (or the bevel
    // where the mitre would reach beyond its limit) on the outer side.
    if (allAxis)
        return true;
    const bool closed = n >= 3 && same(0, n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if ((i == 0 || i + 1 == n) && !closed)
            continue;
        std::size_t j = i, k = i;
        std::size_t steps = 0;
        do {
            j = j > 0 ? j - 1 : n - 1;
        } while (same(j, i) && ++steps < n);
        steps = 0;
        do {
            k = k + 1 < n ? k + 1 : 0;
        } while (same(k, i) && ++steps < n);
        if (same(j, i) || same(k, i))
            continue;
        const double* u = p + 2 * j;
        const double* v = p + 2 * i;
        const double* w = p + 2 * k;
        const bool axis1 = (u[0] == v[0]) != (u[1] == v[1]), axis2 = (w[0] == v[0]) != (w[1] == v[1]);
        if (axis1 && axis2)
            continue;  // a right angle, or straight on or back: within the edges' rectangles
        double d1x = v[0] - u[0], d1y = v[1] - u[1], d2x = w[0] - v[0], d2y = w[1] - v[1];
        const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
        d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
        const double cross = d1x * d2y - d1y * d2x;
        const double side = cross > 0 ? -1.0 : 1.0;
        const double vx = v[0] + 0.5, vy = v[1] + 0.5, r = kHalfPen;
        const double p1x = vx - d1y * r * side, p1y = vy + d1x * r * side;
        const double p2x = vx - d2y * r * side, p2y = vy + d2x * r * side;
        const double ux = p1x + p2x - 2 * vx, uy = p1y + p2y - 2 * vy, uu = ux * ux + uy * uy;
        const double f = uu > 0 ? 2 * r * r / uu : INFINITY;
        if (std::sqrt(uu) * f <= kMiterLimit * r * (1 + kSlack)) {
            const double q[8] = {vx, vy, p1x, p1y, vx + ux * f, vy + uy * f, p2x, p2y};
            if (!ScanConvex(q, 4, y0, y1, fn))
                return false;
        }
        // The bevel lies within the mitre, or stands alone where the mitre is cut.
        const double t[6] = {vx, vy, p1x, p1y, p2x, p2y};
        if (!ScanConvex(t, 3, y0, y1, fn))
            return false;
    }
    return true;
}
