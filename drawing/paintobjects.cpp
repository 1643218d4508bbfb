/*
 * Paints layout items and the selection highlight on the raster device, and tells ahead of drawing
 * which pixels a highlight can ink. The text, polygon and path painters move their points through
 * the view transform in place, truncate them to whole pixels, set a pen or brush, and draw. They
 * restore the pen, font or colour they replaced, except the polygon painter, which leaves its pen
 * and brush set. For a nonzero selection code they pass the truncated points to
 * DrawSelectionHighlight, which draws a two-pixel dashed outline and square, cross or diamond
 * signs. ForEachOutlineInk rebuilds that outline's stroke from the stroke helpers, and
 * HighlightSignInk records the signs' pixels once by drawing them. Because the caller's points are
 * changed in place, drawing the same list twice applies the view twice.
 */
#include "drawing/paintobjects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/drawstyle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each (x, y) pair is transformed in place in the caller's array; the identity skips the loop.
void ApplyView(const CViewTransformer& view, double* pts, std::int64_t count)
{
    if (view.IsIdentity())
        return;
    for (std::int64_t i = 0; i < count; ++i)
        view.WorldToDevice(pts + 2 * i);
}

// Whole-pixel copies of a point list: most lists are short, and those stay on the stack.
class TruncatedPoints {
public:
    // Up to 16 points fit in m_local's 32 doubles; more go to m_many. Copying is deleted because
    // m_points may point into this object's own m_local, and a copy would keep pointing at the
    // source's array.
    TruncatedPoints(const double* points, size_t count)
    {
        if (count > 16) {
            m_many.resize(count * 2);
            m_points = m_many.data();
        }
        for (size_t i = 0; i < count * 2; ++i)
            m_points[i] = std::trunc(points[i]);
    }
    TruncatedPoints(const TruncatedPoints&) = delete;
    TruncatedPoints& operator=(const TruncatedPoints&) = delete;
    const double* data() const { return m_points; }

private:
    double m_local[32];
    std::vector<double> m_many;
    double* m_points = m_local;
};

}  // namespace

CPaintRawText::CPaintRawText(const PaintRect& rect) : CPaintRect(rect), m_text("Text")
{
    m_font.pixelSize = 13;  // a 10-point font at 96 dpi
}

void CPaintRawText::Draw(CRasterDevice& dev)
{
    const RasterFontSpec oldFont = dev.GetFont();
    const RasterColour oldColour = dev.GetTextColour();
    dev.SetFont(m_font);
    dev.SetTextColour(m_colour);
    // The text starts at the left column and the larger row of the rectangle, whatever the signs
    // of width and height. Example: x=10 and width=-5 give x=4.
    const int x = std::min(m_rect.x, m_rect.x + m_rect.width - 1);
    const int y = std::max(m_rect.y, m_rect.y + m_rect.height - 1);
    dev.DrawText(m_text, x, y);
    dev.SetTextColour(oldColour);
    dev.SetFont(oldFont);
}

int CPaintFastText::Rise(double angle, int w, int h)
{
    double c, sn;
    // The four right angles get exact cosines and sines, so cos(90 degrees) does not come out as a
    // tiny nonzero value.
    if (angle == 0) {
        c = 1;
        sn = 0;
    } else if (angle == 180) {
        c = -1;
        sn = 0;
    } else if (angle == 90) {
        c = 0;
        sn = 1;
    } else if (angle == 270) {
        c = 0;
        sn = -1;
    } else {
        c = std::cos(angle * kPi / 180.0);
        sn = std::sin(angle * kPi / 180.0);
    }
    // The height across the baseline of the turned extent. Example: angle 90, w=40, h=12 gives 40;
    // angle 0 gives 12. A non-finite angle yields 0, and int() truncates toward zero.
    const double hd = c * h + sn * w;
    return std::isfinite(hd) ? int(hd) : 0;
}

void CPaintFastText::Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view,
                          const char* text, const DrawStyle& style, short selCode)
{
    if (!text || !m_anchor)
        return;
    const RasterColour oldColour = dev.GetTextColour();
    dev.SetTextColour(style.fill);
    if (!view.IsIdentity())
        view.WorldToDevice(m_anchor);
    const RasterFontSpec oldFont = dev.GetFont();
    // The font is only swapped when it differs, and it is restored under the same test.
    if (!(oldFont == m_font))
        dev.SetFont(m_font);
    const std::string s(text);
    int w = m_width, h = m_height;
    // The device measures the text only when SetExtent was not called.
    if (!m_extentKnown)
        dev.GetTextExtent(s, &w, &h);
    const int H = Rise(m_angle, w, h);
    const double ax = std::trunc(m_anchor[0]);
    // H/2 is integer division, so H=13 moves the anchor up by 6 pixels.
    const double ay = std::trunc(m_anchor[1]) - H / 2;
    // A negative zero angle is passed to the device as plain zero.
    dev.DrawText(s, ax, ay, m_angle == 0 ? 0.0 : m_angle);
    dev.SetTextColour(oldColour);
    if (!(oldFont == m_font))
        dev.SetFont(oldFont);
    if (selCode != 0) {
        const double pt[2] = {ax, ay};
        // The highlight goes at the truncated anchor as a single point, so only its sign is drawn.
        DrawSelectionHighlight(dev, pt, 1, selCode, ctx.axisColour);
    }
}

void CPaintPolygon::Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view,
                         const DrawStyle& style, short selCode)
{
    if (!m_points || m_count == 0)
        return;
    ApplyView(view, m_points, m_count);
    // A shared scratch buffer is resized and overwritten on each call; without one the painter's
    // own vector is used.
    std::vector<double>& buf = m_scratch ? *m_scratch : m_own;
    buf.resize(size_t(m_count) * 2);
    for (size_t i = 0; i < size_t(m_count) * 2; ++i)
        buf[i] = std::trunc(m_points[i]);
    if (ctx.outlineOnly) {
        dev.SetPen(style.OutlinePen());
        if (m_count == 1) {
            // A single point is drawn only while both coordinates stay below 2e9, inside the int
            // range that the conversion needs.
            if (std::fabs(buf[0]) < 2e9 && std::fabs(buf[1]) < 2e9)
                dev.DrawPoint(int(buf[0]), int(buf[1]));
        } else {
            // The outline runs through the points in the order given; the painter adds no closing
            // edge.
            dev.MoveTo(buf[0], buf[1]);
            for (size_t i = 1; i < m_count; ++i)
                dev.LineTo(buf[2 * i], buf[2 * i + 1]);
        }
    } else {
        RasterBrush brush;
        // The stipple and the solid fill can both be drawn, the solid one over the stipple, each
        // with the odd-even rule.
        if (style.drawHatch && style.hasPattern) {
            brush.kind = RasterBrush::Stipple;
            brush.colour = style.fill;
            brush.pattern = &style.pattern;
            dev.SetBrush(brush);
            dev.DrawPolygon(buf.data(), m_count, FillRule::OddEven);
        }
        if (style.fillSolid) {
            brush.kind = RasterBrush::Solid;
            brush.colour = style.fill;
            brush.pattern = nullptr;
            dev.SetBrush(brush);
            dev.DrawPolygon(buf.data(), m_count, FillRule::OddEven);
        }
    }
    // The highlight gets the truncated, transformed points, the same ones that were drawn.
    if (selCode != 0)
        DrawSelectionHighlight(dev, buf.data(), m_count, selCode, ctx.axisColour);
}

void PathCapJoin(int pathType, LineCap& cap, LineJoin& join)
{
    // Types 0 and 4 get flat caps and mitred joins, 1 round caps and joins, and 2 square caps with
    // mitres. Any other type gets flat caps with round joins.
    switch (pathType) {
    case 0:
    case 4:
        cap = LineCap::Flat;
        join = LineJoin::Miter;
        break;
    case 1:
        cap = LineCap::Round;
        join = LineJoin::Round;
        break;
    case 2:
        cap = LineCap::Square;
        join = LineJoin::Miter;
        break;
    default:
        cap = LineCap::Flat;
        join = LineJoin::Round;
        break;
    }
}

void CPaintPath::Draw(CRasterDevice& dev, const PaintContext& ctx, const CViewTransformer& view,
                      const DrawStyle& style, short selCode)
{
    if (!m_points || m_count <= 0)
        return;
    ApplyView(view, m_points, m_count);
    const RasterPen old = dev.GetPen();
    RasterPen pen;
    pen.colour = style.fill;
    // The width is scaled by the view's x scale and truncated; a non-finite width, or one of 1e6
    // pixels or more, is held at 1000000. Example: sx=0.5 and width 7 give 3.
    const double w = view.sx * m_width;
    pen.width = (std::isfinite(w) && w < 1e6) ? int(w) : 1000000;
    pen.style = RasterPenSolid;
    PathCapJoin(m_pathType, pen.cap, pen.join);
    dev.SetPen(pen);
    const TruncatedPoints pts(m_points, size_t(m_count));
    dev.DrawLines(pts.data(), size_t(m_count));
    dev.SetPen(old);
    if (selCode != 0)
        DrawSelectionHighlight(dev, pts.data(), m_count, selCode, ctx.axisColour);
}

void DrawSelectionHighlight(CRasterDevice& dev, const double* points, std::int64_t count, short selCode,
                            RasterColour axisColour)
{
    if (!points || count <= 0)
        return;
    const RasterPen old = dev.GetPen();
    RasterPen pen;
    pen.colour = axisColour;
    pen.width = 2;
    pen.style = RasterPenLongDash;
    // Flat ends and mitred corners: at two pixels they look the same as round ones and
    // cost no discs, which counts when a whole view is selected.
    pen.cap = LineCap::Flat;
    pen.join = LineJoin::Miter;
    dev.SetPen(pen);
    // One stroke for the whole outline: the dashes run on round the corners.
    const TruncatedPoints outline(points, size_t(count));
    // A single point gets no outline, only its sign.
    if (count > 1)
        dev.DrawLines(outline.data(), size_t(count));
    // Codes 5 to 7 put a sign on every point, other codes only on the first. Codes 1, 3 and 4 give
    // the square, cross and diamond; any other code draws no sign.
    const std::int64_t n = (selCode >= 5 && selCode <= 7) ? count : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = points[2 * i], y = points[2 * i + 1];
        switch (selCode) {
        case 1:
        case 5:
            DrawSquareSymbol(dev, x, y, axisColour);
            break;
        case 3:
        case 6:
            DrawCrossSymbol(dev, x, y, axisColour);
            break;
        case 4:
        case 7:
            DrawDiamondSymbol(dev, x, y, axisColour);
            break;
        default:
            break;
        }
    }
    dev.SetPen(old);
}

namespace {

constexpr int kHalfPen = 1;     // DrawSelectionHighlight's pen is two pixels wide
constexpr double kSlack = 1e-6;  // rounding of the device's own arithmetic

// ceil() for values well inside the int64 range, without the library call.
inline double CeilSmall(double v)
{
    // The cast truncates toward zero, which is already the ceiling for negatives and whole
    // numbers. Example: 1.5 truncates to 1, which is below 1.5, so the result is 2; -1.5 truncates
    // to -1, which is kept.
    const double t = static_cast<double>(static_cast<std::int64_t>(v));
    return t < v ? t + 1.0 : t;
}

// The rows from..to of a convex polygon: the pixels whose centres lie in it, ties included.
bool ScanConvex(const StrokePt* q, int n, int from, int to, OutlineInkSink sink, void* context)
{
    double y0 = q[0].y, y1 = q[0].y;
    for (int i = 1; i < n; ++i) {
        y0 = std::min(y0, q[i].y);
        y1 = std::max(y1, q[i].y);
    }
    // Row r's centre is r+0.5, so the rows run from ceil(y0-0.5) to floor(y1-0.5), widened by
    // kSlack so that centres on the edge count, then clipped to from..to. Example: y0=2.5 gives
    // row 2.
    const double r0 = std::max(double(from), CeilSmall(y0 - 0.5 - kSlack));
    const double r1 = std::min(double(to), -CeilSmall(-(y1 - 0.5 + kSlack)));
    for (double r = r0; r <= r1; ++r) {
        const double yc = r + 0.5;
        double xl = INFINITY, xr = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const StrokePt& a = q[i];
            const StrokePt& b = q[(i + 1) % n];
            // Each edge that spans the centre line, within the slack, adds its crossing x. A level
            // edge adds both its ends, and the clamp keeps a crossing found within the slack on
            // the edge itself.
            const double lo = std::min(a.y, b.y) - kSlack, hi = std::max(a.y, b.y) + kSlack;
            if (yc < lo || yc > hi)
                continue;
            if (std::fabs(b.y - a.y) < kSlack) {
                xl = std::min({xl, a.x, b.x});
                xr = std::max({xr, a.x, b.x});
                continue;
            }
            const double at = std::clamp(yc, std::min(a.y, b.y), std::max(a.y, b.y));
            const double x = a.x + (b.x - a.x) * (at - a.y) / (b.y - a.y);
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (!(xl <= xr))
            continue;
        // The columns whose centres lie in [xl, xr], ties included, are sent as a rectangle one
        // row high.
        const double c0 = CeilSmall(xl - 0.5 - kSlack), c1 = -CeilSmall(-(xr - 0.5 + kSlack));
        if (c0 <= c1 && !sink(context, int(c0), int(r), int(c1), int(r)))
            return false;
    }
    return true;
}

}  // namespace

bool ForEachOutlineInk(const double* p, std::size_t n, int y0, int y1, OutlineInkSink sink, void* context)
{
    // Any coordinate of 1e9 or more, or NaN, answers false before the sink is called.
    for (std::size_t i = 0; i < 2 * n; ++i)
        if (!(std::fabs(p[i]) < 1e9))
            return false;
    // The device centres a wide pen on the pixels' centres.
    auto at = [p](std::size_t i) { return StrokePt{p[2 * i] + 0.5, p[2 * i + 1] + 0.5}; };
    StrokePt q[4];
    bool allAxis = true;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double* a = p + 2 * i;
        const double* b = a + 2;
        // Zero-length edges ink nothing of their own and are skipped.
        if (a[0] == b[0] && a[1] == b[1])
            continue;
        if (a[0] == b[0] || a[1] == b[1]) {
            // Carried on by the half-width at both ends, the rectangle holds the squares of
            // the right angles the edge makes with other edges along the axes: the corners
            // need no pass of their own unless some edge is askew.
            const StrokePixelBox box = StrokeAxisEdgePixels(static_cast<long long>(a[0]), static_cast<long long>(a[1]),
                                                            static_cast<long long>(b[0]), static_cast<long long>(b[1]),
                                                            kHalfPen);
            // The axis rectangle is passed whole, without clipping to rows y0..y1.
            if (!sink(context, int(box.x0), int(box.y0), int(box.x1), int(box.y1)))
                return false;
            continue;
        }
        allAxis = false;
        // An askew edge's quad is built from the pen-centred points and scanned only within rows
        // y0..y1. When StrokeEdgeQuad yields no quad, the edge adds nothing.
        if (StrokeEdgeQuad(at(i), at(i + 1), false, false, kHalfPen, q) && !ScanConvex(q, 4, y0, y1, sink, context))
            return false;
    }
    if (allAxis)
        return true;
    // The corners, with the points tidied as the device tidies them: repeats dropped, and a
    // closed outline's closing point.
    StrokePt local[64];
    std::vector<StrokePt> heap;
    StrokePt* t = local;
    // Up to 64 points stay on the stack.
    if (n > 64) {
        heap.resize(n);
        t = heap.data();
    }
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const StrokePt pt = at(i);
        if (m == 0 || pt.x != t[m - 1].x || pt.y != t[m - 1].y)
            t[m++] = pt;
    }
    // Closure is judged on the raw points. The repeated closing point is then dropped, so the
    // start corner is counted once, through wrap-around.
    const bool closed = n >= 3 && p[0] == p[2 * n - 2] && p[1] == p[2 * n - 1];
    if (closed && t[0].x == t[m - 1].x && t[0].y == t[m - 1].y)
        --m;
    if (m < 3)
        return true;  // no corner
    // A closed outline has a corner at every point, with neighbours wrapping round; an open one
    // only at its interior points. Example: an open outline with m=4 visits i=1 and 2.
    for (std::size_t i = closed ? 0 : 1; i < (closed ? m : m - 1); ++i) {
        // The device may take an edge's direction from a point a dash starts on, which
        // rounds differently: a mitre a hair beyond the limit is taken, as it holds the bevel.
        int sign = 1;
        switch (StrokeJoinCorner(t[i > 0 ? i - 1 : m - 1], t[i], t[i + 1 < m ? i + 1 : 0], kHalfPen,
                                 LineJoin::Miter, kStrokeMiterLimit * (1 + kSlack), q, &sign)) {
        case StrokeCorner::Mitre:
            // A mitre is a quad and a bevel a triangle, both convex, so ScanConvex fills them.
            if (!ScanConvex(q, 4, y0, y1, sink, context))
                return false;
            break;
        case StrokeCorner::Bevel:
            if (!ScanConvex(q, 3, y0, y1, sink, context))
                return false;
            break;
        default:  // nothing, or a square the edges' rectangles hold
            break;
        }
    }
    return true;
}

const std::vector<std::int8_t>& HighlightSignInk(short selCode)
{
    // The square's one-pixel lines step in whole pixels: drawn once, its pixels are those about
    // any point. The two-pixel lines of the cross and the diamond fill pen outlines whose
    // edges pass through pixel centres, where rounding decides from one place to the next:
    // their outlines are told as an outline's are, ties included.
    static const std::array<std::vector<std::int8_t>, 3> inks = [] {
        // Built on the first call only. Each sign is drawn at (16,16) on a white 32x32 device, and
        // the pixels that are not white are recorded. For the cross and the diamond, the outline
        // ink over rows -16..16 is added as well; mark clips it to the grid. Pixels are stored as
        // (dx, dy) offsets from the point.
        std::array<std::vector<std::int8_t>, 3> out;
        constexpr int kSize = 32, kAt = 16;
        const RasterColour white = RasterRGB(255, 255, 255), black = RasterRGB(0, 0, 0);
        const double h = kSymbolHalfSize;
        // These shapes are given relative to a point at the origin; the diamond repeats its first
        // point to close.
        const double cross[2][4] = {{-h, -h, h, h}, {-h, h, h, -h}};
        const double diamond[10] = {-h, 0, 0, h, h, 0, 0, -h, -h, 0};
        for (int k = 0; k < 3; ++k) {
            std::array<std::array<bool, kSize>, kSize> ink{};
            CRasterDevice dev(kSize, kSize);
            dev.Clear(white);
            dev.SetRasterOp(RasterOp::Copy);
            const double at[2] = {kAt, kAt};
            // k selects code 1, 3 or 4: the square, cross and diamond.
            DrawSelectionHighlight(dev, at, 1, short(k == 0 ? 1 : k == 1 ? 3 : 4), black);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    ink[std::size_t(y)][std::size_t(x)] = dev.GetPixel(x, y) != white;
            auto mark = [&](int x0, int y0, int x1, int y1) {
                for (int y = std::max(y0 + kAt, 0); y <= std::min(y1 + kAt, kSize - 1); ++y)
                    for (int x = std::max(x0 + kAt, 0); x <= std::min(x1 + kAt, kSize - 1); ++x)
                        ink[std::size_t(y)][std::size_t(x)] = true;
                return true;
            };
            if (k == 1)
                for (const double* line : cross)
                    ForEachOutlineInk(line, 2, -kAt, kAt, mark);
            if (k == 2)
                ForEachOutlineInk(diamond, 5, -kAt, kAt, mark);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    if (ink[std::size_t(y)][std::size_t(x)]) {
                        out[std::size_t(k)].push_back(std::int8_t(x - kAt));
                        out[std::size_t(k)].push_back(std::int8_t(y - kAt));
                    }
        }
        return out;
    }();
    switch (selCode) {
    case 1:
    case 5:
        return inks[0];
    case 3:
    case 6:
        return inks[1];
    case 4:
    case 7:
        return inks[2];
    default: {
        // Codes without a sign share one empty list.
        static const std::vector<std::int8_t> none;
        return none;
    }
    }
}

namespace {

void SymbolPen(CRasterDevice& dev, int width, RasterColour colour)
{
    RasterPen pen;
    pen.colour = colour;
    pen.width = width;
    pen.cap = LineCap::Flat;
    pen.join = LineJoin::Miter;
    dev.SetPen(pen);
}

}  // namespace

void DrawSquareSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour)
{
    const double h = kSymbolHalfSize;
    SymbolPen(dev, 1, axisColour);
    // One-pixel closed square with truncated corners. Example: x=10.7 and h=3 give columns 7 and
    // 13.
    dev.MoveTo(std::trunc(x - h), std::trunc(y - h));
    dev.LineTo(std::trunc(x + h), std::trunc(y - h));
    dev.LineTo(std::trunc(x + h), std::trunc(y + h));
    dev.LineTo(std::trunc(x - h), std::trunc(y + h));
    dev.LineTo(std::trunc(x - h), std::trunc(y - h));
}

void DrawCrossSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour)
{
    const double h = kSymbolHalfSize;
    SymbolPen(dev, 2, axisColour);
    // Two separate strokes, so the crossing is not a join.
    dev.MoveTo(std::trunc(x - h), std::trunc(y - h));
    dev.LineTo(std::trunc(x + h), std::trunc(y + h));
    dev.MoveTo(std::trunc(x - h), std::trunc(y + h));
    dev.LineTo(std::trunc(x + h), std::trunc(y - h));
}

void DrawDiamondSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour)
{
    const double h = kSymbolHalfSize;
    SymbolPen(dev, 2, axisColour);
    const double ring[10] = {std::trunc(x - h), std::trunc(y), std::trunc(x), std::trunc(y + h),
                             std::trunc(x + h), std::trunc(y), std::trunc(x), std::trunc(y - h),
                             std::trunc(x - h), std::trunc(y)};
    // The diamond is one closed stroke of five points, so its corners are drawn as mitred joins.
    dev.DrawLines(ring, 5);
}
