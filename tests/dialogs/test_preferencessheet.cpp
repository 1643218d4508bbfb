// The Preferences sheet driven as a user does, with a layout open.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/spinctrl.h>

#include "dialogs/preferencessheet.h"
#include "support_docdialogs.h"

namespace {

using qvrtest::Press;
using qvrtest::Text;
using qvrtest::Tick;

// Before each test the frame's preferences are saved and the Preferences sheet is opened over the
// open layout.
class PreferencesTest : public qvrtest::DocDialogsTest {
protected:
    void SetUp() override
    {
        DocDialogsTest::SetUp();
        // This calls Saved::operator=, which copies the frame fields listed in Saved.
        saved = *frame;
        Open(ID_PREFERENCES);
        // The sheet is looked up by its window name, and each test starts only if it was found and
        // is shown.
        sheet = wxDynamicCast(wxWindow::FindWindowByName("preferences_dlg"), CPreferencesSheet);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->IsShown());
    }
    void TearDown() override
    {
        // The frame's preferences and the sheet's boxes as the next test expects them: the
        // frame's first, so that Cancel gives the sheet the spacing the frame has again.
        saved.Restore(*frame);
        if (sheet) {
            // Revert closes the sheet first. The boxes are then ticked to the values each test
            // starts from.
            sheet->Revert();
            Tick(sheet, "checkbox_only_load", false);
            for (const char* name : {"checkbox_draw_axis", "checkbox_draw_origin", "checkbox_use_progr_paint"})
                Tick(sheet, name, true);
            Tick(sheet, "checkbox_draw_grid", false);
        }
        DocDialogsTest::TearDown();
    }
    // Waits until no drawing runs and the events of the last one were taken.
    void Settle()
    {
        // Waits until the canvas is no longer drawing, with 60 passed as the limit, then handles
        // the events that drawing left. Counts of drawings started then hold still.
        qvrtest::WaitFor([&] { return !c->IsDrawing(); }, 60);
        qvrtest::PumpEvents();
    }

    // Holds the frame preferences these tests change. skip defaults to true, matching the skip
    // scan value set elsewhere for a fresh start.
    struct Saved {
        wxColour bg;
        wxFont text;
        float spacing = 0;
        bool grid = false, skip = true;
        // This assignment takes a CWMainFrame rather than another Saved, so saved = *frame copies
        // just these fields.
        Saved& operator=(const CWMainFrame& f)
        {
            bg = f.GetBgColour();
            text = f.m_textFont;
            spacing = f.m_gridSpacing;
            grid = f.m_drawGrid;
            skip = f.m_skipScan;
            return *this;
        }
        void Restore(CWMainFrame& f) const
        {
            f.SetBgColour(bg);
            f.m_textFont = text;
            f.m_gridSpacing = spacing;
            f.m_drawGrid = grid;
            f.m_skipScan = skip;
        }
    } saved;
    CPreferencesSheet* sheet = nullptr;
};

// The colour and font buttons apply their choice to the frame at once. Revert, the sheet's Cancel,
// does not take them back.
TEST_F(PreferencesTest, ColourAndFontApplyAtOnceAndCancelKeepsThem)
{
    const wxColour teal(0, 128, 128);
    qvrtest::Choosers().PushColour(teal);
    Press(sheet, "bg_color_button");
    EXPECT_EQ(frame->GetBgColour(), teal);
    EXPECT_EQ(c->GetCanvasBgColour(), teal);
    ASSERT_TRUE(Drawn());
    const wxImage picture = c->GetPictureImage();
    // Pixel (1, 1) of the canvas picture shows the background, which must now be teal.
    EXPECT_EQ(wxColour(picture.GetRed(1, 1), picture.GetGreen(1, 1), picture.GetBlue(1, 1)), teal);

    wxFont big = frame->m_textFont;
    big.SetPointSize(big.GetPointSize() + 7);
    qvrtest::Choosers().PushFont(big);
    Press(sheet, "text_font_button");
    EXPECT_EQ(frame->m_textFont, big);
    ASSERT_TRUE(Drawn());

    sheet->Revert();
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_EQ(frame->GetBgColour(), teal);
    EXPECT_EQ(frame->m_textFont, big);
    // After Revert the colour button's background still shows teal, not the colour from before.
    EXPECT_EQ(wxDynamicCast(sheet->FindWindow(XRCID("bg_color_button")), wxButton)->GetBackgroundColour(), teal);

    // A colour chosen while a drawing runs ends it; the canvas draws anew in the colour.
    Open(ID_PREFERENCES);
    // With a drawing in progress, choosing a colour ends that drawing and starts a new one in
    // plum.
    StartDrawing();
    const wxColour plum(128, 0, 128);
    qvrtest::Choosers().PushColour(plum);
    Press(sheet, "bg_color_button");
    EXPECT_FALSE(c->IsDrawing());
    ASSERT_TRUE(Drawn());
    const wxImage redrawn = c->GetPictureImage();
    EXPECT_EQ(wxColour(redrawn.GetRed(1, 1), redrawn.GetGreen(1, 1), redrawn.GetBlue(1, 1)), plum);
}

TEST_F(PreferencesTest, OkPushesOnlyWhatChangedTheDisplay)
{
    // The count is taken only after any drawing has finished, so a drawing still running cannot
    // raise it later.
    Settle();
    const int drawings = c->GetDrawingsStarted();
    // Nothing changed, then only skip scanning: no canvas draws again.
    EXPECT_TRUE(sheet->Apply());
    Open(ID_PREFERENCES);
    // The skip scan box is flipped from the frame's current value, so Apply has a real change to
    // store.
    Tick(sheet, "checkbox_skip_scan", !frame->m_skipScan);
    const bool skip = sheet->GetSkipScan();
    EXPECT_TRUE(sheet->Apply());
    EXPECT_EQ(frame->m_skipScan, skip);
    Settle();
    EXPECT_EQ(c->GetDrawingsStarted(), drawings);

    // Unticked Draw Axis survives Cancel and applies at a later OK.
    Open(ID_PREFERENCES);
    // The unticked box outlives Revert. A later Apply without touching the box stores it, hides
    // the axes and starts a drawing.
    Tick(sheet, "checkbox_draw_axis", false);
    sheet->Revert();
    EXPECT_TRUE(frame->m_drawAxis);
    Open(ID_PREFERENCES);
    EXPECT_TRUE(sheet->Apply());
    EXPECT_FALSE(frame->m_drawAxis);
    EXPECT_FALSE(c->IsShowAxes());
    ASSERT_TRUE(Drawn());
    EXPECT_GT(c->GetDrawingsStarted(), drawings);
    // m_drawAxis is not part of Saved, so it is set back here.
    frame->m_drawAxis = true;
}

// Only load takes effect as soon as it is ticked, not at Apply, and Revert does not undo it.
TEST_F(PreferencesTest, OnlyLoadActsAtOnceAndSurvivesCancel)
{
    EXPECT_FALSE(frame->IsOnlyLoad());
    Tick(sheet, "checkbox_only_load", true);
    EXPECT_TRUE(frame->IsOnlyLoad());
    sheet->Revert();
    EXPECT_TRUE(frame->IsOnlyLoad());
    // With only load on, a redraw request draws nothing.
    Settle();
    const int drawings = c->GetDrawingsStarted();
    // With only load on, invalidating and updating the canvas starts no drawing.
    c->Invalidate();
    c->Update();
    EXPECT_EQ(c->GetDrawingsStarted(), drawings);
    Open(ID_PREFERENCES);
    Tick(sheet, "checkbox_only_load", false);
    EXPECT_FALSE(frame->IsOnlyLoad());
}

// Ticking Draw Grid enables the spacing box. Each bad value is refused by Apply with one message
// box, the sheet stays open, and neither the spacing nor Draw Grid reaches the frame.
TEST_F(PreferencesTest, GridSpacingMustBeAPositiveFloat)
{
    Tick(sheet, "checkbox_draw_grid", true);
    wxTextCtrl* spacing = Text(sheet, "text_ctrl_grid_spacing");
    ASSERT_NE(spacing, nullptr);
    EXPECT_TRUE(spacing->IsEnabled());
    const float before = frame->m_gridSpacing;
    // The bad values are a word, zero, a negative number, 1e39 (above the float maximum of about
    // 3.4e38), 1e-50 (below the smallest float), nan, and "--".
    for (const char* bad : {"abc", "0", "-5", "1e39", "1e-50", "nan", "--"}) {
        SCOPED_TRACE(bad);
        spacing->SetValue(bad);
        EXPECT_FALSE(sheet->Apply());
        const std::vector<wxString> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(qvrtest::Dialogs().Seen().back().title, "Message");
        EXPECT_TRUE(sheet->IsShown());
        EXPECT_EQ(frame->m_gridSpacing, before);
        EXPECT_FALSE(frame->m_drawGrid);
    }
    // 2.5 is accepted with no message box. It closes the sheet and applies both the spacing and
    // Draw Grid.
    spacing->SetValue("2.5");
    EXPECT_TRUE(sheet->Apply());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_EQ(frame->m_gridSpacing, 2.5f);
    EXPECT_TRUE(frame->m_drawGrid);

    // Opened again the sheet shows its own values; Cancel shows the frame's spacing.
    Open(ID_PREFERENCES);
    // Reopened, the sheet keeps the text as typed. Revert refills it from the frame's float, which
    // shows as "2.500000".
    EXPECT_EQ(spacing->GetValue(), "2.5");
    spacing->SetValue("7");
    sheet->Revert();
    EXPECT_EQ(spacing->GetValue(), "2.500000");
    EXPECT_EQ(sheet->GetSpacing(), 2.5f);
}

TEST_F(PreferencesTest, MinimumFeatureSpinStopsAtItsRange)
{
    // The spin's range is 0 to 200, so setting 500 gives 200.
    auto* spin = wxDynamicCast(sheet->FindWindow(XRCID("spin_min_feature")), wxSpinCtrl);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetMin(), 0);
    EXPECT_EQ(spin->GetMax(), 200);
    spin->SetValue(500);
    EXPECT_EQ(spin->GetValue(), 200);
}

}  // namespace
