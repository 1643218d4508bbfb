// The 3D view's projection and navigation without a window: the fit, the keys, the zoom
// box, the pan, the rotation drag and the guards against degenerate sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "view3d/viewstate3d.h"

namespace {

// Window pixel (x from the left, y from the top) of a model point.
void Project(const C3DViewState& v, double x, double y, double z, double& px, double& py)
{
    // The matrices are column-major, so element k*4+r sits in column k and row r. The point passes
    // through the model-view to eye space and then through the projection to clip space. Dividing
    // by w gives -1..1, which is mapped onto the viewport. y is flipped because the viewport
    // counts upward from the bottom, while window pixels count downward from the top.
    double p[16], m[16];
    v.Projection(p);
    v.ModelView(m);
    double e[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0};
    const double in[4] = {x, y, z, 1};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            e[r] += m[k * 4 + r] * in[k];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            c[r] += p[k * 4 + r] * e[k];
    px = v.vpX + (c[0] / c[3] + 1) / 2 * v.vpW;
    py = v.clientH - (v.vpY + (c[1] / c[3] + 1) / 2 * v.vpH);
}

bool AllFinite(const double* m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The extent is x0, y0, x1, y1, so its centre is 500, 300.
C3DViewState Fitted(int cw = 640, int ch = 480)
{
    C3DViewState v;
    v.depth = 1;
    const double extent[4] = {0, 0, 1000, 600};
    v.Fit(extent, cw, ch);
    return v;
}

TEST(ViewState3D, TheFitOfTheWorkedExample)
{
    const C3DViewState v = Fitted();
    EXPECT_DOUBLE_EQ(1.0, v.nearDist);
    EXPECT_DOUBLE_EQ(2000.0, v.farDist);
    EXPECT_DOUBLE_EQ(3999.0, v.FarClip());
    EXPECT_NEAR(89.97, v.fov, 0.005);
    EXPECT_DOUBLE_EQ(500.0, v.centreX);
    EXPECT_DOUBLE_EQ(300.0, v.centreY);
    double m[16];
    v.ModelView(m);
    // m[14] is the model-view translation along the view axis: the model sits 1800 units in front
    // of the eye.
    EXPECT_DOUBLE_EQ(-1800.0, m[14]);
}

TEST(ViewState3D, TheLayoutKeepsItsProportionsInAnyWindowShape)
{
    // 1000 x 600 units in 640 x 480 pixels: about 134 x 80 pixels, not 178 x 80.
    for (int cw : {640, 300}) {
        C3DViewState v = Fitted(cw, 480);
        double x0, y0, x1, y1;
        Project(v, 0, 0, 0, x0, y0);
        Project(v, 1000, 600, 0, x1, y1);
        // Window y grows downward, so y0 - y1 is the projected height; its ratio to the width must
        // stay 1000 / 600 in both window shapes.
        EXPECT_NEAR(1000.0 / 600.0, (x1 - x0) / (y0 - y1), 1e-9) << cw;
        if (cw == 640) {
            EXPECT_NEAR(133.4, x1 - x0, 0.5);
            EXPECT_NEAR(80.0, y0 - y1, 0.5);
        }
        // The proportions must also hold after a resize to a much wider window.
        v.Resize(1000, 200);
        Project(v, 0, 0, 0, x0, y0);
        Project(v, 1000, 600, 0, x1, y1);
        EXPECT_NEAR(1000.0 / 600.0, (x1 - x0) / (y0 - y1), 1e-9) << cw;
    }
}

TEST(ViewState3D, ZoomKeysFitAndReset)
{
    C3DViewState v = Fitted();
    for (int k : {'Z', 'Z', 'Z', 'z', 'z', 'z'})
        EXPECT_TRUE(v.Key(k));
    // Three zoom-ins followed by three zoom-outs do not return to 1, so the two steps are not
    // exact inverses; 'f' fits again to exactly 1.
    EXPECT_NEAR(0.885, v.zoom, 0.0005);
    EXPECT_TRUE(v.Key('f'));
    EXPECT_FLOAT_EQ(1.0f, v.zoom);
    v.Key(316);
    v.Key(315);
    // Together the three keys leave yaw, pitch and zScale at 15, 15 and 1.2, which 'r' then
    // resets.
    v.Key('V');
    EXPECT_FLOAT_EQ(15.0f, v.yaw);
    EXPECT_FLOAT_EQ(15.0f, v.pitch);
    EXPECT_FLOAT_EQ(1.2f, v.zScale);
    const double fov = v.fov;
    EXPECT_TRUE(v.Key('r'));
    EXPECT_FLOAT_EQ(0.0f, v.yaw);
    EXPECT_FLOAT_EQ(0.0f, v.pitch);
    EXPECT_FLOAT_EQ(1.0f, v.zScale);
    EXPECT_EQ(fov, v.fov);  // the fit stays
    EXPECT_TRUE(v.Key('l'));
    EXPECT_FALSE(v.lighting);
    // A key the view does not handle returns false.
    EXPECT_FALSE(v.Key('q'));
}

TEST(ViewState3D, ClickZoomInTheMiddleAndAtAnEdge)
{
    C3DViewState v = Fitted();
    v.ZoomBox(320, 240, 320, 240);
    // Box 160..480 x 120..360: 0.8 * min(640 / 321, 480 / 241).
    EXPECT_NEAR(0.8 * std::min(640.0 / 321, 480.0 / 241), v.zoom, 1e-6);
    EXPECT_LT(v.zoom, 1.6f);
    C3DViewState e = Fitted();
    e.ZoomBox(10, 10, 10, 10);  // cut at 0: box 0..170 x 0..130
    EXPECT_NEAR(0.8 * std::min(640.0 / 171, 480.0 / 131), e.zoom, 1e-5);
    // The zoom stays about the window's middle: the centre's pixel does not move.
    double x, y;
    Project(e, 500, 300, 0, x, y);
    EXPECT_NEAR(320.0, x, 1e-6);
    EXPECT_NEAR(240.0, y, 1e-6);
}

TEST(ViewState3D, PanFollowsTheMouseUntilAResize)
{
    C3DViewState v = Fitted();
    double x0, y0, x1, y1;
    Project(v, 500, 300, 0, x0, y0);
    // A drag from 100,100 to 150,80 moves the centre's pixel by the same +50, -20.
    v.Pan(100, 100, 150, 80);
    Project(v, 500, 300, 0, x1, y1);
    EXPECT_NEAR(50.0, x1 - x0, 1e-9);
    EXPECT_NEAR(-20.0, y1 - y0, 1e-9);
    // A resize, even to the same size, drops the pan: the centre returns to its fitted pixel.
    v.Resize(640, 480);
    Project(v, 500, 300, 0, x1, y1);
    EXPECT_NEAR(x0, x1, 1e-9);
}

TEST(ViewState3D, ADragOfNinetyPixelsTurnsNinetyDegrees)
{
    C3DViewState v = Fitted();
    // The first press only records the start and returns false. Here each pixel turns one degree:
    // 90 pixels across give a yaw of 90, and 10 pixels down give a pitch of 10.
    EXPECT_FALSE(v.Drag(true, 100, 100));
    EXPECT_TRUE(v.Drag(true, 145, 100));
    EXPECT_TRUE(v.Drag(true, 190, 110));
    EXPECT_FLOAT_EQ(90.0f, v.yaw);
    EXPECT_FLOAT_EQ(10.0f, v.pitch);
    // Releasing the button ends the drag and returns false; the next press starts a fresh drag
    // without turning.
    EXPECT_FALSE(v.Drag(false, 300, 300));
    EXPECT_FALSE(v.Drag(true, 400, 400));  // a new drag starts where the button went down
    EXPECT_FLOAT_EQ(90.0f, v.yaw);
}

TEST(ViewState3D, DegenerateDepthsExtentsAndSizesGiveFiniteMatrices)
{
    const double flat[4] = {5, 5, 5, 5};
    const double huge[4] = {-1e308, -1e308, 1e308, 1e308};
    const double big[4] = {0, 0, 7e151, 7e151};
    struct Case {
        const double* extent;
        float depth;
        int cw, ch;
    };
    // The cases are a point extent with zero depth, a negative depth in a 0 x 0 window, no extent
    // in a window of zero width, an extent of ±1e308, and an extent of 7e151 with a NaN depth.
    // Each must give finite matrices and a positive near distance.
    for (const Case& c : {Case{flat, 0.0f, 640, 480}, Case{flat, -3.0f, 0, 0}, Case{nullptr, 1.0f, 0, 480},
                          Case{huge, 1.0f, 640, 480}, Case{big, NAN, 640, 480}}) {
        C3DViewState v;
        v.depth = c.depth;
        v.Fit(c.extent, c.cw, c.ch);
        double p[16], m[16];
        v.Projection(p);
        v.ModelView(m);
        EXPECT_TRUE(AllFinite(p)) << c.depth << " " << c.cw;
        EXPECT_TRUE(AllFinite(m)) << c.depth << " " << c.cw;
        EXPECT_GT(v.nearDist, 0.0);
        // A zero-size zoom box at the corner, after a degenerate fit, must still leave the
        // projection finite.
        v.ZoomBox(0, 0, 0, 0);
        v.Projection(p);
        EXPECT_TRUE(AllFinite(p));
    }
}

}  // namespace
