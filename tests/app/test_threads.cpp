#include <gtest/gtest.h>

#include <thread>

#include <wx/panel.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "gui_harness/gui_harness.h"

namespace {
class WorkerCallTest : public qvrtest::GuiTest {};
}  // namespace

// Status texts from a worker thread reach field 2 on the interface thread in
// the order they were written.
TEST_F(WorkerCallTest, StatusTextsFromAWorkerArriveInOrder)
{
    CWMainFrame* frame = GetMainFrame();
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxString> shown;
    const int kSteps = 50;
    std::thread worker([frame, bar, &shown] {
        for (int i = 0; i < kSteps; ++i) {
            frame->SetStatusMessage(std::string("drawing step " + std::to_string(i)).c_str(), 2);
            // Queued behind the text: sees what the text left in the field.
            frame->CallAfter([bar, &shown] { shown.push_back(bar->GetStatusText(2)); });
        }
    });
    worker.join();
    for (int round = 0; round < 50 && shown.size() < size_t(kSteps); ++round)
        qvrtest::PumpEvents(1);
    ASSERT_EQ(shown.size(), size_t(kSteps));
    for (int i = 0; i < kSteps; ++i)
        EXPECT_EQ(shown[i], wxString::Format("drawing step %d", i));
}

TEST_F(WorkerCallTest, CursorFromAWorkerIsSetOnTheInterfaceThread)
{
    CWMainFrame* frame = GetMainFrame();
    auto* canvas = new wxPanel(frame);
    auto* gone = new wxPanel(frame);
    ASSERT_FALSE(canvas->GetCursor().IsOk());
    std::thread worker([frame, canvas, gone] {
        frame->PostCursor(canvas, wxCURSOR_WAIT);
        frame->PostCursor(gone, wxCURSOR_WAIT);
        frame->PostCursor(nullptr, wxCURSOR_ARROW);  // every canvas: none open
    });
    worker.join();
    // A window destroyed before the call arrives is skipped.
    delete gone;
    qvrtest::PumpEvents();
    EXPECT_TRUE(canvas->GetCursor().IsOk());
    canvas->Destroy();
    qvrtest::PumpEvents();
}
