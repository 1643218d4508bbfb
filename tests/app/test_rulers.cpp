// Measuring rulers on the real application's canvas with a synthesized mouse, the grid
// commands and their dialog, and the Go To dialog with what a user may type.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/wbrevnordoc.h"
#include "canvas/axis.h"
#include "canvas/rulersnap.h"
#include "dialogs/wdlggotolocation.h"
#include "dialogs/wdlggridoptions.h"
#include "support_frametest.h"

namespace {

using qvrtest::Dialogs;
using qvrtest::WaitFor;

const wxColour kRuler(1, 254, 3);  // a colour no layer of the square has

class RulerTest : public qvrtest::CanvasFrameTest {
protected:
    void SetUp() override
    {
        CanvasFrameTest::SetUp();
        saved = GetRulerSnapOptions();
        savedColour = frame->GetRulerColour();
        frame->SetRulerColour(kRuler);
        c = OpenPath(qvrtest::WriteSquareLayout("square.gds", "SQ"));
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Drawn());
        Send(ID_TOOL_RULER);
    }
    void TearDown() override
    {
        GetRulerSnapOptions() = saved;
        frame->SetRulerColour(savedColour);
        frame->m_drawGrid = false;
        frame->m_gridSpacing = 10.0f;
        frame->m_progressivePaint = true;
        Dialogs().SetResponder(nullptr);
        CanvasFrameTest::TearDown();
    }
    void NoSnapping() { GetRulerSnapOptions() = RulerSnapOptions{false, false}; }
    // Pixels of the ruler colour.
    static long RulerInk(const wxImage& img)
    {
        long n = 0;
        const unsigned char* d = img.GetData();
        for (long i = 0, e = long(img.GetWidth()) * img.GetHeight(); i < e; ++i, d += 3)
            n += d[0] == kRuler.Red() && d[1] == kRuler.Green() && d[2] == kRuler.Blue();
        return n;
    }

    RulerSnapOptions saved;
    wxColour savedColour;
};

TEST_F(RulerTest, RulersMeasureAlongTheirDirectionFromTheirStart)
{
    NoSnapping();
    const double pixel = 1.0 / (c->GetFitScale() * c->GetCurrentTransformer().sx);  // user units per pixel
    struct Case {
        const char* what;
        double sx, sy, ex, ey;
        bool vertical, negative;
        double length;
    };
    const Case cases[] = {
        {"left to right", 1, 2, 9, 2, false, false, 8},
        {"right to left", 9, 4, 1, 4, false, true, 8},
        {"mostly right, a little up", 1, 6, 9, 7, false, false, 8},
        {"down", 5, 9, 4.5, 1, true, true, 8},
    };
    size_t count = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const wxPoint from = Px(k.sx, k.sy), to = Px(k.ex, k.ey);
        Mouse(wxEVT_LEFT_DOWN, from, true);
        Mouse(wxEVT_MOTION, to, true);
        // While dragged the ruler is temporary and its length stands in status field 0.
        ASSERT_NE(c->GetTemporaryRuler(), nullptr);
        EXPECT_EQ(Status(0), wxString(c->GetTemporaryRuler()->LengthText()));
        Mouse(wxEVT_LEFT_UP, to, false);
        EXPECT_EQ(c->GetTemporaryRuler(), nullptr);
        ASSERT_EQ(c->GetRulerCount(), ++count);
        const CRulerAxis* r = c->GetRuler(count - 1);
        EXPECT_EQ(r->IsVertical(), k.vertical);
        EXPECT_EQ(r->Low() < 0, k.negative);
        EXPECT_NEAR(r->Length(), k.length, 2 * pixel);
    }
    // The rulers are drawn over the picture, never into it.
    EXPECT_GT(RulerInk(c->GetShownImage()), 100);
    EXPECT_EQ(RulerInk(c->GetPictureImage()), 0);
}

TEST_F(RulerTest, EndsSnapToTheGridAndToTheSquare)
{
    // The grid alone: (1.2, 0.9) and (6.8, 1.1) measure exactly 6 um between (1, 1) and (7, 1).
    GetRulerSnapOptions() = RulerSnapOptions{true, false};
    frame->m_drawGrid = true;
    frame->m_gridSpacing = 1.0f;
    frame->ApplyDisplaySettingsToViews();
    ASSERT_TRUE(Drawn());
    Drag(Px(1.2, 0.9), Px(6.8, 1.1));
    ASSERT_EQ(c->GetRulerCount(), 1u);
    EXPECT_DOUBLE_EQ(c->GetRuler(0)->StartX(), 1);
    EXPECT_DOUBLE_EQ(c->GetRuler(0)->EndX(), 7);
    EXPECT_EQ(c->GetRuler(0)->LengthText(), "6");

    // Hidden, the grid snaps nothing even with its option on; the square's edge does.
    frame->m_drawGrid = false;
    GetRulerSnapOptions() = RulerSnapOptions{true, true};
    Drag(Px(3.3, 5), Px(10.4, 5));
    ASSERT_EQ(c->GetRulerCount(), 2u);
    EXPECT_DOUBLE_EQ(c->GetRuler(1)->EndX(), 10);
    EXPECT_DOUBLE_EQ(c->GetRuler(1)->StartX(), 0);  // the left edge is nearer than the top
}

TEST_F(RulerTest, EndsSnapToPlacedBoxesNotToTheTopStructuresOwn)
{
    // TOP: the square 0..10, its own BOX at 20..30 and CELL placed at (40, 0), whose BOX
    // spans 0..10 (user units of a micrometre).
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    auto box = [&g](int x0, int x1) {
        g.None(45).I16(13, {1}).I16(46, {0}).I32(16, {x0, 0, x0, 10000, x1, 10000, x1, 0, x0, 0}).None(17);
    };
    g.Struct("TOP");
    g.Boundary(1, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0});
    box(20000, 30000);
    g.SRef("CELL", 40000, 0);
    g.EndStruct();
    g.Struct("CELL");
    box(0, 10000);
    g.EndStruct();
    g.End();
    const std::string path = std::string((qvrtest::TestHome() + "/boxes.gds").fn_str());
    gdstest::WriteFile(path, g.b);
    c = OpenPath(path);
    ASSERT_NE(c, nullptr);
    m_drawings = 0;
    ASSERT_TRUE(Drawn());
    GetRulerSnapOptions() = RulerSnapOptions{false, true};
    // From beside the top's own box to beside the placed one: the start goes to the square.
    Drag(Px(20.5, 5), Px(40.5, 5));
    ASSERT_EQ(c->GetRulerCount(), 1u);
    EXPECT_DOUBLE_EQ(c->GetRuler(0)->StartX(), 10);
    EXPECT_DOUBLE_EQ(c->GetRuler(0)->EndX(), 40);
}

TEST_F(RulerTest, ClicksLeaveNoRulerAndRemovingNeedsNoNewDrawing)
{
    NoSnapping();
    // Two presses without a drag: nothing.
    for (int i = 0; i < 2; ++i) {
        Mouse(wxEVT_LEFT_DOWN, Px(5, 5), true);
        Mouse(wxEVT_LEFT_UP, Px(5, 5), false);
    }
    EXPECT_EQ(c->GetRulerCount(), 0u);

    // Without progressive painting the picture is drawn on this thread; the rulers still
    // stay out of it, so removing them shows the picture as it was without drawing it.
    frame->m_progressivePaint = false;
    frame->ApplyDisplaySettingsToViews();
    c->Update();
    ASSERT_TRUE(Drawn());
    const wxImage plain = c->GetShownImage();
    Drag(Px(1, 2), Px(9, 2));
    Drag(Px(2, 1), Px(2, 9));
    ASSERT_EQ(c->GetRulerCount(), 2u);
    const long two = RulerInk(c->GetShownImage());
    EXPECT_GT(two, 0);
    const int drawings = c->GetDrawingsFinished();

    Send(ID_TOOL_RULER_REMOVE_LAST);
    EXPECT_EQ(c->GetRulerCount(), 1u);
    const long one = RulerInk(c->GetShownImage());
    EXPECT_GT(one, 0);
    EXPECT_LT(one, two);
    Send(ID_CLEAR_RULERS);
    EXPECT_EQ(c->GetRulerCount(), 0u);
    qvrtest::PumpEvents();
    EXPECT_EQ(c->GetDrawingsFinished(), drawings);
    const wxImage shown = c->GetShownImage();
    ASSERT_EQ(shown.GetWidth(), plain.GetWidth());
    EXPECT_EQ(0, memcmp(shown.GetData(), plain.GetData(), size_t(plain.GetWidth()) * plain.GetHeight() * 3));
    // Remove Last with no ruler left does nothing.
    Send(ID_REMOVE_LAST_RULER);
    EXPECT_EQ(c->GetRulerCount(), 0u);
}

// ------------------------------------------------------------------ grid

// Types `text` into the Grid Options dialog and presses its OK; answers what the dialog
// ended with (0 while it stays open).
int TypeAndPressOK(wxDialog* dlg, const wxString& text)
{
    wxTextCtrl* field = XRCCTRL(*dlg, "dlg_grid_spacing_txtctrl", wxTextCtrl);
    if (!field)
        return -1;
    field->ChangeValue(text);
    dlg->SetReturnCode(0);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dlg->ProcessWindowEvent(ok);
    return dlg->GetReturnCode();
}

TEST_F(RulerTest, GridOptionsRefuseWhatCannotBeAGridAndPushOnlyChanges)
{
    std::vector<int> refused;
    wxString shownText;
    Dialogs().SetResponder([&](wxDialog* dlg) -> int {
        if (!dynamic_cast<CWDlgGridOptions*>(dlg))
            return wxID_NONE;
        shownText = XRCCTRL(*dlg, "dlg_grid_spacing_txtctrl", wxTextCtrl)->GetValue();
        for (const char* bad : {"0", "-5", "nan", "inf", "1e-50", "abc", ""})
            refused.push_back(TypeAndPressOK(dlg, bad));
        return TypeAndPressOK(dlg, "2.5");
    });
    Send(ID_TOOL_GRID_SETUP);
    EXPECT_EQ(shownText, "10.000000");
    EXPECT_EQ(refused, std::vector<int>(7, 0));  // each refused, the dialog left open
    size_t messages = 0;
    for (const auto& d : Dialogs().Seen())
        messages += d.title == "Message" && d.message == "Enter a positive number for the grid spacing";
    EXPECT_EQ(messages, 7u);
    EXPECT_EQ(frame->m_gridSpacing, 2.5f);
    ASSERT_TRUE(Drawn());  // a changed spacing is pushed: the canvas draws anew

    // OK without a change pushes nothing; a spacing "%f" cannot show comes back unchanged.
    frame->m_gridSpacing = 1e-7f;
    Dialogs().SetResponder([&](wxDialog* dlg) -> int {
        if (!dynamic_cast<CWDlgGridOptions*>(dlg))
            return wxID_NONE;
        shownText = XRCCTRL(*dlg, "dlg_grid_spacing_txtctrl", wxTextCtrl)->GetValue();
        return TypeAndPressOK(dlg, shownText);
    });
    const int started = c->GetDrawingsStarted();
    Send(ID_TOOL_GRID_SETUP);
    qvrtest::PumpEvents();
    EXPECT_NE(shownText, "0.000000");
    EXPECT_EQ(frame->m_gridSpacing, 1e-7f);
    EXPECT_EQ(c->GetDrawingsStarted(), started);

    // Coarser and finer halve and double; the switch toggles and pushes.
    frame->m_gridSpacing = 4.0f;
    Send(ID_TOOL_COARSE_GRID);
    EXPECT_EQ(frame->m_gridSpacing, 8.0f);
    Send(ID_TOOL_FINER_GRID);
    Send(ID_TOOL_FINER_GRID);
    EXPECT_EQ(frame->m_gridSpacing, 2.0f);
    ASSERT_TRUE(Drawn());
    Send(ID_TOOL_GRID_ONOFF);
    EXPECT_TRUE(frame->m_drawGrid);
    ASSERT_TRUE(Drawn());
    // The grid is in the picture: crosses in the axis colour inside the square.
    const wxImage pic = c->GetPictureImage();
    const wxPoint p = Px(4, 4);
    EXPECT_EQ(wxColour(pic.GetRed(p.x + 1, p.y), pic.GetGreen(p.x + 1, p.y), pic.GetBlue(p.x + 1, p.y)),
              frame->GetAxisColour());
}

// ------------------------------------------------------------------ Go To

TEST_F(RulerTest, GoToRefusesWhatTheCanvasCannotZoomTo)
{
    Send(ID_GOTO);
    auto* dlg = dynamic_cast<CWDlgGoToLocation*>(c->GetOpenDialog(CanvasDialogKind::kGoToLocation));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Go to Location in:square.gds");
    EXPECT_EQ(XRCCTRL(*dlg, "gotoloc_struc_name", wxTextCtrl)->GetValue(), "SQ");
    auto type = [&](const char* x, const char* y, const char* w, const char* h) {
        XRCCTRL(*dlg, "dlggotloc_locx_txtctrl", wxTextCtrl)->ChangeValue(x);
        XRCCTRL(*dlg, "dlggotloc_locy_txtctrl", wxTextCtrl)->ChangeValue(y);
        XRCCTRL(*dlg, "dlggotloc_width_txtctrl", wxTextCtrl)->ChangeValue(w);
        XRCCTRL(*dlg, "dlggotloc_height_txtctrl", wxTextCtrl)->ChangeValue(h);
    };
    auto press = [&](int id) {
        wxCommandEvent ev(wxEVT_BUTTON, id);
        dlg->ProcessWindowEvent(ev);
    };
    struct Case {
        const char *x, *y, *w, *h, *message;
    };
    const Case cases[] = {
        {"a", "5", "2", "2", "Enter the number for location X"},
        {"5", "nan", "2", "2", "Enter the number for location Y"},
        {"5", "5", "inf", "2", "Enter the number for width"},
        {"5", "5", "0", "2", "Enter the number for width"},
        {"5", "5", "2", "-1", "Enter the number for height"},
        {"1e999", "5", "2", "2", "Enter the number for location X"},
    };
    // Cancel before any go only hides.
    press(wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Dialogs().Reset();
        type(k.x, k.y, k.w, k.h);
        press(wxID_OK);
        ASSERT_EQ(Dialogs().Seen().size(), 1u);
        EXPECT_EQ(Dialogs().Seen()[0].message, k.message);
        EXPECT_EQ(Dialogs().Seen()[0].title, "Message");
        EXPECT_TRUE(dlg->IsShown());  // shown again, the fields as typed
        EXPECT_FALSE(dlg->HasGone());
        EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    }
    // A good area zooms there; Cancel afterwards goes there again.
    Dialogs().Reset();
    type(" 5 ", "5", "2", "2");
    press(wxID_OK);
    EXPECT_TRUE(Dialogs().Seen().empty());
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_TRUE(dlg->HasGone());
    EXPECT_EQ(c->GetZoomHistory().Size(), 2);
    ASSERT_TRUE(Drawn());
    double box[4];
    c->GetVisibleWorldRect(box);
    EXPECT_NEAR((box[0] + box[2]) / 2, 5, 0.1);
    EXPECT_NEAR((box[1] + box[3]) / 2, 5, 0.1);
    EXPECT_LT(std::min(box[2] - box[0], box[3] - box[1]), 2.5);
    Send(ID_GOTO);
    press(wxID_CANCEL);
    EXPECT_EQ(c->GetZoomHistory().Size(), 3);
    ASSERT_TRUE(Drawn());
}

}  // namespace
