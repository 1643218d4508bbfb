/*
 * Checks what a fresh start leaves behind: the main frame's title, name, icon and centred
 * placement, the three-field status bar and how SetStatusMessage treats null, out-of-range and
 * non-UTF-8 input, the five document templates in order, and the File/Open path. Open is driven by
 * sending a wxID_OPEN menu event to the frame's event handler. Before that, the harness chooser is
 * queued with either a cancel or a file path, so no real dialog appears. Messages the app raises
 * are recorded by the harness and read back through Dialogs().
 */
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/docview.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"
#include "support_restart.h"

// What a start gives: each test has a frame of its own.
class StartupTest : public qvrtest::FreshStartTest {};

TEST_F(StartupTest, StartupCreatesTheTitledMainFrame)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetTitle(), "QVREdit");
    EXPECT_EQ(frame->GetName(), "myFrame");
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->GetIcon().IsOk());
}

TEST_F(StartupTest, MainFrameTakesEightyPercentOfTheScreenAndIsCentred)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    const wxSize screen = wxGetDisplaySize();
    // static_cast truncates toward zero, so a 1920x1080 display expects 1536x864 and a centred
    // origin of (192, 108); the two-pixel tolerance on the position absorbs the halving of odd
    // remainders.
    const wxSize expected(static_cast<int>(0.8 * screen.x), static_cast<int>(0.8 * screen.y));
    EXPECT_EQ(frame->GetSize(), expected);
    const wxPoint pos = frame->GetPosition();
    EXPECT_NEAR(pos.x, (screen.x - expected.x) / 2, 2);
    EXPECT_NEAR(pos.y, (screen.y - expected.y) / 2, 2);
}

TEST_F(StartupTest, StatusBarHasThreeFieldsAndShowsMessages)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFieldsCount(), 3);
    EXPECT_EQ(bar->GetName(), "status_line");

    frame->SetStatusMessage("drawing stopped", 2);
    EXPECT_EQ(bar->GetStatusText(2), "drawing stopped");
    frame->SetStatusMessage(static_cast<const char*>(nullptr), 2);  // a null text changes nothing
    EXPECT_EQ(bar->GetStatusText(2), "drawing stopped");
    frame->SetStatusMessage("out of range", 3);  // no such field: ignored
    frame->SetStatusMessage("out of range", -1);
    // Field 0 stays empty, showing that neither rejected index wrote anywhere: 3 is one past the
    // last of three fields and -1 is before the first.
    EXPECT_EQ(bar->GetStatusText(0), "");
    frame->SetStatusMessage("[1e-06 m]", 1);
    EXPECT_EQ(bar->GetStatusText(1), "[1e-06 m]");
    // File names that are not UTF-8 are shown as Latin-1, not dropped.
    frame->SetStatusMessage("Done Loading file:caf\xe9.gds", 2);
    // The single high byte is not valid UTF-8, so the expected text is built from the two-byte
    // UTF-8 form that the Latin-1 reading of that byte produces.
    EXPECT_EQ(bar->GetStatusText(2), wxString::FromUTF8("Done Loading file:caf\xc3\xa9.gds"));
    // The std::string overload must reach the same field as the C-string one.
    frame->SetStatusMessage(std::string("Selected 3 objects"), 2);
    EXPECT_EQ(bar->GetStatusText(2), "Selected 3 objects");
}

TEST_F(StartupTest, FiveDocumentTemplatesInFilterOrder)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    ASSERT_NE(manager, nullptr);
    const wxList& templates = manager->GetTemplates();
    struct Expected {
        const char* description;
        const char* filter;
        const char* extension;
    };
    const Expected expected[] = {
        {"GDSII/OASIS/Layout", "*.gds", "gds"},
        {"GDSII/OASIS/Layout", "*.oas", "oas"},
        {"GZipped GDSII/OASIS/Layout", "*.gz", "gz"},
        {"GDSII/Layout", "*.*", "gds"},
        {"OASIS/Layout", "*.*", "oas"},
    };
    // ASSERT rather than EXPECT, because the loop below indexes expected[i] by position and a
    // sixth template would read past the array.
    ASSERT_EQ(templates.GetCount(), 5u);
    size_t i = 0;
    // wxList yields templates in registration order, which is also the order of the filters in the
    // open dialog's wildcard.
    for (wxObject* obj : templates) {
        auto* t = static_cast<wxDocTemplate*>(obj);
        SCOPED_TRACE(i);
        EXPECT_EQ(t->GetDescription(), expected[i].description);
        EXPECT_EQ(t->GetFileFilter(), expected[i].filter);
        EXPECT_EQ(t->GetDefaultExtension(), expected[i].extension);
        EXPECT_EQ(t->GetDocumentName(), "Drawing Doc");
        EXPECT_EQ(t->GetViewName(), "Drawing View");
        EXPECT_TRUE(t->IsVisible());
        ++i;
    }
}

// The open-file dialog goes through the replaceable chooser with one filter per
// template; cancelling it opens nothing.
TEST_F(StartupTest, FileOpenAsksTheChooserWithTheTemplateFilters)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    ASSERT_NE(manager, nullptr);
    // The cancel is queued before the event, so the chooser answers at once; the request is still
    // recorded, so its wildcard and style can be checked even though nothing opens.
    qvrtest::Choosers().PushFileCancel();
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    GetMainFrame()->GetEventHandler()->ProcessEvent(open);
    ASSERT_EQ(qvrtest::Choosers().FileRequests().size(), 1u);
    const QvrFileRequest& rq = qvrtest::Choosers().FileRequests()[0];
    // Each template contributes "description (filter) |filter" and the pieces are joined with "|"
    // in template order, so reordering the templates changes this string.
    EXPECT_EQ(rq.wildcard,
              "GDSII/OASIS/Layout (*.gds) |*.gds|GDSII/OASIS/Layout (*.oas) |*.oas|"
              "GZipped GDSII/OASIS/Layout (*.gz) |*.gz|GDSII/Layout (*.*) |*.*|"
              "OASIS/Layout (*.*) |*.*");
    EXPECT_TRUE(rq.style & wxFD_OPEN);
    EXPECT_EQ(manager->GetDocumentsVector().size(), 0u);
}

TEST_F(StartupTest, FileOpenOfAMissingFileSaysSoAndOpensNothing)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    ASSERT_NE(manager, nullptr);
    qvrtest::Choosers().PushFile(qvrtest::TestHome() + "/no_such_file.gds", 0);
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    GetMainFrame()->GetEventHandler()->ProcessEvent(open);
    // Exactly one message is recorded, the open failure, and no document is left behind in the
    // manager.
    ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    EXPECT_EQ(qvrtest::Dialogs().Seen()[0].message, "Sorry, could not open this file.");
    EXPECT_EQ(manager->GetDocumentsVector().size(), 0u);
}
