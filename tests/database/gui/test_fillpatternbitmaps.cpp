/*
 * Checks the fill pattern tables built from raw bit rows: the bitmap for each pattern, its mask
 * and stipple brush, the lookup from a bitmap back to its index, and the entries that default
 * layer styles point at. The fixture loads the tables before each test. The last test frees them
 * and shows that a lookup from a worker thread returns null and does not load anything, while a
 * later lookup on the UI thread loads them on demand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/image.h>

#include "database/fillpatterns.h"
#include "database/layerstatus.h"

namespace {

bool BitmapBitSet(int pattern, int x, int y)
{
    const std::uint8_t* bits = FillPatternBitmapBits(pattern);
    // Rows are stored one after another, kFillPatternRowBytes bytes each, and the most significant
    // bit is the leftmost pixel. For example, x = 9 reads byte 1 of the row, shifted right by 7 -
    // 1 = 6.
    return (bits[y * kFillPatternRowBytes + x / 8] >> (7 - x % 8)) & 1;
}

class FillPatternTables : public ::testing::Test {
protected:
    void SetUp() override { LoadFillPatterns(); }
};

TEST_F(FillPatternTables, BitmapsShowTheRowsLeftmostPixelFirst)
{
    for (int p = 0; p < kFillPatternCount; ++p) {
        wxBitmap* bmp = GetFillPatternBitmap(p);
        ASSERT_NE(bmp, nullptr) << p;
        ASSERT_TRUE(bmp->IsOk());
        ASSERT_EQ(bmp->GetWidth(), kFillPatternSize);
        ASSERT_EQ(bmp->GetHeight(), kFillPatternSize);
        wxBitmap plain(*bmp);
        plain.SetMask(nullptr);  // the pixels themselves, not the mask's view of them
        const wxImage img = plain.ConvertToImage();
        for (int y = 0; y < kFillPatternSize; ++y)
            for (int x = 0; x < kFillPatternSize; ++x) {
                // Every pixel must be pure black or pure white, and a black pixel is exactly a set
                // bit in the raw table.
                const bool black = img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0 && img.GetBlue(x, y) == 0;
                const bool white = img.GetRed(x, y) == 255 && img.GetGreen(x, y) == 255 && img.GetBlue(x, y) == 255;
                ASSERT_TRUE(black || white);
                ASSERT_EQ(black, BitmapBitSet(p, x, y)) << "pattern " << p << " at (" << x << "," << y << ")";
            }
    }
    // An asymmetric row pins the direction: pattern 5, top row 0xffbf has its
    // only white pixel at x = 9 (x = 6 if mirrored).
    wxBitmap plain(*GetFillPatternBitmap(5));
    plain.SetMask(nullptr);
    const wxImage img = plain.ConvertToImage();
    EXPECT_EQ(img.GetRed(9, 0), 255);
    EXPECT_EQ(img.GetRed(6, 0), 0);
}

TEST_F(FillPatternTables, MasksBrushesAndIndexLookup)
{
    for (int p = 0; p < kFillPatternCount; ++p) {
        wxBitmap* bmp = GetFillPatternBitmap(p);
        EXPECT_NE(GetFillPatternMask(p), nullptr);
        // Each bitmap carries the very mask object that the mask table returns, not a copy of it.
        EXPECT_EQ(bmp->GetMask(), GetFillPatternMask(p));
        wxBrush* brush = GetFillPatternBrush(p);
        ASSERT_NE(brush, nullptr);
        EXPECT_TRUE(brush->IsOk());
        EXPECT_TRUE(brush->IsHatch() == false);
        ASSERT_NE(brush->GetStipple(), nullptr);
        EXPECT_EQ(brush->GetStipple()->GetWidth(), kFillPatternSize);
        // GetPatternIndex reverses GetFillPatternBitmap for every pattern. A bitmap outside the
        // table or a null pointer gives index 0, and indices 22 and -1 give null.
        EXPECT_EQ(GetPatternIndex(bmp), p);
    }
    wxBitmap other(16, 16);
    EXPECT_EQ(GetPatternIndex(&other), 0);
    EXPECT_EQ(GetPatternIndex(nullptr), 0);
    EXPECT_EQ(GetFillPatternBitmap(22), nullptr);
    EXPECT_EQ(GetFillPatternBrush(-1), nullptr);
}

TEST_F(FillPatternTables, StylesReachTheirTableEntries)
{
    // The two default styles must share the table's objects, so their pointers are compared with
    // those from the table for patterns 18 and 19. A default-constructed LayerStatus has no
    // pattern at all.
    std::unique_ptr<LayerStatus> s40(LayerStatus::CreateDefault(40, -1));
    std::unique_ptr<LayerStatus> s41(LayerStatus::CreateDefault(41, 2));
    EXPECT_EQ(s40->GetPatternBitmap(), GetFillPatternBitmap(18));
    EXPECT_EQ(s41->GetPatternMask(), GetFillPatternMask(19));
    EXPECT_EQ(s41->GetPatternBrush(), GetFillPatternBrush(19));
    EXPECT_EQ(GetPatternIndex(s41->GetPatternBitmap()), 19);
    LayerStatus empty;
    EXPECT_EQ(empty.GetPatternBitmap(), nullptr);
    EXPECT_EQ(empty.GetPatternBrush(), nullptr);
}

TEST_F(FillPatternTables, FreeAndLoadAgain)
{
    FreeFillPatterns();
    EXPECT_FALSE(FillPatternsLoaded());
    EXPECT_EQ(GetPatternIndex(nullptr), 0);
    FreeFillPatterns();  // twice is harmless
    wxBitmap* fromWorker = reinterpret_cast<wxBitmap*>(1);
    std::thread worker([&] { fromWorker = GetFillPatternBitmap(3); });
    worker.join();
    EXPECT_EQ(fromWorker, nullptr);  // no wx bitmaps made off the UI thread
    EXPECT_FALSE(FillPatternsLoaded());
    EXPECT_NE(GetFillPatternBitmap(3), nullptr);  // loads on demand
    EXPECT_TRUE(FillPatternsLoaded());
}

}  // namespace
