// Mouse gestures of the canvas in the navigation modes: panning by a drag,
// zoom boxes and clicks, zooming out by the press point, the rubber band and
// the presses that must be ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/frame.h>

#include "canvas/support_canvasdoc.h"

using namespace canvastest;

namespace {

int g_mode = 0;
int TestMode()
{
    return g_mode;
}

class PanTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_oldFrame = SetCanvasFrame(&frame);
        CWBrevnorScrWindow::SetMouseModeSource(&TestMode);
        g_mode = 0;
    }
    void TearDown() override
    {
        CWBrevnorScrWindow::SetMouseModeSource(nullptr);
        if (m_frame)
            m_frame->Destroy();
        qvrtest::PumpEvents();
        m_doc.reset();
        SetCanvasFrame(m_oldFrame);
        GuiTest::TearDown();
    }
    // A drawn canvas showing t9.gds.
    CWBrevnorScrWindow* MakeCanvas()
    {
        m_doc = std::make_unique<TestCanvasDoc>();
        EXPECT_TRUE(m_doc->Load(TestFile("gds/klayout/t9.gds")));
        m_frame = new wxFrame(nullptr, wxID_ANY, "pan", wxDefaultPosition, wxSize(500, 400));
        auto* c = new CWBrevnorScrWindow(m_frame, m_doc.get(), wxPoint(0, 0), m_frame->GetClientSize());
        m_frame->Show();
        qvrtest::PumpEvents();
        EXPECT_TRUE(WaitForDrawings(c, 1));
        return c;
    }
    static void Send(CWBrevnorScrWindow* c, wxEventType type, int x, int y, bool leftHeld)
    {
        wxMouseEvent ev(type);
        ev.SetEventObject(c);
        ev.SetPosition(wxPoint(x, y));
        ev.m_leftDown = leftHeld;
        c->ProcessWindowEvent(ev);
    }
    static void Press(CWBrevnorScrWindow* c, int x, int y) { Send(c, wxEVT_LEFT_DOWN, x, y, true); }
    static void Drag(CWBrevnorScrWindow* c, int x, int y) { Send(c, wxEVT_MOTION, x, y, true); }
    static void Release(CWBrevnorScrWindow* c, int x, int y) { Send(c, wxEVT_LEFT_UP, x, y, false); }
    // A whole gesture from a drawn picture; waits for the drawing it starts.
    void Gesture(CWBrevnorScrWindow* c, wxPoint from, wxPoint to)
    {
        ASSERT_FALSE(c->IsDrawing());
        const int finished = c->GetDrawingsFinished();
        Press(c, from.x, from.y);
        if (to != from)
            Drag(c, to.x, to.y);
        Release(c, to.x, to.y);
        EXPECT_FALSE(c->IsGestureUnderWay());
        EXPECT_FALSE(c->IsRubberBandShown());
        ASSERT_TRUE(WaitForDrawings(c, finished + 1));
    }

    RecordingFrame frame;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<TestCanvasDoc> m_doc;
    ICanvasFrame* m_oldFrame = nullptr;
};

TEST_F(PanTest, PanDragPushesTheTranslationAndPreviousViewReturns)
{
    CWBrevnorScrWindow* c = MakeCanvas();
    g_mode = 3;
    const CViewTransformer before = c->GetCurrentTransformer();
    const int started = c->GetDrawingsStarted();

    Press(c, 100, 100);
    EXPECT_TRUE(c->IsGestureUnderWay());
    EXPECT_FALSE(c->IsRubberBandShown());
    Drag(c, 130, 115);
    EXPECT_TRUE(c->IsRubberBandShown());
    // The band is temporary: the picture is neither redrawn nor changed by it.
    qvrtest::PumpEvents();
    EXPECT_EQ(c->GetDrawingsStarted(), started);
    EXPECT_TRUE(c->HasBacking());
    Drag(c, 160, 130);
    EXPECT_TRUE(c->IsRubberBandShown());
    Release(c, 160, 130);
    EXPECT_FALSE(c->IsGestureUnderWay());
    EXPECT_FALSE(c->IsRubberBandShown());

    const CZoomHistory& h = c->GetZoomHistory();
    ASSERT_EQ(h.Size(), 2);
    EXPECT_EQ(h.Index(), 1);
    const CViewTransformer& now = c->GetCurrentTransformer();
    EXPECT_DOUBLE_EQ(now.sx, before.sx);
    EXPECT_DOUBLE_EQ(now.sy, before.sy);
    EXPECT_DOUBLE_EQ(now.tx, before.tx + 60);
    EXPECT_DOUBLE_EQ(now.ty, before.ty + 30);
    EXPECT_TRUE(frame.previousEnabled);
    EXPECT_FALSE(frame.nextEnabled);
    ASSERT_TRUE(WaitForDrawings(c, 2));
    EXPECT_EQ(c->GetDrawingsStarted(), started + 1);

    c->ZoomPrevious();
    EXPECT_EQ(c->GetZoomHistory().Index(), 0);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, before.ty);
    EXPECT_TRUE(frame.nextEnabled);
    ASSERT_TRUE(WaitForDrawings(c, 3));

    // A new pan goes in right after the current entry; the later one stays.
    Gesture(c, wxPoint(200, 200), wxPoint(190, 230));
    ASSERT_EQ(c->GetZoomHistory().Size(), 3);
    EXPECT_EQ(c->GetZoomHistory().Index(), 1);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx - 10);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, before.ty + 30);
    EXPECT_TRUE(frame.nextEnabled);
}

TEST_F(PanTest, ReleaseAwayFromTheLastMotionPansToTheReleaseAndLeavesNoBand)
{
    CWBrevnorScrWindow* c = MakeCanvas();
    g_mode = 3;
    const CViewTransformer before = c->GetCurrentTransformer();
    Press(c, 100, 100);
    Drag(c, 120, 110);
    Release(c, 160, 130);
    EXPECT_FALSE(c->IsRubberBandShown());
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx + 60);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, before.ty + 30);
    ASSERT_TRUE(WaitForDrawings(c, 2));

    // A drag beyond the window is held at its edge.
    const wxSize cs = c->GetClientSize();
    const CViewTransformer mid = c->GetCurrentTransformer();
    Gesture(c, wxPoint(10, 20), wxPoint(cs.x + 500, -300));
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, mid.tx + cs.x - 10);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, mid.ty - 20);
}

TEST_F(PanTest, ZoomInBoxesAndClicks)
{
    CWBrevnorScrWindow* c = MakeCanvas();
    g_mode = 1;
    const wxSize cs = c->GetClientSize();
    const int w = cs.x, h = cs.y;
    const CViewTransformer base = c->GetCurrentTransformer();

    struct Case {
        const char* name;
        wxPoint from, to;
        wxPoint boxMin;  // box corner that goes to the client origin
        int boxW, boxH;  // box size in pixels
    };
    const Case cases[] = {
        {"box", {100, 100}, {100 + w / 2 - 1, 100 + h / 2 - 1}, {100, 100}, w / 2, h / 2},
        {"box drawn backwards", {100 + w / 2 - 1, 100 + h / 2 - 1}, {100, 100}, {100, 100}, w / 2, h / 2},
        {"click", {w / 2, h / 2}, {w / 2, h / 2}, {w / 2 - w / 4, h / 2 - h / 4}, 2 * (w / 4) + 1, 2 * (h / 4) + 1},
        {"click by the top-left corner", {10, 5}, {10, 5}, {0, 0}, 10 + w / 4 + 1, 5 + h / 4 + 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Gesture(c, k.from, k.to);
        const double s = std::min(double(w) / k.boxW, double(h) / k.boxH);
        const CViewTransformer& now = c->GetCurrentTransformer();
        EXPECT_DOUBLE_EQ(now.sx, s * base.sx);
        EXPECT_DOUBLE_EQ(now.sy, s * base.sy);
        EXPECT_NEAR(now.tx, s * base.tx - s * k.boxMin.x, 1e-9 * std::abs(now.tx) + 1e-9);
        EXPECT_NEAR(now.ty, s * base.ty - s * k.boxMin.y, 1e-9 * std::abs(now.ty) + 1e-9);
        // Back to the base entry for the next case.
        const int finished = c->GetDrawingsFinished();
        c->ZoomPrevious();
        ASSERT_DOUBLE_EQ(c->GetCurrentTransformer().sx, base.sx);
        ASSERT_TRUE(WaitForDrawings(c, finished + 1));
    }
    // Each push went in right after the base entry; none replaced another.
    EXPECT_EQ(c->GetZoomHistory().Size(), 5);
    EXPECT_EQ(c->GetZoomHistory().Index(), 0);
}

TEST_F(PanTest, ZoomOutDependsOnThePressPointOnlyAndIgnoresTheDocumentLimits)
{
    CWBrevnorScrWindow* c = MakeCanvas();
    g_mode = 2;
    const wxSize cs = c->GetClientSize();
    const double w = cs.x, h = cs.y;
    const CViewTransformer base = c->GetCurrentTransformer();
    // The document refuses every zoom of its own commands; these pushes have no limits.
    m_doc->minScale = base.sx * 0.999999;

    Gesture(c, wxPoint(0, 0), wxPoint(300, 250));
    double k = std::min(w / (w + 1), h / (h + 1));
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, k * base.sx);
    EXPECT_NEAR(c->GetCurrentTransformer().tx, k * base.tx, 1e-9);

    const CViewTransformer mid = c->GetCurrentTransformer();
    Gesture(c, wxPoint(50, 40), wxPoint(50, 40));
    k = std::min(w / (w + 101), h / (h + 81));
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, k * mid.sx);
    EXPECT_NEAR(c->GetCurrentTransformer().tx, k * mid.tx + k * 50, 1e-9);
    EXPECT_NEAR(c->GetCurrentTransformer().ty, k * mid.ty + k * 40, 1e-9);
    EXPECT_EQ(c->GetZoomHistory().Size(), 3);
}

TEST_F(PanTest, PressesThatStartNothing)
{
    CWBrevnorScrWindow* c = MakeCanvas();
    auto tryGesture = [c] {
        Press(c, 100, 100);
        Drag(c, 160, 130);
        Release(c, 160, 130);
    };
    // Browse mode ignores presses but still shows where the pointer is.
    g_mode = 0;
    frame.status.clear();
    tryGesture();
    EXPECT_FALSE(c->IsGestureUnderWay());
    EXPECT_FALSE(c->IsRubberBandShown());
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    EXPECT_TRUE(frame.SawStatus("0:("));

    // Modes without gestures of their own yet: nothing either.
    g_mode = 5;
    tryGesture();
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);

    // No frame to take a mode from: the mouse is ignored.
    CWBrevnorScrWindow::SetMouseModeSource(nullptr);
    g_mode = 3;
    tryGesture();
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    CWBrevnorScrWindow::SetMouseModeSource(&TestMode);

    // While the picture is being drawn a press starts no gesture.
    c->Invalidate();
    c->Update();
    qvrtest::PumpEvents(1);
    if (c->IsDrawing()) {
        tryGesture();
        EXPECT_FALSE(c->IsGestureUnderWay());
        EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    }
    ASSERT_TRUE(WaitFor([c] { return !c->IsDrawing(); }));

    // A click in pan mode pans by nothing.
    const CViewTransformer before = c->GetCurrentTransformer();
    Gesture(c, wxPoint(70, 70), wxPoint(70, 70));
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, before.ty);
}

}  // namespace
