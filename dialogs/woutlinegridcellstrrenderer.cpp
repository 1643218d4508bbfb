/*
 * Paints samples of a layer style into a CRasterDevice and turns its pixels into a wxBitmap.
 * PaintLayerSample picks the sample by mode and restores the device's raster op afterwards. The
 * fill sample goes through PaintLayerFill, which ANDs a black stipple of the style's pattern and
 * then its solid fill colour. MakeLayerSampleBitmap clears a device of the cell's size to the
 * background, paints the sample at the origin and converts it. The grid renderer lets the string
 * renderer paint the cell first, then draws that bitmap over it, using the background that
 * GridCellBackground picks.
 */
#include "dialogs/woutlinegridcellstrrenderer.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "database/fillpatterns.h"
#include "database/layerstatus.h"

namespace {

RasterColour ToRaster(const wxColour& c)
{
    // An invalid colour becomes black.
    return c.IsOk() ? RasterRGB(c.Red(), c.Green(), c.Blue()) : RasterRGB(0, 0, 0);
}

RasterColour FromRGB(std::uint32_t rgb)
{
    // Unpacks 0xRRGGBB: 0x12AB34 gives red 0x12, green 0xAB and blue 0x34.
    return RasterRGB((rgb >> 16) & 255u, (rgb >> 8) & 255u, rgb & 255u);
}

}  // namespace

void PaintLayerFill(CRasterDevice& dev, const LayerStatus& style, const double* xy, size_t count)
{
    // The caller's raster op is saved here and put back at the end.
    const RasterOp op = dev.GetRasterOp();
    dev.SetRasterOp(RasterOp::And);
    // An invisible pen fills only the interior, so no outline is drawn around it.
    RasterPen noPen;
    noPen.visible = false;
    dev.SetPen(noPen);
    // The pattern bitmap's black pixels, as a pattern brush of the bitmap draws them.
    if (const std::uint8_t* bits = FillPatternBitmapBits(style.GetPatternIndex())) {
        RasterPattern pattern;
        pattern.width = pattern.height = kFillPatternSize;
        // Copies kFillPatternBytes from the pattern table into the brush's own pattern.
        pattern.bits.assign(bits, bits + kFillPatternBytes);
        RasterBrush brush;
        brush.kind = RasterBrush::Stipple;
        brush.colour = RasterRGB(0, 0, 0);
        brush.pattern = &pattern;
        dev.SetBrush(brush);
        // Odd-even filling: where a polygon overlaps itself, the overlapped parts alternate
        // between filled and unfilled.
        dev.FillPolygon(xy, count, FillRule::OddEven);
    }
    // The colour pass runs only with a valid fill brush. ANDed over the black stipple, the
    // pattern's black pixels stay black.
    if (style.m_fillBrush.IsOk()) {
        RasterBrush brush;
        brush.kind = RasterBrush::Solid;
        brush.colour = FromRGB(style.GetFillRGB());
        dev.SetBrush(brush);
        dev.FillPolygon(xy, count, FillRule::OddEven);
    }
    dev.SetRasterOp(op);
}

RasterPen LayerOutlinePen(const LayerStatus& style)
{
    RasterPen pen;
    pen.colour = FromRGB(style.GetOutlineRGB());
    pen.width = style.m_penWidth;
    pen.style = style.m_penStyle;
    pen.cap = LineCap::Round;
    return pen;
}

void PaintLayerSample(CRasterDevice& dev, const LayerStatus& style, int mode, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const RasterOp op = dev.GetRasterOp();
    switch (mode) {
    case kSampleFill: {
        // The rectangle's four corners as x, y pairs.
        const double xy[8] = {double(x), double(y), double(x + w), double(y),
                              double(x + w), double(y + h), double(x), double(y + h)};
        PaintLayerFill(dev, style, xy, 4);
        break;
    }
    case kSampleOutlineColour: {
        dev.SetRasterOp(RasterOp::And);
        RasterBrush brush;
        brush.colour = FromRGB(style.GetOutlineRGB());
        dev.SetBrush(brush);
        dev.FillRect(x, y, x + w, y + h);
        break;
    }
    case kSampleLine: {
        dev.SetRasterOp(RasterOp::And);
        dev.SetPen(LayerOutlinePen(style));
        // Integer division: with h = 7 and y = 0 the line lies at 3. It ends at x + w - 1, the
        // last column inside.
        const double my = y + h / 2;
        const double xy[4] = {double(x), my, double(x + w - 1), my};
        dev.DrawLines(xy, 2);
        break;
    }
    default:
        break;
    }
    dev.SetRasterOp(op);
}

wxBitmap RasterToBitmap(const CRasterDevice& dev)
{
    // An empty device gives an invalid bitmap instead of a zero-sized image.
    if (dev.GetWidth() <= 0 || dev.GetHeight() <= 0)
        return wxBitmap();
    // The image is not cleared; its RGB buffer is handed straight to CopyToRGB.
    wxImage img(dev.GetWidth(), dev.GetHeight(), false);
    dev.CopyToRGB(img.GetData());
    return wxBitmap(img);
}

wxBitmap MakeLayerSampleBitmap(const LayerStatus& style, int mode, const wxSize& size, const wxColour& background)
{
    CRasterDevice dev(size.x, size.y);
    // An empty device returns an invalid bitmap before anything is painted.
    if (dev.GetWidth() <= 0 || dev.GetHeight() <= 0)
        return wxBitmap();
    dev.Clear(ToRaster(background));
    PaintLayerSample(dev, style, mode, 0, 0, size.x, size.y);
    return RasterToBitmap(dev);
}

void PrepareSampleGrid(wxGrid* grid, int rows)
{
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    grid->EnableEditing(false);
    grid->AppendRows(rows);
}

wxColour GridCellBackground(const wxGrid& grid, const wxGridCellAttr& attr, bool isSelected)
{
    // A disabled grid gets the button face. A selected cell gets the selection background while
    // the grid has focus, and the button shadow otherwise.
    if (!grid.IsThisEnabled())
        return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    if (!isSelected)
        return attr.GetBackgroundColour();
    return grid.HasFocus() ? grid.GetSelectionBackground() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
}

CWOutlineGridCellStrRenderer::CWOutlineGridCellStrRenderer(LayerStatus* status, int mode)
    : m_status(status), m_mode(mode)
{
}

CWOutlineGridCellStrRenderer::CWOutlineGridCellStrRenderer(const ILayerRowSource* rows, int mode)
    : m_rows(rows), m_mode(mode)
{
}

CWOutlineGridCellStrRenderer::~CWOutlineGridCellStrRenderer()
{
    // Only nulls the pointers; neither object is owned.
    m_status = nullptr;
    m_rows = nullptr;
}

LayerStatus* CWOutlineGridCellStrRenderer::StatusFor(int row) const
{
    // A row source, when present, takes precedence over the fixed style.
    return m_rows ? m_rows->GetRowStatus(row) : m_status;
}

wxGridCellRenderer* CWOutlineGridCellStrRenderer::Clone() const
{
    // The clone is built the same way and shares the same unowned pointer and mode.
    return m_rows ? new CWOutlineGridCellStrRenderer(m_rows, m_mode) : new CWOutlineGridCellStrRenderer(m_status, m_mode);
}

void CWOutlineGridCellStrRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                        int col, bool isSelected)
{
    // Paints the cell's background before the sample goes over it.
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    const LayerStatus* status = StatusFor(row);
    if (!status || rect.width <= 0 || rect.height <= 0)
        return;
    // Only the three sample modes draw; there is no mode 2.
    if (m_mode != kSampleFill && m_mode != kSampleOutlineColour && m_mode != kSampleLine)
        return;
    const wxBitmap sample =
        MakeLayerSampleBitmap(*status, m_mode, rect.GetSize(), GridCellBackground(grid, attr, isSelected));
    if (sample.IsOk())
        dc.DrawBitmap(sample, rect.x, rect.y, false);
}
