// The hierarchy walk and the element painters: instance order, level of detail,
// array display modes, cycles, unknown layers, huge arrays and the edge cases of the
// painters, all drawn into a raster device.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "database/gdslib.h"
#include "database/pointerset.h"
#include "drawing/drawwalk.h"
#include "drawing/paintobjects.h"
#include "platform/rasterfont.h"
#include "support_draw.h"

namespace {

constexpr RasterColour kWhite = RasterRGB(255, 255, 255);
constexpr RasterColour kRed = RasterRGB(255, 0, 0);
constexpr RasterColour kBlue = RasterRGB(0, 0, 255);

struct Drawn {
    std::vector<std::pair<double, double>> origins;  // placement translation per element reached
    std::vector<Placement> placements;
    DrawStats stats;
};

Drawn Draw(CRasterDevice& dev, DrawParams& p, FakeCanvas* canvas = nullptr)
{
    dev.Resize(p.width, p.height);
    dev.Clear(p.background);
    CDrawWalk walk(dev, p, canvas, nullptr);
    Drawn d;
    walk.onElement = [&](const CGDSElement*, const Placement& pl, int level) {
        if (level > 1) {
            d.origins.emplace_back(pl.m.tx, pl.m.ty);
            d.placements.push_back(pl);
        }
    };
    walk.DrawLayout();
    d.stats = walk.Stats();
    return d;
}

size_t CountNot(const CRasterDevice& dev, RasterColour c)
{
    size_t n = 0;
    for (int y = 0; y < dev.GetHeight(); ++y)
        for (int x = 0; x < dev.GetWidth(); ++x)
            n += dev.GetPixel(x, y) != c;
    return n;
}

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStyle(doc, 1, 0, 255, 0, 0);
        AddStyle(doc, 2, 0, 0, 0, 255);
    }
    void Finish(CGDSStructure* top) { m.lib.CalcBBoxesByDepth(top); }

    ModelBuilder m;
    FakeShellDocument doc;
    CRasterDevice dev;
};

TEST_F(WalkTest, ArrayInstancesComeColumnByColumnWithRowsInside)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("C", 3, 2, {0, 0}, {300, 0}, {0, 200});
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 400, 300, 1.0, -10, -10);
    const Drawn d = Draw(dev, p);
    const std::vector<std::pair<double, double>> want = {{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}, {200, 100}};
    EXPECT_EQ(want, d.origins);
}

TEST_F(WalkTest, NestedArraysExpandTheInnerArrayInsideEachOuterInstance)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    m.Begin("I");
    m.ARef("C", 1, 3, {0, 0}, {10, 0}, {0, 300});
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("I", 2, 1, {0, 0}, {2000, 0}, {0, 10});
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 440, 100, 0.2, -10, -10);
    const Drawn d = Draw(dev, p);
    const std::vector<std::pair<double, double>> want = {{0, 0},    {0, 100},    {0, 200},
                                                         {1000, 0}, {1000, 100}, {1000, 200}};
    EXPECT_EQ(want, d.origins);
}

TEST_F(WalkTest, SubFeatureShapesBecomeOnePixelAndTheFirstOneKeepsIt)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 1, 1);  // red, half a pixel
    m.Rect(2, 0, 0, 1, 1);  // blue, same pixel
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 100, 100, 200, 200);
    m.SRef("C", 0, 0);
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 200, 200, 0.5, -10, -10);
    const Drawn d = Draw(dev, p);
    // World (0, 0) is device (5, 195): red, not red AND blue.
    EXPECT_EQ(kRed, dev.GetPixel(5, 195));
    EXPECT_EQ(1u, d.stats.pointsDrawn);
}

TEST_F(WalkTest, LevelOfDetailIsStrictlyGreaterThanTheExtent)
{
    struct Case {
        int x1, y1;  // database units of 0.1 user units
        bool point;
    };
    for (const Case& c : {Case{9, 5, true}, Case{10, 2, false}}) {
        ModelBuilder mb;
        mb.lib.SetUnit(0.1);
        CGDSStructure* top = mb.Begin("T");
        mb.Rect(1, 0, 0, c.x1, c.y1);
        mb.Rect(1, 1000, 1000, 2000, 2000);
        mb.End();
        mb.lib.CalcBBoxesByDepth(top);
        DrawParams p = MakeParams(doc, top, 300, 300, 1.0, -10, -10);
        const Drawn d = Draw(dev, p);
        EXPECT_EQ(c.point ? 1u : 0u, d.stats.pointsDrawn) << c.x1 << "x" << c.y1;
    }
}

TEST_F(WalkTest, ArrayDisplayModes)
{
    struct Case {
        int cols, rows, mode;
        size_t drawn;
    };
    for (const Case& c : {Case{4, 3, kArrayDrawAll, 12}, Case{4, 3, kArrayDrawBorder, 10},
                          Case{2, 2, kArrayDrawBorder, 4}, Case{1, 5, kArrayDrawBorder, 5},
                          Case{4, 3, kArrayDrawOutline, 1}}) {
        ModelBuilder mb;
        mb.Begin("C");
        mb.Rect(1, 0, 0, 10, 10);
        mb.End();
        CGDSStructure* top = mb.Begin("T");
        mb.ARef("C", c.cols, c.rows, {0, 0}, {100 * c.cols, 0}, {0, 100 * c.rows});
        mb.End();
        mb.lib.CalcBBoxesByDepth(top);
        DrawParams p = MakeParams(doc, top, 600, 600, 1.0, -10, -10);
        p.arrayMode = c.mode;
        const Drawn d = Draw(dev, p);
        EXPECT_EQ(c.drawn, d.origins.size()) << c.cols << "x" << c.rows << " mode " << c.mode;
        if (c.mode == kArrayDrawOutline) {
            ASSERT_EQ(1u, d.placements.size());
            EXPECT_TRUE(d.placements[0].spread);
            // The crossed box spans every instance: its top edge runs over the gap between
            // the first two columns (world (55, 210), device (65, 380)).
            EXPECT_NE(kWhite, dev.GetPixel(65, 380));
            EXPECT_EQ(kWhite, dev.GetPixel(65, 381));
        }
    }
}

TEST_F(WalkTest, BorderModeOfNestedArraysFollowsTheCombinedGrid)
{
    // Two levels: 2 x 2 outer copies of a 3 x 3 array make one 6 x 6 grid of pitch 100.
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    m.Begin("I");
    m.ARef("C", 3, 3, {0, 0}, {300, 0}, {0, 300});
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("I", 2, 2, {0, 0}, {600, 0}, {0, 600});
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 700, 700, 1.0, -10, -10);
    p.arrayMode = kArrayDrawBorder;
    const Drawn d = Draw(dev, p);
    std::set<std::pair<int, int>> cells;
    for (auto& o : d.origins)
        cells.insert({int(std::lround(o.first / 100)), int(std::lround(o.second / 100))});
    EXPECT_EQ(20u, cells.size());
    for (auto corner : {std::make_pair(0, 0), std::make_pair(5, 0), std::make_pair(0, 5), std::make_pair(5, 5)})
        EXPECT_TRUE(cells.count(corner)) << corner.first << "," << corner.second;
    for (int i = 1; i < 5; ++i)
        for (int j = 1; j < 5; ++j)
            EXPECT_FALSE(cells.count({i, j})) << i << "," << j;
}

TEST_F(WalkTest, EachLibraryKeepsItsOwnUnitInOneDrawing)
{
    // Two tops from libraries of different units drawn one after the other: the square of
    // 10 x 10 database units is 10 user units wide in the first and 20 in the second.
    ModelBuilder other;
    other.lib.SetUnit(2.0);
    m.Begin("A");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    other.Begin("B");
    other.Rect(1, 0, 0, 10, 10);
    other.End();
    CGDSStructure* a = m.Find("A");
    CGDSStructure* b = other.Find("B");
    m.lib.CalcBBoxesByDepth(a);
    other.lib.CalcBBoxesByDepth(b);
    for (bool aFirst : {true, false}) {
        DrawParams p = MakeParams(doc, aFirst ? a : b, 40, 40, 1.0, -5, -5);
        p.tops.push_back(aFirst ? b : a);
        Draw(dev, p);
        // World (10, 5) and (20, 5) are device (15, 30) and (25, 30).
        EXPECT_EQ(kRed, dev.GetPixel(15, 30)) << aFirst;
        EXPECT_EQ(kRed, dev.GetPixel(25, 30)) << aFirst;
        EXPECT_EQ(kWhite, dev.GetPixel(20, 30)) << aFirst;
    }
}

TEST_F(WalkTest, ReferenceCycleIsDrawnOnceAndReportedOnce)
{
    CGDSStructure* a = m.Begin("A");
    m.Rect(1, 0, 0, 100, 100);
    m.SRef("B", 200, 0);
    m.End();
    m.Begin("B");
    m.Rect(1, 0, 0, 100, 100);
    m.SRef("C", 200, 0);
    m.End();
    CGDSStructure* c = m.Begin("C");
    m.Rect(1, 0, 0, 100, 100);
    CGDSElement* back = m.SRef("D", 200, 0);
    m.End();
    m.Begin("D");
    m.Rect(1, 0, 0, 100, 100);
    m.End();
    Finish(a);
    back->SetRefStructure(a);  // C now places A: A -> B -> C -> A
    ASSERT_EQ(a, back->GetRefStructure());
    (void)c;

    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, a, 1000, 200, 1.0, -10, -10);
    const Drawn d = Draw(dev, p, &canvas);
    EXPECT_EQ(2u, d.origins.size());  // B's and C's rectangles; A's own is level 1
    EXPECT_GE(d.stats.cyclesFound, 1u);
    size_t reports = 0;
    for (const auto& e : canvas.Events())
        reports += e.find("Reference cycle") != std::string::npos;
    EXPECT_EQ(1u, reports);
}

TEST_F(WalkTest, LayersOutsideTheTableDrawWithADefaultStyleAndAreReportedOnce)
{
    CGDSStructure* top = m.Begin("T");
    m.Rect(1000, 0, 0, 100, 100);
    m.Rect(1000, 200, 0, 300, 100);
    m.Rect(65535, 400, 0, 500, 100);
    m.End();
    Finish(top);
    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, top, 600, 200, 1.0, -10, -10);
    Draw(dev, p, &canvas);
    EXPECT_EQ(1u, canvas.Count("info:unidentified layer 1000??\n"));
    EXPECT_EQ(1u, canvas.Count("create style 1000 0"));
    EXPECT_EQ(1u, canvas.Count("create style 65535 0"));
    // The document's table is left to the user-interface thread.
    EXPECT_EQ(nullptr, doc.GetLayerStyle(1000, 0));
    const NamedColour& nc = NamedColourTable[1000 % kNamedColourCount];
    EXPECT_EQ(RasterRGB(nc.red, nc.green, nc.blue), dev.GetPixel(10, 200 - 10 - 50));  // left edge of the first box
}

TEST_F(WalkTest, HugeArraysVisitOnlyWhatThePictureCanShow)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("C", 2147483647, 2147483647, {0, 0}, {2147483647, 0}, {0, 2147483647});
    m.End();
    Finish(top);
    // Whole array in view: each copy is far below a pixel.
    DrawParams whole = MakeParams(doc, top, 400, 400, 400.0 / 2147483648.0, 0, 0);
    const Drawn d1 = Draw(dev, whole);
    EXPECT_LE(d1.stats.instancesWalked + d1.stats.refsCulled, 4000000u);
    EXPECT_GT(CountNot(dev, kWhite), 1000u);
    // Zoomed in far inside: only the copies in the window are reached.
    DrawParams zoom = MakeParams(doc, top, 100, 100, 10.0, 1e9, 1e9);
    const Drawn d2 = Draw(dev, zoom);
    EXPECT_GT(d2.origins.size(), 50u);
    EXPECT_LE(d2.origins.size(), 200u);
}

TEST_F(WalkTest, AnOffPictureColumnDoesNotWrapToTheRowAbove)
{
    m.lib.SetUnit(0.1);
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, -10, 950, -5, 952);    // tiny, at device (-1, 5)
    m.Rect(1, 500, 0, 900, 900);     // keeps the structure large
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 100, 100, 1.0, 0, 0);
    p.visible[0] -= 50;  // a visible box reaching past the picture
    const Drawn d = Draw(dev, p);
    EXPECT_EQ(0u, d.stats.pointsDrawn);
    EXPECT_EQ(kWhite, dev.GetPixel(99, 4));
}

TEST_F(WalkTest, TextMarginIsInUserUnitsAtEveryScale)
{
    CGDSStructure* top = m.Begin("T");
    m.Text(1, 0, -200, 500, "WWWWWWWWWW");  // 20 pixels left of the picture at s = 0.1
    m.Rect(1, 0, 0, 5000, 5000);
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 600, 600, 0.1, 0, 0);
    p.textFont.pixelSize = 20;
    Draw(dev, p);
    size_t inked = 0;
    for (int y = 530; y < 570; ++y)
        for (int x = 1; x < 60; ++x)
            inked += dev.GetPixel(x, y) != kWhite;
    EXPECT_GT(inked, 10u);
}

TEST_F(WalkTest, LabelsPlacedManyTimesDrawAsTheDeviceDrawsThem)
{
    // More labels than the walk's label table first holds, each placed three times (measured,
    // then rasterised once, then drawn from its ink), upright and turned, and equal strings in
    // different elements: the picture is the device drawing every placement by itself.
    if (FindDefaultFontFile(false, false).empty())
        GTEST_SKIP() << "no DejaVu Sans installed";
    m.Begin("C");
    const double angles[] = {0, 90, 180, 270, 30};
    std::vector<CGDSElement*> texts;
    for (int i = 0; i < 1500; ++i) {
        texts.push_back(m.Text(1 + i % 2, 0, (i % 50) * 40, (i / 50) * 40, ("N" + std::to_string(i % 1300)).c_str()));
        texts.back()->SetAngle(angles[(i + i / 1300) % 5]);  // equal strings at other angles
    }
    m.End();
    CGDSStructure* top = m.Begin("T");
    const int offsets[3][2] = {{0, 0}, {7, 1300}, {2003, 5}};
    for (const auto& o : offsets)
        m.SRef("C", o[0], o[1]);
    m.End();
    Finish(top);
    // Anchors well inside their pixels, so that both ways of placing them truncate alike.
    const double u = top->GetLibrary()->GetUnit();
    DrawParams p = MakeParams(doc, top, 1700, 1150, 0.4 / u, -20.3 * u, -20.7 * u);
    p.textFont.pixelSize = 10;
    Draw(dev, p);

    CRasterDevice want(p.width, p.height);
    want.Clear(p.background);
    want.SetRasterOp(RasterOp::And);
    want.SetFont(p.textFont);
    CDrawWalk styles(want, p, nullptr, nullptr);
    const PaintContext ctx;
    const CViewTransformer identity;
    for (const auto& o : offsets)
        for (const CGDSElement* t : texts) {
            std::int32_t x, y;
            ASSERT_TRUE(t->GetFirstXY(x, y));
            double anchor[2] = {(double(o[0] + x) + 20.3) * 0.4, p.height - (double(o[1] + y) + 20.7) * 0.4};
            CPaintFastText text(anchor, p.textFont);
            text.SetAngle(t->GetAngle());
            text.Draw(want, ctx, identity, t->GetString(), *styles.StyleFor(t->GetLayer(), t->GetDataType()), 0);
        }
    size_t differ = 0, inked = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            differ += dev.GetPixel(x, y) != want.GetPixel(x, y);
            inked += want.GetPixel(x, y) != kWhite;
        }
    EXPECT_GT(inked, 20000u);
    EXPECT_EQ(0u, differ);
}

TEST_F(WalkTest, CoveredRunsArePassedOverWithoutChangingThePicture)
{
    // A cell of sub-pixel shapes in two colours (and a label) placed densely, straight,
    // turned, mirrored and magnified, so that most placements find only a pixel or two free.
    // Its shapes come in tight clusters of a run each, and in runs spread over the cell.
    m.Begin("C");
    for (int c = 0; c < 24; ++c) {
        const int cx = (c % 6) * 80 + (c / 6) * 11, cy = (c / 6) * 80 + (c % 6) * 5;
        for (int k = 0; k < 16; ++k)
            m.Rect(1 + c % 2, cx + k % 4 * 3, cy + k / 4 * 3, cx + k % 4 * 3 + 2, cy + k / 4 * 3 + 2);
    }
    for (int i = 0; i < 96; ++i) {
        const int x = (i % 12) * 40 + (i / 24) * 7, y = (i / 12) * 40;
        m.Rect(1 + (i / 16) % 2, x, y, x + 30, y + 25);
    }
    // A run of shapes a pixel or two wide: drawn whatever the occupancy says.
    for (int k = 0; k < 16; ++k)
        m.Rect(1, 100 + k * 5, 100 + k * 3, 400 + k * 5, 300 + k * 3);
    m.Text(2, 0, 200, 100, "L");
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("C", 40, 30, {0, 0}, {40 * 497, 0}, {0, 30 * 331});
    m.ARef("C", 20, 20, {3001, 17}, {3001 + 20 * 251, 17}, {3001, 17 + 20 * 163});
    for (int i = 0; i < 100; ++i) {
        const int x = 300 + (i % 10) * 1733, y = 200 + (i / 10) * 887;
        m.SRef("C", x, y, 90.0 * (i % 4), i % 5 == 0 ? 1.5 : 1.0, i % 3 == 0);
    }
    m.End();
    Finish(top);

    struct Reached {
        const CGDSElement* e;
        double tx, ty;
        bool operator==(const Reached& o) const { return e == o.e && tx == o.tx && ty == o.ty; }
    };
    struct Result {
        std::vector<std::uint32_t> pixels;
        std::vector<Reached> reached;
        DrawStats stats;
    };
    const std::pair<double, bool> scales[] = {{3.0 / 480, true}, {2.0 / 480, true}, {7.0 / 480, false}};
    for (const auto& sc : scales) {
        const double s = sc.first;
        auto run = [&](bool cull) {
            DrawParams p = MakeParams(doc, top, 160, 120, s, -100, -100);
            dev.Resize(p.width, p.height);
            dev.Clear(p.background);
            CDrawWalk walk(dev, p, nullptr, nullptr);
            walk.skipCovered = cull;
            Result r;
            walk.onElement = [&](const CGDSElement* e, const Placement& pl, int) { r.reached.push_back({e, pl.m.tx, pl.m.ty}); };
            walk.DrawLayout();
            r.stats = walk.Stats();
            for (int y = 0; y < dev.GetHeight(); ++y)
                for (int x = 0; x < dev.GetWidth(); ++x)
                    r.pixels.push_back(dev.GetPixel(x, y));
            return r;
        };
        const Result plain = run(false), culled = run(true);
        EXPECT_TRUE(plain.pixels == culled.pixels) << "scale " << s;
        EXPECT_TRUE(plain.reached == culled.reached) << "scale " << s;
        EXPECT_EQ(plain.stats.pointsDrawn, culled.stats.pointsDrawn) << "scale " << s;
        EXPECT_GT(plain.stats.pointsDrawn, 1000u) << "scale " << s;
        // The runs were really passed over where placements are a few pixels wide.
        if (sc.second) {
            EXPECT_LT(culled.stats.elementsScanned, plain.stats.elementsScanned) << "scale " << s;
        }
    }
}

CGDSElement* AddPath(ModelBuilder& mb, int type, int width, int bgn, std::vector<std::pair<int, int>> pts);

TEST_F(WalkTest, PlacementsWhosePixelsCannotChangeKeepThePictureWithoutTheirShapes)
{
    // Red and blue filled squares AND to black; small cells of red and blue shapes, paths of
    // several widths, wide pens and labels are placed over it, over its edges and beside it.
    m.Begin("C");
    m.Rect(1, 0, 0, 12, 12);
    m.Rect(2, 20, 20, 40, 40);
    m.Rect(1, 28, 2, 40, 6);
    AddPath(m, 0, 1, 0, {{0, 38}, {16, 38}});
    AddPath(m, 2, 6, 0, {{2, 20}, {12, 24}});
    AddPath(m, 4, 3, 8, {{36, 12}, {36, 18}});
    m.Text(2, 0, 30, 10, "Q");
    m.End();
    m.Begin("WIDE");
    AddPath(m, 0, 30, 0, {{0, 10}, {40, 10}});
    m.Rect(2, 0, 0, 4, 4);
    m.End();
    m.Begin("D");
    m.SRef("C", 0, 0);
    m.SRef("C", 17, 23, 90.0);
    m.End();
    // A wide outline pen, and a miter join that pokes far out of its path's box.
    m.Begin("E");
    m.Rect(3, 0, 0, 20, 20);
    m.End();
    m.Begin("Z");
    AddPath(m, 0, 40, 0, {{0, 0}, {40, 7}, {0, 14}});
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 1000, 1000);
    m.Rect(2, 100, 0, 1100, 900);
    m.ARef("C", 30, 30, {-30, -30}, {-30 + 30 * 39, -30}, {-30, -30 + 30 * 37});
    m.ARef("D", 12, 12, {47, 31}, {47 + 12 * 91, 31}, {47, 31 + 12 * 83});
    m.ARef("WIDE", 10, 10, {0, 0}, {1000, 0}, {0, 1000});
    for (int i = 0; i < 40; ++i)
        m.SRef(i % 2 ? "C" : "D", 960 + (i % 5) * 9, 80 + i * 23, 90.0 * (i % 4), 1.0, i % 3 == 0);
    for (int i = 0; i < 30; ++i) {
        m.SRef("E", 968 + i % 7, 40 + i * 29);
        m.SRef("Z", 900 + i * 3, 50 + i * 29);
    }
    m.End();
    Finish(top);
    AddStyle(doc, 3, 0, 0, 255, 0);
    doc.GetLayerStyle(3, 0)->m_penWidth = 3;
    for (int layer : {1, 2})
        doc.GetLayerStyle(layer, 0)->m_fillSolid = true;

    for (bool outline : {false, true}) {
        for (double s : {0.25, 0.1}) {
            auto draw = [&](bool skip, DrawStats& stats, bool selectElsewhere = false) {
                DrawParams p = MakeParams(doc, top, int(1200 * s), int(1200 * s), s, -60, -60);
                p.outlineOnly = outline;
                if (selectElsewhere) {
                    // A window that reaches nothing keeps every short cut.
                    p.selection = WindowSelection(-59, -59, -55, -55);
                }
                dev.Resize(p.width, p.height);
                dev.Clear(p.background);
                CDrawWalk walk(dev, p, nullptr, nullptr);
                walk.skipCovered = skip;
                walk.DrawLayout();
                stats = walk.Stats();
                std::vector<std::uint32_t> px;
                for (int y = 0; y < dev.GetHeight(); ++y)
                    for (int x = 0; x < dev.GetWidth(); ++x)
                        px.push_back(dev.GetPixel(x, y));
                return px;
            };
            DrawStats plainStats, skipStats, selectStats;
            const std::vector<std::uint32_t> plain = draw(false, plainStats);
            const std::vector<std::uint32_t> skipped = draw(true, skipStats);
            EXPECT_TRUE(plain == skipped) << "outline " << outline << " scale " << s;
            EXPECT_EQ(plainStats.texts, skipStats.texts) << "outline " << outline << " scale " << s;
            EXPECT_TRUE(plain == draw(true, selectStats, true)) << "outline " << outline << " scale " << s;
            EXPECT_EQ(skipStats.elementsVisited, selectStats.elementsVisited) << "outline " << outline << " scale " << s;
            // Shapes were really left out where the squares are filled black.
            if (!outline) {
                EXPECT_LT(skipStats.elementsVisited, plainStats.elementsVisited) << "scale " << s;
            }
        }
    }
}

CGDSElement* AddPath(ModelBuilder& mb, int type, int width, int bgn, std::vector<std::pair<int, int>> pts)
{
    mb.lib.NewPath();
    mb.lib.SetLayer(1);
    mb.lib.SetDataType(0);
    mb.lib.SetPathType(type);
    mb.lib.SetWidth(width);
    if (type == 4) {
        mb.lib.SetBgnExtn(bgn);
        mb.lib.SetEndExtn(0);
    }
    mb.lib.SetNumXY(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        mb.lib.SetXY(int(i), pts[i].first, pts[i].second);
    return mb.EndEl();
}

TEST_F(WalkTest, PathExtensionsFollowADiagonalSegment)
{
    CGDSStructure* top = m.Begin("T");
    AddPath(m, 4, 1, 5, {{0, 0}, {10, 10}});
    m.Rect(1, -40, -40, -39, -39);
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 100, 100, 1.0, -50, -50);
    Draw(dev, p);
    // (0, 0) -> (50, 50); the start moves by 5 along (-1, 1)/sqrt 2 to (46.5, 53.5).
    EXPECT_NE(kWhite, dev.GetPixel(47, 52));
    EXPECT_EQ(kWhite, dev.GetPixel(50, 54));  // where an extension along y would go
}

TEST_F(WalkTest, ZeroLengthPathShowsOnlyWithSquareEnds)
{
    for (int type : {2, 0}) {
        ModelBuilder mb;
        CGDSStructure* top = mb.Begin("T");
        AddPath(mb, type, 6, 0, {{0, 0}, {0, 0}});
        mb.Rect(1, -40, -40, -39, -39);
        mb.End();
        mb.lib.CalcBBoxesByDepth(top);
        DrawParams p = MakeParams(doc, top, 100, 100, 1.0, -50, -50);
        Draw(dev, p);
        size_t inked = 0;
        for (int y = 40; y < 60; ++y)
            for (int x = 40; x < 60; ++x)
                inked += dev.GetPixel(x, y) != kWhite;
        if (type == 2)
            EXPECT_GE(inked, 20u);
        else
            EXPECT_LE(inked, 2u);
    }
}

TEST_F(WalkTest, SelectionWindowHighlightsAndRecordsTheTopLevelElement)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 50, 50);
    m.End();
    CGDSStructure* top = m.Begin("T");
    CGDSElement* own = m.Rect(1, 0, 0, 50, 50);
    CGDSElement* ref = m.SRef("C", 100, 0);
    // A BOX element is tested as a boundary is.
    m.lib.NewBox();
    m.lib.SetLayer(2);
    m.lib.SetDataType(0);
    m.lib.SetNumXY(5);
    const int boxPts[5][2] = {{0, 60}, {0, 70}, {30, 70}, {30, 60}, {0, 60}};
    for (int i = 0; i < 5; ++i)
        m.lib.SetXY(i, boxPts[i][0], boxPts[i][1]);
    CGDSElement* box = m.EndEl();
    // An array of three, wholly inside: three hits of one element.
    CGDSElement* arr = m.ARef("C", 3, 1, {0, 200}, {180, 200}, {0, 200});
    // Half outside: neither the cell nor its shape is taken.
    m.SRef("C", 180, 0);
    m.End();
    Finish(top);
    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, top, 300, 300, 1.0, -20, -20);
    p.axisColour = RasterRGB(0, 0, 0);
    p.selection = WindowSelection(-5, -5, 200, 260);
    Draw(dev, p, &canvas);
    ASSERT_EQ(6u, canvas.hits.size());
    std::vector<const CGDSElement*> elements;
    for (const auto& h : canvas.hits) {
        elements.push_back(h.element);
        EXPECT_EQ(top, h.owner);
        EXPECT_TRUE(h.hasBox);
    }
    EXPECT_EQ((std::vector<const CGDSElement*>{own, box, ref, arr, arr, arr}), elements);
    // The first vertex and the box of the vertices, in top-structure units.
    const auto& r = canvas.hits[2];
    EXPECT_DOUBLE_EQ(100, r.x);
    EXPECT_DOUBLE_EQ(0, r.y);
    EXPECT_DOUBLE_EQ(150, r.box[2]);
    EXPECT_DOUBLE_EQ(50, r.box[3]);
    EXPECT_DOUBLE_EQ(120, canvas.hits[5].x);
    // Symbols in the axis colour: a square at the own box's first vertex (20, 280).
    EXPECT_EQ(RasterRGB(0, 0, 0), dev.GetPixel(20 - 3, 280 - 3));
}

TEST_F(WalkTest, PointSelectionRecordsTheFirstElementNearThePointOnly)
{
    CGDSStructure* top = m.Begin("T");
    CGDSElement* first = m.Rect(1, 0, 0, 50, 50);
    m.Rect(2, 1, 1, 40, 40);  // its first vertex is as near
    m.Rect(1, 100, 100, 150, 150);
    m.End();
    Finish(top);
    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, top, 300, 300, 2.0, -20, -20);
    p.selection = PointSelection(1.5, 0.5);  // within 4 pixels: 2 user units
    Draw(dev, p, &canvas);
    ASSERT_EQ(1u, canvas.hits.size());
    EXPECT_EQ(first, canvas.hits[0].element);
    EXPECT_FALSE(canvas.hits[0].hasBox);
}

TEST_F(WalkTest, AWindowTakesAPlacedCellOnceWhenAnyShapeOfItLiesInside)
{
    // C: two squares inside a window round its corner and a bar reaching out of it.
    m.Begin("C");
    m.Rect(1, 0, 0, 20, 20);
    m.Rect(1, 0, 30, 10, 40);
    m.Rect(2, 30, 0, 400, 10);
    m.End();
    m.Begin("D");  // nothing of it inside
    m.Rect(1, 0, 0, 300, 300);
    m.End();
    CGDSStructure* top = m.Begin("T");
    CGDSElement* d = m.SRef("D", -15, -15);
    CGDSElement* c = m.SRef("C", 0, 0);
    // Two copies: the second one's squares lie inside too, the third's do not.
    CGDSElement* arr = m.ARef("C", 3, 1, {0, 100}, {330, 100}, {0, 100});
    m.End();
    Finish(top);
    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, top, 500, 300, 1.0, -20, -20);
    p.axisColour = RasterRGB(0, 0, 0);
    p.selection = WindowSelection(-5, -5, 150, 150);
    Draw(dev, p, &canvas);
    ASSERT_EQ(3u, canvas.hits.size());
    EXPECT_EQ(c, canvas.hits[0].element);
    EXPECT_EQ(arr, canvas.hits[1].element);
    EXPECT_EQ(arr, canvas.hits[2].element);
    // At the first vertex of the first square, with the box of the squares that lie inside
    // (not the part of the placement in the window).
    EXPECT_DOUBLE_EQ(0, canvas.hits[0].x);
    EXPECT_DOUBLE_EQ(0, canvas.hits[0].y);
    const double want[4] = {0, 0, 20, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(want[i], canvas.hits[0].box[i]) << i;
    EXPECT_DOUBLE_EQ(110, canvas.hits[2].x);
    EXPECT_DOUBLE_EQ(100, canvas.hits[2].y);
    // Crosses (a single reference) on what lies inside; the bar's far end keeps its colour.
    EXPECT_EQ(RasterRGB(0, 0, 0), dev.GetPixel(20, 280));
    for (int x = 320; x <= 420; ++x)
        for (int y = 269; y <= 281; ++y)
            EXPECT_NE(RasterRGB(0, 0, 0), dev.GetPixel(x, y)) << x << " " << y;
    (void)d;

    // After a move only the moved elements are taken.
    PointerSet moved;
    moved.Insert(arr);
    p.selection.only = &moved;
    FakeCanvas again;
    Draw(dev, p, &again);
    ASSERT_EQ(2u, again.hits.size());
    EXPECT_EQ(arr, again.hits[0].element);
}

TEST_F(WalkTest, APlacedCellWhoseShapesLieOnTheTopsOwnVerticesIsStillTakenOnce)
{
    // NINE: nine small squares in a row, placed where the top's own eight rectangles start
    // on the first vertices of the first eight.
    m.Begin("NINE");
    for (int k = 0; k < 9; ++k)
        m.Rect(1, 10 * k, 0, 10 * k + 4, 4);
    m.End();
    // TWO: its first square reaches out of the window, its second lies inside.
    m.Begin("TWO");
    m.Rect(1, 0, 0, 4, 4);
    m.Rect(1, 10, 0, 14, 4);
    m.End();
    CGDSStructure* top = m.Begin("T");
    std::vector<const CGDSElement*> want;
    for (int k = 0; k < 8; ++k)
        want.push_back(m.Rect(2, 10 * k, 0, 10 * k + 2, 20 + k));
    want.push_back(m.SRef("NINE", 0, 0));
    want.push_back(m.SRef("TWO", -8, 50));
    m.End();
    Finish(top);
    FakeCanvas canvas;
    DrawParams p = MakeParams(doc, top, 300, 300, 2.0, -20, -20);
    p.selection = WindowSelection(-5, -5, 150, 150);
    Draw(dev, p, &canvas);
    ASSERT_EQ(want.size(), canvas.hits.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(want[i], canvas.hits[i].element) << i;
    // The placement at its first square, the pixel of the top's first rectangle.
    const SelectionHit& nine = canvas.hits[8];
    EXPECT_DOUBLE_EQ(0, nine.x);
    EXPECT_DOUBLE_EQ(0, nine.y);
    EXPECT_EQ(canvas.hits[0].px, nine.px);
    EXPECT_EQ(canvas.hits[0].py, nine.py);
    EXPECT_EQ((std::vector<double>{0, 0, 84, 4}), std::vector<double>(nine.box, nine.box + 4));
    const SelectionHit& two = canvas.hits[9];
    EXPECT_DOUBLE_EQ(2, two.x);
    EXPECT_DOUBLE_EQ(50, two.y);
    EXPECT_EQ((std::vector<double>{2, 50, 6, 54}), std::vector<double>(two.box, two.box + 4));
}

TEST_F(WalkTest, ShapesAndPlacementsOnOneVertexAreEachTakenOnOneThreadAndOnThree)
{
    // D: three squares from one vertex on three layers. T: D placed four times on one spot,
    // each under a square of T's own from the same vertex, and an array of two copies.
    m.Begin("D");
    for (int k = 0; k < 3; ++k)
        m.Rect(1 + k, 0, 0, 4 + k, 4 + k);
    m.End();
    CGDSStructure* top = m.Begin("T");
    std::vector<const CGDSElement*> own, refs;
    for (int k = 0; k < 4; ++k)
        own.push_back(m.Rect(4, 30, 30, 36, 36));
    for (int k = 0; k < 4; ++k)
        refs.push_back(m.SRef("D", 30, 30));
    const CGDSElement* arr = m.ARef("D", 2, 1, {30, 30}, {50, 30}, {30, 30});
    m.End();
    Finish(top);
    for (int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        FakeCanvas canvas;
        DrawParams p = MakeParams(doc, top, 300, 300, 2.0, -20, -20);
        p.selection = WindowSelection(-5, -5, 150, 150);
        dev.Resize(p.width, p.height);
        dev.Clear(p.background);
        CDrawWalk walk(dev, p, &canvas, nullptr);
        walk.drawThreads = threads;
        walk.DrawLayout();
        std::vector<const CGDSElement*> want = own;
        want.insert(want.end(), refs.begin(), refs.end());
        want.push_back(arr);
        want.push_back(arr);
        ASSERT_EQ(want.size(), canvas.hits.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            const SelectionHit& h = canvas.hits[k];
            EXPECT_EQ(want[k], h.element) << k;
            // Every one at its first vertex's pixel, (30, 30) for all but the second copy.
            const double x = k + 1 == want.size() ? 40 : 30;
            EXPECT_DOUBLE_EQ(x, h.x) << k;
            EXPECT_EQ(int(x + 20) * 2, h.px) << k;
            EXPECT_EQ(300 - 50 * 2, h.py) << k;
            EXPECT_EQ((std::vector<double>{x, 30, x + 6, 36}), std::vector<double>(h.box, h.box + 4)) << k;
        }
    }
}

TEST_F(WalkTest, ASelectedLabelShowsItsSignWhereItsPlacementCannotChangeAPixel)
{
    // C, a black square and a label, placed well inside P's black rectangle: none of C's
    // shapes nor their highlights can change a pixel, and P's hit holds C's box already. The
    // label's sign stands above its anchor by half its height, beyond the black, and is drawn
    // as when every element is drawn.
    if (FindDefaultFontFile(false, false).empty())
        GTEST_SKIP() << "no DejaVu Sans installed";
    AddStyle(doc, 3, 0, 0, 0, 0);
    doc.GetLayerStyle(3, 0)->m_fillSolid = true;
    m.Begin("C");
    m.Rect(3, 0, 0, 10, 10);
    m.Text(2, 0, 5, 10, "Hg");
    m.End();
    m.Begin("P");
    m.Rect(3, 0, 0, 60, 73);
    m.SRef("C", 25, 45);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.SRef("P", 0, 0);
    m.End();
    Finish(top);
    auto draw = [&](bool skip) {
        DrawParams p = MakeParams(doc, top, 200, 200, 1.0, -20, -20);
        p.outlineOnly = false;
        p.textFont.pixelSize = 40;
        p.axisColour = RasterRGB(0, 0, 0);
        p.selection = WindowSelection(-10, -10, 170, 170);
        dev.Resize(p.width, p.height);
        dev.Clear(p.background);
        CDrawWalk walk(dev, p, nullptr, nullptr);
        walk.skipCovered = skip;
        walk.DrawLayout();
        return std::vector<std::uint32_t>(dev.GetPixels(), dev.GetPixels() + 200 * 200);
    };
    const std::vector<std::uint32_t> each = draw(false);
    EXPECT_TRUE(each == draw(true));
}

TEST_F(WalkTest, APointNearAVertexOfAPlacedCellTakesThePlacingReference)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 20, 20);
    m.End();
    CGDSStructure* top = m.Begin("T");
    CGDSElement* own = m.Rect(2, 100, 100, 150, 150);
    CGDSElement* ref = m.SRef("C", 50, 0);
    m.SRef("C", 99, 99);  // its corner is as near, but it comes later
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 300, 300, 2.0, -20, -20);
    p.axisColour = RasterRGB(0, 0, 0);
    // Within 4 pixels (2 user units) of the cell's corner (70, 20).
    p.selection = PointSelection(71.5, 18.5);
    FakeCanvas canvas;
    Draw(dev, p, &canvas);
    ASSERT_EQ(1u, canvas.hits.size());
    EXPECT_EQ(ref, canvas.hits[0].element);
    EXPECT_EQ(top, canvas.hits[0].owner);
    EXPECT_DOUBLE_EQ(70, canvas.hits[0].x);
    EXPECT_DOUBLE_EQ(20, canvas.hits[0].y);
    EXPECT_FALSE(canvas.hits[0].hasBox);
    // Squares on every vertex of the square that was found: the one at (70, 0) maps to
    // (180, 300 - 40).
    EXPECT_EQ(RasterRGB(0, 0, 0), dev.GetPixel(180 - 3, 260 - 3));
    // An element of the top structure near the point is drawn first and wins.
    p.selection = PointSelection(100.5, 100.5);
    FakeCanvas near;
    Draw(dev, p, &near);
    ASSERT_EQ(1u, near.hits.size());
    EXPECT_EQ(own, near.hits[0].element);
}

TEST_F(WalkTest, TextsTurnIntoPointsByTheZoomEntrysScaleAndShareTheOccupancyMap)
{
    // "WW" at 10 pixels is about 20 wide: over the entry's scale that is compared with
    // the minimum feature over the whole scale, so the fit scale decides.
    for (double s : {0.25, 2.0}) {
        ModelBuilder mb;
        CGDSStructure* top = mb.Begin("T");
        mb.Text(1, 0, 10, 10, "WW");
        mb.Text(2, 0, 11, 10, "AB");  // the same pixel at the small scale
        mb.Rect(1, 0, 0, 400, 400);
        mb.End();
        mb.lib.CalcBBoxesByDepth(top);
        DrawParams p = MakeParams(doc, top, 200, 200, s, -10, -10);
        p.minFeature = 10;
        p.textFont.pixelSize = 10;
        p.view.sx = p.view.sy = 1.0;
        ComputeVisibleWorldBox(p);
        const Drawn d = Draw(dev, p);
        SCOPED_TRACE(s);
        EXPECT_EQ(s < 0.5 ? 1u : 0u, d.stats.pointsDrawn);
        EXPECT_EQ(s < 0.5 ? 0u : 2u, d.stats.texts);
    }
}

TEST_F(WalkTest, StructuresWithoutContentOrUnresolvedReferencesDrawNothing)
{
    CGDSStructure* top = m.Begin("T");
    m.SRef("MISSING", 0, 0);
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    Finish(top);
    DrawParams p = MakeParams(doc, top, 100, 100, 1.0, -10, -10);
    const Drawn d = Draw(dev, p);
    EXPECT_TRUE(d.origins.empty());
    CDrawWalk walk(dev, p, nullptr, nullptr);
    walk.WalkStructureHierarchy(top, nullptr, Placement(), 2, nullptr);  // no structure: nothing
}

}  // namespace
