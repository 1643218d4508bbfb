// Paint objects on the raster device: outlines, fills, caps and joins, labels.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "drawing/drawstyle.h"
#include "drawing/paintobjects.h"
#include "platform/rasterdevice.h"

namespace {

// Devices are cleared to white, so counting white pixels tells how many were left untouched.
constexpr RasterColour kWhite = RasterRGB(255, 255, 255);

// Starts from the default style for layer 3, then fixes red fill and blue outline so pixels can be
// told apart, and sets the two fill switches under test.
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

// A 40x40 white device with an And raster op: a colour combined with white stays that colour.
// outline is a default PaintContext, used here as outline-only.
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
    // One point inks exactly one of the 1600 pixels, and (5.7,6.2) lands at (5,6), so fractions
    // are dropped rather than rounded.
    CPaintPolygon(one, 1).Draw(dev, outline, identity, st, 0);
    EXPECT_EQ(1u, 1600 - Count(dev, kWhite));
    EXPECT_EQ(st.outline, dev.GetPixel(5, 6));

    dev.Clear(kWhite);
    double open[8] = {10, 10, 30, 10, 30, 30, 10, 30};
    // Four corners without the first repeated leave the left side at (10,20) unpainted; repeating
    // it closes the ring.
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
    // No solid and no hatch leaves the inside unfilled; hatch alone inks some but not all of it;
    // solid fills all 400 sampled pixels.
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, true, false}, Case{true, true, true, true}}) {
        dev.Clear(kWhite);
        const DrawStyle st = Style(c.solid, c.hatch);
        dev.SetPen(st.OutlinePen());
        std::vector<double> pts(box, box + 10);
        CPaintPolygon(pts.data(), 5).Draw(dev, filled, identity, st, 0);
        size_t red = 0;
        // Samples the inner 20x20 square, clear of the outline at 4 and 36.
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
    // Path types 1, 3 and 5 give round joins, only type 1 a round cap, only type 2 a square cap; 0
    // and 4 are flat with mitres.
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
    // A null string leaves all 1600 pixels white.
    text.Draw(dev, outline, identity, nullptr, st, 0);
    EXPECT_EQ(1600u, Count(dev, kWhite));
    // With the anchor at y=20, fill pixels on both sides of row 20 show the text is centred
    // vertically on it.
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
    // Codes 0 and 2 draw only the dashed outline, and plain keeps its total ink; the other codes
    // also put a symbol at the first point.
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

TEST(HighlightInk, WhatAnOutlineOrASignInksLiesWithinWhatIsToldOfIt)
{
    // ForEachOutlineInk reports rectangles meant to cover whatever a plain highlight of an outline
    // can ink; this test draws each outline from every start and in both directions and checks all
    // its ink falls inside them.
    constexpr int kSize = 120;
    const RasterColour black = RasterRGB(0, 0, 0);
    CRasterDevice dev(kSize, kSize);
    auto inked = [&] {
        std::set<std::pair<int, int>> px;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (dev.GetPixel(x, y) != kWhite)
                    px.insert({x, y});
        return px;
    };
    // Rings along the axes, with a dent, an edge running back and repeated points; open
    // lines; spikes whose mitres reach far out or are cut to bevels; outlines reaching off
    // the picture; then random ones, some snapped to the axes.
    std::vector<std::vector<double>> outlines = {
        {10, 10, 10, 40, 50, 40, 50, 10, 10, 10},
        {20, 20, 20, 60, 40, 60, 40, 40, 70, 40, 70, 20, 20, 20},
        {5, 5, 60, 5, 30, 5, 30, 90, 30, 90, 30, 90},
        {10, 10, 90, 14, 10, 18, 10, 10},
        {60, 60, 100, 61, 60, 62, 60, 60},
        {15, 100, 40, 70, 65, 100, 90, 70},
        {-20, 50, 50, -30, 140, 50, 50, 150, -20, 50},
        {-5, 30, 130, 30, 130, 90, -5, 90, -5, 30},
    };
    // x alternates by 8 plus a small wobble while y climbs by 1, giving thin spikes whose mitres
    // reach far.
    std::vector<double> zigzag;  // more corners than a short outline has, mitres poking out
    for (int i = 0; i < 80; ++i) {
        zigzag.push_back(20 + 8 * (i % 2) + i % 3);
        zigzag.push_back(10 + i);
    }
    outlines.push_back(zigzag);
    std::mt19937 rng(38);
    // Coordinates reach 10 past each side of the picture, so outlines are often clipped.
    std::uniform_int_distribution<int> coord(-10, kSize + 10), points(2, 7);
    for (int k = 0; k < 300; ++k) {
        std::vector<double> pts;
        const int n = points(rng);
        for (int i = 0; i < n; ++i) {
            double x = coord(rng), y = coord(rng);
            if (k % 3 == 0 && i > 0)
                (i % 2 ? y : x) = pts[pts.size() - (i % 2 ? 1 : 2)];  // along an axis
            pts.push_back(x);
            pts.push_back(y);
        }
        // Every other random outline is closed by repeating its first point.
        if (k % 2 == 0) {
            pts.push_back(pts[0]);
            pts.push_back(pts[1]);
        }
        outlines.push_back(pts);
    }
    std::size_t told = 0, ink = 0;
    for (std::size_t o = 0; o < outlines.size(); ++o) {
        const std::vector<double>& pts = outlines[o];
        const std::size_t n = pts.size() / 2;
        std::set<std::pair<int, int>> within;
        // Each reported rectangle is clipped to the picture and its pixels gathered; returning
        // true asks for the rest.
        const bool answered = ForEachOutlineInk(pts.data(), n, 0, kSize - 1, [&](int x0, int y0, int x1, int y1) {
            for (int y = std::max(y0, 0); y <= std::min(y1, kSize - 1); ++y)
                for (int x = std::max(x0, 0); x <= std::min(x1, kSize - 1); ++x)
                    within.insert({x, y});
            return true;
        });
        EXPECT_TRUE(answered) << o;
        // The dashes start at the first point: every start of a ring, and both ways.
        const bool closed = n >= 3 && pts[0] == pts[2 * n - 2] && pts[1] == pts[2 * n - 1];
        const std::size_t m = closed ? n - 1 : n;
        std::set<std::pair<int, int>> all;
        // For a closed ring of m distinct points, j walks from each start forward or back and
        // wraps to the start again, e.g. m=4, start 1, back gives 1,0,3,2,1; an open line is drawn
        // only as given and reversed, without a closing edge.
        for (std::size_t start = 0; start < (closed ? m : 1); ++start)
            for (bool back : {false, true}) {
                std::vector<double> turned;
                for (std::size_t i = 0; i <= m; ++i) {
                    if (i == m && !closed)
                        break;
                    const std::size_t k = i % m;
                    const std::size_t j = closed ? (back ? start + m - k : start + k) % m : (back ? m - 1 - k : k);
                    turned.push_back(pts[2 * j]);
                    turned.push_back(pts[2 * j + 1]);
                }
                dev.Clear(kWhite);
                DrawSelectionHighlight(dev, turned.data(), std::int64_t(turned.size() / 2), 0, black);
                for (const auto& p : inked())
                    all.insert(p);
            }
        for (const auto& p : all)
            EXPECT_TRUE(within.count(p)) << "outline " << o << " pixel " << p.first << "," << p.second;
        told += within.size();
        ink += all.size();
    }
    // Ink covering more than half of what is told shows the rectangles are not just the whole
    // picture.
    EXPECT_GT(ink, told / 2);  // told is not merely everything
    // Along the axes it is the pen's two rows or columns and the corners between: a ring
    // tells twice its length.
    std::size_t ring = 0;
    ForEachOutlineInk(outlines[0].data(), 5, 0, kSize - 1, [&](int x0, int y0, int x1, int y1) {
        ring += std::size_t(x1 - x0 + 1) * std::size_t(y1 - y0 + 1);
        return true;
    });
    // For the 40x30 ring the sum is 296.
    EXPECT_EQ(2u * 2 * (40 + 30) + 4 * 4, ring);  // the four corners' squares told twice
    const double far[] = {0, 0, 2e9, 0};
    // An outline reaching x=2e9 gets false back, with no rectangles.
    EXPECT_FALSE(ForEachOutlineInk(far, 2, 0, kSize - 1, [](int, int, int, int) { return true; }));

    // A sign inks within what is told wherever it stands, the picture's edges cutting some
    // off; the square, of one-pixel lines, inks exactly that.
    CRasterDevice wide(4100, 40);
    for (short code : {1, 3, 4, 5, 6, 7}) {
        const std::vector<std::int8_t>& sign = HighlightSignInk(code);
        ASSERT_FALSE(sign.empty()) << code;
        // Spots include corners, edges and far columns of the 4100-wide device; ink is scanned
        // only within 8 columns of the spot.
        const std::pair<int, int> spots[] = {{50, 20}, {0, 0}, {2, 39}, {4099, 17}, {1025, 3}, {3333, 37}, {2049, 20}};
        for (const auto& at : spots) {
            wide.Clear(kWhite);
            const double pt[] = {double(at.first), double(at.second)};
            DrawSelectionHighlight(wide, pt, 1, code, black);
            std::set<std::pair<int, int>> told, ink;
            // HighlightSignInk gives signed x,y offset pairs around the point; those landing on
            // the device form told.
            for (std::size_t k = 0; k < sign.size(); k += 2) {
                const int x = at.first + sign[k], y = at.second + sign[k + 1];
                if (x >= 0 && y >= 0 && x < wide.GetWidth() && y < wide.GetHeight())
                    told.insert({x, y});
            }
            for (int y = 0; y < wide.GetHeight(); ++y)
                for (int x = std::max(0, at.first - 8); x <= std::min(wide.GetWidth() - 1, at.first + 8); ++x)
                    if (wide.GetPixel(x, y) != kWhite)
                        ink.insert({x, y});
            for (const auto& p : ink)
                EXPECT_TRUE(told.count(p)) << code << " at " << at.first << "," << at.second;
            // Only codes 1 and 5 must ink exactly what is told; every code must ink at least half
            // of it.
            if (code == 1 || code == 5) {
                EXPECT_EQ(told, ink) << at.first << "," << at.second;
            }
            EXPECT_GE(2 * ink.size(), told.size()) << code;
        }
    }
    // Code 0 has no sign.
    EXPECT_TRUE(HighlightSignInk(0).empty());
}

TEST_F(PaintTest, RawTextLabelSitsAtTheRectangleCorner)
{
    // A new label holds the text "Text" and kind 8.
    CPaintRawText label(PaintRect{5, 5, 0, 0});
    EXPECT_EQ("Text", label.m_text);
    EXPECT_EQ(8, label.GetKind());
    const std::string t = "Il";
    label.SetText(&t);
    // A null pointer leaves the text set just before unchanged.
    label.SetText(nullptr);
    EXPECT_EQ("Il", label.m_text);
    label.m_colour = RasterRGB(0, 128, 0);
    label.Draw(dev);
    size_t green = Count(dev, RasterRGB(0, 128, 0));
    EXPECT_GT(green, 0u);
    // Columns 0 to 3, left of the rectangle's x of 5, stay white, so the label starts at the
    // rectangle.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(kWhite, dev.GetPixel(x, y));
}

}  // namespace
