#pragma once
// Samples of a layer style - its fill, its outline colour or its line - drawn by
// our raster device (a wx DC on GTK 3 draws nothing in AND mode) into a bitmap
// that is copied onto the screen. The grid cell renderer of the layer grids
// draws them in cells; the patterns dialog uses the same painting for its
// line-type button and its preview. User-interface thread only.
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/grid.h>

#include "platform/rasterdevice.h"

class LayerStatus;

// What a sample shows.
enum LayerSampleMode {
    kSampleFill = 0,           // the fill pattern in black, then the solid fill colour, both ANDed
    kSampleOutlineColour = 1,  // the outline colour over the whole area
    kSampleLine = 3,           // a line across the middle with the outline pen
};

// Where a renderer finds the style of the row it draws: a grid over thousands
// of layers keeps one renderer per column, not one per cell.
class ILayerRowSource {
public:
    virtual ~ILayerRowSource() = default;
    // Null when the row has no style.
    virtual LayerStatus* GetRowStatus(int row) const = 0;
};

// Fills the polygon (count points as x, y pairs) with the style's pattern in
// black and then, when the style has a valid fill brush, with its fill colour;
// both ANDed with what the device holds.
void PaintLayerFill(CRasterDevice& dev, const LayerStatus& style, const double* xy, size_t count);
// The outline pen of a style: outline colour, width (0 draws the thinnest
// line) and style.
RasterPen LayerOutlinePen(const LayerStatus& style);
// Paints the sample of `mode` into the rectangle (x, y, w, h), ANDed; any
// other mode paints nothing.
void PaintLayerSample(CRasterDevice& dev, const LayerStatus& style, int mode, int x, int y, int w, int h);
// A device's pixels as a bitmap.
wxBitmap RasterToBitmap(const CRasterDevice& dev);
// The sample of `mode` on a `background` area of `size`; an invalid bitmap for
// an empty size.
wxBitmap MakeLayerSampleBitmap(const LayerStatus& style, int mode, const wxSize& size, const wxColour& background);

// Makes a grid of samples: `rows` rows of the grid's single column, without
// row or column labels, read-only.
void PrepareSampleGrid(wxGrid* grid, int rows);

// The background the toolkit's cell renderers paint a cell with.
wxColour GridCellBackground(const wxGrid& grid, const wxGridCellAttr& attr, bool isSelected);

// Draws a sample of a layer style in a grid cell, over what the string
// renderer draws (the cell's background; these cells hold no text).
class CWOutlineGridCellStrRenderer : public wxGridCellStringRenderer {
public:
    // One fixed style (not owned; its owner keeps it alive as long as the grid).
    CWOutlineGridCellStrRenderer(LayerStatus* status, int mode);
    // The style of whichever row is drawn, looked up when drawing (the source
    // is not owned and outlives the grid).
    CWOutlineGridCellStrRenderer(const ILayerRowSource* rows, int mode);
    ~CWOutlineGridCellStrRenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override;

    LayerStatus* StatusFor(int row) const;
    int GetMode() const { return m_mode; }

private:
    LayerStatus* m_status = nullptr;
    const ILayerRowSource* m_rows = nullptr;
    int m_mode = kSampleFill;
};
