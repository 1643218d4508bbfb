// Pixel tests of the raster device: raster operations, fills, pens, clipping.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rasterdevice.h"

namespace {

const RasterColour kWhite = RasterRGB(255, 255, 255);
const RasterColour kBlack = RasterRGB(0, 0, 0);
const RasterColour kRed = RasterRGB(255, 0, 0);
const RasterColour kYellow = RasterRGB(255, 255, 0);
const RasterColour kBlue = RasterRGB(0, 0, 255);

class RasterTest : public ::testing::Test {
protected:
    RasterTest() : dev(40, 40) { dev.Clear(kWhite); }

    void Solid(RasterColour c)
    {
        RasterBrush b;
        b.kind = RasterBrush::Solid;
        b.colour = c;
        dev.SetBrush(b);
    }
    void Pen(RasterColour c, int width = 1, int style = RasterPenSolid, LineCap cap = LineCap::Round,
             LineJoin join = LineJoin::Round)
    {
        RasterPen p;
        p.colour = c;
        p.width = width;
        p.style = style;
        p.cap = cap;
        p.join = join;
        dev.SetPen(p);
    }
    int Count(RasterColour c) const
    {
        int n = 0;
        for (int y = 0; y < dev.GetHeight(); ++y)
            for (int x = 0; x < dev.GetWidth(); ++x)
                n += dev.GetPixel(x, y) == c;
        return n;
    }
    // One row as a string: 'X' where the pixel is not white.
    std::string Row(int y, int x0, int x1) const
    {
        std::string s;
        for (int x = x0; x < x1; ++x)
            s += dev.GetPixel(x, y) == kWhite ? '.' : 'X';
        return s;
    }
    bool Set(int x, int y) const { return dev.GetPixel(x, y) != kWhite; }

    CRasterDevice dev;
};

TEST_F(RasterTest, EachRasterOpCombinesExactlyPerPixel)
{
    struct Case {
        RasterOp op;
        RasterColour dst, src, expect;
    } cases[] = {
        {RasterOp::Copy, kYellow, kBlue, kBlue},
        {RasterOp::And, kRed, kYellow, kRed},  // red AND yellow is red
        {RasterOp::And, kYellow, kBlue, kBlack},
        {RasterOp::Or, kRed, kBlue, RasterRGB(255, 0, 255)},
        {RasterOp::Xor, RasterRGB(0x0F, 0xF0, 0x55), RasterRGB(0xFF, 0xF0, 0x0F), RasterRGB(0xF0, 0x00, 0x5A)},
        {RasterOp::Invert, RasterRGB(0x12, 0x34, 0x56), kBlack, RasterRGB(0xED, 0xCB, 0xA9)},
    };
    for (const Case& c : cases) {
        dev.Clear(c.dst);
        dev.SetRasterOp(c.op);
        Solid(c.src);
        const double tri[] = {0, 0, 20, 0, 0, 20};
        dev.FillPolygon(tri, 3, FillRule::OddEven);  // general filler
        dev.FillRect(30, 30, 32, 32);                // rectangle fast path
        Pen(c.src);
        dev.DrawPoint(35, 5);
        EXPECT_EQ(dev.GetPixel(2, 2), c.expect) << static_cast<int>(c.op);
        EXPECT_EQ(dev.GetPixel(31, 31), c.expect) << static_cast<int>(c.op);
        EXPECT_EQ(dev.GetPixel(35, 5), c.expect) << static_cast<int>(c.op);
        EXPECT_EQ(dev.GetPixel(25, 5), c.dst | 0xFF000000u);
    }
}

TEST_F(RasterTest, XorAndInvertTwiceRestoreThePicture)
{
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            dev.SetPixel(x, y, RasterRGB(x * 6, y * 6, x * y));
    const std::vector<uint32_t> before(dev.GetPixels(), dev.GetPixels() + 40 * 40);
    for (RasterOp op : {RasterOp::Xor, RasterOp::Invert}) {
        dev.SetRasterOp(op);
        Solid(RasterRGB(0x5A, 0xA5, 0x3C));
        Pen(RasterRGB(0x11, 0x22, 0x33), 5);
        const double star[] = {20, 2, 31, 36, 2, 14, 38, 14, 9, 36};
        const double line[] = {1, 1, 30, 8, 12, 30, 38, 38};
        for (int pass = 0; pass < 2; ++pass) {
            dev.FillPolygon(star, 5, FillRule::Winding);
            dev.DrawLines(line, 4);
        }
        EXPECT_EQ(std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 40 * 40), before);
    }
}

TEST_F(RasterTest, FillRulesOnStarAndHoles)
{
    // A pentagram: the centre pentagon is wound twice.
    const double star[] = {20, 2, 31, 36, 2, 14, 38, 14, 9, 36};
    // Two rings of the same direction, and with the inner ring reversed.
    const double same[] = {2, 2, 38, 2, 38, 38, 2, 38, 12, 12, 28, 12, 28, 28, 12, 28};
    const double reversed[] = {2, 2, 38, 2, 38, 38, 2, 38, 12, 12, 12, 28, 28, 28, 28, 12};
    const size_t counts[] = {4, 4};
    struct Case {
        const char* name;
        const double* pts;
        bool rings;
        FillRule rule;
        bool centre, outer;
    } cases[] = {
        {"star odd-even", star, false, FillRule::OddEven, false, true},
        {"star winding", star, false, FillRule::Winding, true, true},
        {"same rings odd-even", same, true, FillRule::OddEven, false, true},
        {"same rings winding", same, true, FillRule::Winding, true, true},
        {"reversed hole odd-even", reversed, true, FillRule::OddEven, false, true},
        {"reversed hole winding", reversed, true, FillRule::Winding, false, true},
    };
    Solid(kBlue);
    for (const Case& c : cases) {
        dev.Clear(kWhite);
        if (c.rings)
            dev.FillPolyPolygon(c.pts, counts, 2, c.rule);
        else
            dev.FillPolygon(c.pts, 5, c.rule);
        EXPECT_EQ(Set(20, 20), c.centre) << c.name;
        const int ox = c.rings ? 5 : 20, oy = c.rings ? 5 : 6;  // a star tip / the ring band
        EXPECT_EQ(Set(ox, oy), c.outer) << c.name;
    }
    // A boundary with a hole cut in by a slit (as stream files store them).
    const double keyhole[] = {2, 2, 38, 2, 38, 38, 2, 38, 2, 20, 12, 20, 12, 28, 28, 28, 28, 12, 12, 12, 12, 20, 2, 20};
    for (FillRule rule : {FillRule::OddEven, FillRule::Winding}) {
        dev.Clear(kWhite);
        dev.FillPolygon(keyhole, 12, rule);
        EXPECT_FALSE(Set(20, 20));
        EXPECT_TRUE(Set(5, 30));
        EXPECT_EQ(Count(kBlue), 36 * 36 - 16 * 16);  // no row lost along the slit
    }
}

TEST_F(RasterTest, AbuttingPolygonsCoverEveryPixelOnce)
{
    // Two triangles sharing a diagonal, and two fans sharing a vertex, drawn in XOR:
    // a gap or a doubly covered pixel shows up as white.
    dev.SetRasterOp(RasterOp::Xor);
    Solid(RasterRGB(0, 255, 255));
    const double t1[] = {3.2, 1.7, 37.4, 1.7, 3.2, 33.9};
    const double t2[] = {37.4, 1.7, 37.4, 33.9, 3.2, 33.9};
    dev.FillPolygon(t1, 3, FillRule::OddEven);
    dev.FillPolygon(t2, 3, FillRule::Winding);
    const double r1[] = {5, 35, 20, 35, 20, 39, 5, 39};
    const double r2[] = {20, 35, 33, 35, 33, 39, 20, 39};
    dev.FillPolygon(r1, 4, FillRule::OddEven);
    dev.FillPolygon(r2, 4, FillRule::OddEven);
    const int rect = (37 - 3) * (34 - 2) + (33 - 5) * 4;
    EXPECT_EQ(Count(kRed), rect);  // white XOR cyan
    EXPECT_EQ(Count(kWhite), 40 * 40 - rect);
}

TEST_F(RasterTest, PixelCentreSamplingMatchesTheRectangleFastPath)
{
    Solid(kBlue);
    const double r[] = {2.4, 3.5, 17.6, 3.5, 17.6, 11.5, 2.4, 11.5};
    dev.FillPolygon(r, 4, FillRule::OddEven);  // rectangle fast path
    const std::vector<uint32_t> fast(dev.GetPixels(), dev.GetPixels() + 40 * 40);
    EXPECT_EQ(Count(kBlue), 16 * 8);  // x 2..17, y 3..10
    EXPECT_TRUE(Set(2, 3) && Set(17, 10) && !Set(18, 10) && !Set(1, 5) && !Set(2, 11));
    dev.Clear(kWhite);
    const double same[] = {2.4, 3.5, 10, 3.5, 17.6, 3.5, 17.6, 11.5, 2.4, 11.5};  // not taken as a rectangle
    dev.FillPolygon(same, 5, FillRule::Winding);
    EXPECT_EQ(std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 40 * 40), fast);
}

TEST_F(RasterTest, StippleIsTransparentAndAnchoredToTheOrigin)
{
    RasterPattern pat;
    pat.bits = {0x81, 0, 0, 0, 0, 0, 0, 0x01};  // (0,0), (7,0), (7,7)
    RasterBrush b;
    b.kind = RasterBrush::Stipple;
    b.colour = kRed;
    b.pattern = &pat;
    dev.SetBrush(b);
    dev.Clear(kYellow);
    // Two abutting halves drawn separately line up with one whole fill.
    dev.FillRect(0, 0, 13, 40);
    const double right[] = {13, 0, 40, 0, 40, 40, 13, 40, 13, 20};
    dev.FillPolygon(right, 5, FillRule::OddEven);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool bit = (y % 8 == 0 && (x % 8 == 0 || x % 8 == 7)) || (y % 8 == 7 && x % 8 == 7);
            ASSERT_EQ(dev.GetPixel(x, y), bit ? kRed : kYellow) << x << "," << y;
        }
    // Opaque background mode paints the clear bits in the background colour.
    dev.SetBackgroundOpaque(true);
    dev.SetBackgroundColour(kBlue);
    dev.FillRect(0, 0, 8, 1);
    EXPECT_EQ(Row(0, 0, 8), "XXXXXXXX");
    EXPECT_EQ(dev.GetPixel(3, 0), kBlue);
    // Patterns wider than 8 pixels.
    RasterPattern wide;
    wide.width = 12;
    wide.height = 1;
    wide.bits = {0x80, 0x10};  // pixels 0 and 11
    b.pattern = &wide;
    b.colour = kBlack;
    dev.SetBackgroundOpaque(false);
    dev.SetBrush(b);
    dev.Clear(kWhite);
    dev.FillRect(0, 0, 40, 1);
    EXPECT_EQ(Row(0, 0, 26), "X..........XX..........XX.");
    // AND with the layer colour through a stipple (the layout's mixing mode).
    dev.Clear(kYellow);
    dev.SetRasterOp(RasterOp::And);
    b.colour = kRed;
    b.pattern = &pat;
    dev.SetBrush(b);
    dev.FillRect(0, 0, 40, 40);
    EXPECT_EQ(dev.GetPixel(0, 0), kRed);
    EXPECT_EQ(dev.GetPixel(1, 0), kYellow);
}

TEST_F(RasterTest, HollowBrushFillsNothing)
{
    RasterBrush b;
    b.kind = RasterBrush::Hollow;
    dev.SetBrush(b);
    const double tri[] = {0, 0, 30, 0, 0, 30};
    dev.FillPolygon(tri, 3, FillRule::OddEven);
    dev.FillRect(0, 0, 40, 40);
    EXPECT_EQ(Count(kWhite), 1600);
}

TEST_F(RasterTest, ThinPenStylesDrawTheirDashPatterns)
{
    struct Case {
        int style;
        const char* pixels;
    } cases[] = {
        {RasterPenSolid, "XXXXXXXXXXXXXXXXXXXXXXXX"},
        {RasterPenDot, "X..X..X..X..X..X..X..X.."},
        {RasterPenLongDash, "XXXXXXXXXXXX....XXXXXXXX"},
        {RasterPenShortDash, "XXXX....XXXX....XXXX...."},
        {RasterPenDotDash, "XXXXXXXX...X...XXXXXXXX."},
        {999, "XXXXXXXXXXXXXXXXXXXXXXXX"},  // unknown style: solid
    };
    for (const Case& c : cases) {
        dev.Clear(kWhite);
        Pen(kBlack, 1, c.style);
        dev.DrawLine(5, 7, 39, 7);
        EXPECT_EQ(Row(7, 5, 29), c.pixels) << c.style;
        EXPECT_EQ(Row(6, 0, 40) + Row(8, 0, 40), std::string(80, '.'));
    }
    // The pattern runs on across the segments of a polyline.
    dev.Clear(kWhite);
    Pen(kBlack, 1, RasterPenShortDash);
    const double l[] = {0, 3, 6, 3, 20, 3};
    dev.DrawLines(l, 3);
    EXPECT_EQ(Row(3, 0, 21), "XXXX....XXXX....XXXX.");
}

TEST_F(RasterTest, WidePensAreCentredAndDashedInWidthUnits)
{
    for (int w : {2, 3, 4, 5, 8}) {
        dev.Clear(kWhite);
        Pen(kBlack, w, RasterPenSolid, LineCap::Flat);
        dev.DrawLine(5, 20, 30, 20);
        int rows = 0, first = -1;
        for (int y = 0; y < 40; ++y)
            if (Set(15, y)) {
                rows++;
                if (first < 0)
                    first = y;
            }
        EXPECT_EQ(rows, w) << w;
        EXPECT_EQ(first, 20 - w / 2) << w;
        EXPECT_EQ(Row(20, 0, 40), std::string(5, '.') + std::string(25, 'X') + std::string(10, '.')) << w;
    }
    // Width 2 short dashes: 8 on, 8 off.
    dev.Clear(kWhite);
    Pen(kBlack, 2, RasterPenShortDash, LineCap::Flat);
    dev.DrawLine(0, 10, 40, 10);
    EXPECT_EQ(Row(10, 0, 40), "XXXXXXXX........XXXXXXXX........XXXXXXXX");
    EXPECT_EQ(Row(9, 0, 40), Row(10, 0, 40));
    EXPECT_EQ(Row(11, 0, 40), std::string(40, '.'));
    // A dash keeps going round a corner (joined, not cut).
    dev.Clear(kWhite);
    Pen(kBlack, 2, RasterPenLongDash, LineCap::Flat, LineJoin::Miter);
    const double corner[] = {10, 5, 20, 5, 20, 30};
    dev.DrawLines(corner, 3);
    EXPECT_TRUE(Set(20, 5) && Set(20, 4) && Set(20, 18));  // 24 on: 10 along x, mitred, 14 down
    EXPECT_FALSE(Set(20, 22));                              // then 8 off
}

TEST_F(RasterTest, CapsAndJoins)
{
    struct CapCase {
        LineCap cap;
        bool beyondCorner, beyondEnd, end;
    } caps[] = {
        {LineCap::Flat, false, false, true},
        {LineCap::Square, true, true, true},
        {LineCap::Round, false, true, true},
    };
    for (const CapCase& c : caps) {
        dev.Clear(kWhite);
        Pen(kBlack, 6, RasterPenSolid, c.cap);
        dev.DrawLine(10, 10, 20, 10);  // centre line y = 10.5 from x = 10.5 to 20.5
        EXPECT_EQ(Set(7, 7), c.beyondCorner) << static_cast<int>(c.cap);
        EXPECT_EQ(Set(8, 10), c.beyondEnd) << static_cast<int>(c.cap);
        EXPECT_EQ(Set(10, 10), c.end) << static_cast<int>(c.cap);
        EXPECT_FALSE(Set(9, 10) && c.cap == LineCap::Flat);
    }
    struct JoinCase {
        LineJoin join;
        bool outerCorner, nearCorner, inner;
    } joins[] = {
        {LineJoin::Miter, true, true, true},
        {LineJoin::Round, false, true, true},
        {LineJoin::Bevel, false, false, true},
    };
    for (const JoinCase& j : joins) {
        dev.Clear(kWhite);
        Pen(kBlack, 8, RasterPenSolid, LineCap::Flat, j.join);
        const double l[] = {10, 30, 30, 30, 30, 10};
        dev.DrawLines(l, 3);
        EXPECT_EQ(Set(33, 33), j.outerCorner) << static_cast<int>(j.join);
        EXPECT_EQ(Set(32, 33), j.nearCorner) << static_cast<int>(j.join);
        EXPECT_EQ(Set(31, 31), j.inner) << static_cast<int>(j.join);
    }
    // Very sharp turns fall back from miter to bevel instead of a long spike.
    dev.Clear(kWhite);
    Pen(kBlack, 4, RasterPenSolid, LineCap::Flat, LineJoin::Miter);
    const double spike[] = {2, 20, 20, 21, 2, 22};
    dev.DrawLines(spike, 3);
    EXPECT_FALSE(Set(30, 21));
    EXPECT_TRUE(Set(19, 21));
}

TEST_F(RasterTest, StrokesTouchEachPixelOnceInXor)
{
    dev.SetRasterOp(RasterOp::Xor);
    for (LineJoin join : {LineJoin::Round, LineJoin::Miter, LineJoin::Bevel}) {
        for (int style : {RasterPenSolid, RasterPenDotDash}) {
            dev.Clear(kWhite);
            Pen(kBlue, 5, style, LineCap::Round, join);
            const double l[] = {3, 3, 30, 5, 8, 20, 35, 35, 35, 10, 3, 3};  // closed, self-crossing
            dev.DrawLines(l, 6);
            EXPECT_EQ(Count(kWhite) + Count(kYellow), 1600);  // never white XOR blue XOR blue
            EXPECT_GT(Count(kYellow), 100);
        }
    }
    // Thin figures drawn with LineTo leave out each end pixel: corners once each.
    dev.Clear(kWhite);
    Pen(kBlue, 1);
    dev.MoveTo(5, 5);
    dev.LineTo(25, 5);
    dev.LineTo(25, 15);
    dev.LineTo(5, 15);
    dev.LineTo(5, 5);
    EXPECT_EQ(Count(kYellow), 2 * 20 + 2 * 10);
    // Rectangle: pen on the border, brush inside, no pixel twice.
    dev.Clear(kWhite);
    Solid(kRed);
    dev.DrawRectangle(10, 20, 8, 6);
    EXPECT_EQ(Count(kYellow), 2 * 7 + 2 * 5);
    EXPECT_EQ(Count(RasterRGB(0, 255, 255)), 6 * 4);
}

// Random strokes that are the same on every run.
struct Dice {
    uint64_t state;
    uint64_t operator()()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double Below(int n) { return static_cast<double>((*this)() % static_cast<uint64_t>(n)); }
};

// The pixels a pen inks with count points from xy on a white 64 x 48 picture, drawn in XOR:
// each pixel once, so a pixel is inked when the fill of the whole outline takes it.
std::vector<bool> Inked(CRasterDevice& dev, RasterPen pen, const double* xy, size_t count)
{
    const RasterColour white = RasterRGB(255, 255, 255);
    dev.Clear(white);
    dev.SetRasterOp(RasterOp::Xor);
    pen.colour = RasterRGB(255, 0, 255);
    dev.SetPen(pen);
    dev.DrawLines(xy, count);
    std::vector<bool> inked(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            inked[size_t(y * 64 + x)] = dev.GetPixel(x, y) != white;
    return inked;
}

// Pixels of part that whole lacks.
int Missing(const std::vector<bool>& whole, const std::vector<bool>& part)
{
    int n = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        n += part[i] && !whole[i];
    return n;
}

std::string Points(const std::vector<double>& xy)
{
    std::ostringstream s;
    s.precision(17);
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        s << " " << xy[i] << "," << xy[i + 1];
    return s.str();
}

// Under AND, COPY and OR the rectangles of axis-parallel edges and of the mitred right angles
// between them are filled one by one; XOR fills the outline whole, each pixel once. Both ink
// the same pixels, for every pen, dash, cap and join, with the points on pixel centres, between
// them or at thirds (where sums round), with edges that turn straight back and askew edges among
// the upright ones, on the picture or off it.
TEST(RasterStrokes, AxisParallelEdgesInkWhatTheWholeOutlineInks)
{
    Dice dice{0x2545F4914F6CDD1Dull};
    const RasterColour white = RasterRGB(255, 255, 255), black = RasterRGB(0, 0, 0);
    const double offsets[] = {0, 0.5, 0.25, 1.0 / 3};
    const RasterOp ops[] = {RasterOp::And, RasterOp::Copy, RasterOp::Or};
    CRasterDevice xorDev(64, 48), dev(64, 48);
    std::vector<double> xy;
    for (int i = 0; i < 70000; ++i) {
        RasterPen pen;
        pen.width = 2 + static_cast<int>(dice() % 7);
        pen.style = dice() % 2 ? RasterPenSolid : 100 + static_cast<int>(dice() % 5);
        pen.cap = static_cast<LineCap>(dice() % 3);
        pen.join = static_cast<LineJoin>(dice() % 3);
        const double ox = offsets[dice() % 4], oy = offsets[dice() % 4];
        const size_t n = 2 + dice() % 6;
        double x = dice.Below(80) - 8, y = dice.Below(64) - 8, dx = 0, dy = 0;
        xy.clear();
        for (size_t k = 0; k < n; ++k) {
            xy.push_back(x + ox);
            xy.push_back(y + oy);
            switch (dice() % 6) {
            case 0: {
                const double back = -1.0 - dice.Below(2);
                dx *= back, dy *= back;
                break;
            }
            case 1: dx = dice.Below(25) - 12, dy = 0; break;
            case 2: dx = 0, dy = dice.Below(25) - 12; break;
            case 3: dx = dice.Below(13) - 6, dy = dice() % 2 ? dx : -dx; break;
            default: dx = dice.Below(25) - 12, dy = dice.Below(9) - 4; break;
            }
            if (dx == 0 && dy == 0)
                dx = 3;
            x += dx, y += dy;
        }
        if (dice() % 3 == 0) {
            xy.push_back(xy[0]);  // closed
            xy.push_back(xy[1]);
        }
        const size_t count = xy.size() / 2;
        if (dice() % 4 == 0) {
            const int cx = static_cast<int>(dice() % 30), cy = static_cast<int>(dice() % 20);
            xorDev.SetClipRect(cx, cy, 25, 19);
            dev.SetClipRect(cx, cy, 25, 19);
        } else {
            xorDev.ResetClipRect();
            dev.ResetClipRect();
        }
        const std::vector<bool> whole = Inked(xorDev, pen, xy.data(), count);
        // Ink that shows on its background: black on white, white on black for OR.
        const RasterOp op = ops[dice() % 3];
        const RasterColour background = op == RasterOp::Or ? black : white;
        dev.Clear(background);
        dev.SetRasterOp(op);
        pen.colour = op == RasterOp::Or ? white : black;
        dev.SetPen(pen);
        dev.DrawLines(xy.data(), count);
        int differ = 0;
        for (int py = 0; py < 48; ++py)
            for (int px = 0; px < 64; ++px)
                differ += whole[size_t(py * 64 + px)] != (dev.GetPixel(px, py) != background);
        ASSERT_EQ(0, differ) << "stroke " << i << " op " << int(op) << " width " << pen.width << " style "
                             << pen.style << " cap " << int(pen.cap) << " join " << int(pen.join) << ":"
                             << Points(xy);
    }
}

// The parts of a stroke (the quad along each edge, the corner of each join, the caps) add up:
// none takes pixels from another, however they overlap. A polyline inks every pixel each of its
// edges inks alone and every pixel each corner (an edge, the join, the next edge) inks alone, and
// a corner every pixel of its two edges. The points lie on pixel centres and edges turn straight
// back, where a part with no area, or one wound the other way, would cancel pixels.
TEST(RasterStrokes, NoPartOfAStrokeTakesPixelsFromAnother)
{
    Dice dice{0x9E3779B97F4A7C15ull};
    CRasterDevice dev(64, 48);
    std::vector<double> xy;
    for (int i = 0; i < 20000; ++i) {
        RasterPen pen;
        pen.width = 2 + static_cast<int>(dice() % 7);
        pen.cap = dice() % 2 ? LineCap::Round : LineCap::Flat;  // square caps stretch the end edges
        pen.join = static_cast<LineJoin>(dice() % 3);
        const double offset = dice() % 2 ? 0.5 : 0;  // on pixel centres or on their corners
        const size_t n = 3 + dice() % 4;
        double x = dice.Below(56) + 4, y = dice.Below(40) + 4, dx = 0, dy = 0;
        xy.clear();
        for (size_t k = 0; k < n; ++k) {
            xy.push_back(x + offset);
            xy.push_back(y + offset);
            if (k > 0 && dice() % 3 == 0) {
                dx *= -2, dy *= -2;  // straight back, past the vertex before
            } else {
                do {
                    dx = dice.Below(25) - 12, dy = dice.Below(25) - 12;
                } while (dx == 0 && dy == 0);
            }
            x += dx, y += dy;
        }
        const bool closed = dice() % 3 == 0;
        if (closed) {
            xy.push_back(xy[0]);
            xy.push_back(xy[1]);
        }
        const size_t count = xy.size() / 2;
        const std::vector<bool> whole = Inked(dev, pen, xy.data(), count);
        RasterPen flat = pen;
        flat.cap = LineCap::Flat;
        std::vector<std::vector<bool>> edges;
        for (size_t e = 0; e + 1 < count; ++e) {
            edges.push_back(Inked(dev, flat, &xy[2 * e], 2));
            ASSERT_EQ(0, Missing(whole, edges.back())) << "edge " << e << " of stroke " << i << Points(xy);
        }
        // The corners at the inner points, and at the first point of a closed polyline.
        for (size_t v = 1; v < (closed ? count : count - 1); ++v) {
            const size_t after = v + 1 < count ? v + 1 : 1;
            const double corner[6] = {xy[2 * v - 2], xy[2 * v - 1], xy[2 * v], xy[2 * v + 1], xy[2 * after],
                                      xy[2 * after + 1]};
            const std::vector<bool> inked = Inked(dev, flat, corner, 3);
            ASSERT_EQ(0, Missing(whole, inked)) << "corner " << v << " of stroke " << i << Points(xy);
            ASSERT_EQ(0, Missing(inked, edges[v - 1]) + Missing(inked, edges[after - 1]))
                << "corner " << v << " of stroke " << i << Points(xy);
        }
    }
}

// A dashed line inks part of what the same line drawn solid inks: pieces of its edges with the
// same joins and the same caps at its own ends. Edges of whole lengths (3-4-5 and the like) end
// dashes on corners, where the sums round a hair short of the corner or past it; the points lie
// off the pixel grid so that no pixel centre sits on an outline, and any pixel more is a fault.
TEST(RasterStrokes, ADashedLineInksOnlyWhatTheSolidLineInks)
{
    Dice dice{0xD1B54A32D192ED03ull};
    CRasterDevice dev(64, 48);
    const int steps[][2] = {{3, 4}, {4, 3}, {12, 9}, {9, 12}, {5, 12}, {8, 6}, {0, 5}, {7, 0}};
    std::vector<double> xy;
    for (int i = 0; i < 10000; ++i) {
        RasterPen pen;
        pen.width = 2 + static_cast<int>(dice() % 7);
        pen.cap = static_cast<LineCap>(dice() % 3);
        pen.join = static_cast<LineJoin>(dice() % 3);
        const double ox = dice.Below(1000003) / 1000003.0, oy = dice.Below(1000033) / 1000033.0;
        const size_t n = 2 + dice() % 6;
        double x = dice.Below(56) + 4, y = dice.Below(40) + 4;
        xy.clear();
        for (size_t k = 0; k < n; ++k) {
            xy.push_back(x + ox);
            xy.push_back(y + oy);
            const int* step = steps[dice() % 8];
            x += dice() % 2 ? step[0] : -step[0];
            y += dice() % 2 ? step[1] : -step[1];
        }
        if (dice() % 3 == 0) {
            xy.push_back(xy[0]);
            xy.push_back(xy[1]);
        }
        const size_t count = xy.size() / 2;
        const std::vector<bool> solid = Inked(dev, pen, xy.data(), count);
        pen.style = 101 + static_cast<int>(dice() % 4);
        ASSERT_EQ(0, Missing(solid, Inked(dev, pen, xy.data(), count)))
            << "stroke " << i << " width " << pen.width << " style " << pen.style << " cap " << int(pen.cap)
            << " join " << int(pen.join) << ":" << Points(xy);
    }
}

// Thin solid lines in every direction, cut by the clip rectangle or not: exactly the pixels
// from the start towards the end, the end itself left out, within the clip.
TEST_F(RasterTest, ThinLinesInEveryDirectionAndUnderTheClip)
{
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {"right", 12, 20, 16, 20, {{12, 20}, {13, 20}, {14, 20}, {15, 20}}},
        {"left", 16, 20, 12, 20, {{16, 20}, {15, 20}, {14, 20}, {13, 20}}},
        {"down", 20, 12, 20, 15, {{20, 12}, {20, 13}, {20, 14}}},
        {"up", 20, 15, 20, 12, {{20, 15}, {20, 14}, {20, 13}}},
        {"right, cut at both ends", 2, 11, 50, 11, {}},
        {"up, cut at both ends", 11, 50, 11, 2, {}},
        {"diagonal", 12, 12, 15, 15, {{12, 12}, {13, 13}, {14, 14}}},
        {"steep, backwards", 14, 18, 13, 12, {{14, 18}, {14, 17}, {14, 16}, {14, 15}, {13, 14}, {13, 13}}},
        {"outside the clip", 5, 5, 9, 5, {}},
    };
    for (RasterOp op : {RasterOp::Copy, RasterOp::Xor}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dev.ResetClipRect();
            dev.Clear(kWhite);
            dev.SetClipRect(10, 10, 20, 20);
            dev.SetRasterOp(op);
            Pen(kBlue, 1);
            dev.MoveTo(c.x0, c.y0);
            dev.LineTo(c.x1, c.y1);
            std::vector<std::pair<int, int>> expect = c.pixels;
            if (expect.empty() && c.y0 == c.y1 && c.y0 == 11)
                for (int x = 10; x < 30; ++x)
                    expect.push_back({x, 11});
            if (expect.empty() && c.x0 == c.x1 && c.x0 == 11)
                for (int y = 10; y < 30; ++y)
                    expect.push_back({11, y});
            std::vector<std::pair<int, int>> got;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    if (Set(x, y))
                        got.push_back({x, y});
            std::sort(expect.begin(), expect.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
            EXPECT_EQ(got, expect);
        }
    }
    dev.SetRasterOp(RasterOp::Copy);
}

TEST_F(RasterTest, FarAwayCoordinatesAreClippedNotWrapped)
{
    Pen(kBlack, 1);
    dev.DrawLine(-1e12, -1e12, 1e12, 1e12);
    EXPECT_EQ(Count(kBlack), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dev.GetPixel(i, i), kBlack);

    // Dashed and wide far lines: clipped first, so this is quick.
    dev.Clear(kWhite);
    Pen(kBlack, 5, RasterPenShortDash, LineCap::Round);
    dev.DrawLine(-3e15, 20, 3e15, 20);
    int row = 0;
    for (int x = 0; x < 40; ++x)
        row += Set(x, 20);
    EXPECT_GT(row, 10);
    EXPECT_LT(row, 40);
    dev.Clear(kWhite);
    Pen(kBlack, 1, RasterPenDot);
    dev.DrawLine(-1e13, 7, 1e13, 7);
    EXPECT_EQ(Count(kBlack), 13);  // every third pixel of the row
    // Lengths where a pixel step is below double precision, and beyond any range.
    for (int w : {1, 6}) {
        dev.Clear(kWhite);
        Pen(kBlack, w, RasterPenDotDash, LineCap::Square, LineJoin::Miter);
        const double l[] = {-1e18, 15, 1e18, 15, 1e18, 1e300, -1e307, -1e307, 20, 20};
        dev.DrawLines(l, 5);
        dev.DrawLine(-1.7e308, 30, 1.7e308, 30);
        EXPECT_GT(Count(kBlack), 0) << w;
    }

    // Beyond int32: a half-plane triangle whose edge runs along the diagonal.
    dev.Clear(kWhite);
    Solid(kBlue);
    const double tri[] = {-1e12, -1e12, 1e12, 1e12, 1e12, -1e12};
    dev.FillPolygon(tri, 3, FillRule::OddEven);
    EXPECT_EQ(Count(kBlue), 40 * 41 / 2);  // x >= y
    EXPECT_TRUE(Set(39, 0) && Set(20, 20) && !Set(0, 39));
    dev.Clear(kWhite);
    const double wrap[] = {4294967296.0 + 10, 10, 4294967296.0 + 20, 10, 4294967296.0 + 20, 20,
                           4294967296.0 + 10, 20, 4294967296.0 + 15, 15};
    dev.FillPolygon(wrap, 5, FillRule::Winding);  // would land on-screen if wrapped to 32 bits
    dev.FillRect(4294967296.0, 0, 4294967296.0 + 30, 30);
    dev.FillRect(-1e300, -1e300, 1e300, -1e299);
    EXPECT_EQ(Count(kWhite), 1600);
    dev.FillRect(-1e300, -1e300, 1e300, 1e300);
    EXPECT_EQ(Count(kBlue), 1600);
}

TEST_F(RasterTest, NonFiniteAndDegenerateInputDrawsNothing)
{
    const double nan = std::nan(""), inf = INFINITY;
    Solid(kBlue);
    Pen(kBlack, 3);
    const double bad[] = {0, 0, nan, 10, 20, 20};
    const double badInf[] = {0, 0, inf, 10, 20, 20, 0, 30};
    dev.FillPolygon(bad, 3, FillRule::Winding);
    dev.FillPolygon(badInf, 4, FillRule::OddEven);
    dev.DrawLines(bad, 3);
    dev.DrawLine(0, 0, inf, inf);
    dev.DrawRectangle(nan, 0, 10, 10);
    dev.FillRect(0, 0, nan, 10);
    dev.DrawText("x", nan, 0);
    dev.FillPolygon(static_cast<const double*>(nullptr), 3, FillRule::OddEven);
    const double two[] = {0, 0, 30, 30};
    dev.FillPolygon(two, 2, FillRule::OddEven);
    EXPECT_EQ(Count(kWhite), 1600);
    // Bad sizes leave an empty device that still accepts every call.
    CRasterDevice empty;
    EXPECT_FALSE(empty.Resize(-1, 5));
    EXPECT_FALSE(empty.Resize(1 << 20, 1 << 20));
    empty.FillRect(0, 0, 10, 10);
    empty.DrawLine(0, 0, 10, 10);
    empty.SetPixel(0, 0, kRed);
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

TEST_F(RasterTest, ClipRectangleLimitsEveryDrawingCall)
{
    dev.SetClipRect(10, 12, 5, 4);
    Solid(kBlue);
    dev.FillRect(-100, -100, 100, 100);
    EXPECT_EQ(Count(kBlue), 20);
    EXPECT_EQ(dev.GetPixel(10, 12), kBlue);
    EXPECT_EQ(dev.GetPixel(14, 15), kBlue);
    Pen(kRed, 1);
    dev.DrawLine(0, 13, 40, 13);
    Pen(kRed, 7);
    dev.DrawLine(12, 0, 12, 40);
    const double tri[] = {0, 0, 40, 0, 0, 40};
    dev.FillPolygon(tri, 3, FillRule::Winding);
    dev.SetPixel(0, 0, kRed);
    EXPECT_EQ(Count(kWhite), 1600 - 20);
    dev.ResetClipRect();
    dev.SetPixel(0, 0, kRed);
    EXPECT_EQ(dev.GetPixel(0, 0), kRed);
}

TEST_F(RasterTest, IntegerPointsAndRgbCopy)
{
    Solid(kRed);
    const int32_t tri[] = {0, 0, 10, 0, 0, 10};
    dev.FillPolygon(tri, 3, FillRule::OddEven);
    Pen(kBlue, 1);
    const int32_t l[] = {0, 20, 10, 20};
    dev.DrawLines(l, 2);
    EXPECT_EQ(Count(kRed), 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1);  // centres on the slope are left out
    EXPECT_EQ(Count(kBlue), 11);  // an open polyline keeps its last pixel
    std::vector<uint8_t> rgb(40 * 40 * 3);
    dev.CopyToRGB(rgb.data());
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[(20 * 40 + 3) * 3 + 2], 255);
    EXPECT_EQ(rgb[(20 * 40 + 3) * 3 + 0], 0);
}

}  // namespace

namespace {

// Random shapes with coordinates from nearby to absurdly far: nothing may be
// written outside the clip rectangle, whatever the pen, brush or raster op.
TEST(RasterRandom, NothingEverLandsOutsideTheClip)
{
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    auto coord = [&]() {
        static const double scales[] = {50, 50, 50, 1e4, 1e9, 3e12, 1e18, 1e300};
        const double u = static_cast<double>(next() % 2000001) / 1000000.0 - 1.0;  // [-1, 1]
        return 30 + u * scales[next() % 8];
    };
    CRasterDevice dev(60, 60);
    dev.Clear(RasterRGB(1, 2, 3));
    dev.SetClipRect(10, 15, 30, 25);
    RasterPattern pat;
    pat.width = 9;
    pat.height = 3;
    pat.bits = {0xA5, 0x80, 0x3C, 0x00, 0xFF, 0x80};
    std::vector<double> xy;
    for (int i = 0; i < 3000; ++i) {
        dev.SetRasterOp(static_cast<RasterOp>(next() % 5));
        RasterPen pen;
        pen.colour = static_cast<RasterColour>(next());
        pen.width = static_cast<int>(next() % 13);
        pen.style = 100 + static_cast<int>(next() % 6);
        pen.cap = static_cast<LineCap>(next() % 3);
        pen.join = static_cast<LineJoin>(next() % 3);
        dev.SetPen(pen);
        RasterBrush brush;
        brush.kind = static_cast<RasterBrush::Kind>(next() % 3);
        brush.colour = static_cast<RasterColour>(next());
        brush.pattern = &pat;
        dev.SetBrush(brush);
        dev.SetBackgroundOpaque(next() % 2 == 0);
        const size_t n = 1 + next() % 7;
        xy.clear();
        for (size_t k = 0; k < 2 * n; ++k)
            xy.push_back(coord());
        switch (next() % 6) {
        case 0: dev.FillPolygon(xy.data(), n, next() % 2 ? FillRule::Winding : FillRule::OddEven); break;
        case 1: dev.DrawLines(xy.data(), n); break;
        case 2: dev.DrawPolygon(xy.data(), n, FillRule::Winding); break;
        case 3: dev.DrawRectangle(xy[0], xy[1], coord() - 30, coord() - 30); break;
        case 4: dev.MoveTo(xy[0], xy[1]); dev.LineTo(coord(), coord()); break;
        default: dev.FillRect(xy[0], xy[1], coord(), coord()); break;
        }
    }
    int inside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool in = x >= 10 && x < 40 && y >= 15 && y < 40;
            if (!in)
                ASSERT_EQ(dev.GetPixel(x, y), RasterRGB(1, 2, 3)) << x << "," << y;
            else
                inside += dev.GetPixel(x, y) != RasterRGB(1, 2, 3);
        }
    EXPECT_GT(inside, 100);
}

}  // namespace
