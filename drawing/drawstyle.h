#pragma once
#include <cstdint>

#include "platform/rasterdevice.h"

class LayerStatus;

// What a painter needs of a layer style, as plain values: the drawing thread never
// touches the style's wx objects (pens, brushes, bitmaps).
struct DrawStyle {
    std::int32_t layer = -1;
    std::int32_t datatype = -1;
    bool visible = false;
    bool fillSolid = false;
    bool drawHatch = false;
    RasterColour fill = RasterRGB(0, 0, 0);
    RasterColour outline = RasterRGB(0, 0, 0);
    int penStyle = RasterPenSolid;
    int penWidth = 1;
    bool hasPattern = false;
    RasterPattern pattern;  // the stipple of the fill pattern, when there is one

    RasterPen OutlinePen() const;
};

// Snapshot of a document style (plain members only).
void MakeDrawStyle(const LayerStatus& style, DrawStyle& out);
// The default style of a pair as LayerStatus::CreateDefault would make it, built
// without any wx object so that the drawing thread can use it at once.
void MakeDefaultDrawStyle(std::int32_t layer, std::int32_t datatype, DrawStyle& out);
