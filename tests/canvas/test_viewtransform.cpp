// Fit, coordinate mapping and zoom history of the canvas (pure code).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "canvas/viewtransform.h"

namespace {

// Builds a transformer with uniform scale s and offsets tx, ty, leaving every other field at its
// CViewTransformer default. Tests use it to state entries with known numbers; for example,
// Scale(3, 4, 5) is a sentinel that a refused Compute must leave unchanged.
CViewTransformer Scale(double s, double tx = 0, double ty = 0)
{
    CViewTransformer t;
    t.sx = t.sy = s;
    t.tx = tx;
    t.ty = ty;
    return t;
}

// The width ratio 400/200 = 2 is smaller than the height ratio 300/50 = 6, so one scale of 2
// serves both axes. The reference point (5, 7), not the world rectangle's corner, is what lands on
// device (0, 0).
TEST(ViewFit, ComputeKeepsAspectAndMapsReferenceToDeviceOrigin)
{
    CViewFit fit;
    const CanvasRect dev{0, 0, 400, 300};
    const CanvasRect world{0, 0, 200, 50};
    const double ref[2] = {5, 7};
    fit.SetDeviceRect(&dev);
    fit.SetWorldRect(&world, ref);
    CViewTransformer t;
    ASSERT_TRUE(fit.Compute(t));
    EXPECT_DOUBLE_EQ(t.sx, 2.0);  // min(400/200, 300/50)
    EXPECT_DOUBLE_EQ(t.sy, 2.0);
    double p[2] = {5, 7};
    t.WorldToDevice(p);
    EXPECT_DOUBLE_EQ(p[0], 0);
    EXPECT_DOUBLE_EQ(p[1], 0);
}

TEST(ViewFit, EmptyRectanglesChangeNothing)
{
    // Each pair has a zero width or height, either in the device rectangle or in the world
    // rectangle. Compute must return false for every one of them and keep the sentinel's scale and
    // offset.
    const CanvasRect empties[][2] = {
        {{0, 0, 0, 300}, {0, 0, 10, 10}},
        {{0, 0, 300, 0}, {0, 0, 10, 10}},
        {{0, 0, 300, 300}, {0, 0, 0, 10}},
        {{0, 0, 300, 300}, {0, 0, 10, 0}},
    };
    for (const auto& c : empties) {
        CViewFit fit;
        const double ref[2] = {0, 0};
        fit.SetDeviceRect(&c[0]);
        fit.SetWorldRect(&c[1], ref);
        CViewTransformer t = Scale(3, 4, 5);
        EXPECT_FALSE(fit.Compute(t));
        EXPECT_EQ(t.sx, 3);
        EXPECT_EQ(t.tx, 4);
    }
    // Null arguments are ignored.
    CViewFit fit;
    fit.SetDeviceRect(nullptr);
    fit.SetWorldRect(nullptr, nullptr);
    // A device width of 0 shows that the default device rectangle stayed in place after both null
    // calls.
    EXPECT_EQ(fit.device.width, 0);
}

TEST(Fit, AxisBandShrinkOfThousandByFiveHundred)
{
    const double extent[4] = {0, 0, 1000, 500};
    FitResult r;
    ASSERT_TRUE(ComputeFit(extent, 1000, 500, true, r));
    // fx = 0.99, fy = 0.98: the smaller wins.
    EXPECT_DOUBLE_EQ(r.entry.sx, 0.98);
    // The layout is the client scaled by 0.98: 1000 * 0.98 = 980 and 500 * 0.98 = 490. The offsets
    // 10 and 5 equal half of the leftover space, (1000 - 980) / 2 and (500 - 490) / 2.
    EXPECT_DOUBLE_EQ(r.fitScale, 0.98);
    EXPECT_EQ(r.layoutWidth, 980);
    EXPECT_EQ(r.layoutHeight, 490);
    EXPECT_DOUBLE_EQ(r.entry.tx, 10.0);
    EXPECT_DOUBLE_EQ(r.entry.ty, 5.0);

    // Without axes there is no band, so the scale stays 1, the layout equals the client and there
    // is no offset.
    ASSERT_TRUE(ComputeFit(extent, 1000, 500, false, r));
    EXPECT_DOUBLE_EQ(r.entry.sx, 1.0);
    EXPECT_EQ(r.layoutWidth, 1000);
    EXPECT_DOUBLE_EQ(r.entry.tx, 0.0);
}

TEST(Fit, SinglePointExtentBecomesClientSizedBoxOnACopy)
{
    const double extent[4] = {50, 60, 50, 60};
    FitResult r;
    ASSERT_TRUE(ComputeFit(extent, 400, 200, false, r));
    // The single point (50, 60) is widened to a box the size of the client around it: x runs 50 ±
    // 200 and y runs 60 ± 100. The box therefore matches the client exactly and the fit scale is
    // 1.
    EXPECT_DOUBLE_EQ(r.extent[0], -150);
    EXPECT_DOUBLE_EQ(r.extent[2], 250);
    EXPECT_DOUBLE_EQ(r.extent[1], -40);
    EXPECT_DOUBLE_EQ(r.extent[3], 160);
    EXPECT_DOUBLE_EQ(r.fitScale, 1.0);
    // The caller's extent (the document's box, in user units) is untouched.
    EXPECT_EQ(extent[0], 50);
    EXPECT_EQ(extent[2], 50);
}

TEST(Fit, RefusesEmptyClientAndNonFiniteExtent)
{
    const double good[4] = {0, 0, 10, 10};
    const double bad[4] = {0, 0, NAN, 10};
    const double inf[4] = {-INFINITY, 0, 10, 10};
    FitResult r;
    // Each refusal covers a different guard: a zero or negative client size, a NaN or infinite
    // coordinate, and a null extent.
    EXPECT_FALSE(ComputeFit(good, 0, 100, true, r));
    EXPECT_FALSE(ComputeFit(good, 100, 0, true, r));
    EXPECT_FALSE(ComputeFit(good, -5, 100, true, r));
    EXPECT_FALSE(ComputeFit(bad, 100, 100, true, r));
    EXPECT_FALSE(ComputeFit(inf, 100, 100, true, r));
    EXPECT_FALSE(ComputeFit(nullptr, 100, 100, true, r));
    // A tiny client area with axes: the layout collapses but nothing divides by zero.
    ASSERT_TRUE(ComputeFit(good, 1, 1, true, r));
    EXPECT_TRUE(std::isfinite(r.fitScale));
}

TEST(Mapping, TruncatesTowardZeroAndSaturatesFarZoom)
{
    CCanvasMapping m;
    m.fitScale = 1.0;
    m.layoutHeight = 100;
    m.view.tx = -0.7;
    int x, y;
    // The x value -0.7 truncates toward zero. World y 0 lands on device row layoutHeight (100),
    // which shows that the y axis is flipped against the layout height.
    m.WorldToDeviceInt(0, 0, x, y);
    EXPECT_EQ(x, 0);  // -0.7 toward zero
    EXPECT_EQ(y, 100);

    m.view = Scale(1e9);
    m.fitScale = 1e6;
    // The product 1e6 * 1e6 * 1e9 = 1e21 is far beyond int. Positive world x therefore saturates
    // to INT_MAX, and negative world y, once flipped, also saturates to INT_MAX. The mirrored call
    // gives INT_MIN on both axes.
    m.WorldToDeviceInt(1e6, -1e6, x, y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MAX);
    m.WorldToDeviceInt(-1e6, 1e6, x, y);
    EXPECT_EQ(x, INT_MIN);
    EXPECT_EQ(y, INT_MIN);
    EXPECT_EQ(SaturateToInt(NAN), 0);
}

TEST(Mapping, DeviceToWorldInvertsWorldToDevice)
{
    CCanvasMapping m;
    m.fitScale = 2.5;
    m.originX = -3;
    m.originY = 7;
    m.layoutHeight = 400;
    m.view = Scale(1.7, 12, -30);
    double dx, dy, wx, wy;
    // The round trip uses non-trivial values for every field of the mapping, so any term that is
    // dropped or swapped in the inverse shows up beyond the 1e-9 tolerance.
    m.WorldToDevice(11.5, -4.25, dx, dy);
    ASSERT_TRUE(m.DeviceToWorld(dx, dy, wx, wy));
    EXPECT_NEAR(wx, 11.5, 1e-9);
    EXPECT_NEAR(wy, -4.25, 1e-9);
    // A zero scale cannot be inverted. DeviceToWorld then returns false and leaves its outputs
    // untouched, which is why wx keeps 99.
    m.view.sx = 0;
    wx = 99;
    EXPECT_FALSE(m.DeviceToWorld(1, 1, wx, wy));
    EXPECT_EQ(wx, 99);
}

TEST(ZoomHistory, InInPreviousOutKeepsLaterEntries)
{
    CZoomHistory h;
    CViewTransformer in, out;
    ASSERT_TRUE(MakeZoomByFactor(800, 600, 0.5, in));
    ASSERT_TRUE(MakeZoomByFactor(800, 600, 2.0, out));
    h.Push(in);
    const CViewTransformer first = h.Current();
    h.Push(in);
    const CViewTransformer second = h.Current();
    ASSERT_TRUE(h.Previous());
    EXPECT_EQ(h.Index(), 1);
    // After Previous the history is [initial, first, second] at index 1. Push inserts after the
    // current entry instead of dropping later ones, giving [initial, first, first+out, second]
    // with the new entry at index 2.
    h.Push(out);
    EXPECT_EQ(h.Size(), 4);
    EXPECT_EQ(h.Index(), 2);  // the new entry sits third
    EXPECT_NEAR(h.Current().sx, first.sx * out.sx, 1e-12);
    EXPECT_DOUBLE_EQ(h.At(3).sx, second.sx);  // the second zoom-in entry is fourth
    ASSERT_TRUE(h.Next());
    EXPECT_DOUBLE_EQ(h.Current().sx, second.sx);
    EXPECT_DOUBLE_EQ(h.Current().tx, second.tx);
    // Next has already reached the last entry, so a further step forward is refused.
    EXPECT_FALSE(h.Next());
    EXPECT_FALSE(h.CanNext());
    EXPECT_TRUE(h.CanPrevious());
}

TEST(ZoomHistory, ZoomInKeepsTheClientCentre)
{
    CZoomHistory h;
    CViewTransformer in;
    // A factor of 0.5 keeps half the view, which gives a scale of about 2. The client centre (400,
    // 300) maps to within 2 pixels of itself.
    ASSERT_TRUE(MakeZoomByFactor(800, 600, 0.5, in));
    h.Push(in);
    double c[2] = {400, 300};
    h.Current().WorldToDevice(c);
    EXPECT_NEAR(c[0], 400, 2.0);
    EXPECT_NEAR(c[1], 300, 2.0);
    EXPECT_NEAR(h.Current().sx, 2.0, 0.01);
}

TEST(ZoomHistory, PushComposesAfterTheCurrentEntry)
{
    CZoomHistory h;
    h.Push(Scale(2, 10, 20));
    h.Push(Scale(3, 1, 2));
    // The new entry applies after the current one: the scales multiply (2 * 3 = 6), and the
    // current offsets are scaled before the new offset is added, so ty = 3 * 20 + 2 = 62.
    EXPECT_DOUBLE_EQ(h.Current().sx, 6);
    EXPECT_DOUBLE_EQ(h.Current().tx, 31);  // 3 * 10 + 1
    EXPECT_DOUBLE_EQ(h.Current().ty, 62);
}

TEST(ZoomHistory, AcceptanceIsStrictAndRefusesNonFinite)
{
    CZoomHistory h;
    h.Push(Scale(4));
    struct Case {
        double s, minS, maxS;
        bool ok;
    } cases[] = {
        {2, 1, 100, true},     // 8 inside
        {2, 8, 100, false},    // equal to the minimum
        {2, 1, 8, false},      // equal to the maximum
        {0.1, 1, 100, false},  // 0.4 below
        {1e308, 1, DBL_MAX, false},  // overflows to inf
        {INFINITY, 1, INFINITY, false},
        {NAN, -1, 1e300, false},
    };
    // The current scale 4 times the candidate s must lie strictly between minS and maxS. For
    // example, 4 * 2 = 8 fails when 8 equals either bound, and 4 * 1e308 overflows to infinity, so
    // it is refused even against DBL_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(h.Accepts(Scale(c.s), c.minS, c.maxS), c.ok) << c.s << " " << c.minS << " " << c.maxS;
}

TEST(ZoomHistory, InsertScaleClampsAndResetStartsOver)
{
    CZoomHistory h;
    h.Push(Scale(2, 5, 6));
    ASSERT_TRUE(h.InsertScale(0));
    // Scales are clamped to the range 1e-5 to 1e9. A scale of 0 becomes 1e-5 and 1e12 becomes 1e9,
    // while the offsets come from the entry the new one follows.
    EXPECT_DOUBLE_EQ(h.Current().sx, 1e-5);
    EXPECT_DOUBLE_EQ(h.Current().tx, 5);  // offsets of the entry it follows
    ASSERT_TRUE(h.InsertScale(1e12));
    EXPECT_DOUBLE_EQ(h.Current().sy, 1e9);
    EXPECT_FALSE(h.InsertScale(NAN));
    // The refused NaN adds no entry: the size of 4 counts the initial entry, one push and two
    // inserts.
    EXPECT_EQ(h.Size(), 4);
    // Reset leaves one identity entry at index 0, so there is nothing to step back to.
    h.Reset();
    EXPECT_EQ(h.Size(), 1);
    EXPECT_EQ(h.Index(), 0);
    EXPECT_TRUE(h.Current().IsIdentity());
    EXPECT_FALSE(h.Previous());
}

TEST(ZoomToArea, ShowsTheAreaCentredAndWidened)
{
    CCanvasMapping m;
    m.fitScale = 1.0;
    m.layoutHeight = 600;
    const int cw = 800, ch = 600;
    CViewTransformer t;
    // The arguments place the area's centre at (100, 300) with size 80 x 20. The area is widened
    // to the client's 4:3 shape, 80 x 60, so that 800 / 80 = 600 / 60 = 10.
    ASSERT_TRUE(MakeZoomToArea(m, cw, ch, 100, 300, 80, 20, t));
    CZoomHistory h;
    h.Push(t);
    m.view = h.Current();
    // The area is widened to 80 x 60: ten times the client, about its centre.
    EXPECT_NEAR(h.Current().sx, 10.0, 0.3);  // source rectangles are whole pixels
    double wx, wy;
    ASSERT_TRUE(m.DeviceToWorld(cw / 2.0, ch / 2.0, wx, wy));
    EXPECT_NEAR(wx, 100, 1.0);
    EXPECT_NEAR(wy, 300, 1.0);

    // Each of these is refused: a zero width, a negative height, a NaN coordinate and a zero
    // client width.
    EXPECT_FALSE(MakeZoomToArea(m, cw, ch, 0, 0, 0, 10, t));
    EXPECT_FALSE(MakeZoomToArea(m, cw, ch, 0, 0, 10, -1, t));
    EXPECT_FALSE(MakeZoomToArea(m, cw, ch, NAN, 0, 10, 10, t));
    EXPECT_FALSE(MakeZoomToArea(m, 0, ch, 0, 0, 10, 10, t));
    // A far zoom builds huge source rectangles without integer overflow.
    ASSERT_TRUE(MakeZoomToArea(m, cw, ch, 0, 0, 1e12, 1e12, t));
    EXPECT_TRUE(std::isfinite(t.sx));
    EXPECT_GT(t.sx, 0);
}

}  // namespace
