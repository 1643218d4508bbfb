// The canvas draws what draw_bench draws: the same file at the same size and
// placement gives the same pixels (as ink against each picture's background).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <wx/frame.h>
#include <wx/image.h>

#include "canvas/support_canvasdoc.h"

using namespace canvastest;

namespace {

// Uses the GUI fixture, since this test needs a live wx frame and an event loop.
class CanvasVsBenchTest : public qvrtest::GuiTest {};

TEST_F(CanvasVsBenchTest, CanvasPictureMatchesDrawBench)
{
#ifndef QVR_DRAW_BENCH
    // Without the draw_bench path there is nothing to compare against.
    GTEST_SKIP() << "draw_bench is not built";
#else
    RecordingFrame frame;
    frame.axes = false;
    frame.minFeature = 1;
    // The recording frame is installed for the whole test; the previous one is restored at the
    // end.
    ICanvasFrame* old = SetCanvasFrame(&frame);
    TestCanvasDoc doc;
    const std::string file = TestFile("gds/gds3d/example.gds");
    ASSERT_TRUE(doc.Load(file));
    auto* f = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(640, 520));
    auto* c = new CWBrevnorScrWindow(f, &doc, wxPoint(0, 0), f->GetClientSize());
    f->Show();
    // The first drawing is the fit view; its transform becomes zoom history entry 0.
    ASSERT_TRUE(WaitForDrawings(c, 1));

    // Place the layout as draw_bench does: 0.98 of the fit, centred.
    const int cw = c->GetClientSize().x, ch = c->GetClientSize().y;
    // Clamped so that an empty or flat layout never gives a zero width or height.
    const double bw = std::max(doc.extent[2] - doc.extent[0], 1e-9);
    const double bh = std::max(doc.extent[3] - doc.extent[1], 1e-9);
    const double s = c->GetFitScale();
    // Layout height in whole pixels at the fit scale; the vertical offset is built from this
    // truncated value.
    const double lh = std::trunc(s * bh);
    const CViewTransformer& fit = c->GetZoomHistory().At(0);
    CViewTransformer a;
    a.sx = a.sy = 0.98;
    // Centres a layout 0.98·s·bw pixels wide. For example, with cw 640 and s·bw 600: (640 − 588)/2
    // = 26, minus 0.98 of the fit's own shift.
    a.tx = (cw - 0.98 * s * bw) / 2 - 0.98 * fit.tx;
    a.ty = (ch + 0.98 * s * bh) / 2 - 0.98 * lh - 0.98 * fit.ty;
    c->PushZoom(a);
    c->Invalidate();
    ASSERT_TRUE(WaitForDrawings(c, 2));
    const wxImage canvasPic = c->GetPictureImage();

    const wxString png = qvrtest::TestHome() + "/bench.png";
    // Runs draw_bench at the canvas's client size with the same minimum feature size and discards
    // its standard output.
    const wxString cmd = wxString::Format("\"%s\" \"%s\" --size %dx%d --minfeature 1 --png \"%s\" > /dev/null",
                                          QVR_DRAW_BENCH, file, cw, ch, png);
    ASSERT_EQ(std::system(cmd.utf8_str()), 0);
    // PNG loading needs the image handlers registered.
    wxInitAllImageHandlers();
    wxImage benchPic;
    ASSERT_TRUE(benchPic.LoadFile(png, wxBITMAP_TYPE_PNG));
    // The pixel loop below walks both buffers in step, so the sizes must match exactly.
    ASSERT_EQ(benchPic.GetWidth(), canvasPic.GetWidth());
    ASSERT_EQ(benchPic.GetHeight(), canvasPic.GetHeight());

    long inkCanvas = 0, inkBench = 0, differ = 0;
    const unsigned char* p = canvasPic.GetData();
    const unsigned char* q = benchPic.GetData();
    // Three bytes per RGB pixel over cw·ch pixels.
    for (long i = 0, n = long(cw) * ch; i < n; ++i, p += 3, q += 3) {
        // Ink is judged against each picture's own background: grey on the canvas and white in
        // draw_bench.
        const bool ic = !(p[0] == 192 && p[1] == 192 && p[2] == 192);
        const bool ib = !(q[0] == 255 && q[1] == 255 && q[2] == 255);
        inkCanvas += ic;
        inkBench += ib;
        differ += ic != ib;
    }
    EXPECT_GT(inkBench, 1000);
    // Fewer than 1% of draw_bench's ink pixels may differ; for example, 20000 ink pixels allow at
    // most 199 differing ones.
    EXPECT_LT(double(differ), 0.01 * double(inkBench)) << inkCanvas << " vs " << inkBench;
    // Pumping events lets the frame really be deleted before the recording frame it uses goes out
    // of scope.
    f->Destroy();
    qvrtest::PumpEvents();
    SetCanvasFrame(old);
#endif
}

}  // namespace
