/*
 * Checks the main frame's state right after start-up: its display, grid, 3D and mouse-mode
 * defaults, its loaded font and cursors, and that a live Preferences sheet answers two of the
 * frame's questions while it is set. It also checks that pushing settings to views when no
 * document is open leaves the frame's own value, and that named bitmap, icon and cursor resources
 * load without regard to case. An unknown resource name gives an object that is not Ok.
 */
#include <gtest/gtest.h>

#include "app/appresources.h"
#include "app/mainframe.h"
#include "gui_harness/gui_harness.h"
#include "support_restart.h"

namespace {

// What a start gives: each test has a frame of its own.
class FrameStateTest : public qvrtest::FreshStartTest {};

// Its answers (3 and true) differ from the frame's defaults (1 and false), so the test can tell
// whether the frame asked the sheet or used its own stored values.
class FakeSheet : public CLivePreferences {
public:
    int GetTopStructureChoice() const override { return 3; }
    bool IsOnlyLoad() const override { return true; }
};

}  // namespace

TEST_F(FrameStateTest, DisplayPreferencesStartAtTheirDefaults)
{
    CWMainFrame* frame = GetMainFrame();
    EXPECT_EQ(frame->GetBgColour(), wxColour(192, 192, 192));
    EXPECT_EQ(frame->GetAxisColour(), wxColour(0, 0, 128));
    EXPECT_EQ(frame->GetRulerColour(), wxColour(255, 0, 0));
    EXPECT_EQ(frame->Get3DBgColour(), wxColour(0, 0, 0));
    EXPECT_EQ(frame->Get3DAxisColour(), wxColour(255, 255, 255));
    EXPECT_EQ(frame->GetTopStructureChoice(), 1);
    EXPECT_TRUE(frame->m_interactiveLoadSelection);
    EXPECT_FALSE(frame->IsOnlyLoad());
    EXPECT_TRUE(frame->m_drawOrigin);
    EXPECT_TRUE(frame->m_drawAxis);
    EXPECT_TRUE(frame->m_skipScan);
    EXPECT_TRUE(frame->m_progressivePaint);
    EXPECT_FALSE(frame->m_drawGrid);
    EXPECT_FLOAT_EQ(frame->m_gridSpacing, 10.0f);
    EXPECT_EQ(frame->m_minFeatureSize, 10);
    // Browse is the start mode, so the two mode predicates must agree with GetMouseMode.
    EXPECT_EQ(frame->GetMouseMode(), MM_BROWSE);
    EXPECT_TRUE(frame->IsBrowseMode());
    EXPECT_FALSE(frame->IsZoomMode());
    EXPECT_EQ(frame->GetHierarchyDepth(), 0);
    EXPECT_FLOAT_EQ(frame->m_3dLight[0], 0.0f);
    EXPECT_FLOAT_EQ(frame->m_3dLight[1], 1.0f);
    EXPECT_FLOAT_EQ(frame->m_3dLight[2], 0.0f);
    EXPECT_FLOAT_EQ(frame->m_3dHeightStep, 1.0f);
    EXPECT_TRUE(frame->m_3dTopBottomWire);
    EXPECT_TRUE(frame->m_3dSideWire);
    EXPECT_FALSE(frame->m_3dRotateAboutOrigin);
    EXPECT_TRUE(frame->m_3dShowAxis);
    EXPECT_FALSE(frame->m_xmlDebug);
    EXPECT_EQ(frame->GetServerPort(), -1);
    EXPECT_TRUE(frame->m_textFont.IsOk());
    // Every slot below kCursorCount must hold a loaded cursor, and the slot index goes into the
    // failure message so that a bad slot is named.
    for (int i = 0; i < CWMainFrame::kCursorCount; ++i)
        EXPECT_TRUE(frame->GetCursorSlot(i).IsOk()) << "cursor slot " << i;
    EXPECT_TRUE(frame->GetModeCursor().IsOk());
}

// An open Preferences sheet's current choices win until it is closed.
TEST_F(FrameStateTest, OpenPreferencesSheetAnswersForTheFrame)
{
    CWMainFrame* frame = GetMainFrame();
    FakeSheet sheet;
    // The sheet lives on the stack, so it is unset before it goes out of scope. After nullptr, the
    // frame falls back to its own values, 1 and false.
    frame->SetLivePreferences(&sheet);
    EXPECT_EQ(frame->GetTopStructureChoice(), 3);
    EXPECT_TRUE(frame->IsOnlyLoad());
    frame->SetLivePreferences(nullptr);
    EXPECT_EQ(frame->GetTopStructureChoice(), 1);
    EXPECT_FALSE(frame->IsOnlyLoad());
}

TEST_F(FrameStateTest, PushingSettingsWithoutDocumentsDoesNothing)
{
    CWMainFrame* frame = GetMainFrame();
    // With no document there are no views to receive the colour or the cursor. Both calls must
    // simply return, and the frame keeps the colour it was given.
    frame->SetBgColour(wxColour(10, 20, 30));
    frame->ApplyDisplaySettingsToViews();
    frame->SetCursorOnAllViews(wxCursor(wxCURSOR_HAND));
    EXPECT_EQ(frame->GetBgColour(), wxColour(10, 20, 30));
    // Puts back the default grey checked in the first test.
    frame->SetBgColour(wxColour(192, 192, 192));
}

// A plain TEST with no frame fixture, because the resource loaders are free functions.
TEST(AppResources, NamedImagesIgnoreCaseAndUnknownNamesGiveNothing)
{
    // The lookup ignores case, so "ZOOMIN" and "zoomin" name the same bitmap.
    EXPECT_TRUE(QvrLoadBitmapResource("ZOOMIN").IsOk());
    EXPECT_TRUE(QvrLoadBitmapResource("zoomin").IsOk());
    EXPECT_TRUE(QvrLoadBitmapResource("idb_gridonoff").IsOk());
    EXPECT_FALSE(QvrLoadBitmapResource("NO_SUCH_BITMAP").IsOk());
    // Every name in the resource list must load as a 16x16 bitmap, and the name goes into the
    // failure message.
    for (const wxString& name : QvrBitmapResourceNames()) {
        const wxBitmap bmp = QvrLoadBitmapResource(name);
        EXPECT_EQ(bmp.GetWidth(), 16) << name;
        EXPECT_EQ(bmp.GetHeight(), 16) << name;
    }
    EXPECT_TRUE(QvrLoadIconResource("MDI_ICN").IsOk());
    EXPECT_TRUE(QvrLoadIconResource("chrt_icn").IsOk());
    EXPECT_FALSE(QvrLoadIconResource("NO_ICON").IsOk());
    for (const char* name : {"WXCURSOR_MAGNIFIER", "CURSOR_SELOBJECT", "CURSOR_SEL_OBJ_INSIDE_STAGE",
                             "CURSOR_MOVECORNER", "CURSOR_DRAWPOLY", "CURSOR_MYCROSS",
                             "CURSOR_MOVECORNER_PLUS", "CURSOR_MOVECORNER_MINUS"})
        EXPECT_TRUE(QvrLoadCursorResource(name).IsOk()) << name;
    // An unknown cursor name gives a cursor that is not Ok rather than an error.
    EXPECT_FALSE(QvrLoadCursorResource("CURSOR_NONE").IsOk());
}
