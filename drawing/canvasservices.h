#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "database/pointerset.h"
#include "drawing/affine.h"
#include "drawing/viewtransformer.h"
#include "platform/rasterdevice.h"

class CGDSElement;
class CGDSStructure;
class IShellDocument;

// Array display modes.
enum ArrayDrawMode : std::int32_t {
    kArrayDrawAll = 0,     // every instance
    kArrayDrawBorder = 1,  // the border rows and columns
    kArrayDrawOutline = 2, // one crossed box over all instances
};

// The selection the painters test against (world units of the top structure).
struct SelectionQuery {
    enum Mode : std::int32_t { kNone = 0, kWindow = 5, kPoint = 6 };
    std::int32_t mode = kNone;
    double minX = 0, minY = 0;  // point mode: the clicked point
    double maxX = 0, maxY = 0;
    // When not null and not empty: only these top-level elements can be selected (the
    // elements of the last move). The selection owns the set and leaves it alone while
    // a drawing runs.
    const PointerSet* only = nullptr;
};

// A click takes what lies within this many pixels of it, both ways (a square, not a circle).
constexpr double kPickPixels = 4;

// That reach in user units at this many pixels per user unit (as many user units without a
// scale).
inline double PickTolerance(double pixelsPerUnit)
{
    return pixelsPerUnit > 0 ? kPickPixels / pixelsPerUnit : kPickPixels;
}

// The first of the points (x, y pairs) within t of (x, y) both ways; -1 when none is.
inline std::int64_t FirstPointNear(const double* pts, std::int64_t count, double x, double y, double t)
{
    for (std::int64_t i = 0; i < count; ++i)
        if (std::fabs(pts[2 * i] - x) <= t && std::fabs(pts[2 * i + 1] - y) <= t)
            return i;
    return -1;
}

// One hit of the selection, as a drawing finds it: an element of a top structure, or a
// placement of a cell in it (once per placement; each copy of an array is a placement).
struct SelectionHit {
    const CGDSElement* element = nullptr;
    const CGDSStructure* owner = nullptr;  // the top structure holding it
    // The vertex it was taken at (user units): window mode the first vertex of the first
    // shape that qualified, point mode the vertex near the point.
    double x = 0, y = 0;
    int px = 0, py = 0;  // its client pixel (HitPixel), the key it is recorded under
    // Window mode: the box of the vertices of what qualified (user units).
    bool hasBox = false;
    double box[4] = {0, 0, 0, 0};
};

// Everything one drawing reads of the canvas, the frame and the document's view
// settings, copied on the user-interface thread before the drawing starts so that
// the drawing thread reads nothing the user-interface thread may change meanwhile.
struct DrawParams {
    int width = 0;   // picture (client) size in pixels
    int height = 0;
    double scale = 1.0;          // s: pixels per user unit before the view transform
    double originX = 0.0;        // lower-left corner of the active extent (user units)
    double originY = 0.0;
    int flipHeight = 0;          // H: device y = H - (y - originY) * s
    CViewTransformer view;       // current zoom entry
    double visible[4] = {0, 0, 0, 0};  // visible world box (xmin, ymin, xmax, ymax)
    double minFeature = 1.0;     // pixels, at least 1
    std::int32_t arrayMode = kArrayDrawAll;
    bool showText = true;
    bool outlineOnly = true;
    int hierarchyDepth = 1 << 30;  // deepest level drawn (the top structure's own elements are level 1)
    RasterFontSpec textFont;       // the canvas text font (already scaled by the view)
    RasterColour axisColour = RasterRGB(0, 0, 0);
    RasterColour background = RasterRGB(192, 192, 192);
    bool drawGrid = false;
    bool drawAxes = false;
    bool drawOrigin = false;
    // The decorations (canvas/overlays.h draws them).
    double gridSpacing = 10.0;  // user units
    int axisBand = 10;          // pixels of the axes along the bottom and left edges
    RasterFontSpec axisFont;    // the axes' labels
    RasterColour originColour = RasterRGB(128, 0, 0);
    RasterColour rulerColour = RasterRGB(255, 0, 0);  // the extraction band's
    bool hasExtractBand = false;
    double extractBand[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in user units
    SelectionQuery selection;
    // The active top structure first, then the overlay one (null entries are skipped).
    std::vector<CGDSStructure*> tops;
    IShellDocument* document = nullptr;
};

// Fills visible[] from the picture size, scale, origin, flip height and view
// transform: the world box the picture shows.
void ComputeVisibleWorldBox(DrawParams& p);

// Top-structure user units to the picture's pixels (before truncation), composed once so
// that every painter, and whatever is drawn over the picture at its pixels, maps alike.
inline Affine PictureTransform(double scale, double originX, double originY, double flipHeight,
                               const CViewTransformer& v)
{
    Affine m;
    m.a = v.sx * scale;
    m.d = -v.sy * scale;
    m.tx = v.tx - v.sx * scale * originX;
    m.ty = v.sy * (flipHeight + originY * scale) + v.ty;
    return m;
}

// The client pixel of a point (user units) as the canvas maps it: a hit's key.
inline void HitPixel(const DrawParams& p, double x, double y, int& px, int& py)
{
    double dx, dy;
    FitThenView(p.view, p.scale, p.originX, p.originY, double(p.flipHeight), x, y, dx, dy);
    px = SaturateToInt(dx);
    py = SaturateToInt(dy);
}

// What the drawing engine asks of the canvas that owns the picture. The canvas
// implements it; every call may come from the drawing thread. The user-interface
// actions (status texts, cursors, log messages, the end of a drawing, creating a
// missing layer style) must be carried out on the user-interface thread in the
// order they were issued (CallAfter); the drawing thread does not wait for them.
// The Draw* calls paint canvas decorations into the given device on the calling
// thread and must not touch wx GUI objects.
class ICanvasServices {
public:
    virtual ~ICanvasServices() = default;

    // --- user-interface actions (marshalled by the canvas)
    virtual void SetStatusText(const std::string& text, int field) = 0;
    virtual void SetWaitCursor() = 0;
    virtual void RestoreModeCursor() = 0;
    // level: 0 error, 1 information.
    virtual void LogMessage(const std::string& text, int level) = 0;
    // Leaves the drawing state (frame tools, timer, cursor) and repaints.
    virtual void OnDrawingEnd() = 0;
    // A pair without a style was met: create its default style in the document's table.
    virtual void CreateMissingLayerStyle(std::int32_t layer, std::int32_t datatype) = 0;
    // The selection took a top-level element (see SelectionHit). Hits come in the order one
    // thread drawing alone finds them. The canvas keeps the hits of a drawing in a buffer of
    // its own and hands them to the selection when the drawing has ended.
    virtual void RecordSelectionHit(const SelectionHit& hit) { (void)hit; }
    // The background (and grid) are in the picture: it may be shown as it is.
    virtual void ShowPictureSoFar() {}

    // --- decorations, drawn on the calling thread
    virtual void DrawBackground(CRasterDevice& dev, const DrawParams& p) = 0;
    virtual void DrawGrid(CRasterDevice& dev, const DrawParams& p) = 0;
    virtual void DrawAxes(CRasterDevice& dev, const DrawParams& p) = 0;
    virtual void DrawOrigin(CRasterDevice& dev, const DrawParams& p) = 0;
    // The document's extraction band, the last step of the layout.
    virtual void DrawExtractBand(CRasterDevice& dev, const DrawParams& p) { (void)dev, (void)p; }
};
