#pragma once
#include <cstdint>

class wxBitmap;
class wxMask;
class wxBrush;

// The 22 fill patterns that layer styles refer to by index (0..21).
//
// Each pattern is 16 x 16 pixels, one bit per pixel, 2 bytes per row, top row
// first, most significant bit = leftmost pixel. Two views of the same data:
// - bitmap bits: 1 = black pixel of the pattern bitmap (palette entry 1);
// - stipple bits: 1 = pixel painted in the layer colour, 0 = left as it is
//   (the white pixels of the bitmap are the ones that show the layer colour).
// Both are plain constant data, safe to read from any thread.

constexpr int kFillPatternCount = 22;
constexpr int kFillPatternSize = 16;                          // width and height in pixels
constexpr int kFillPatternRowBytes = kFillPatternSize / 8;    // 2
constexpr int kFillPatternBytes = kFillPatternRowBytes * kFillPatternSize;  // 32

// 32 bytes of pattern `index`, or null for an index outside 0..21.
const std::uint8_t* FillPatternBitmapBits(int index);
const std::uint8_t* FillPatternStippleBits(int index);

// Whether pixel (x, y) of the pattern shows the layer colour; x and y wrap
// around the 16-pixel tile, negative values included. False for a bad index.
bool FillPatternInk(int index, int x, int y);

// --- UI side: wx objects, user-interface thread only. ---

// Creates the three program-wide tables (bitmaps, their masks, stipple brushes)
// when they do not exist yet. Idempotent.
void LoadFillPatterns();
// Deletes the tables (bitmaps and brushes; the masks go with their bitmaps).
void FreeFillPatterns();
bool FillPatternsLoaded();

// Entry `index` of a table, loading the tables on first use; null for an index
// outside 0..21.
wxBitmap* GetFillPatternBitmap(int index);
wxMask* GetFillPatternMask(int index);
wxBrush* GetFillPatternBrush(int index);

// Index of `bitmap` in the pattern-bitmap table; 0 for null, a missing table or
// a bitmap that is not in it.
int GetPatternIndex(const wxBitmap* bitmap);
