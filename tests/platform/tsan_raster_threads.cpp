// Two raster devices drawing at once on two worker threads (also run under
// ThreadSanitizer: label "tsan"). Each must produce exactly what one thread alone
// produces, text included (every device has its own FreeType library).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/rasterdevice.h"

namespace {

std::vector<uint32_t> Scene(int seed)
{
    CRasterDevice dev(160, 120);
    dev.Clear(RasterRGB(255, 255, 255));
    RasterFontSpec font;
    font.pixelSize = 12 + seed;
    dev.SetFont(font);
    RasterPattern pat;
    pat.bits = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
    for (int i = 0; i < 200; ++i) {
        const double x = (i * 37 + seed * 11) % 150, y = (i * 53 + seed * 7) % 110;
        RasterBrush b;
        b.kind = i % 3 == 0 ? RasterBrush::Stipple : RasterBrush::Solid;
        b.colour = RasterRGB(i * 40, 255 - i, seed * 90);
        b.pattern = &pat;
        dev.SetBrush(b);
        dev.SetRasterOp(i % 2 ? RasterOp::And : RasterOp::Xor);
        const double tri[] = {x, y, x + 20, y + 3, x + 5, y + 17, x + 12, y - 4};
        dev.FillPolygon(tri, 4, i % 4 ? FillRule::Winding : FillRule::OddEven);
        dev.FillRect(x, y, x + 3, y + 2);
        RasterPen pen;
        pen.colour = RasterRGB(0, i, 255 - seed);
        pen.width = i % 5;
        pen.style = RasterPenSolid + i % 5;
        dev.SetPen(pen);
        const double line[] = {x, y, x + 30, y + 10, x - 10, y + 25};
        dev.DrawLines(line, 3);
        dev.DrawPoint(static_cast<int>(y), static_cast<int>(x));
        if (i % 20 == 0)
            dev.DrawText("Layer 42", x, y, (i / 20) * 90.0);
    }
    return std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 160 * 120);
}

TEST(RasterThreads, TwoDevicesOnTwoThreadsDrawLikeOne)
{
    const std::vector<uint32_t> refA = Scene(1), refB = Scene(2);
    ASSERT_NE(refA, refB);
    for (int round = 0; round < 3; ++round) {
        std::vector<uint32_t> a, b;
        std::thread ta([&] { a = Scene(1); });
        std::thread tb([&] { b = Scene(2); });
        ta.join();
        tb.join();
        EXPECT_EQ(a, refA);
        EXPECT_EQ(b, refB);
    }
}

}  // namespace
