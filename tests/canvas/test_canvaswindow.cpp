// The canvas window: drawing on its thread into the picture, repaints without
// redrawing, zoom limits and history, resizes, pause and stop, teardown while drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <wx/frame.h>

#include "canvas/support_canvasdoc.h"
#include "drawing/drawthread.h"

using namespace canvastest;

namespace {

class CanvasTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // SetCanvasFrame hands back the frame installed before, kept here so TearDown can restore
        // it. Until then every canvas reports its status texts and drawing and history states to
        // the RecordingFrame the tests inspect.
        m_oldFrame = SetCanvasFrame(&frame);
    }
    void TearDown() override
    {
        // Canvases are children of these frames, so destroying the frames takes the canvases with
        // them.
        for (wxFrame* f : m_frames)
            f->Destroy();
        m_frames.clear();
        // Top-level Destroy runs when events are processed, so this pump lets each canvas go
        // before m_docs frees the document it points to.
        qvrtest::PumpEvents();
        m_docs.clear();  // documents outlive their canvases
        SetCanvasFrame(m_oldFrame);
        GuiTest::TearDown();
    }
    // A shown top-level window with a canvas filling it.
    CWBrevnorScrWindow* MakeCanvas(TestCanvasDoc* doc, wxSize size = wxSize(500, 400), bool pump = true)
    {
        auto* f = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, size);
        m_frames.push_back(f);
        // The canvas covers the whole client area of its frame, which owns it as a child window.
        auto* c = new CWBrevnorScrWindow(f, doc, wxPoint(0, 0), f->GetClientSize());
        f->Show();
        // Passing false returns the canvas before its first paint, so a test can drive that paint
        // itself and catch the drawing it starts.
        if (pump)
            qvrtest::PumpEvents();
        return c;
    }
    TestCanvasDoc* LoadDoc(const char* file)
    {
        // A failed load is reported without stopping the test; the returned pointer stays valid
        // because m_docs owns the document until TearDown.
        m_docs.push_back(std::make_unique<TestCanvasDoc>());
        EXPECT_TRUE(m_docs.back()->Load(TestFile(file))) << file;
        return m_docs.back().get();
    }

    // On one thread a big drawing lasts long enough to be caught while it runs.
    struct OneDrawingThread {
        // Sets QVR_DRAW_THREADS for exactly the object's lifetime, overwriting any value, and the
        // destructor removes it, so declaring the object as a local scopes the setting to one
        // test.
        OneDrawingThread() { setenv("QVR_DRAW_THREADS", "0", 1); }
        ~OneDrawingThread() { unsetenv("QVR_DRAW_THREADS"); }
    };

    RecordingFrame frame;
    std::vector<wxFrame*> m_frames;
    std::vector<std::unique_ptr<TestCanvasDoc>> m_docs;
    ICanvasFrame* m_oldFrame = nullptr;
};

TEST_F(CanvasTest, FirstDrawingEndsWithPixelsAndRepaintsDoNotRedraw)
{
    auto doc = LoadDoc("gds/ihp/S387.gds");
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    ASSERT_TRUE(WaitForDrawings(c, 1));
    EXPECT_EQ(c->GetDrawingsStarted(), 1);
    // More than 100 pixels of this colour shows the drawing left real content in the picture, not
    // just background.
    EXPECT_GT(CountInk(c->GetPictureImage(), wxColour(192, 192, 192)), 100);
    EXPECT_TRUE(c->HasBacking());
    EXPECT_FALSE(frame.drawingState);
    EXPECT_TRUE(frame.SawStatus("2:drawing...use Pause(F7)/Stop(F8).."));
    EXPECT_TRUE(frame.SawStatus("2:Refresh 00m:"));
    // The counter must stay zero: no style object may be created from the drawing thread.
    EXPECT_EQ(doc->stylesCreatedOffUiThread, 0);
    EXPECT_GT(c->GetFitScale(), 0);

    // Uncovering the window copies the picture: no new drawing.
    c->Refresh();
    // Update forces the paint now; the count staying at 1 proves a paint only copies the backing.
    c->Update();
    qvrtest::PumpEvents();
    EXPECT_EQ(c->GetDrawingsStarted(), 1);

    // A new background colour (the frame's preference push) redraws in it.
    c->SetBackgroundColour(wxColour(10, 20, 30));
    c->Refresh();
    // Pixel (0,0) is expected to hold the new background, so this second drawing used it.
    ASSERT_TRUE(WaitForDrawings(c, 2));
    const wxImage pic = c->GetPictureImage();
    EXPECT_EQ(pic.GetRed(0, 0), 10);
    EXPECT_EQ(pic.GetBlue(0, 0), 30);

    // An invalidation draws again, without fitting again.
    const double fit = c->GetFitScale();
    // ToggleText invalidates the picture; the unchanged fit scale afterwards shows invalidation
    // redraws at the current view instead of fitting again.
    c->ToggleText();
    ASSERT_TRUE(WaitForDrawings(c, 3));
    EXPECT_EQ(c->GetDrawingsStarted(), 3);
    EXPECT_EQ(c->GetFitScale(), fit);
}

TEST_F(CanvasTest, NothingIsDrawnBeforeTheDocumentIsLoadedOrWithOnlyLoad)
{
    auto doc = LoadDoc("gds/klayout/t11.gds");
    // With loaded false no drawing may start; with onlyLoad on the frame none may start either,
    // even after Invalidate.
    doc->loaded = false;
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    qvrtest::PumpEvents(5);
    EXPECT_EQ(c->GetDrawingsStarted(), 0);
    frame.onlyLoad = true;
    doc->loaded = true;
    c->Invalidate();
    qvrtest::PumpEvents(5);
    EXPECT_EQ(c->GetDrawingsStarted(), 0);
    frame.onlyLoad = false;
    c->Invalidate();
    ASSERT_TRUE(WaitForDrawings(c, 1));
}

TEST_F(CanvasTest, ZoomHistoryAndLimits)
{
    auto doc = LoadDoc("gds/klayout/t9.gds");
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    ASSERT_TRUE(WaitForDrawings(c, 1));
    // sx after the first drawing is the fitted scale, compared again after FitToWindow.
    const double fitted = c->GetCurrentTransformer().sx;

    ASSERT_TRUE(c->ZoomIn());
    ASSERT_TRUE(WaitForDrawings(c, 2));
    ASSERT_TRUE(c->ZoomIn());
    ASSERT_TRUE(WaitForDrawings(c, 3));
    const double second = c->GetCurrentTransformer().sx;
    // Worked history: fit(0), in(1), in(2); ZoomPrevious moves to index 1, ZoomOut inserts after
    // it at index 2 and keeps the later zoom-in, giving size 4, and ZoomNext then lands on that
    // kept entry, so sx equals second and next is disabled.
    c->ZoomPrevious();
    ASSERT_TRUE(c->ZoomOut());
    ASSERT_TRUE(WaitForDrawings(c, 4));  // one drawing for both
    EXPECT_EQ(c->GetZoomHistory().Size(), 4);
    EXPECT_EQ(c->GetZoomHistory().Index(), 2);
    EXPECT_TRUE(frame.previousEnabled);
    EXPECT_TRUE(frame.nextEnabled);
    c->ZoomNext();
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, second);
    EXPECT_FALSE(frame.nextEnabled);
    ASSERT_TRUE(WaitForDrawings(c, 5));

    // At the document's maximum nothing is pushed, yet the canvas redraws.
    doc->maxScale = c->GetCurrentTransformer().sx * 1.5;
    const int started = c->GetDrawingsStarted();
    EXPECT_FALSE(c->ZoomIn());
    EXPECT_EQ(c->GetZoomHistory().Size(), 4);
    ASSERT_TRUE(WaitForDrawings(c, started + 1));
    EXPECT_EQ(c->GetDrawingsStarted(), started + 1);
    // Likewise a minimum at 0.75 times the current scale makes ZoomOut refuse while the canvas
    // still redraws.
    doc->minScale = c->GetCurrentTransformer().sx * 0.75;
    EXPECT_FALSE(c->ZoomOut());
    EXPECT_EQ(c->GetZoomHistory().Size(), 4);
    ASSERT_TRUE(WaitForDrawings(c, started + 2));

    // Fit starts a new history.
    c->FitToWindow();
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, fitted);
    EXPECT_FALSE(frame.previousEnabled);
    ASSERT_TRUE(WaitForDrawings(c, started + 3));
}

TEST_F(CanvasTest, EnlargingResizeRedrawsAndShrinkingDoesNotAlsoWhileDrawing)
{
    auto doc = LoadDoc("gds/klayout/t10.gds");
    CWBrevnorScrWindow* c = MakeCanvas(doc, wxSize(400, 300));
    ASSERT_TRUE(WaitForDrawings(c, 1));
    // Both smaller sizes fit inside the 400x300 picture, so the backing is kept and no drawing
    // starts; only the 450 width goes beyond it.
    c->SetSize(300, 200);
    qvrtest::PumpEvents(5);
    EXPECT_EQ(c->GetDrawingsStarted(), 1);
    EXPECT_TRUE(c->HasBacking());
    c->SetSize(350, 260);  // still inside the picture
    qvrtest::PumpEvents(5);
    EXPECT_EQ(c->GetDrawingsStarted(), 1);
    c->SetSize(450, 260);
    c->Update();
    ASSERT_TRUE(WaitForDrawings(c, 2));
    EXPECT_EQ(c->GetDrawingsStarted(), 2);
    EXPECT_EQ(c->GetPictureImage().GetWidth(), c->GetClientSize().x);

    // The same while a drawing is under way (held paused): shrinking lets it go on,
    // enlarging ends it for one of the new size.
    const OneDrawingThread oneThread;
    auto big = LoadDoc("gds/orfs/sky130_sram_1rw1r_44x64_8.gds");
    CWBrevnorScrWindow* d = MakeCanvas(big, wxSize(900, 700));
    ASSERT_TRUE(WaitForDrawings(d, 1));
    // Still under way once events have run; one that ended before the pause reached
    // it is tried again.
    for (int attempt = 0; attempt < 5 && !d->IsDrawingPaused(); ++attempt) {
        ASSERT_TRUE(WaitForDrawings(d, d->GetDrawingsStarted()));
        const int before = d->GetDrawingsStarted();
        d->Invalidate();
        ASSERT_TRUE(WaitFor([&] {
            d->Update();
            return d->GetDrawingsStarted() > before;
        }));
        if (d->TogglePauseDrawing())
            qvrtest::PumpEvents(3);
    }
    ASSERT_TRUE(d->IsDrawingPaused());
    const int started = d->GetDrawingsStarted();
    const wxSize size = d->GetClientSize();
    // Shrinking by 100 each way keeps the paused drawing alive; growing 50 wider (though 40
    // shorter) ends it and starts one whose picture matches the new client size.
    d->SetSize(size.x - 100, size.y - 100);
    qvrtest::PumpEvents(5);
    EXPECT_TRUE(d->IsDrawingPaused());
    EXPECT_EQ(d->GetDrawingsStarted(), started);
    d->SetSize(size.x + 50, size.y - 40);
    d->Update();
    ASSERT_TRUE(WaitForDrawings(d, started + 1));
    EXPECT_EQ(d->GetDrawingsStarted(), started + 1);
    EXPECT_EQ(d->GetPictureImage().GetSize(), d->GetClientSize());
}

TEST_F(CanvasTest, ZoomingFarInDrawsWithoutOverflow)
{
    auto doc = LoadDoc("gds/klayout/texts.gds");
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    ASSERT_TRUE(WaitForDrawings(c, 1));
    // Extreme scales of 1e9 and then 0 must still finish a drawing each. After the zero scale, the
    // visible box is expected to extend past both x ends of the document's extent.
    c->ZoomToScale(1e9);
    c->Invalidate();
    ASSERT_TRUE(WaitForDrawings(c, 2));
    c->ZoomToScale(0);
    c->Invalidate();
    ASSERT_TRUE(WaitForDrawings(c, 3));
    double box[4];
    c->GetVisibleWorldRect(box);
    EXPECT_LT(box[0], doc->extent[0]);
    EXPECT_GT(box[2], doc->extent[2]);
}

TEST_F(CanvasTest, FailedThreadStartLeavesTheCanvasUsable)
{
    auto doc = LoadDoc("gds/klayout/t11.gds");
    // The argument selects which step of starting fails. The test pairs 2 with the log "Can't
    // start drawing!" and 1 with "Can't create draw!", and 0 lets the next drawing run with
    // content.
    CWUlventThd::FailNextForTest(2);
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    ASSERT_TRUE(WaitFor([&] { return qvrtest::Logs().Contains("Can't start drawing!"); }));
    EXPECT_FALSE(c->IsDrawing());
    EXPECT_FALSE(frame.drawingState);
    CWUlventThd::FailNextForTest(1);
    c->Invalidate();
    ASSERT_TRUE(WaitFor([&] { return qvrtest::Logs().Contains("Can't create draw!"); }));
    EXPECT_FALSE(c->IsDrawing());
    CWUlventThd::FailNextForTest(0);
    c->Invalidate();
    ASSERT_TRUE(WaitForDrawings(c, 1));
    EXPECT_GT(CountInk(c->GetPictureImage(), wxColour(192, 192, 192)), 0);
}

TEST_F(CanvasTest, PauseResumeAndStop)
{
    const OneDrawingThread oneThread;
    auto doc = LoadDoc("gds/orfs/sky130_sram_1rw1r_44x64_8.gds");
    // No pump here, so the first paint happens inside the wait below, and the drawing can be
    // paused right after it starts.
    CWBrevnorScrWindow* c = MakeCanvas(doc, wxSize(900, 700), false);
    // The first paint starts the drawing; pause it at once.
    ASSERT_TRUE(WaitFor([&] {
        c->Update();
        return c->GetDrawingsStarted() == 1;
    }));
    ASSERT_TRUE(c->IsDrawing());
    {
        ASSERT_TRUE(c->TogglePauseDrawing());
        EXPECT_TRUE(c->IsDrawingPaused());
        EXPECT_TRUE(frame.SawStatus("2:drawing paused..use (F7) to resume"));
        // Stopping a paused drawing ends it at once, and the partial picture stays as the backing.
        ASSERT_TRUE(c->StopDrawing());
        EXPECT_FALSE(c->IsDrawing());
        EXPECT_FALSE(frame.drawingState);
        EXPECT_TRUE(frame.SawStatus("2:drawing stopped"));
        EXPECT_TRUE(c->HasBacking());  // the part drawn so far stays
    }
    // With no drawing under way, both pause and stop report false.
    EXPECT_FALSE(c->TogglePauseDrawing());
    EXPECT_FALSE(c->StopDrawing());
    // A late end report of the stopped drawing changes nothing.
    qvrtest::PumpEvents(5);
    EXPECT_FALSE(c->IsDrawing());
}

TEST_F(CanvasTest, ClosingOneCanvasWhileBothDrawIsClean)
{
    auto big = LoadDoc("gds/orfs/sky130_sram_1rw1r_44x64_8.gds");
    auto other = LoadDoc("gds/ihp/S540_S565.gds");
    CWBrevnorScrWindow* a = MakeCanvas(big, wxSize(900, 700));
    CWBrevnorScrWindow* b = MakeCanvas(other, wxSize(900, 700));
    ASSERT_TRUE(WaitFor([&] { return a->GetDrawingsStarted() == 1 && b->GetDrawingsStarted() == 1; }));
    // Close the first window (and with it its canvas) while it may still draw.
    wxFrame* fa = m_frames[0];
    m_frames.erase(m_frames.begin());
    // A plain delete tears the canvas down immediately, while its drawing may still run, instead
    // of waiting for the event loop.
    delete fa;
    m_docs.erase(m_docs.begin());  // the closed document goes too
    ASSERT_TRUE(WaitForDrawings(b, 1));
    EXPECT_GT(CountInk(b->GetPictureImage(), wxColour(192, 192, 192)), 100);
}

TEST_F(CanvasTest, SynchronousDrawingMatchesTheThreadedPicture)
{
    auto doc = LoadDoc("gds/klayout/t9.gds");
    CWBrevnorScrWindow* c = MakeCanvas(doc);
    ASSERT_TRUE(WaitForDrawings(c, 1));
    const wxImage threaded = c->GetPictureImage();
    // Clearing the statuses leaves SawStatus only the synchronous drawing's texts, which read
    // "drawing..." rather than the threaded prompt.
    frame.status.clear();
    // SetProgressive(false) makes the drawing synchronous; Update triggers the paint that performs
    // it.
    c->SetProgressive(false);
    c->Invalidate();
    c->Update();
    ASSERT_TRUE(WaitForDrawings(c, 2));
    const wxImage sync = c->GetPictureImage();
    ASSERT_EQ(threaded.GetWidth(), sync.GetWidth());
    ASSERT_EQ(threaded.GetHeight(), sync.GetHeight());
    // Compares the RGB bytes of both pictures, width times height times 3 bytes; for example, a
    // 480x360 picture is 518400 bytes.
    EXPECT_EQ(0, memcmp(threaded.GetData(), sync.GetData(), size_t(sync.GetWidth()) * sync.GetHeight() * 3));
    EXPECT_TRUE(frame.SawStatus("2:drawing..."));
    EXPECT_TRUE(frame.SawStatus("2:Refresh 00m:"));
}

}  // namespace
