#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"

using qvrtest::GuiTest;

TEST_F(GuiTest, StartupCreatesTheTitledMainFrame)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetTitle(), "QVREdit");
    EXPECT_EQ(frame->GetName(), "myFrame");
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->GetIcon().IsOk());
}
