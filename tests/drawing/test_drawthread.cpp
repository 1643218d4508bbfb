// The drawing thread: start, end, pause, resume and stop with their status texts,
// failures to start, picture snapshots, and walks on two threads at once. No GTK:
// these run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "database/gdslib.h"
#include "drawing/drawthread.h"
#include "drawing/drawwalk.h"
#include "support_draw.h"

namespace {

constexpr RasterColour kWhite = RasterRGB(255, 255, 255);

// A top cell of one 5000 by 5000 rectangle and a 200 by 200 array of 8 by 8 cells, many enough
// that a drawing is still running while the tests pause, copy and stop it.
class DrawThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStyle(doc, 1, 0, 255, 0, 0);
        m.Begin("C");
        m.Rect(1, 0, 0, 8, 8);
        m.End();
        top = m.Begin("T");
        m.Rect(1, 0, 0, 5000, 5000);
        m.ARef("C", 200, 200, {0, 0}, {2000, 0}, {0, 2000});  // 40000 copies, each drawn
        m.End();
        m.lib.CalcBBoxesByDepth(top);
        // At 0.12 pixels per unit from (-10, -10), the array's pitch of 2000 / 200 = 10 units
        // comes to 1.2 pixels and a copy's 8 units to about one pixel.
        params = MakeParams(doc, top, 300, 300, 0.12, -10, -10);
    }
    // Polls every millisecond; it also returns once the drawing ends, so a drawing that finishes
    // before reaching at_least cannot hang the test.
    void WaitForProgress(CDrawingThreadSlot& slot, std::uint64_t at_least)
    {
        while (slot.Progress() < at_least && slot.IsDrawing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ModelBuilder m;
    FakeShellDocument doc;
    CGDSStructure* top = nullptr;
    DrawParams params;
    FakeCanvas canvas;
};

TEST_F(DrawThreadTest, FinishedDrawingReportsItsSteps)
{
    params.drawGrid = true;
    params.drawAxes = true;
    CDrawingThreadSlot slot(&canvas);
    ASSERT_TRUE(slot.Start(params));
    canvas.WaitForEnds(1);
    while (slot.IsDrawing())  // the status text follows the end of the drawing state
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    slot.Reap();
    const auto ev = canvas.Events();
    // At least ten events, so that reading ev[0] to ev[9] below stays in range.
    ASSERT_GE(ev.size(), 10u);
    EXPECT_EQ("status2:drawing...use Pause(F7)/Stop(F8)..", ev[0]);
    EXPECT_EQ("wait cursor", ev[1]);
    // The picture may be shown after the background and after the grid.
    EXPECT_EQ("background", ev[2]);
    EXPECT_EQ("picture", ev[3]);
    EXPECT_EQ("grid", ev[4]);
    EXPECT_EQ("picture", ev[5]);
    EXPECT_EQ("axes", ev[6]);
    EXPECT_EQ("mode cursor", ev[7]);
    // The end comes last, after the refresh time ("Refresh MMm:SSs\n", two digits each).
    EXPECT_EQ("end", ev[9]);
    const std::string& r = ev[8];
    // "status2:" and "Refresh " take 8 characters each, so the minute digits sit at 16 and 17,
    // "m:" at 18, the second digits at 20 and 21 and "s\n" at 22.
    ASSERT_EQ(std::string("status2:Refresh 00m:00s\n").size(), r.size()) << r;
    EXPECT_EQ(0u, r.rfind("status2:Refresh ", 0)) << r;
    for (size_t i : {16u, 17u, 20u, 21u})
        EXPECT_TRUE(r[i] >= '0' && r[i] <= '9') << r;
    EXPECT_EQ("m:", r.substr(18, 2));
    EXPECT_EQ("s\n", r.substr(22, 2));
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(slot.CopyPicture(px, w, h));
    EXPECT_EQ(300, w);
    EXPECT_EQ(300, h);
    // The red layer-1 rectangle and copies fill much of the picture, so a finished drawing has
    // well over 1000 red pixels.
    EXPECT_GT(std::count(px.begin(), px.end(), RasterRGB(255, 0, 0)), 1000);
    EXPECT_GT(slot.LastStats().elementsDrawn, 30000u);
}

TEST_F(DrawThreadTest, PauseResumeAndStopWithTheirStatusTexts)
{
    CDrawingThreadSlot slot(&canvas);
    // With the gate closed, the test can wait for the background event and send its commands
    // before the drawing goes on; OpenGate lets it continue.
    canvas.CloseGate();
    ASSERT_TRUE(slot.Start(params));
    canvas.WaitForEvent("background");
    // Pause, resume and pause again while the thread still draws its background: the
    // pause then takes effect at its first stop test.
    ASSERT_TRUE(slot.TogglePause());
    ASSERT_TRUE(slot.TogglePause());
    ASSERT_TRUE(slot.TogglePause());
    canvas.OpenGate();
    // Once progress has moved, the pause has taken effect: 30 ms later the count is unchanged
    // while the drawing still counts as running.
    WaitForProgress(slot, 1);
    const std::uint64_t at = slot.Progress();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(slot.IsDrawing());
    EXPECT_EQ(at, slot.Progress());
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(slot.CopyPicture(px, w, h));  // the timer's copy while paused
    EXPECT_EQ(size_t(300 * 300), px.size());

    // Stop ends the drawing before it returns, so IsDrawing is already false and a second Stop or
    // TogglePause has nothing to act on.
    ASSERT_TRUE(slot.Stop());
    EXPECT_FALSE(slot.IsDrawing());
    EXPECT_FALSE(slot.Stop());
    EXPECT_FALSE(slot.TogglePause());
    // Stopped before all 40000 copies were drawn.
    EXPECT_LT(slot.LastStats().elementsDrawn, 40000u);

    std::vector<std::string> status;
    for (const auto& e : canvas.Events())
        if (e.rfind("status2:", 0) == 0)
            status.push_back(e.substr(8));
    // Three toggles give paused, resumed, paused; after the stop no refresh text follows.
    const std::vector<std::string> want = {"drawing...use Pause(F7)/Stop(F8)..", "drawing paused..use (F7) to resume",
                                           "drawing resumed..use (F7) to pause again",
                                           "drawing paused..use (F7) to resume", "drawing stopped"};
    EXPECT_EQ(want, status);
    EXPECT_GE(canvas.Ends(), 1);
}

TEST_F(DrawThreadTest, CommandsWithoutADrawingDoNothing)
{
    CDrawingThreadSlot slot(&canvas);
    EXPECT_FALSE(slot.TogglePause());
    EXPECT_FALSE(slot.Stop());
    EXPECT_FALSE(slot.IsDrawing());
    EXPECT_TRUE(canvas.Events().empty());
}

TEST_F(DrawThreadTest, FailingToCreateOrStartEndsTheDrawingState)
{
    struct Case {
        int which;
        const char* message;
    };
    // Case 1 fails the creation and case 2 the start; each must show its one error text and end
    // the drawing state once.
    for (const Case& c : {Case{1, "error:Can't create draw!"}, Case{2, "error:Can't start drawing!"}}) {
        FakeCanvas ui;
        CDrawingThreadSlot slot(&ui);
        // Only the next start fails, which is why the retry below succeeds.
        CWUlventThd::FailNextForTest(c.which);
        EXPECT_FALSE(slot.Start(params));
        EXPECT_FALSE(slot.IsDrawing());
        EXPECT_EQ(1u, ui.Count(c.message));
        EXPECT_EQ(1, ui.Ends());
        // The next start works again.
        ASSERT_TRUE(slot.Start(params));
        // Two ends: the failed start's and the finished drawing's.
        ui.WaitForEnds(2);
        while (slot.IsDrawing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(DrawThreadTest, StopRightAfterTheStartEndsAtTheFirstStopTest)
{
    CDrawingThreadSlot slot(&canvas);
    canvas.CloseGate();
    ASSERT_TRUE(slot.Start(params));
    canvas.WaitForEvent("background");
    // Stop runs on this thread while the gate is still closed; the gate opens only after Stop's
    // end event, so the drawing thread goes on only after the stop is asked for and ends at its
    // first stop test with nothing drawn.
    std::thread opener([&] {
        canvas.WaitForEvent("end");  // the Stop command's end of the drawing state
        canvas.OpenGate();
    });
    EXPECT_TRUE(slot.Stop());
    opener.join();
    // Nothing drawn and, below, no refresh text, since the drawing never finished.
    EXPECT_EQ(0u, slot.LastStats().elementsDrawn);
    for (const auto& e : canvas.Events())
        EXPECT_EQ(std::string::npos, e.find("Refresh")) << e;
}

TEST_F(DrawThreadTest, DestroyingTheSlotStopsAndWaits)
{
    // The gate is closed before the slot exists, so the slot is destroyed while its drawing is
    // paused and still unfinished.
    canvas.CloseGate();
    {
        CDrawingThreadSlot slot(&canvas);
        ASSERT_TRUE(slot.Start(params));
        canvas.WaitForEvent("background");
        ASSERT_TRUE(slot.TogglePause());
        canvas.OpenGate();
    }
    EXPECT_EQ(1u, canvas.Count("status2:drawing stopped"));
}

TEST_F(DrawThreadTest, TwoWalksOnTwoThreadsDrawWhatOneDraws)
{
    // Both walks share this canvas, the parameters and the model; only their devices are their
    // own.
    FakeCanvas quiet;
    CRasterDevice alone(300, 300);
    alone.Clear(kWhite);
    {
        CDrawWalk walk(alone, params, &quiet, nullptr);
        walk.DrawLayout();
    }
    CRasterDevice a(300, 300), b(300, 300);
    auto draw = [&](CRasterDevice* dev) {
        dev->Clear(kWhite);
        CDrawWalk walk(*dev, params, &quiet, nullptr);
        walk.DrawLayout();
    };
    // Both walks run at once over the same model; each picture must equal the one drawn alone, and
    // under ThreadSanitizer any race between them is reported.
    std::thread ta(draw, &a), tb(draw, &b);
    ta.join();
    tb.join();
    const size_t n = size_t(300) * 300;
    EXPECT_TRUE(std::equal(alone.GetPixels(), alone.GetPixels() + n, a.GetPixels()));
    EXPECT_TRUE(std::equal(alone.GetPixels(), alone.GetPixels() + n, b.GetPixels()));
}

TEST_F(DrawThreadTest, SynchronousPictureRunsTheSameStepsWithoutAStopTest)
{
    struct Case {
        bool grid, axes, origin;
        std::vector<std::string> steps;
    };
    // Each flag adds its step; a grid is followed by a second picture step, and the origin comes
    // after the axes.
    for (const Case& c : {Case{false, false, false, {"background", "picture"}},
                          Case{true, true, true, {"background", "picture", "grid", "picture", "axes", "origin"}},
                          Case{false, true, false, {"background", "picture", "axes"}}}) {
        FakeCanvas ui;
        params.drawGrid = c.grid;
        params.drawAxes = c.axes;
        params.drawOrigin = c.origin;
        CRasterDevice dev(300, 300);
        DrawStats stats;
        // No stop test is passed, so the picture is drawn to the end on the calling thread.
        EXPECT_TRUE(DrawCanvasPicture(dev, params, &ui, nullptr, &stats));
        EXPECT_EQ(c.steps, ui.Events());
        EXPECT_GT(stats.elementsDrawn, 30000u);
    }
}

TEST_F(DrawThreadTest, ASelectionIsEvaluatedOnTheDrawingThread)
{
    // The whole array in the window: every copy drawn is a hit of the one reference.
    params = MakeParams(doc, top, 300, 300, 1.0, -10, -10);
    params.selection.mode = SelectionQuery::kWindow;
    params.selection.minX = params.selection.minY = -1;
    params.selection.maxX = params.selection.maxY = 5000;
    CDrawingThreadSlot slot(&canvas);
    ASSERT_TRUE(slot.Start(params));
    canvas.WaitForEnds(1);
    while (slot.IsDrawing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    slot.Reap();
    ASSERT_GT(canvas.hits.size(), 500u);
    // The array is the top's first reference; every hit but the rectangle's must be it, hence the
    // count of all hits less one.
    const CGDSElement* ref = top->GetReferences()->at(0);
    size_t ofTheArray = 0;
    for (const auto& h : canvas.hits)
        ofTheArray += h.element == ref;
    EXPECT_EQ(canvas.hits.size() - 1, ofTheArray);  // and the own rectangle once
}

TEST(RefreshText, MinutesAndSecondsWithTwoDigits)
{
    // Negative seconds give zeros; 125 seconds are 2 minutes and 5 seconds.
    EXPECT_EQ("Refresh 00m:00s\n", FormatRefreshText(0));
    EXPECT_EQ("Refresh 00m:07s\n", FormatRefreshText(7));
    EXPECT_EQ("Refresh 02m:05s\n", FormatRefreshText(125));
    EXPECT_EQ("Refresh 00m:00s\n", FormatRefreshText(-3));
}

}  // namespace
