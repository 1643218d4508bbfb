// The frame's mouse-mode commands: the mode, the pressed navigation tool, the
// Navigation radio item and the cursor on every canvas; and a pan drag on the
// canvas of an open document in the mode the frame set.
#include <gtest/gtest.h>

#include <chrono>

#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/utils.h>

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

class MouseModeTest : public qvrtest::FrameTest {};

TEST_F(MouseModeTest, ToolsAndMenuItemsSetTheModeTheToolAndTheCursor)
{
    CWBrevnorScrWindow* canvas = OpenCanvas("gds/klayout/t9.gds");
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(WaitFor([&] { return canvas->GetDrawingsFinished() >= 1 && !canvas->IsDrawing(); }));

    struct Case {
        int command;
        int mode;
        int tool;
    };
    const Case cases[] = {
        {ID_TOOL_PAN, MM_PAN, ID_TOOL_PAN},
        {ID_TOOL_ZOOM_IN_MODE, MM_ZOOM_IN, ID_TOOL_ZOOM_IN_MODE},
        {ID_TOOL_ZOOM_OUT_MODE, MM_ZOOM_OUT, ID_TOOL_ZOOM_OUT_MODE},
        {ID_TOOL_SELECT, MM_BROWSE, ID_TOOL_SELECT},
        {ID_MODE_ZOOM_IN, MM_ZOOM_IN, ID_TOOL_ZOOM_IN_MODE},
        {ID_MODE_PAN, MM_PAN, ID_TOOL_PAN},
        {ID_MODE_ZOOM_OUT, MM_ZOOM_OUT, ID_TOOL_ZOOM_OUT_MODE},
        {ID_MODE_BROWSE, MM_BROWSE, ID_TOOL_SELECT},
    };
    wxMenu* nav = wxGetApp().GetNavigationMenu();
    ASSERT_NE(nav, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        Send(k.command);
        EXPECT_EQ(frame->GetMouseMode(), k.mode);
        for (int tool : {ID_TOOL_SELECT, ID_TOOL_ZOOM_IN_MODE, ID_TOOL_ZOOM_OUT_MODE, ID_TOOL_PAN, ID_TOOL_RULER})
            EXPECT_EQ(ToolPressed(tool), tool == k.tool) << tool;
        EXPECT_TRUE(nav->IsChecked(ID_MODE_BROWSE + k.mode));
        const wxCursor shown = canvas->GetCursor();
        if (k.mode == MM_BROWSE) {
            // The stock arrow is made anew on each call: it is neither mode cursor.
            EXPECT_TRUE(shown.IsOk());
            EXPECT_FALSE(shown.IsSameAs(frame->GetCursorSlot(0)));
            EXPECT_FALSE(shown.IsSameAs(frame->GetCursorSlot(1)));
        } else {
            EXPECT_TRUE(shown.IsSameAs(frame->GetModeCursor()));
        }
    }
    // The cursors themselves: the hand for pan, the stock magnifier for both zoom modes.
    Send(ID_TOOL_PAN);
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(frame->GetCursorSlot(0)));
    Send(ID_TOOL_ZOOM_OUT_MODE);
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(frame->GetCursorSlot(1)));

    // SetMouseMode takes any value outside the navigation modes as browse.
    frame->SetMouseMode(42);
    EXPECT_EQ(frame->GetMouseMode(), MM_BROWSE);
    EXPECT_TRUE(ToolPressed(ID_TOOL_SELECT));
}

TEST_F(MouseModeTest, PanDragOnTheCanvasOfAnOpenDocument)
{
    CWBrevnorScrWindow* c = OpenCanvas("gds/ihp/S387.gds");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 1 && !c->IsDrawing(); }));
    auto mouse = [c](wxEventType type, int x, int y, bool held) {
        wxMouseEvent ev(type);
        ev.SetEventObject(c);
        ev.SetPosition(wxPoint(x, y));
        ev.m_leftDown = held;
        c->ProcessWindowEvent(ev);
    };
    auto drag = [&] {
        mouse(wxEVT_LEFT_DOWN, 100, 100, true);
        mouse(wxEVT_MOTION, 160, 130, true);
        mouse(wxEVT_LEFT_UP, 160, 130, false);
    };

    // Browse: the drag does nothing.
    drag();
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);

    Send(ID_TOOL_PAN);
    const CViewTransformer before = c->GetCurrentTransformer();
    drag();
    ASSERT_EQ(c->GetZoomHistory().Size(), 2);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, before.sx);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx + 60);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().ty, before.ty + 30);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 2 && !c->IsDrawing(); }));

    // Previous View (the tool, once the drawing has ended) returns.
    wxAuiToolBar* bar = frame->FindToolBarOf(ID_TOOL_PREVIOUS);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->GetToolEnabled(ID_TOOL_PREVIOUS));
    Send(ID_TOOL_PREVIOUS);
    EXPECT_EQ(c->GetZoomHistory().Index(), 0);
    EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().tx, before.tx);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 3 && !c->IsDrawing(); }));
}

}  // namespace
