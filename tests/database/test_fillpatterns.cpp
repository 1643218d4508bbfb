/*
 * Checks the fill pattern tables: each pattern has a bitmap and a stipple of kFillPatternBytes
 * bytes with rows most significant bit first, and FillPatternInk says whether a pixel is drawn.
 * Indices such as 22 and -1 give null tables and no ink.
 */
#include <gtest/gtest.h>

#include "database/fillpatterns.h"

namespace {

struct InkCase {
    int pattern, x, y;
    bool ink;
};

TEST(FillPatternBitsTest, RowsAreMsbFirstAndStippleIsTheInverse)
{
    // Pattern 20: first row all clear bits (0x0000), the others set.
    const std::uint8_t* p20 = FillPatternBitmapBits(20);
    ASSERT_NE(p20, nullptr);
    EXPECT_EQ(p20[0], 0x00);
    EXPECT_EQ(p20[2], 0xff);
    // Pattern 5, row 1 is 0xffbf: pixel 9 (byte 0 first) is the clear one.
    const std::uint8_t* p5 = FillPatternBitmapBits(5);
    EXPECT_EQ(p5[0], 0xff);
    // 0xbf has its only clear bit second from the top, so pixel 8 + 1 = 9 of that row is ink,
    // while pixel 6 in byte 0xff is not.
    EXPECT_EQ(p5[1], 0xbf);
    for (int p = 0; p < kFillPatternCount; ++p) {
        const std::uint8_t* bmp = FillPatternBitmapBits(p);
        const std::uint8_t* st = FillPatternStippleBits(p);
        for (int i = 0; i < kFillPatternBytes; ++i)
            ASSERT_EQ(std::uint8_t(~bmp[i]), st[i]) << p << " " << i;
    }
    EXPECT_EQ(FillPatternBitmapBits(22), nullptr);
    EXPECT_EQ(FillPatternStippleBits(-1), nullptr);
}

TEST(FillPatternBitsTest, InkPixelsAreTheClearBitmapBits)
{
    // Coordinates outside the tile, negative ones included, are expected to wrap back into the
    // pattern, as (21, -8, -1) and (21, 16, 3) show.
    const InkCase cases[] = {
        {21, 0, 0, true},   {21, 1, 0, false}, {21, 8, 5, true},   {21, 16, 3, true},  {21, -8, -1, true},
        {20, 7, 0, true},   {20, 7, 1, false}, {20, 3, 8, true},   {5, 9, 0, true},    {5, 6, 0, false},
        {5, 15, 15, true}, {5, 14, 15, false}, {16, 0, 0, true},  {16, 1, 1, true},   {16, 1, 0, false},  {18, 7, 0, true},
        {18, 15, 0, true},  {18, 0, 0, false}, {22, 0, 0, false},  {-1, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillPatternInk(c.pattern, c.x, c.y), c.ink) << c.pattern << " (" << c.x << "," << c.y << ")";
}

}  // namespace
