#pragma once
// A fresh start of the application inside the running test process: the main frame
// closes as the user closes it (unless a test closed it already), the application
// shuts down and starts again with a new frame. For the tests that check what a
// start gives, and for those that end the frame.
#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"

namespace qvrtest {

inline void RestartApplication()
{
    if (CWMainFrame* frame = GetMainFrame()) {
        frame->Close(true);
        PumpEvents();
    }
    ASSERT_EQ(GetMainFrame(), nullptr);
    wxGetApp().OnExit();
    ASSERT_EQ(wxGetApp().GetDocManager(), nullptr);
    ASSERT_TRUE(wxGetApp().OnInit());
    ASSERT_NE(GetMainFrame(), nullptr);
    PumpEvents();
}

// Fixture base of the tests of a fresh start: each gets a frame of its own.
class FreshStartTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(RestartApplication());
    }
};

}  // namespace qvrtest
