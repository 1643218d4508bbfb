#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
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
// ForEachOutlineInk calls sink(context, x0, y0, x1, y1) (pixels, inclusive) with rectangles
// that together hold every pixel in rows y0..y1 that the outline of DrawSelectionHighlight
// through these whole-pixel points can ink, until the sink answers false. It answers false
// then, and for points too far out to be told. It scans the parts the raster device fills
// for the outline's two-pixel pen.
using OutlineInkSink = bool (*)(void* context, int x0, int y0, int x1, int y1);
bool ForEachOutlineInk(const double* points, std::size_t count, int y0, int y1, OutlineInkSink sink,
                       void* context);
// The same with fn(x0, y0, x1, y1) as the sink.
template <class Fn>
bool ForEachOutlineInk(const double* points, std::size_t count, int y0, int y1, Fn&& fn)
{
    using F = std::remove_reference_t<Fn>;
    return ForEachOutlineInk(
        points, count, y0, y1,
        [](void* f, int x0, int r0, int x1, int r1) -> bool { return (*static_cast<F*>(f))(x0, r0, x1, r1); },
        &fn);
}

// The pixels the sign of a highlight code can ink about its whole-pixel point: (dx, dy) pairs.
const std::vector<std::int8_t>& HighlightSignInk(short selCode);
void DrawSquareSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);
void DrawCrossSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);
void DrawDiamondSymbol(CRasterDevice& dev, double x, double y, RasterColour axisColour);
