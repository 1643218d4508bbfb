#include <gtest/gtest.h>

#include <csignal>

#include "gui_harness/gui_harness.h"

// A fatal signal writes its text to stderr and ends the program with code 3,
// without a dialog inside the signal handler.
TEST(FatalSignalDeathTest, SegmentationFaultEndsWithCode3)
{
    EXPECT_EXIT(std::raise(SIGSEGV), ::testing::ExitedWithCode(3),
                "fatal signal 11 \\(Segmentation fault\\)");
}

TEST(FatalSignalDeathTest, FloatingPointExceptionEndsWithCode3)
{
    EXPECT_EXIT(std::raise(SIGFPE), ::testing::ExitedWithCode(3),
                "fatal signal 8 \\(Floating point exception\\)");
}
