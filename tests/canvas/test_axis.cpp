// The wx-free decorations: axis scales and rulers, the grid, the axes, the origin sign,
// and where a ruler end snaps. Pixels are read from the raster device.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>

#include "canvas/axis.h"
#include "canvas/overlays.h"
#include "canvas/rulersnap.h"
#include "drawing/support_flatten.h"

namespace {

std::vector<double> Labelled(const CAxis& a)
{
    std::vector<double> v;
    for (const AxisLabel& l : a.Labels())
        v.push_back(std::stod(l.text));
    return v;
}

CAxis Scale(double low, double high, int minor = 5)
{
    CAxis a;
    a.minorDivisions = minor;
    a.rect = AxisRect{0, 0, 961, 11};
    a.SetRange(low, high);
    a.ComputeTicks();
    CRasterDevice measure(1, 1);
    a.Layout(measure);
    return a;
}

TEST(AxisTest, StepTicksAndLabelsOfARange)
{
    // 0 .. 9.6: step 2, majors 0 .. 8 labelled, minors at 0.4, 0.8, 1.2, 1.6 after each.
    CAxis a = Scale(0, 9.6);
    EXPECT_EQ(a.Step(), 2);
    EXPECT_EQ(Labelled(a), (std::vector<double>{0, 2, 4, 6, 8}));
    ASSERT_EQ(a.MinorFractions().size(), 4u);
    // Every minor after 8 stays within the range (8.4 .. 9.6), so 5 x 4 minors and 5 majors.
    EXPECT_EQ(a.Ticks().size(), 25u);
    // Major ticks span the rectangle's height from its bottom row, minors 0.4 of it.
    EXPECT_DOUBLE_EQ(a.Ticks()[0].y0, 10);
    EXPECT_DOUBLE_EQ(a.Ticks()[0].y1, 10 - 11.0 * 0.4);
    EXPECT_DOUBLE_EQ(a.Ticks()[4].y1, 10 - 11.0);  // 0, after its four minors
    EXPECT_DOUBLE_EQ(a.Ticks()[9].x0, 961 * 2 / 9.6);

    // A range that starts half a step off a multiple still ticks every multiple once.
    CAxis h = Scale(-5, 5);
    EXPECT_EQ(Labelled(h), (std::vector<double>{-4, -2, 0, 2, 4}));

    // 0.4 .. 10: the first generated value 0 lies outside and gets no tick.
    CAxis b = Scale(0.4, 10);
    EXPECT_EQ(b.MajorValues().front(), 0);
    EXPECT_EQ(Labelled(b), (std::vector<double>{2, 4, 6, 8, 10}));

    // A span below DBL_EPSILON maps with span 1 and still ends; so does a NaN range.
    CAxis c = Scale(5, 5 + DBL_EPSILON / 4);
    EXPECT_LE(c.Ticks().size(), 10u);
    EXPECT_TRUE(std::isfinite(c.ValueToX(c.rect, 5)));
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        CAxis d = Scale(0, bad);
        EXPECT_TRUE(d.MajorValues().empty());
        EXPECT_TRUE(d.Ticks().empty());
    }
    // A preset step far below the span would mean billions of ticks: none.
    CAxis e;
    e.presetStep = 1e-12;
    e.SetRange(0, 1e6);
    e.ComputeTicks();
    EXPECT_TRUE(e.MajorValues().empty());
}

TEST(AxisTest, LabelsReadFifteenDigitsAndValuesMapUpwardsOnAVerticalScale)
{
    CAxis a;
    EXPECT_EQ(a.FormatLabel(0.1 + 0.2), "0.3");
    EXPECT_EQ(a.FormatLabel(-12500), "-12500");
    EXPECT_EQ(a.FormatLabel(1e-20), "1e-20");
    a.vertical = true;
    a.SetRange(0, 10);
    const AxisRect r{0, 0, 11, 101};
    EXPECT_DOUBLE_EQ(a.ValueToY(r, 0), 101);
    EXPECT_DOUBLE_EQ(a.ValueToY(r, 10), 0);
    a.reversed = true;
    EXPECT_DOUBLE_EQ(a.ValueToY(r, 0), 0);
}

TEST(RulerTest, DirectionRangeAndLength)
{
    struct Case {
        double sx, sy, ex, ey;
        bool vertical;
        double low, high;
        const char* length;
    };
    const Case cases[] = {
        {0, 0, 12.5, 0, false, 0, 12.5, "12.5"},      // left to right
        {12.5, 0, 0, 0, false, -12.5, 0, "12.5"},     // right to left: counts from its start
        {0, 0, 10, 3, false, 0, 10, "10"},            // mostly right: the horizontal distance only
        {0, 0, 3, -10, true, -10, 0, "10"},           // mostly down
        {2, 2, 2, 2, true, 0, 0, "0"},                // snapped onto one point
        {0, 0, 1.0 / 3, 0, false, 0, 1.0 / 3, "0.3333"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        CRulerAxis r;
        r.SetEnds(k.sx, k.sy, k.ex, k.ey);
        EXPECT_EQ(r.IsVertical(), k.vertical);
        EXPECT_EQ(r.Low(), k.low);
        EXPECT_EQ(r.High(), k.high);
        EXPECT_EQ(r.LengthText(), k.length);
    }
}

// A 100 x 100 device showing user units -5 .. 5 both ways at 10 pixels per unit.
DrawParams View(double originX = -5, double originY = -5, double scale = 10)
{
    DrawParams p;
    p.width = p.height = 100;
    p.scale = scale;
    p.originX = originX;
    p.originY = originY;
    p.flipHeight = 100;
    p.axisColour = RasterRGB(0, 0, 128);
    ComputeVisibleWorldBox(p);
    return p;
}

long CountColour(const CRasterDevice& dev, RasterColour c)
{
    long n = 0;
    for (int y = 0; y < dev.GetHeight(); ++y)
        for (int x = 0; x < dev.GetWidth(); ++x)
            n += dev.GetPixel(x, y) == c;
    return n;
}

TEST(RulerTest, DrawnAtAFarZoomWithoutOverflow)
{
    // Scale 1e9: the ruler's rectangle spans about 1e10 pixels, more than an int holds.
    DrawParams p = View();
    CCanvasMapping m = MappingOf(p);
    m.view.sx = m.view.sy = 1e9;
    m.view.tx = -5e9 * 10 + 50;
    m.view.ty = -(1e9 - 1) * 50;
    CRulerAxis r;
    r.minorDivisions = 5;
    r.tickColour = r.labelColour = RasterRGB(255, 0, 0);
    r.SetEnds(0, 0, 10, 0);
    CRasterDevice dev(100, 100);
    dev.Clear(RasterRGB(255, 255, 255));
    const auto t0 = std::chrono::steady_clock::now();
    r.Draw(dev, m, 10, false);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // The base line crosses the device; the ticks stay outside it.
    int sx, sy;
    m.WorldToDeviceInt(0, 0, sx, sy);
    ASSERT_TRUE(sy >= 0 && sy < 100) << sy;
    EXPECT_EQ(dev.GetPixel(50, sy), RasterRGB(255, 0, 0));
}

TEST(OverlayTest, GridCrossesSitOnMultiplesOnBothSidesOfZero)
{
    DrawParams p = View();
    p.gridSpacing = 1;
    CRasterDevice dev(100, 100);
    dev.Clear(RasterRGB(255, 255, 255));
    DrawGridCrosses(dev, p);
    // (-3, 2) is pixel (20, 30): a cross of five pixels, nothing between crosses.
    const RasterColour c = p.axisColour;
    for (auto [x, y] : {std::pair<int, int>{20, 30}, {19, 30}, {21, 30}, {20, 29}, {20, 31}})
        EXPECT_EQ(dev.GetPixel(x, y), c) << x << "," << y;
    EXPECT_NE(dev.GetPixel(21, 31), c);
    EXPECT_NE(dev.GetPixel(25, 35), c);
    // 11 x 11 grid points in view (-5 .. 5), plus crosses cut by the edges.
    EXPECT_GE(CountColour(dev, c), 11 * 11 * 5 - 4 * 11 * 3);
}

TEST(OverlayTest, UnusableSpacingsAndFarZoomsEndAtOnce)
{
    for (double s : {0.0, -5.0, 1e-30, std::nan(""), std::numeric_limits<double>::infinity(), 0.3}) {
        SCOPED_TRACE(s);
        DrawParams p = View();
        p.gridSpacing = s;
        CRasterDevice dev(100, 100);
        dev.Clear(RasterRGB(255, 255, 255));
        const auto t0 = std::chrono::steady_clock::now();
        DrawGridCrosses(dev, p);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        // 0.3 units are 3 pixels: closer than a grid is drawn.
        EXPECT_EQ(CountColour(dev, p.axisColour), 0);
        double g[2];
        // Snapping needs no visible pitch, only a usable spacing.
        EXPECT_EQ(NearestGridPoint(1, 1, s, g), s == 0.3 || s == 1e-30);
    }
    // Zoomed far in and far out, the grid and the axes end at once.
    for (double scale : {1e9, 1e-9}) {
        DrawParams p = View(1e12, -1e12, scale);
        p.gridSpacing = 1;
        p.axisFont.pixelSize = 11;
        CRasterDevice dev(100, 100);
        const auto t0 = std::chrono::steady_clock::now();
        DrawGridCrosses(dev, p);
        DrawCanvasAxes(dev, p);
        DrawOriginSign(dev, p);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << scale;
    }
}

TEST(OverlayTest, OriginSignOnlyWhenTheOriginIsVisibleAndAxesTickTheirBand)
{
    CRasterDevice dev(100, 100);
    const RasterColour bg = RasterRGB(255, 255, 255);
    dev.Clear(bg);
    DrawParams p = View();
    DrawOriginSign(dev, p);
    // (0, 0) is pixel (50, 50): the sign goes right and up from it.
    EXPECT_EQ(dev.GetPixel(52, 50), p.originColour);
    EXPECT_EQ(dev.GetPixel(50, 47), p.originColour);
    EXPECT_EQ(dev.GetPixel(45, 55), bg);

    // The origin just outside the view: nothing, not even the part that would reach in.
    dev.Clear(bg);
    p = View(0.5, -5);
    DrawOriginSign(dev, p);
    EXPECT_EQ(CountColour(dev, p.originColour), 0);

    // The axes: x from -5 to 5 takes step 2; the major tick of 0 spans the bottom band.
    dev.Clear(bg);
    p = View();
    p.axisFont.pixelSize = 11;
    DrawCanvasAxes(dev, p);
    const int x0 = int(101 * 5 / 10.0);  // 0 on a scale 101 pixels wide
    EXPECT_EQ(dev.GetPixel(x0, 99), p.axisColour);
    EXPECT_EQ(dev.GetPixel(x0, 91), p.axisColour);
    EXPECT_EQ(dev.GetPixel(x0 + 1, 91), bg);
    // ... and the left band holds the vertical scale's tick of 0.
    EXPECT_EQ(dev.GetPixel(5, 100 - x0), p.axisColour);
}

class SnapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = md.m.Begin("SQ");
        md.m.Rect(1, 0, 0, 10, 10);
        md.m.End();
        md.Show(top);
    }
    bool Snap(double x, double y, double* out, bool grid = true, double spacing = 4, RulerSnapOptions o = {})
    {
        RulerSnapRequest r;
        r.document = &md.doc;
        r.active = top;
        r.searchBox = view;
        r.gridShown = grid;
        r.gridSpacing = spacing;
        r.options = o;
        return SnapRulerWorldPoint(r, x, y, out);
    }
    ModelDoc md;
    CGDSStructure* top = nullptr;
    double view[4] = {-100, -100, 100, 100};
};

TEST_F(SnapTest, TheNearerOfTheSquareAndTheGridWinsTheSquareOnATie)
{
    ASSERT_EQ(md.m.lib.GetUnit(), 1.0);  // user units are the square's own numbers
    RulerSnapOptions onlyGrid;
    onlyGrid.snapToCorner = false;
    RulerSnapOptions none;
    none.snapToCorner = none.snapToGrid = false;
    struct Case {
        const char* what;
        double x, y;
        bool grid;
        double spacing;
        RulerSnapOptions options;
        bool found;
        double ex, ey;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        // The edge x = 10 and the grid point (12, 4) are both 1 away: the square wins.
        {"tie", 11, 4, true, 4, {}, true, 10, 4},
        {"grid nearer", 11.9, 4, true, 4, {}, true, 12, 4},
        {"grid hidden", 11.9, 4, false, 4, {}, true, 10, 4},
        {"grid option off", 11.9, 4, true, 4, RulerSnapOptions{false, true}, true, 10, 4},
        // The diagonal neighbour: (0.9s, 0.9s) snaps to (s, s), not to (s, 0).
        {"diagonal", 3.6, 3.6, true, 4, onlyGrid, true, 4, 4},
        {"negative", -3.6, -6.4, true, 4, onlyGrid, true, -4, -8},
        {"spacing 0", 3, 3, true, 0, onlyGrid, false, 0, 0},
        {"spacing NaN", 3, 3, true, nan, onlyGrid, false, 0, 0},
        {"options off", 3, 3, true, 4, none, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double p[2] = {-1, -1};
        ASSERT_EQ(Snap(k.x, k.y, p, k.grid, k.spacing, k.options), k.found);
        if (!k.found)
            continue;
        EXPECT_DOUBLE_EQ(p[0], k.ex);
        EXPECT_DOUBLE_EQ(p[1], k.ey);
    }
}

}  // namespace
