// The main frame's commands: modes and their tools with the menus left alone,
// Pause/Resume and Stop, the scale box's list, the grid tools and the edit bar's
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"

namespace {

using qvrtest::WaitFor;

class FrameCommandTest : public qvrtest::FrameTest {
protected:
    void TearDown() override
    {
        frame->m_gridSpacing = 10.0f;
        frame->m_drawGrid = false;
        FrameTest::TearDown();
    }
    static bool Idle(CWBrevnorScrWindow* c, int finished)
    {
        return WaitFor([&] { return c->GetDrawingsFinished() >= finished && !c->IsDrawing(); }, 60);
    }
};

TEST_F(FrameCommandTest, ModeCommandsSetTheModeAndItsToolsAndLeaveTheMenusAlone)
{
    // Without a document the document menus stay off whatever the mode.
    for (int id : {ID_MODE_ZOOM_IN, ID_TOOL_RULER, ID_TOOL_SELECT_OBJECTS, ID_TOOL_MOVE_CORNER}) {
        Send(id);
        EXPECT_FALSE(MenuEnabled(ID_ZOOM_IN)) << id;
        EXPECT_FALSE(MenuEnabled(ID_REFRESH)) << id;
    }
    EXPECT_EQ(frame->GetMouseMode(), MM_MOVE_CORNER);
    EXPECT_TRUE(ToolPressed(ID_TOOL_MOVE_CORNER));
    EXPECT_FALSE(ToolPressed(ID_TOOL_SELECT_OBJECTS));
    // A navigation mode releases the edit tool; the edit mode released the navigation one.
    Send(ID_TOOL_RULER);
    EXPECT_EQ(frame->GetMouseMode(), MM_RULER);
    EXPECT_TRUE(ToolPressed(ID_TOOL_RULER));
    EXPECT_FALSE(ToolPressed(ID_TOOL_MOVE_CORNER));

    // A remembered edit mode comes back with its tool (after an extraction, say).
    frame->SetMouseMode(MM_SELECT_OBJECTS);
    EXPECT_TRUE(ToolPressed(ID_TOOL_SELECT_OBJECTS));
    frame->SetExtractBandMode();
    EXPECT_EQ(frame->GetMouseMode(), MM_EXTRACT_REGION);
    EXPECT_FALSE(ToolPressed(ID_TOOL_SELECT_OBJECTS));
    EXPECT_TRUE(frame->GetModeCursor().IsSameAs(frame->GetCursorSlot(7)));
    frame->SetInsertCellMode();
    EXPECT_TRUE(frame->GetModeCursor().IsSameAs(frame->GetCursorSlot(2)));
    frame->SetMouseMode(42);
    EXPECT_EQ(frame->GetMouseMode(), MM_BROWSE);

    // While a drawing runs, entering the extract mode (the Edit menu stays on) turns no
    // view command back on.
    CWBrevnorScrWindow* c = OpenCanvas("gds/ihp/S387.gds");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Idle(c, 1));
    // The Navigation items, enabled with the document, show the mode.
    Send(ID_TOOL_RULER);
    EXPECT_TRUE(wxGetApp().GetNavigationMenu()->IsChecked(ID_MODE_RULER));
    c->Invalidate();
    c->Update();
    ASSERT_TRUE(c->IsDrawing());
    EXPECT_FALSE(MenuEnabled(ID_ADD_FILE));
    Send(ID_EXTRACT_REGION);
    EXPECT_EQ(frame->GetMouseMode(), MM_EXTRACT_REGION);
    EXPECT_FALSE(MenuEnabled(ID_REFRESH));
    EXPECT_FALSE(MenuEnabled(ID_ZOOMING_MENU));
    EXPECT_FALSE(MenuEnabled(ID_ADD_FILE));
    ASSERT_TRUE(Idle(c, 2));
    EXPECT_TRUE(MenuEnabled(ID_ADD_FILE));
}

TEST_F(FrameCommandTest, PauseResumeAndStop)
{
    CWBrevnorScrWindow* c = OpenCanvas("gds/ihp/S387.gds");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Idle(c, 1));
    // Nothing draws: F7 and F8 change nothing.
    const wxString idle = Status(2);
    Send(ID_PAUSE_RESUME);
    Send(ID_STOP_DRAWING);
    EXPECT_EQ(Status(2), idle);
    EXPECT_FALSE(ToolPressed(ID_TOOL_PAUSE));

    c->Invalidate();
    c->Update();
    ASSERT_TRUE(c->IsDrawing());
    Send(ID_PAUSE_RESUME);
    EXPECT_EQ(Status(2), "drawing paused..use (F7) to resume");
    EXPECT_TRUE(c->IsDrawingPaused());
    EXPECT_TRUE(ToolPressed(ID_TOOL_PAUSE));
    Send(ID_PAUSE_RESUME);
    EXPECT_EQ(Status(2), "drawing resumed..use (F7) to pause again");
    EXPECT_FALSE(ToolPressed(ID_TOOL_PAUSE));
    Send(ID_PAUSE_RESUME);
    ASSERT_TRUE(ToolPressed(ID_TOOL_PAUSE));
    // Stop ends the paused drawing and lets go of the Pause tool.
    Send(ID_STOP_DRAWING);
    EXPECT_FALSE(c->IsDrawing());
    EXPECT_EQ(Status(2), "drawing stopped");
    EXPECT_FALSE(ToolPressed(ID_TOOL_PAUSE));
}

// Closing a document while another still draws lets go of the Pause and Stop
// tools and leaves everything else as that drawing has it: Pause and Stop on,
// the view tools and menus off. The closed one may be drawing too, or not.
TEST_F(FrameCommandTest, ClosingADocumentWhileAnotherDrawsKeepsItsDrawingState)
{
    // The view in front, then a drawing of its canvas started and paused, so that it lasts.
    auto drawPaused = [&](CWBrevnorView* v) {
        v->ShowAndActivate();
        v->GetCanvas()->Invalidate();
        v->GetCanvas()->Update();
        ASSERT_TRUE(v->GetCanvas()->IsDrawing());
        Send(ID_PAUSE_RESUME);
        ASSERT_TRUE(v->GetCanvas()->IsDrawingPaused());
    };
    auto newestView = [this] {
        return wxDynamicCast(manager->GetDocumentsVector().back()->GetFirstView(), CWBrevnorView);
    };
    auto toolEnabled = [this](int id) {
        wxAuiToolBar* bar = frame->FindToolBarOf(id);
        return bar && bar->GetToolEnabled(id);
    };
    for (bool closedDraws : {false, true}) {
        SCOPED_TRACE(closedDraws ? "the closed document draws too" : "the closed document is idle");
        CWBrevnorScrWindow* drawing = OpenCanvas("gds/ihp/S387.gds");
        ASSERT_NE(drawing, nullptr);
        ASSERT_TRUE(Idle(drawing, 1));
        CWBrevnorView* drawingView = newestView();
        CWBrevnorScrWindow* closed = OpenCanvas("gds/ihp/S540_S565.gds");
        ASSERT_NE(closed, nullptr);
        ASSERT_TRUE(Idle(closed, 1));
        CWBrevnorView* closedView = newestView();
        ASSERT_NE(drawingView, nullptr);
        ASSERT_NE(closedView, nullptr);
        drawPaused(drawingView);
        if (closedDraws)
            drawPaused(closedView);
        closedView->ShowAndActivate();
        ASSERT_TRUE(ToolPressed(ID_TOOL_PAUSE));
        // No event runs before the checks: the paused drawing has not ended for the
        // frame, however fast its thread was.
        Send(ID_CLOSE_DOC);
        ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
        ASSERT_TRUE(drawing->IsDrawing());
        EXPECT_FALSE(ToolPressed(ID_TOOL_PAUSE));
        EXPECT_TRUE(toolEnabled(ID_TOOL_PAUSE));
        EXPECT_TRUE(toolEnabled(ID_TOOL_STOP));
        for (int id : {ID_TOOL_REFRESH, ID_TOOL_FIT, ID_TOOL_ZOOM_IN2, ID_TOOL_SELECT, ID_TOOL_GRID_ONOFF})
            EXPECT_FALSE(toolEnabled(id)) << id;
        EXPECT_TRUE(MenuEnabled(ID_PAUSE_RESUME));
        EXPECT_TRUE(MenuEnabled(ID_STOP_DRAWING));
        EXPECT_FALSE(MenuEnabled(ID_REFRESH));
        EXPECT_FALSE(MenuEnabled(ID_ADD_FILE));
        // Stopped, the drawing gives the commands back.
        drawingView->ShowAndActivate();
        Send(ID_STOP_DRAWING);
        EXPECT_FALSE(drawing->IsDrawing());
        EXPECT_FALSE(toolEnabled(ID_TOOL_PAUSE));
        EXPECT_TRUE(toolEnabled(ID_TOOL_REFRESH));
        EXPECT_TRUE(MenuEnabled(ID_REFRESH));
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(3);
    }
}

TEST_F(FrameCommandTest, TheScaleListKeepsSixteenPercentagesAndTheFirst)
{
    wxComboBox* combo = frame->GetScaleCombo();
    ASSERT_NE(combo, nullptr);
    for (int i = 1; i <= 17; ++i)
        frame->SetZoomPercent(100.0 * i + 0.9);  // truncated
    ASSERT_EQ(combo->GetCount(), 16u);
    EXPECT_EQ(combo->GetString(0), "100%");
    EXPECT_EQ(combo->GetString(1), "300%");  // the second one went
    EXPECT_EQ(combo->GetString(15), "1700%");
    EXPECT_EQ(combo->GetSelection(), 15);
    // A percentage already listed is selected, not added.
    frame->SetZoomPercent(500);
    EXPECT_EQ(combo->GetCount(), 16u);
    EXPECT_EQ(combo->GetValue(), "500%");
    // Far beyond an int (a scale of 1e9 and more) the text stays right.
    frame->SetZoomPercent(1e11);
    EXPECT_EQ(combo->GetValue(), "100000000000%");
    frame->SetZoomPercent(1e300);
    EXPECT_EQ(combo->GetValue(), "9200000000000000000%");
    frame->SetZoomPercent(std::nan(""));
    EXPECT_EQ(combo->GetValue(), "9200000000000000000%");
}

TEST_F(FrameCommandTest, GridToolsKeepAPositiveSpacingAndRedraw)
{
    for (int i = 0; i < 300; ++i)
        Send(ID_TOOL_FINER_GRID);
    EXPECT_GT(frame->m_gridSpacing, 0.0f);
    for (int i = 0; i < 300; ++i)
        Send(ID_TOOL_COARSE_GRID);
    EXPECT_TRUE(std::isfinite(frame->m_gridSpacing));
    EXPECT_GT(frame->m_gridSpacing, 1e30f);

    CWBrevnorScrWindow* c = OpenCanvas("gds/ihp/S387.gds");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Idle(c, 1));
    Send(ID_TOOL_GRID_ONOFF);
    EXPECT_TRUE(frame->m_drawGrid);
    EXPECT_TRUE(ToolPressed(ID_TOOL_GRID_ONOFF));
    ASSERT_TRUE(Idle(c, 2));
    Send(ID_TOOL_GRID_ONOFF);
    EXPECT_FALSE(frame->m_drawGrid);
    ASSERT_TRUE(Idle(c, 3));
    EXPECT_EQ(c->GetDrawingsFinished(), 3);
}

TEST_F(FrameCommandTest, DrawingToolsNeedAViewAndALayer)
{
    // No view: the user is told, the mode is set, the tool stays up.
    qvrtest::PumpEvents(2);
    Send(ID_TOOL_DRAW_RECTANGLE);
    ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    EXPECT_EQ(qvrtest::Dialogs().Seen()[0].message, "Please load layout or start a new.");
    EXPECT_EQ(qvrtest::Dialogs().Seen()[0].title, "Message");
    EXPECT_EQ(frame->GetMouseMode(), MM_DRAW_RECTANGLE);
    EXPECT_FALSE(ToolPressed(ID_TOOL_DRAW_RECTANGLE));

    // A view but no layer chosen in the layers panel: no text prompt.
    CWBrevnorScrWindow* c = OpenCanvas("gds/ihp/S387.gds");
    ASSERT_NE(c, nullptr);
    qvrtest::Dialogs().Reset();
    qvrtest::Logs().Clear();
    Send(ID_TOOL_DRAW_TEXT);
    EXPECT_EQ(frame->GetMouseMode(), MM_DRAW_TEXT);
    EXPECT_TRUE(qvrtest::Logs().Contains("Need to have some layers!\nPlease add one layer!"));
    EXPECT_TRUE(qvrtest::Dialogs().Seen().empty());
    EXPECT_FALSE(ToolPressed(ID_TOOL_DRAW_TEXT));
    // Select Objects needs neither.
    Send(ID_TOOL_SELECT_OBJECTS);
    EXPECT_TRUE(ToolPressed(ID_TOOL_SELECT_OBJECTS));
}

TEST_F(FrameCommandTest, DepthTextFollowsTheDepth)
{
    frame->SetDepthRange(0);  // no range of nothing
    frame->SetDepthRange(7);
    frame->SetDepth(3);
    EXPECT_EQ(frame->GetDepthValue(), 3);
    EXPECT_EQ(frame->GetHierarchyDepth(), 3);
    EXPECT_EQ(frame->GetDepthText()->GetLabel(), "3");
    frame->SetDepthValue(5);  // the slider stays
    EXPECT_EQ(frame->GetDepthValue(), 3);
    EXPECT_EQ(frame->GetDepthText()->GetLabel(), "5");
    frame->SetDepthRange(20);
    frame->SetDepth(1);
}

}  // namespace
