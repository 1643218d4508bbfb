// Drawing the top structure's placements on several threads: every picture is the one a
// single thread draws, whatever reaches beyond the placements' boxes (labels at every
// angle, wide pens, wide and extended paths), at every zoom and array display mode; a
// drawing on threads still pauses and stops. No GTK: these run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/hierarchy_impl.h"
#include "drawing/drawthread.h"
#include "drawing/drawwalk.h"
#include "formats/gdsfixture.h"
#include "formats/loader.h"
#include "formats/testfiles.h"
#include "support_draw.h"
#include "support_flatten.h"

namespace {

constexpr RasterColour kWhite = RasterRGB(255, 255, 255);

struct Picture {
    std::vector<std::uint32_t> pixels;
    DrawStats stats;
    std::vector<SelectionHit> hits;  // the selection's, in the order the canvas got them
};

Picture Draw(DrawParams& p, int threads, bool skipCovered = true)
{
    CRasterDevice dev(p.width, p.height);
    dev.Clear(p.background);
    FakeCanvas canvas;
    CDrawWalk walk(dev, p, &canvas, nullptr);
    walk.drawThreads = threads;
    walk.skipCovered = skipCovered;
    walk.DrawLayout();
    Picture pic;
    pic.pixels.assign(dev.GetPixels(), dev.GetPixels() + size_t(p.width) * size_t(p.height));
    pic.stats = walk.Stats();
    pic.hits = canvas.hits;
    return pic;
}

// Every field of every hit, in order.
std::string HitText(const std::vector<SelectionHit>& hits)
{
    std::string text;
    char line[256];
    for (const SelectionHit& h : hits) {
        std::snprintf(line, sizeof line, "%p %p %.17g %.17g (%d, %d)", static_cast<const void*>(h.element),
                      static_cast<const void*>(h.owner), h.x, h.y, h.px, h.py);
        text += line;
        if (h.hasBox) {
            std::snprintf(line, sizeof line, " [%.17g %.17g %.17g %.17g]", h.box[0], h.box[1], h.box[2], h.box[3]);
            text += line;
        }
        text += "\n";
    }
    return text;
}

CGDSElement* Label(ModelBuilder& m, int layer, int x, int y, const char* s, double angle)
{
    m.lib.NewText();
    m.lib.SetLayer(layer);
    m.lib.SetTextType(0);
    m.lib.SetString(s);
    if (angle != 0)
        m.lib.SetAngle(angle);
    m.lib.SetNumXY(1);
    m.lib.SetXY(0, x, y);
    return m.EndEl();
}

class DrawParallelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStyle(doc, 1, 0, 255, 0, 0);
        AddStyle(doc, 2, 0, 0, 0, 255);
        AddStyle(doc, 3, 0, 0, 160, 0);
        AddStyle(doc, 4, 0, 200, 120, 0);
        doc.GetLayerStyle(3, 0)->m_penWidth = 4;  // outlines reach beyond the boxes

        // A small cell of sub-pixel shapes and labels at its edges, in every direction.
        m.Begin("PIN");
        m.Rect(1, 0, 0, 40, 30);
        m.Rect(2, 10, 5, 14, 9);
        Label(m, 2, 38, 28, "VPWR_RIGHT_EDGE", 0);
        Label(m, 4, 2, 2, "up", 90);
        Label(m, 4, 38, 2, "upside", 180);
        Label(m, 4, 20, 29, "down_label", 270);
        Label(m, 2, 1, 15, "slanted", 45);
        m.End();
        // Blocks: their own shapes, wide pens and paths at their edges, and cells placed
        // straight, turned, mirrored and magnified, one by one and as arrays.
        m.Begin("BLK");
        m.Rect(3, 0, 0, 1200, 600);
        for (int i = 0; i < 40; ++i)
            m.Rect(1 + i % 2, 30 * i, (i * 37) % 560, 30 * i + 12, (i * 37) % 560 + 30);
        AddPath(m, 4, {{0, 300}, {600, 300}, {600, 600}}, 60, 4, 90, 90);
        m.Path(1, 0, 2, 25, {{1190, 0}, {1190, 590}});
        Label(m, 2, 1150, 580, "block_label_far_right", 0);
        for (int i = 0; i < 12; ++i)
            m.SRef("PIN", 90 * i + 20, 200 + (i % 3) * 100, 90.0 * (i % 4), i % 5 == 0 ? 1.5 : 1.0, i % 3 == 0);
        m.ARef("PIN", 10, 4, {50, 20}, {50 + 10 * 110, 20}, {50, 20 + 4 * 40});
        m.End();
        // LOOP_A -> LOOP_B -> LOOP_A once the boxes are known.
        m.Begin("LOOP_END");
        m.Rect(1, 0, 0, 10, 10);
        m.End();
        m.Begin("LOOP_B");
        m.Rect(1, 0, 0, 60, 60);
        CGDSElement* back = m.SRef("LOOP_END", 10, 10);
        m.End();
        m.Begin("LOOP_A");
        m.Rect(2, 0, 0, 100, 100);
        m.SRef("LOOP_B", 50, 50);
        m.End();
        top = m.Begin("TOP");
        m.Rect(2, -100, -100, 9000, -50);
        Label(m, 2, -100, -120, "TOP", 0);
        // Blocks side by side, close enough for their labels and pens to meet.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                m.SRef("BLK", c * 1250, r * 640, (r + c) % 5 == 4 ? 180.0 : 0.0, 1.0, (r * c) % 7 == 3);
        // An array of blocks (one task per instance), one of pins too large for that (drawn
        // whole), and cells that are a pixel at most at full view.
        m.ARef("BLK", 3, 2, {0, 3300}, {3 * 1250, 3300}, {0, 3300 + 2 * 640});
        m.ARef("PIN", 90, 60, {4000, 3300}, {4000 + 90 * 50, 3300}, {4000, 3300 + 60 * 40});
        for (int i = 0; i < 20; ++i)
            m.SRef("PIN", 7600 + 60 * i, 3300 + 40 * i, 0.0, 0.05);
        m.SRef("LOOP_A", 8200, 3800);
        m.End();
        m.lib.CalcBBoxesByDepth(top);
        back->SetRefStructure(m.Find("LOOP_A"));
    }

    // Every view of the layout, drawn on one thread and on three.
    void ExpectSamePictures(const std::string& what)
    {
        double b[4];
        ASSERT_TRUE(top->GetBBox(&b[0], &b[1], &b[2], &b[3]));
        struct View {
            double scale, ox, oy;
        };
        const double full = 0.98 * std::min(480 / (b[2] - b[0]), 360 / (b[3] - b[1]));
        const View views[] = {
            {full, b[0], b[1]},                 // everything
            {full * 3, b[0] + 800, b[1] + 900},  // a few blocks, cut by the edges
            {full / 12, b[0], b[1]},            // blocks below the minimum feature
        };
        for (const View& v : views)
            for (int mode = 0; mode < 3; ++mode)
                for (bool fill : {false, true}) {
                    DrawParams p = MakeParams(doc, top, 480, 360, v.scale, v.ox, v.oy);
                    p.arrayMode = mode;
                    p.outlineOnly = !fill;
                    p.textFont.pixelSize = 11;
                    const Picture one = Draw(p, 0), three = Draw(p, 3);
                    const std::string where =
                        what + " scale " + std::to_string(v.scale) + " mode " + std::to_string(mode) + (fill ? " filled" : "");
                    EXPECT_TRUE(one.pixels == three.pixels) << where;
                    EXPECT_EQ(one.stats.elementsDrawn, three.stats.elementsDrawn) << where;
                    EXPECT_EQ(one.stats.pointsDrawn, three.stats.pointsDrawn) << where;
                    EXPECT_EQ(one.stats.cyclesFound, three.stats.cyclesFound) << where;
                    if (!fill && mode != kArrayDrawBorder)
                        ExpectInkWithinFootprints(p, where);
                }
    }

    // Each placement drawn alone inks nothing outside the footprint the threads go by.
    void ExpectInkWithinFootprints(const DrawParams& p, const std::string& where)
    {
        CRasterDevice dev(p.width, p.height);
        std::vector<std::array<int, 4>> rects;
        {
            CDrawWalk walk(dev, p, nullptr, nullptr);
            rects = walk.PlacementFootprints(top);
        }
        for (std::size_t k = 0; k < rects.size(); ++k) {
            dev.Clear(kWhite);
            CDrawWalk walk(dev, p, nullptr, nullptr);
            walk.DrawPlacement(top, k);
            const std::array<int, 4>& r = rects[k];
            std::size_t outside = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    outside += dev.GetPixel(x, y) != kWhite && !(x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]);
            EXPECT_EQ(0u, outside) << where << " placement " << k;
        }
    }

    // Window and point selections of the layout, drawn on one thread and on three: the same
    // pictures and the same hits, and the same pictures when every highlight is drawn. The
    // two points are on a vertex of a shape of a placement and of the top's own; each takes
    // that element. Returns the whole view selected.
    Picture ExpectSameSelections(const std::string& what, std::array<double, 2> inPlacement,
                                 std::array<double, 2> onTop)
    {
        double b[4];
        EXPECT_TRUE(top->GetBBox(&b[0], &b[1], &b[2], &b[3]));
        const double w = b[2] - b[0], h = b[3] - b[1];
        const std::pair<const char*, SelectionQuery> selections[] = {
            {"whole", WindowSelection(b[0], b[1], b[2], b[3])},
            {"part", WindowSelection(b[0] + 0.21 * w, b[1] + 0.33 * h, b[0] + 0.64 * w, b[1] + 0.8 * h)},
            {"point in a placement", PointSelection(inPlacement[0], inPlacement[1])},
            {"point on the top", PointSelection(onTop[0], onTop[1])},
        };
        const double full = 0.98 * std::min(480 / w, 360 / h);
        for (const auto& [name, q] : selections)
            for (double scale : {full, full * 3})
                for (int mode = 0; mode < 3; ++mode)
                    for (bool fill : {false, true}) {
                        DrawParams p = MakeParams(doc, top, 480, 360, scale, b[0] + (scale > full ? 0.2 * w : 0),
                                                  b[1] + (scale > full ? 0.3 * h : 0));
                        p.arrayMode = mode;
                        p.outlineOnly = !fill;
                        p.textFont.pixelSize = 11;
                        p.axisColour = RasterRGB(0, 0, 128);
                        p.selection = q;
                        const std::string where = what + " " + name + " scale " + std::to_string(scale) + " mode " +
                                                  std::to_string(mode) + (fill ? " filled" : "");
                        const Picture one = Draw(p, 0), three = Draw(p, 3);
                        EXPECT_TRUE(one.pixels == three.pixels) << where;
                        EXPECT_EQ(HitText(one.hits), HitText(three.hits)) << where;
                        if (scale == full) {
                            EXPECT_GT(three.stats.placementsOnThreads, 10u) << where;
                        }
                        // The highlights passed over (drawn before, or on pixels they cannot
                        // change) and the shapes of covered placements leave the picture and
                        // the hits as they are.
                        const Picture each = Draw(p, 0, false);
                        EXPECT_TRUE(one.pixels == each.pixels) << where;
                        EXPECT_EQ(HitText(one.hits), HitText(each.hits)) << where;
                        if (!fill && mode != kArrayDrawBorder)
                            ExpectInkWithinFootprints(p, where);
                    }
        DrawParams p = MakeParams(doc, top, 480, 360, full, b[0], b[1]);
        p.axisColour = RasterRGB(0, 0, 128);
        for (int k : {2, 3}) {
            p.selection = selections[k].second;
            const Picture pic = Draw(p, 3);
            EXPECT_EQ(1u, pic.hits.size()) << what << " " << selections[k].first;
            if (!pic.hits.empty()) {
                EXPECT_EQ(k == 2, pic.hits[0].element->IsReference()) << what << " " << selections[k].first;
            }
        }
        p.selection = selections[0].second;
        return Draw(p, 3);
    }

    ModelBuilder m;
    FakeShellDocument doc;
    CGDSStructure* top = nullptr;
};

TEST_F(DrawParallelTest, PicturesAreThoseOfOneThread)
{
    ExpectSamePictures("synthetic");
    // The full view really is drawn on threads.
    double b[4];
    top->GetBBox(&b[0], &b[1], &b[2], &b[3]);
    DrawParams p = MakeParams(doc, top, 640, 480, 0.98 * std::min(640 / (b[2] - b[0]), 480 / (b[3] - b[1])), b[0], b[1]);
    EXPECT_GT(Draw(p, 3).stats.placementsOnThreads, 30u);
    EXPECT_EQ(0u, Draw(p, 0).stats.placementsOnThreads);
}

TEST_F(DrawParallelTest, PicturesAreThoseOfOneThreadWithLabelsAndPensOfEveryReach)
{
    // Long labels, wide pens and a magnified block widen every footprint to most of the
    // picture: the placements then mostly wait for each other.
    doc.GetLayerStyle(3, 0)->m_penWidth = 40;
    m.Begin("HUGE");
    Label(m, 2, 0, 0, "a label long enough to cross several blocks of the layout at full view", 0);
    Label(m, 4, 0, 0, "\xC3\x84\xC3\x96\xC3\x9C and more bytes than glyphs", 270);
    m.End();
    m.Begin("TOP2");
    for (int c = 0; c < 8; ++c) {
        m.SRef("BLK", c * 1250, 0, 0.0, c == 3 ? 2.0 : 1.0);
        m.SRef("HUGE", c * 1250 + 600, 300);
    }
    m.End();
    top = m.Find("TOP2");
    m.lib.CalcBBoxesByDepth(top);
    ExpectSamePictures("wide reach");
}

TEST_F(DrawParallelTest, PicturesAreThoseOfOneThreadWithWidePensOrPathsAndNoLabels)
{
    // Without labels the pens or the paths alone set how far placements reach.
    doc.GetLayerStyle(3, 0)->m_penWidth = 20;
    m.Begin("PENS");
    m.Rect(3, 0, 0, 400, 300);
    m.Rect(3, 380, 280, 420, 320);
    m.End();
    m.Begin("PATHS");
    AddPath(m, 1, {{0, 150}, {400, 150}}, 40, 4, 60, 60);
    m.Path(1, 0, 2, 30, {{200, 0}, {200, 300}, {100, 300}});
    m.Path(1, 0, 0, 80, {{0, 0}, {300, 300}, {0, 300}});
    m.End();
    for (const char* cell : {"PENS", "PATHS"}) {
        top = m.Begin(std::string("TOP_") + cell);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.SRef(cell, c * 430, r * 330, 90.0 * ((r + c) % 2), 1.0, c % 3 == 1);
        m.End();
        m.lib.CalcBBoxesByDepth(top);
        ExpectSamePictures(cell);
    }
}

TEST_F(DrawParallelTest, SelectionsDrawOnThreadsWithThePictureAndHitsOfOneThread)
{
    // A corner of a shape of the block placed at the origin, and one of the top's own.
    const Picture whole = ExpectSameSelections("labelled", {90, 111}, {-100, -100});
    EXPECT_GT(whole.hits.size(), 30u);
    // Rows of tiles of one colour on a ground of it, with thin pens and no labels (the
    // narrowest footprints there are), packed closer than a highlight reaches; the tiles'
    // spikes turn the highlight's mitred corners far out, and the tiles piled on each other
    // give covered placements below a selected one.
    AddStyle(doc, 5, 0, 255, 0, 0);
    doc.GetLayerStyle(5, 0)->m_fillSolid = true;
    m.Begin("TILE");
    m.Rect(5, 0, 0, 40, 30);
    m.Rect(5, 10, 10, 14, 14);
    m.Boundary(5, 0, {{0, 0}, {80, 9}, {0, 18}, {0, 0}});
    m.Boundary(5, 0, {{0, 20}, {130, 34}, {0, 48}, {0, 20}});
    m.Boundary(5, 0, {{0, 50}, {130, 65}, {0, 80}, {0, 50}});
    m.End();
    m.Begin("ROW");
    m.Rect(5, -30, -30, 230, 90);
    for (int i = 0; i < 4; ++i) {
        m.SRef("TILE", 3 * i, 2 * i);
        m.SRef("TILE", 100 + 3 * i, 2 * i, 180.0);
    }
    m.End();
    top = m.Begin("TILES");
    m.Rect(5, 0, -200, 100, -160);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 4; ++c)
            m.SRef("ROW", c * 262, r * 122, 90.0 * ((r + c) % 4 == 3));
        m.SRef("TILE", 2 * 262 - 100 + 10 * r, r * 122 + 95, 180.0 * (r % 3 == 1));
    }
    m.ARef("ROW", 2, 2, {0, 800}, {2 * 262, 800}, {0, 800 + 2 * 122});
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    ExpectSameSelections("tiles", {10, 10}, {100, -160});
}

TEST_F(DrawParallelTest, PlacedCellsOnThreadsAreTakenAsOneThreadTakesThem)
{
    // A grid of cells of four squares at the grid's pitch: each square of a cell lies on the
    // first vertex of a square of its neighbours, and an array of the cell lies over the
    // grid, so that many placements share each pixel. Every placement is taken, in the order
    // one thread finds them. A close view cuts the grid at the picture's edges: placements
    // taken off the picture count too.
    m.Begin("Q");
    for (int k = 0; k < 4; ++k)
        m.Rect(1, 10 * (k % 2), 10 * (k / 2), 10 * (k % 2) + 6, 10 * (k / 2) + 6);
    m.End();
    top = m.Begin("GRID");
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            m.SRef("Q", 10 * c, 10 * r);
    m.ARef("Q", 16, 12, {0, 0}, {16 * 10, 0}, {0, 12 * 10});
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    for (const double scale : {2.5, 6.0}) {
        SCOPED_TRACE(scale);
        DrawParams p = MakeParams(doc, top, 480, 360, scale, scale > 3 ? 30 : -10, scale > 3 ? 25 : -10);
        p.selection = WindowSelection(-1, -1, 200, 150);
        const Picture one = Draw(p, 0), three = Draw(p, 3);
        EXPECT_GT(three.stats.placementsOnThreads, 30u);
        EXPECT_TRUE(one.pixels == three.pixels);
        EXPECT_EQ(HitText(one.hits), HitText(three.hits));
        // Where the whole grid is seen, the grid's placements and the array's copies each at
        // its own first square; a closer view takes a placement at the first square drawn.
        std::set<std::pair<double, double>> grid, copies;
        std::size_t offPicture = 0;
        for (const SelectionHit& h : three.hits) {
            (h.element->GetKind() == ELEM_AREF ? copies : grid).insert({h.x, h.y});
            EXPECT_EQ(0, std::fmod(h.x, 10.0));
            EXPECT_EQ(0, std::fmod(h.y, 10.0));
            offPicture += h.px < 0 || h.py < 0 || h.px >= p.width || h.py >= p.height;
        }
        if (scale < 3) {
            EXPECT_EQ(2u * 16 * 12, three.hits.size());
            EXPECT_EQ(16u * 12, grid.size());
            EXPECT_EQ(grid, copies);
        }
        if (scale > 3) {
            EXPECT_GT(offPicture, 0u);
        }
    }
}

// A grid of blocks large enough for the drawing thread to be paused and stopped while its
// placements are drawn on threads.
class DrawParallelThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStyle(doc, 1, 0, 255, 0, 0);
        m.Begin("C");
        m.Rect(1, 0, 0, 8, 8);
        m.End();
        m.Begin("B");
        m.ARef("C", 60, 60, {0, 0}, {600, 0}, {0, 600});
        m.End();
        top = m.Begin("T");
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                m.SRef("B", c * 700, r * 700);
        m.End();
        m.lib.CalcBBoxesByDepth(top);
        params = MakeParams(doc, top, 300, 300, 0.07, -10, -10);
    }

    ModelBuilder m;
    FakeShellDocument doc;
    CGDSStructure* top = nullptr;
    DrawParams params;
    FakeCanvas canvas;
};

TEST_F(DrawParallelThreadTest, PausedDrawingResumesToTheSamePicture)
{
    if (DefaultDrawThreads() < 2)
        GTEST_SKIP() << "this machine draws on one thread";
    CRasterDevice alone(300, 300);
    alone.Clear(kWhite);
    {
        CDrawWalk walk(alone, params, nullptr, nullptr);
        walk.DrawLayout();
    }
    CDrawingThreadSlot slot(&canvas);
    canvas.CloseGate();
    ASSERT_TRUE(slot.Start(params));
    canvas.WaitForEvent("background");
    ASSERT_TRUE(slot.TogglePause());
    canvas.OpenGate();
    // Paused: no progress, while the picture can still be copied.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const std::uint64_t at = slot.Progress();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(at, slot.Progress());
    EXPECT_TRUE(slot.IsDrawing());
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(slot.CopyPicture(px, w, h));
    ASSERT_TRUE(slot.TogglePause());
    canvas.WaitForEnds(1);
    while (slot.IsDrawing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(slot.CopyPicture(px, w, h));
    ASSERT_EQ(size_t(300 * 300), px.size());
    EXPECT_TRUE(std::equal(px.begin(), px.end(), alone.GetPixels()));
    EXPECT_GT(slot.LastStats().placementsOnThreads, 10u);
}

// The drawing's own stop test, asked while the threads wait parked: it holds them as long
// as the test wants, then answers as told.
struct HoldingStop : IDrawStopTest {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    bool holding = false, released = false, answer = false;
    bool TestDestroy() override
    {
        std::unique_lock<std::mutex> lock(m);
        // The first call comes before the threads start, the next ones while they draw.
        if (++calls == 2) {
            holding = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        }
        return calls >= 2 && answer;
    }
};

TEST_F(DrawParallelThreadTest, ThreadsHoldStillWhileTheStopTestIsAskedAndStopWhenItSaysSo)
{
    CDrawWalk::SetStopTestIntervalForTest(1);
    DrawParams p = params;
    CRasterDevice alone(300, 300);
    alone.Clear(kWhite);
    {
        CDrawWalk walk(alone, p, nullptr, nullptr);
        walk.DrawLayout();
    }
    for (bool stop : {false, true}) {
        CRasterDevice dev(300, 300);
        dev.Clear(kWhite);
        HoldingStop test;
        test.answer = stop;
        bool stopped = false;
        DrawStats stats;
        std::thread drawing([&] {
            CDrawWalk walk(dev, p, nullptr, &test);
            walk.drawThreads = 3;
            walk.DrawLayout();
            stopped = walk.Stopped();
            stats = walk.Stats();
        });
        {
            std::unique_lock<std::mutex> lock(test.m);
            EXPECT_TRUE(test.cv.wait_for(lock, std::chrono::seconds(30), [&] { return test.holding; }));
        }
        // Held: nothing changes the picture (and, under ThreadSanitizer, reading it races
        // with nothing).
        const std::vector<std::uint32_t> first(dev.GetPixels(), dev.GetPixels() + 300 * 300);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), dev.GetPixels())) << stop;
        {
            std::lock_guard<std::mutex> lock(test.m);
            test.released = true;
            test.cv.notify_all();
        }
        drawing.join();
        EXPECT_EQ(stop, stopped);
        if (stop) {
            EXPECT_LT(stats.elementsDrawn, 36u * 3600u);
        } else {
            EXPECT_TRUE(std::equal(alone.GetPixels(), alone.GetPixels() + 300 * 300, dev.GetPixels()));
            EXPECT_GT(stats.placementsOnThreads, 10u);
        }
    }
    CDrawWalk::SetStopTestIntervalForTest(50);
}

// The test data's layouts, at full view in every array display mode.
class DrawParallelFile : public ::testing::TestWithParam<std::string> {};

TEST_P(DrawParallelFile, DrawsWhatOneThreadDraws)
{
    CLoader loader;
    gdstest::FakeLoadDocument doc(&loader);
    LogCapture log;
    const std::string& path = GetParam();
    const int type = CLoader::GetFileType(path.c_str());
    if (!loader.LoadFile(&doc, path.c_str(), type))
        GTEST_SKIP() << "not loadable";
    std::vector<CGDSStructure*> all;
    loader.GetStructures(path.c_str(), all, type);
    std::set<const CGDSStructure*> placed;
    for (CGDSStructure* s : all)
        ForEachRefTarget(s, s->GetLibrary(), [&](CGDSStructure* t, CGDSElement*) {
            if (t != s)
                placed.insert(t);
        });
    for (CGDSStructure* s : all) {
        if (placed.count(s) || !s->GetLibrary())
            continue;
        s->GetLibrary()->CalcBBoxesByDepth(s);
        double b[4];
        if (!s->GetBBox(&b[0], &b[1], &b[2], &b[3]) || b[0] == kUnsetBox)
            continue;
        const double bw = std::max(b[2] - b[0], 1e-9), bh = std::max(b[3] - b[1], 1e-9);
        const double scale = 0.98 * std::min(400 / bw, 300 / bh);
        for (int mode = 0; mode < 3; ++mode) {
            DrawParams p = MakeParams(doc, s, 400, 300, scale, b[0] - (400 / scale - bw) / 2, b[1] - (300 / scale - bh) / 2);
            p.arrayMode = mode;
            p.textFont.pixelSize = 11;
            EXPECT_TRUE(Draw(p, 0).pixels == Draw(p, 3).pixels) << s->GetName() << " mode " << mode;
        }
        break;  // the first top structure, as the viewer opens it
    }
}

INSTANTIATE_TEST_SUITE_P(TestData, DrawParallelFile, ::testing::ValuesIn(testfiles::GdsTestDataFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return testfiles::TestDataName(info.param); });

}  // namespace
