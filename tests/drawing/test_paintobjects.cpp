// Paint objects on the raster device: outlines, fills, caps and joins, labels.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/drawstyle.h"
#include "drawing/paintobjects.h"
#include "platform/rasterdevice.h"

namespace {

constexpr RasterColour kWhite = RasterRGB(255, 255, 255);

DrawStyle Style(bool solid, bool hatch)
{
    DrawStyle s;
    MakeDefaultDrawStyle(3, 0, s);
    s.fill = RasterRGB(255, 0, 0);
    s.outline = RasterRGB(0, 0, 255);
    s.fillSolid = solid;
    s.drawHatch = hatch;
    return s;
}

size_t Count(const CRasterDevice& dev, RasterColour c)
{
    size_t n = 0;
    for (int y = 0; y < dev.GetHeight(); ++y)
        for (int x = 0; x < dev.GetWidth(); ++x)
            n += dev.GetPixel(x, y) == c;
    return n;
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev.Resize(40, 40);
        dev.Clear(kWhite);
        dev.SetRasterOp(RasterOp::And);
    }
    CRasterDevice dev;
    CViewTransformer identity;
    PaintContext outline;
};

TEST_F(PaintTest, OutlineOfOnePointIsOnePixelAndOutlinesCloseOnlyWhenTheLastPointRepeats)
{
    const DrawStyle st = Style(false, false);
    double one[2] = {5.7, 6.2};
    CPaintPolygon(one, 1).Draw(dev, outline, identity, st, 0);
    EXPECT_EQ(1u, 1600 - Count(dev, kWhite));
    EXPECT_EQ(st.outline, dev.GetPixel(5, 6));

    dev.Clear(kWhite);
    double open[8] = {10, 10, 30, 10, 30, 30, 10, 30};
    CPaintPolygon(open, 4).Draw(dev, outline, identity, st, 0);
    EXPECT_EQ(kWhite, dev.GetPixel(10, 20));  // no closing edge
    double closed[10] = {10, 10, 30, 10, 30, 30, 10, 30, 10, 10};
    CPaintPolygon(closed, 5).Draw(dev, outline, identity, st, 0);
    EXPECT_EQ(st.outline, dev.GetPixel(10, 20));
}

TEST_F(PaintTest, FilledPolygonUsesPatternThenSolidAndNothingWithoutFills)
{
    PaintContext filled;
    filled.outlineOnly = false;
    double box[10] = {4, 4, 36, 4, 36, 36, 4, 36, 4, 4};
    struct Case {
        bool solid, hatch;
        bool anyInside, allInside;
    };
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, true, false}, Case{true, true, true, true}}) {
        dev.Clear(kWhite);
        const DrawStyle st = Style(c.solid, c.hatch);
        dev.SetPen(st.OutlinePen());
        std::vector<double> pts(box, box + 10);
        CPaintPolygon(pts.data(), 5).Draw(dev, filled, identity, st, 0);
        size_t red = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                red += dev.GetPixel(x, y) == st.fill;
        EXPECT_EQ(c.anyInside, red > 0) << c.solid << c.hatch;
        EXPECT_EQ(c.allInside, red == 400u) << c.solid << c.hatch;
    }
}

TEST_F(PaintTest, CapsAndJoinsByPathType)
{
    struct Case {
        int type;
        LineCap cap;
        LineJoin join;
    };
    for (const Case& c : {Case{0, LineCap::Flat, LineJoin::Miter}, Case{1, LineCap::Round, LineJoin::Round},
                          Case{2, LineCap::Square, LineJoin::Miter}, Case{3, LineCap::Flat, LineJoin::Round},
                          Case{4, LineCap::Flat, LineJoin::Miter}, Case{5, LineCap::Flat, LineJoin::Round}}) {
        LineCap cap;
        LineJoin join;
        PathCapJoin(c.type, cap, join);
        EXPECT_EQ(c.cap, cap) << c.type;
        EXPECT_EQ(c.join, join) << c.type;
    }
}

TEST_F(PaintTest, PathIsDrawnInTheFillColourWithTheViewScaleAppliedToItsWidth)
{
    const DrawStyle st = Style(false, false);
    double pts[4] = {5, 20, 35, 20};
    CPaintPath path(pts, 2);
    path.m_width = 3;
    CViewTransformer twice;
    twice.sx = 2;
    twice.sy = 1;
    twice.tx = -10;
    path.Draw(dev, outline, twice, st, 0);
    // x: 2*5-10 = 0 .. 60 (clipped); width 6 around y = 20.
    EXPECT_EQ(st.fill, dev.GetPixel(20, 18));
    EXPECT_EQ(st.fill, dev.GetPixel(20, 22));
    EXPECT_EQ(kWhite, dev.GetPixel(20, 25));
}

TEST_F(PaintTest, FastTextDrawsNothingForANullStringAndCentresOnTheAnchor)
{
    const DrawStyle st = Style(false, false);
    RasterFontSpec font;
    font.pixelSize = 16;
    double anchor[2] = {2, 20};
    CPaintFastText text(anchor, font);
    text.Draw(dev, outline, identity, nullptr, st, 0);
    EXPECT_EQ(1600u, Count(dev, kWhite));
    text.Draw(dev, outline, identity, "HH", st, 0);
    int w = 0, h = 0;
    dev.SetFont(font);
    dev.GetTextExtent("HH", &w, &h);
    size_t above = 0, below = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (dev.GetPixel(x, y) == st.fill)
                (y < 20 ? above : below) += 1;
    EXPECT_GT(above, 0u);
    EXPECT_GT(below, 0u);
}

TEST_F(PaintTest, SelectionSymbolsByCode)
{
    const double pts[6] = {10, 10, 30, 10, 30, 30};
    const RasterColour black = RasterRGB(0, 0, 0);
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        size_t n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += dev.GetPixel(x, y) == black;
        return n;
    };
    size_t plain = 0;
    for (short code : {0, 1, 3, 4, 5, 2}) {
        dev.Clear(kWhite);
        DrawSelectionHighlight(dev, pts, 3, code, black);
        // Below the first point only a symbol draws; below the last one only code 5's.
        const size_t first = inkIn(6, 12, 14, 14), last = inkIn(26, 32, 34, 34);
        if (code == 0 || code == 2) {
            EXPECT_EQ(0u, first) << code;
            plain = inkIn(0, 0, 39, 39);
        } else {
            EXPECT_GT(first, 0u) << code;
        }
        EXPECT_EQ(code == 5, last > 0) << code;
    }
    EXPECT_GT(plain, 20u);  // the dashed outline itself
}

TEST_F(PaintTest, RawTextLabelSitsAtTheRectangleCorner)
{
    CPaintRawText label(PaintRect{5, 5, 0, 0});
    EXPECT_EQ("Text", label.m_text);
    EXPECT_EQ(8, label.GetKind());
    const std::string t = "Il";
    label.SetText(&t);
    label.SetText(nullptr);
    EXPECT_EQ("Il", label.m_text);
    label.m_colour = RasterRGB(0, 128, 0);
    label.Draw(dev);
    size_t green = Count(dev, RasterRGB(0, 128, 0));
    EXPECT_GT(green, 0u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(kWhite, dev.GetPixel(x, y));
}

}  // namespace
