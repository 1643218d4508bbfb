#pragma once
// A small raster device that the drawing code paints through instead of a GDI or
// wx device context. It owns a 32-bit pixel buffer and uses no wx at all, so the
// drawing thread can use it freely; one device belongs to one thread at a time.
//
// Pixels are 0xFFRRGGBB (alpha always 0xFF). Every drawing call combines its colour
// with the buffer through the current raster operation, exactly, per pixel.
// Coordinates are device pixels as doubles; pixel (x, y) covers the square
// [x, x+1) x [y, y+1) and is filled when its centre lies inside a shape.
// Coordinates may lie far outside the buffer (even beyond int32): shapes are
// clipped in double precision first, so work is bounded by the visible pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/strokeoutline.h"

using RasterColour = uint32_t;

constexpr RasterColour RasterRGB(unsigned r, unsigned g, unsigned b)
{
    return 0xFF000000u | ((r & 255u) << 16) | ((g & 255u) << 8) | (b & 255u);
}
constexpr unsigned RasterRed(RasterColour c) { return (c >> 16) & 255u; }
constexpr unsigned RasterGreen(RasterColour c) { return (c >> 8) & 255u; }
constexpr unsigned RasterBlue(RasterColour c) { return c & 255u; }

enum class RasterOp { Copy, And, Or, Xor, Invert };
enum class FillRule { OddEven, Winding };

// Pen styles: the values of the layer styles' pen style codes.
enum RasterPenStyle {
    RasterPenSolid = 100,
    RasterPenDot = 101,
    RasterPenLongDash = 102,
    RasterPenShortDash = 103,
    RasterPenDotDash = 104,
};

// On/off lengths of a dashed style in units of the pen width (pixels for thin pens),
// starting with "on". Returns the number of entries (0 for solid or unknown styles).
int RasterDashPattern(int style, const int** lengths);

struct RasterPen {
    RasterColour colour = RasterRGB(0, 0, 0);
    int width = 1;               // 0 or 1: thin one-pixel line
    int style = RasterPenSolid;  // an unknown style draws solid
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    bool visible = true;         // false: no outline at all
};

// Stipple bits: rows of (width + 7) / 8 bytes, most significant bit = leftmost pixel.
struct RasterPattern {
    int width = 8;
    int height = 8;
    std::vector<uint8_t> bits;
    bool IsValid() const
    {
        return width > 0 && height > 0 && width <= 4096 && height <= 4096 &&
               bits.size() >= static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
    }
    bool Test(int x, int y) const  // x, y already inside the pattern
    {
        return (bits[static_cast<size_t>(y) * ((width + 7) / 8) + (x >> 3)] & (0x80 >> (x & 7))) != 0;
    }
};

struct RasterBrush {
    enum Kind { Hollow, Solid, Stipple };
    Kind kind = Solid;
    RasterColour colour = RasterRGB(255, 255, 255);
    // Stipple only; copied by SetBrush, so it need not outlive the call.
    // Set bits are drawn in the colour; clear bits are transparent (or the
    // background colour in opaque background mode).
    const RasterPattern* pattern = nullptr;
};

struct RasterFontSpec {
    int pixelSize = 13;   // em size in pixels
    bool bold = false;
    bool italic = false;
    std::string file;     // empty: the default DejaVu Sans face
    bool operator==(const RasterFontSpec& o) const
    {
        return pixelSize == o.pixelSize && bold == o.bold && italic == o.italic && file == o.file;
    }
};

class CRasterFont;

class CRasterDevice {
public:
    explicit CRasterDevice(int width = 0, int height = 0);
    ~CRasterDevice();
    CRasterDevice(const CRasterDevice&) = delete;
    CRasterDevice& operator=(const CRasterDevice&) = delete;

    // Buffer. Resize clears to black and resets the clip rectangle; a size that is
    // negative or too large (over 2^28 pixels) leaves an empty 0 x 0 buffer and returns false.
    bool Resize(int width, int height);
    // Draws into another device's buffer from now on (same size, whole clip), with a state of
    // its own: threads that paint parts of one picture each hold a device on it. The owner
    // must outlive this use; a Resize gives the device a buffer of its own again.
    void ShareBuffer(CRasterDevice& owner);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStride() const { return m_width; }  // pixels per row
    const uint32_t* GetPixels() const { return m_px; }
    uint32_t* GetPixels() { return m_px; }
    RasterColour GetPixel(int x, int y) const;  // 0 outside the buffer
    // Packed RGB, 3 bytes per pixel, row after row (the layout of a wxImage).
    void CopyToRGB(uint8_t* dst) const;
    // Fills the whole buffer, ignoring the raster operation and the clip rectangle.
    void Clear(RasterColour colour);

    // State.
    void SetRasterOp(RasterOp op) { m_op = op; }
    RasterOp GetRasterOp() const { return m_op; }
    void SetClipRect(int x, int y, int width, int height);  // intersected with the buffer
    void ResetClipRect();
    void SetPen(const RasterPen& pen);
    const RasterPen& GetPen() const { return m_pen; }
    void SetBrush(const RasterBrush& brush);
    RasterBrush::Kind GetBrushKind() const { return m_brushKind; }
    RasterColour GetBrushColour() const { return m_brushColour; }
    void SetBackgroundOpaque(bool opaque) { m_bkOpaque = opaque; }
    bool IsBackgroundOpaque() const { return m_bkOpaque; }
    void SetBackgroundColour(RasterColour c) { m_bkColour = c; }
    RasterColour GetBackgroundColour() const { return m_bkColour; }

    // Pixels and lines (pen). Thin lines (width 0 or 1) step through the pixels
    // that hold the end points; wider lines are centred on those pixels' centres.
    // Dash patterns scale with the width; dashes end flat, the line's own ends get
    // the pen's cap. A transparent pen (visible false) draws nothing.
    void SetPixel(int x, int y, RasterColour colour);  // with the raster operation
    void DrawPoint(int x, int y);                      // one pixel in the pen colour
    void MoveTo(double x, double y);
    // Line from the current position; like GDI the end pixel of a thin line is left
    // out, so a closed figure of LineTo calls touches every pixel once.
    void LineTo(double x, double y);
    void DrawLine(double x0, double y0, double x1, double y1);
    // Polyline of count points (x, y pairs) with the pen's joins and caps, drawn as
    // one shape (overlaps are painted once); a thin open polyline keeps its last
    // pixel. A polyline whose last point equals its first is joined there, not capped.
    void DrawLines(const double* xy, size_t count);
    void DrawLines(const int32_t* xy, size_t count);

    // Areas (brush). FillRect fills [x0, x1) x [y0, y1) in pixel-centre terms.
    void FillRect(double x0, double y0, double x1, double y1);
    // wx-style rectangle: outline through (x, y)..(x+w-1, y+h-1) with the pen and
    // the inside with the brush.
    void DrawRectangle(double x, double y, double w, double h);
    void FillPolygon(const double* xy, size_t count, FillRule rule);
    void FillPolygon(const int32_t* xy, size_t count, FillRule rule);
    // Several rings filled as one shape (holes as separate rings).
    void FillPolyPolygon(const double* xy, const size_t* counts, size_t rings, FillRule rule);
    // GDI Polygon: filled with the brush, then outlined (closed) with the pen.
    void DrawPolygon(const double* xy, size_t count, FillRule rule);

    // Text, rendered monochrome so raster operations stay exact. (x, y) is the
    // top-left corner of the unrotated text box; the angle turns it
    // counter-clockwise (degrees) about that corner. The background stays
    // transparent. Without a usable font file nothing is drawn and the extent is 0 x 0.
    void SetFont(const RasterFontSpec& font);
    const RasterFontSpec& GetFont() const { return m_fontSpec; }
    void SetTextColour(RasterColour c) { m_textColour = c; }
    RasterColour GetTextColour() const { return m_textColour; }
    bool GetTextExtent(const std::string& text, int* width, int* height);
    void DrawText(const std::string& text, double x, double y, double angleDeg = 0.0);

private:
    struct Edge {
        double ytop, ybot, x, dxdy;  // x at ytop
        double cx;                   // x at the current scanline
        int dir;
    };
    using Pt = StrokePt;
    enum class SpanKind { Brush, Pen };

    void SpanSolid(int y, int x0, int x1, uint32_t colour);
    void SpanBrush(int y, int x0, int x1);
    void FillRectPixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1, SpanKind kind);
    bool FillRectFast(const double* xy, size_t count);
    void AddEdge(double x0, double y0, double x1, double y1, int sign);
    // sign 1 for points that turn from x towards y, -1 for the other way round: contours
    // that are to add up under the winding rule go in with the same winding.
    void AddContour(const Pt* pts, size_t n, int sign);
    void AddClippedContour(const double* xy, size_t n);
    void FillPath(FillRule rule, SpanKind kind);
    void Span(int y, double xl, double xr, SpanKind kind);
    void SpanPixels(int y, int x0, int x1, SpanKind kind);  // x0 < x1, inside the clip
    const double* WidenPoints(const int32_t* xy, size_t count);  // into m_xyInt
    void ThinLine(double x0, double y0, double x1, double y1, bool lastPixel);
    void StrokePolyline(std::vector<Pt>& pts, bool closed);
    void StrokeSolid(const Pt* pts, size_t n, bool closed, bool capStart, bool capEnd);
    // The quad a pen of half-width r covers along a..b, ends stretched by r where asked, and
    // the corner of the join at v. Direct: the rectangles among them (an axis-parallel edge,
    // a mitred right angle between two) are filled at once instead of joining the outline.
    void AddSegmentQuad(Pt a, Pt b, bool extA, bool extB, double r, bool direct);
    void AddJoin(Pt prev, Pt v, Pt next, double r, bool direct);
    void FillQuadBounds(const Pt* q);
    void AddDisc(Pt c, double r);
    bool PenDashed(const int** lengths, int* count) const;
    void ApplyMask(const uint8_t* mask, int mw, int mh, int ox, int oy, uint32_t colour);
    CRasterFont& Font();  // made on first use with the current font description

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;  // the buffer when the device has its own
    uint32_t* m_px = nullptr;        // the buffer drawn into
    int m_cx0 = 0, m_cy0 = 0, m_cx1 = 0, m_cy1 = 0;  // clip, end exclusive

    RasterOp m_op = RasterOp::Copy;
    RasterPen m_pen;
    RasterBrush::Kind m_brushKind = RasterBrush::Solid;
    RasterColour m_brushColour = RasterRGB(255, 255, 255);
    RasterPattern m_pattern;  // the brush's stipple, owned copy
    bool m_bkOpaque = false;
    RasterColour m_bkColour = RasterRGB(255, 255, 255);

    double m_curX = 0, m_curY = 0;  // MoveTo/LineTo position
    double m_dashPhase = 0;         // thin dashed lines continue their pattern along LineTo

    // Scratch reused between calls so that filling allocates nothing once warm.
    std::vector<Edge> m_edges;
    std::vector<int> m_active;
    std::vector<Pt> m_ptsA, m_ptsB, m_ptsC, m_piece;
    std::vector<double> m_xyInt, m_xyClose;

    RasterFontSpec m_fontSpec;
    RasterColour m_textColour = RasterRGB(0, 0, 0);
    std::unique_ptr<CRasterFont> m_font;
    std::vector<uint8_t> m_mask;
};
