/*
 * Holds the fill patterns as compile-time bit tables in two polarities, which any thread may read.
 * On demand it also builds one program-wide table of wx bitmaps, masks and stipple brushes from
 * them. The pure-data accessors index the constant tables directly. The wx accessors go through
 * TablesReady, which loads the table only on the main thread, so elsewhere they answer null until
 * the table exists. LoadFillPatterns fills the table once, FreeFillPatterns drops it, and every
 * pointer the wx accessors returned belongs to that table and lasts only until it is freed.
 */
#include "database/fillpatterns.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/thread.h>

#include <array>
#include <memory>

namespace {

// Rows of each pattern, top first; MSB of each 16-bit value is the leftmost
// pixel; 1 = black.
constexpr std::uint16_t kRows[kFillPatternCount][kFillPatternSize] = {
    {0xffff, 0xffff, 0xf39f, 0xffff, 0xdff7, 0xdff7, 0xffff, 0xffff, 0xffff, 0xdff7, 0xdff7, 0xffff, 0xf39f, 0xffff, 0xffff, 0xffff},
    {0xffff, 0xffff, 0xdfdf, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xdfdf, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0x7777, 0xffff, 0xdded, 0xffff, 0xafd7, 0xffff, 0xdfed, 0xffff, 0x7ff7, 0xffff, 0xdfed, 0xffff, 0xafd7, 0xffff, 0xdded, 0xffff},
    {0xf7f7, 0xfbfb, 0xffff, 0xffff, 0x7f7f, 0xbfbf, 0xffff, 0xffff, 0xf7f7, 0xfbfb, 0xffff, 0xffff, 0x7f7f, 0xbfbf, 0xffff, 0xffff},
    {0xbfbf, 0x5f5f, 0xbfbf, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xbfbf, 0x5f5f, 0xbfbf, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0xffbf, 0xff5f, 0xffbf, 0xffff, 0xfffb, 0xfff5, 0xfffb, 0xffff, 0xbfff, 0x5fff, 0xbfff, 0xffff, 0xfbff, 0xf5ff, 0xfbff, 0xfffe},
    {0xbffb, 0x5ab5, 0xbffb, 0xffff, 0xffff, 0xbffb, 0xffff, 0xbefb, 0xffff, 0xbffb, 0xffff, 0xffff, 0xbffb, 0x5ab5, 0xbffb, 0xffff},
    {0xffff, 0x7f77, 0xbebe, 0xdddd, 0xbebe, 0x7f77, 0xffff, 0xddff, 0xffff, 0x7f77, 0xbebe, 0xdddd, 0xbebe, 0x7f77, 0xffff, 0xdddd},
    {0xbebe, 0x7777, 0xffff, 0xf7f7, 0xfffe, 0xffff, 0xebeb, 0x7f7f, 0xbebe, 0x7777, 0xffff, 0xf7f7, 0xfffe, 0xf7f7, 0xebeb, 0x7777},
    {0xb7b7, 0x7b7b, 0xffff, 0xffff, 0x7b7b, 0xb7b7, 0xffff, 0xffff, 0xb7b7, 0x7b7b, 0xffff, 0xffff, 0x7b7b, 0xb7b7, 0xffff, 0xffff},
    {0xffff, 0xdd77, 0xffff, 0xffff, 0xffff, 0xd557, 0xffff, 0xffff, 0xffff, 0xdd77, 0xffff, 0xffff, 0xffff, 0xd557, 0xffff, 0xffff},
    {0xffff, 0x7efd, 0xffff, 0x7efd, 0xefef, 0x7efd, 0xffff, 0x7efd, 0xffff, 0x7efd, 0xefef, 0x7efd, 0xffff, 0x7efd, 0xffff, 0xffff},
    {0xffff, 0xfdfd, 0xdfdf, 0xfdfd, 0xdfdf, 0xfdfd, 0xffff, 0x5757, 0xffff, 0xfdfd, 0xdfdf, 0xfdfd, 0xdfdf, 0xfdfd, 0xffff, 0x5757},
    {0xffff, 0xffff, 0xffff, 0x2727, 0xffff, 0xffff, 0xffff, 0x7777, 0xf7f7, 0xffff, 0xf7f7, 0x7777, 0xffff, 0xffff, 0xffff, 0x2727},
    {0xfffd, 0xef7f, 0xfebf, 0xbfff, 0xfbff, 0xf7f7, 0xfffb, 0xdef7, 0xbfff, 0xdfdf, 0xffbf, 0xfffb, 0xfaff, 0xfdef, 0x7fff, 0xffff},
    {0xffff, 0xeeee, 0xffff, 0xbfbf, 0xffff, 0x5f5f, 0xffff, 0xbfbf, 0xffff, 0xeeee, 0xffff, 0xfbfb, 0xffff, 0xf5f5, 0xffff, 0xfbfb},
    {0x7f7f, 0xbfbf, 0xdfdf, 0xefef, 0xf7f7, 0xfbfb, 0xfdfd, 0xfefe, 0x7f7f, 0xbfbf, 0xdfdf, 0xefef, 0xf7f7, 0xfbfb, 0xfdfd, 0xfefe},
    {0x7f7f, 0xbebe, 0xdddd, 0xebeb, 0xf7f7, 0xebeb, 0xdddd, 0xbebe, 0x7f7f, 0xbebe, 0xdddd, 0xebeb, 0xf7f7, 0xebeb, 0xdddd, 0xbebe},
    {0xfefe, 0xfdfd, 0xfbfb, 0xf7f7, 0xefef, 0xdfdf, 0xbfbf, 0x7f7f, 0xfefe, 0xfdfd, 0xfbfb, 0xf7f7, 0xefef, 0xdfdf, 0xbfbf, 0x7f7f},
    {0xbfbf, 0x4040, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0x4040, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf, 0xbfbf},
    {0x0000, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0x0000, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f, 0x7f7f},
};

using PatternBytes = std::array<std::array<std::uint8_t, kFillPatternBytes>, kFillPatternCount>;

// Computed at compile time, so no thread can see them half-built.
constexpr PatternBytes MakeBytes(bool stipple)
{
    // Splits each 16-bit row into high byte then low byte, so the left eight pixels come first;
    // the stipple view inverts the row first. Example: row 0xff00 gives bytes 0xff, 0x00 as bitmap
    // and 0x00, 0xff as stipple.
    PatternBytes out{};
    for (int p = 0; p < kFillPatternCount; ++p) {
        for (int r = 0; r < kFillPatternSize; ++r) {
            std::uint16_t row = kRows[p][r];
            if (stipple)
                row = static_cast<std::uint16_t>(~row);
            out[p][2 * r] = static_cast<std::uint8_t>(row >> 8);
            out[p][2 * r + 1] = static_cast<std::uint8_t>(row & 0xff);
        }
    }
    return out;
}

constexpr PatternBytes kBitmapBytes = MakeBytes(false);
constexpr PatternBytes kStippleBytes = MakeBytes(true);

// Mirrors a byte by swapping nibbles, then bit pairs, then single bits; 0xc0 becomes 0x03.
std::uint8_t ReverseBits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xf0) >> 4 | (b & 0x0f) << 4);
    b = static_cast<std::uint8_t>((b & 0xcc) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xaa) >> 1 | (b & 0x55) << 1);
    return b;
}

// One slot per pattern; a pattern whose bitmap failed keeps null in all three arrays. The masks
// are borrowed from their bitmaps and are not freed here.
struct PatternTables {
    std::unique_ptr<wxBitmap> bitmaps[kFillPatternCount];
    wxMask* masks[kFillPatternCount] = {};  // owned by the bitmaps
    std::unique_ptr<wxBrush> brushes[kFillPatternCount];
};

std::unique_ptr<PatternTables> g_tables;

bool ValidIndex(int index) { return index >= 0 && index < kFillPatternCount; }

// The table accessors load on demand, but never off the user-interface thread:
// wx bitmaps must not be made there.
bool TablesReady()
{
    // Off the main thread a missing table is never created, so callers there get null.
    if (!g_tables && wxThread::IsMain())
        LoadFillPatterns();
    return g_tables != nullptr;
}

}  // namespace

const std::uint8_t* FillPatternBitmapBits(int index)
{
    return ValidIndex(index) ? kBitmapBytes[index].data() : nullptr;
}

const std::uint8_t* FillPatternStippleBits(int index)
{
    return ValidIndex(index) ? kStippleBytes[index].data() : nullptr;
}

bool FillPatternInk(int index, int x, int y)
{
    if (!ValidIndex(index))
        return false;
    // Masking with 15 wraps negatives too: x = -1, y = 17 give px 15 and py 1, so byte 3 and its
    // lowest bit. The stipple view is read, where 1 means layer colour.
    const int px = x & (kFillPatternSize - 1);
    const int py = y & (kFillPatternSize - 1);
    const std::uint8_t byte = kStippleBytes[index][py * kFillPatternRowBytes + px / 8];
    return (byte >> (7 - px % 8)) & 1;
}

void LoadFillPatterns()
{
    // Builds into a local table and publishes it only at the end, so g_tables is either null or
    // holds every pattern that was tried.
    if (g_tables)
        return;
    auto tables = std::make_unique<PatternTables>();
    for (int p = 0; p < kFillPatternCount; ++p) {
        // wx's XBM constructor takes the leftmost pixel from the least
        // significant bit; our rows are stored the other way round.
        char xbm[kFillPatternBytes];
        for (int i = 0; i < kFillPatternBytes; ++i)
            xbm[i] = static_cast<char>(ReverseBits(kBitmapBytes[p][i]));
        auto bmp = std::make_unique<wxBitmap>(xbm, kFillPatternSize, kFillPatternSize, 1);
        if (!bmp->IsOk())
            continue;  // that entry stays without mask and brush
        // Once set, the mask belongs to the bitmap; the table's pointer is read back from the
        // bitmap.
        auto* mask = new wxMask(*bmp);
        bmp->SetMask(mask);
        tables->masks[p] = bmp->GetMask();
        // A brush made from a bitmap paints that bitmap as a stipple.
        tables->brushes[p] = std::make_unique<wxBrush>(*bmp);
        tables->bitmaps[p] = std::move(bmp);
    }
    g_tables = std::move(tables);
}

void FreeFillPatterns()
{
    // Members go in reverse order: the brushes before the bitmaps they were made from.
    g_tables.reset();
}

bool FillPatternsLoaded() { return g_tables != nullptr; }

wxBitmap* GetFillPatternBitmap(int index)
{
    // A bad index answers null without loading the table.
    if (!ValidIndex(index) || !TablesReady())
        return nullptr;
    return g_tables->bitmaps[index].get();
}

wxMask* GetFillPatternMask(int index)
{
    if (!ValidIndex(index) || !TablesReady())
        return nullptr;
    return g_tables->masks[index];
}

wxBrush* GetFillPatternBrush(int index)
{
    if (!ValidIndex(index) || !TablesReady())
        return nullptr;
    return g_tables->brushes[index].get();
}

// Looks up by pointer identity and never loads the table; a miss also answers 0, so pattern 0 and
// an unknown bitmap look alike.
int GetPatternIndex(const wxBitmap* bitmap)
{
    if (!bitmap || !g_tables)
        return 0;
    for (int p = 0; p < kFillPatternCount; ++p)
        if (g_tables->bitmaps[p].get() == bitmap)
            return p;
    return 0;
}
