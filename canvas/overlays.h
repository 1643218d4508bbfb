#pragma once
// What the canvas draws around and over the layout, through the raster device and
// without wx, so that the drawing thread, the paint, the saved image and the printed
// page draw the same: the grid of small crosses, the coordinate axes, the sign at the
// user-unit origin and the extraction band belong to the drawing pass (they are in the
// picture); the rulers, the selection box and the edges of a vertex drag are overlays,
// drawn over a copy of the picture whenever it is shown, so that removing a ruler never
// needs a new drawing.
#include <memory>
#include <vector>

#include "canvas/axis.h"
#include "canvas/viewtransform.h"
#include "drawing/canvasservices.h"

// The canvas mapping a drawing's parameters describe.
CCanvasMapping MappingOf(const DrawParams& p);

// Grid crosses closer than this (in pixels) are not drawn: they would only grey the picture.
constexpr double kMinGridPitch = 4.0;

// The multiples of the spacing a grid draws along one axis: first .. last.
struct GridIndexRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};
// The grid's index ranges over the visible box, one row and column beyond each edge.
// False (nothing to draw) unless the spacing is a finite positive number whose pitch
// on the device is at least kMinGridPitch pixels both ways.
bool GridIndexRanges(const DrawParams& p, GridIndexRange& xs, GridIndexRange& ys);

// The grid: a cross of three by three pixels at every grid point, in the axis colour.
void DrawGridCrosses(CRasterDevice& dev, const DrawParams& p);
// The scales along the bottom and the left edge, in the axis colour and font, with five
// minor divisions; the major ticks span the whole band.
void DrawCanvasAxes(CRasterDevice& dev, const DrawParams& p);
// An L of two 40-pixel long-dashed lines at (0, 0), pointing right and up, in the origin
// colour, 2 pixels wide; only when (0, 0) lies in the visible box.
void DrawOriginSign(CRasterDevice& dev, const DrawParams& p);
// The extraction band's outline in the ruler colour, 2 pixels wide.
void DrawExtractBandOutline(CRasterDevice& dev, const DrawParams& p);

// A vertex being dragged (pixels): the picture is inverted under the element's own edges
// from its neighbours to the vertex and under the rubber edges from the neighbours to the
// pointer, as wide and as dashed as the rubber pen (its colour does not show). Where the
// two cross, the picture shows through, as it does in any inverting mode.
struct VertexDragEdges {
    int neighbours = 0;  // 0: no drag; 1 (the end of a path) or 2
    double ends[4] = {0, 0, 0, 0};
    double vertex[2] = {0, 0};
    double pointer[2] = {0, 0};
    RasterPen pen;

    // The values that decide what is drawn, appended to a cache key.
    void AppendKey(std::vector<double>& key) const;
};
// Inverts the picture under the old edges, then under the rubber edges.
void DrawVertexDragEdges(CRasterDevice& dev, const VertexDragEdges& drag);

// The overlays of one showing of the picture.
struct CanvasOverlays {
    CCanvasMapping mapping;
    int band = 10;  // the rulers' band height
    // The rulers in order, not owned.
    std::vector<CRulerAxis*> rulers;
    // The selection box's closed outline (five points, pixels), when one is shown.
    bool hasSelectionBox = false;
    double selectionRing[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    VertexDragEdges vertexDrag;

    bool Empty() const { return rulers.empty() && !hasSelectionBox && vertexDrag.neighbours == 0; }
};
// The edges of a vertex drag, then every ruler with its labels, then the selection box
// (red, 1 pixel, dotted).
void DrawCanvasOverlays(CRasterDevice& dev, const CanvasOverlays& overlays);
