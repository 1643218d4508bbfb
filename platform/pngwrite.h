#pragma once
// Minimal PNG writer (8-bit RGB, zlib) for saving raster device buffers without wx.

#include <cstdint>
#include <string>

// Writes width x height pixels of 0x??RRGGBB (stride in pixels) as an RGB PNG.
// The file is written beside the target and renamed over it only when complete;
// returns false (leaving any old file in place) on any failure.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride);

class CRasterDevice;
bool WritePng(const std::string& path, const CRasterDevice& device);
