#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/mainframe.h"
#include "gui_harness/gui_harness.h"

class ScreenshotTest : public qvrtest::GuiTest {};

// Saves what the screen shows of the main window as a PNG beside the test
// executable, for a person to look at; checks only that the picture is not blank.
TEST_F(ScreenshotTest, MainWindowScreenshotIsSaved)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->Raise();
    frame->Update();
    for (int i = 0; i < 20; ++i) {
        qvrtest::PumpEvents();
        wxMilliSleep(20);
    }

    const wxRect rect = frame->GetScreenRect();
    ASSERT_GT(rect.width, 0);
    ASSERT_GT(rect.height, 0);
    wxBitmap shot(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    wxImage image = shot.ConvertToImage();
    ASSERT_TRUE(image.IsOk());

    // A drawn window has more than one colour.
    const unsigned char* px = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    bool varied = false;
    for (size_t i = 1; i < n && !varied; ++i)
        varied = px[3 * i] != px[0] || px[3 * i + 1] != px[1] || px[3 * i + 2] != px[2];
    EXPECT_TRUE(varied) << "the screenshot is one flat colour";

    wxImage::AddHandler(new wxPNGHandler);
    const wxString path = wxFileName(QVR_ARTIFACT_DIR, "qvredit_main_window.png").GetFullPath();
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    std::printf("screenshot: %s\n", static_cast<const char*>(path.utf8_str()));
}
