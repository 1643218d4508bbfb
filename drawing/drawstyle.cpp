/*
 * Builds the plain DrawStyle values a painter uses, either copied from a document layer style or
 * made from a layer number alone. Colours arrive packed as integers and are split into raster
 * colours, and the fill stipple is looked up by pattern index.
 */
#include "drawing/drawstyle.h"

#include "database/fillpatterns.h"
#include "database/layerstatus.h"

namespace {

// Red comes from bits 16–23, green from bits 8–15 and blue from bits 0–7; for example 0x102030
// gives (16, 32, 48).
RasterColour FromRGB(std::uint32_t rgb)
{
    return RasterRGB((rgb >> 16) & 255u, (rgb >> 8) & 255u, rgb & 255u);
}

// C++ % keeps the sign of v, so for v = -1 and m = 8 the remainder is -1, and adding m gives 7.
// Negative layers therefore still index the tables. m must be positive.
int PositiveMod(std::int32_t v, int m)
{
    const int r = int(v % m);
    return r < 0 ? r + m : r;
}

void SetPattern(int index, DrawStyle& out)
{
    // When there is no stipple, hasPattern is cleared but the previous pattern bits are left as
    // they were.
    const std::uint8_t* bits = FillPatternStippleBits(index);
    out.hasPattern = bits != nullptr;
    if (!bits)
        return;
    out.pattern.width = kFillPatternSize;
    out.pattern.height = kFillPatternSize;
    out.pattern.bits.assign(bits, bits + kFillPatternBytes);
}

}  // namespace

RasterPen DrawStyle::OutlinePen() const
{
    RasterPen pen;
    pen.colour = outline;
    // Widths below 1, including 0 and negative values, are drawn as 1.
    pen.width = penWidth < 1 ? 1 : penWidth;
    pen.style = penStyle;
    return pen;
}

void MakeDrawStyle(const LayerStatus& style, DrawStyle& out)
{
    out.layer = style.m_layer;
    out.datatype = style.m_datatype;
    out.visible = style.m_visible;
    out.fillSolid = style.m_fillSolid;
    out.drawHatch = style.m_drawHatch;
    out.fill = FromRGB(style.GetFillRGB());
    out.outline = FromRGB(style.GetOutlineRGB());
    out.penStyle = style.m_penStyle;
    out.penWidth = style.m_penWidth;
    SetPattern(style.GetPatternIndex(), out);
}

void MakeDefaultDrawStyle(std::int32_t layer, std::int32_t datatype, DrawStyle& out)
{
    // Both the colour and the pattern are chosen by layer modulo the table size, so layers that
    // differ by the table count look alike.
    const NamedColour& nc = NamedColourTable[PositiveMod(layer, kNamedColourCount)];
    out.layer = layer;
    out.datatype = datatype;
    out.visible = true;
    out.fillSolid = false;
    out.drawHatch = false;
    out.fill = out.outline = RasterRGB(nc.red, nc.green, nc.blue);
    out.penStyle = RasterPenSolid;
    out.penWidth = 1;
    SetPattern(PositiveMod(layer, kFillPatternCount), out);
}
