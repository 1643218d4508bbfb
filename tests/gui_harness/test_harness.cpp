/*
 * Tests the harness itself, each as a GuiTest fixture that starts with empty records. The tests
 * cover the default application, the temporary HOME, modal dialogs answered from a script or a
 * responder, log messages kept out of dialogs, the scripted chooser, wx assertions turned into
 * test failures, and calls queued with CallAfter. Driven dialogs run their own modal loop, and a
 * test action runs inside it. The last test calls a fixture's SetUp and TearDown by hand to check
 * that the test home is cleaned up.
 */
#include "gui_harness/gui_harness.h"

#include <gtest/gtest-spi.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {
class HarnessTest : public qvrtest::GuiTest {};
}  // namespace

TEST_F(HarnessTest, RunsWithAPlainApplicationAndATemporaryHome)
{
    // main() installs a CQvrTestApp when the executable declares no application, so an application
    // object exists either way.
    ASSERT_NE(wxTheApp, nullptr);
    EXPECT_TRUE(wxTheApp->IsGUI());
    // The prefix comes from the mkdtemp template in PrepareHome, and wxGetHomeDir reads the HOME
    // that PrepareHome set.
    EXPECT_TRUE(qvrtest::TestHome().StartsWith("/tmp/qvrtest-"));
    EXPECT_EQ(wxGetHomeDir(), qvrtest::TestHome());
}

TEST_F(HarnessTest, MessageBoxesAreAnsweredAndRecorded)
{
    qvrtest::Dialogs().PushAnswer(wxID_NO);
    // The scripted wxID_NO is the dialog's id, which wxMessageBox hands back as wxNO.
    EXPECT_EQ(wxMessageBox("Go on?", "Pause", wxYES_NO), wxNO);
    // Unscripted: a notice is acknowledged, a question declined.
    EXPECT_EQ(wxMessageBox("Done.", "Message", wxOK), wxOK);
    EXPECT_EQ(wxMessageBox("Really?", "Message", wxYES_NO), wxCANCEL);

    const auto& seen = qvrtest::Dialogs().Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, "Go on?");
    EXPECT_EQ(seen[0].title, "Pause");
    EXPECT_TRUE(seen[0].style & wxYES_NO);
    // The record keeps the dialog id, not the wxMessageBox return value, so this is wxID_NO where
    // the call above returned wxNO.
    EXPECT_EQ(seen[0].answer, wxID_NO);
    EXPECT_EQ(seen[1].answer, wxID_OK);
}

TEST_F(HarnessTest, ResponderCanFillADialogBeforeItCloses)
{
    // No answers are scripted here, so the text dialog gets only what the responder returns. Its
    // value is set before the dialog closes, and wxGetTextFromUser then reads it.
    qvrtest::Dialogs().SetResponder([](wxDialog* dlg) {
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dlg)) {
            entry->SetValue("hello");
            return static_cast<int>(wxID_OK);
        }
        return static_cast<int>(wxID_NONE);
    });
    EXPECT_EQ(wxGetTextFromUser("Please enter the text:", "Text", ""), "hello");
}

TEST_F(HarnessTest, LogMessagesAreRecordedNotShown)
{
    wxLogError("Can't create draw!");
    wxLogMessage("Unsupported file type");
    EXPECT_TRUE(qvrtest::Logs().Contains("Can't create draw!"));
    EXPECT_TRUE(qvrtest::Logs().Contains("Unsupported file type"));
    EXPECT_FALSE(qvrtest::Logs().Contains("never logged"));
    // wxLogError would normally show a box: nothing in Seen shows the recorder took it instead.
    EXPECT_TRUE(qvrtest::Dialogs().Seen().empty());
}

TEST_F(HarnessTest, ChooserAnswersFromItsScript)
{
    // The script holds one file answer, one cancel and one colour, used in that order.
    qvrtest::Choosers().PushFile("/tmp/a.gds", 1);
    qvrtest::Choosers().PushFileCancel();
    qvrtest::Choosers().PushColour(*wxRED);
    QvrFileRequest rq;
    rq.message = "Choose layout file";
    QvrFileAnswer answer;
    ASSERT_TRUE(QvrGetUiChooser().ChooseFile(rq, answer));
    EXPECT_EQ(answer.path, "/tmp/a.gds");
    EXPECT_EQ(answer.filterIndex, 1);
    EXPECT_FALSE(QvrGetUiChooser().ChooseFile(rq, answer));
    EXPECT_FALSE(QvrGetUiChooser().ChooseFile(rq, answer));  // script used up: cancelled
    wxColour colour(*wxBLUE);
    // The same variable serves as the initial and the chosen colour; the scripted red overwrites
    // the blue.
    EXPECT_TRUE(QvrGetUiChooser().ChooseColour(nullptr, colour, colour, "Colour"));
    EXPECT_EQ(colour, *wxRED);
    // Requests are recorded whether they were answered, cancelled, or came after the script ran
    // out.
    ASSERT_EQ(qvrtest::Choosers().FileRequests().size(), 3u);
    EXPECT_EQ(qvrtest::Choosers().FileRequests()[0].message, "Choose layout file");
    EXPECT_EQ(qvrtest::Choosers().ColourRequests(), 1);
}

TEST_F(HarnessTest, WxAssertionFailsTheTest)
{
    // Inside a running test, FailOnAssert adds a non-fatal failure that EXPECT_NONFATAL_FAILURE
    // catches.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("broken invariant"), "broken invariant");
}

TEST_F(HarnessTest, QueuedCallsRunWhenPumped)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "harness");
    bool ran = false;
    // The tests themselves run inside a CallAfter, so this call waits in the queue until the
    // events are pumped.
    frame->CallAfter([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    qvrtest::PumpEvents();
    EXPECT_TRUE(ran);
    // Destroy only schedules the deletion; the pump lets it happen.
    frame->Destroy();
    qvrtest::PumpEvents();
}

namespace {
// A dialog with OK and Cancel whose OK ends the run in one of two ways.
class TwoButtonDialog : public wxDialog {
public:
    explicit TwoButtonDialog(bool hideFirst) : wxDialog(nullptr, wxID_ANY, "Two buttons"), m_hideFirst(hideFirst)
    {
        // Cancel has no handler of its own and is left to wxDialog's default handling.
        new wxButton(this, wxID_OK, "OK", wxPoint(0, 0));
        new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(0, 40));
        Bind(wxEVT_BUTTON, &TwoButtonDialog::OnOK, this, wxID_OK);
    }

private:
    void OnOK(wxCommandEvent&)
    {
        if (m_hideFirst)
            Hide();
        // The check means EndModal is called only while the dialog is in a modal loop.
        if (IsModal())
            EndModal(wxID_OK);
    }
    bool m_hideFirst;
};

void PressButton(wxDialog* dlg, int id)
{
    wxWindow* b = dlg->FindWindow(id);
    ASSERT_NE(b, nullptr);
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(b);
    // Sends the same command event a click would, starting at the button so that the event reaches
    // the dialog's handler.
    b->GetEventHandler()->ProcessEvent(ev);
}
}  // namespace

TEST_F(HarnessTest, DrivenDialogsRunTheirOwnModalLoop)
{
    struct Case {
        const char* what;
        bool hideFirst;
        int button;
        int returned;
    };
    // Hiding a modal dialog ends its run as cancelled, whatever follows: only a real
    // loop shows it.
    const Case cases[] = {
        {"OK", false, wxID_OK, wxID_OK},
        {"Cancel", false, wxID_CANCEL, wxID_CANCEL},
        {"OK that hides first", true, wxID_OK, wxID_CANCEL},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears the previous case's records, so each case sees only its own dialog.
        qvrtest::Dialogs().Reset();
        bool shownInLoop = false;
        qvrtest::Dialogs().SetLoopDriver([&](wxDialog*) -> qvrtest::InLoopAction {
            return [&](wxDialog* d) {
                // Notes whether the action really runs while the dialog is shown and modal.
                shownInLoop = d->IsShown() && d->IsModal();
                PressButton(d, k.button);
            };
        });
        TwoButtonDialog dlg(k.hideFirst);
        EXPECT_EQ(dlg.ShowModal(), k.returned);
        EXPECT_TRUE(shownInLoop);
        ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
        EXPECT_TRUE(qvrtest::Dialogs().Seen()[0].ranLoop);
        EXPECT_EQ(qvrtest::Dialogs().Seen()[0].answer, k.returned);
    }
}

TEST_F(HarnessTest, ADrivenDialogLeftOpenFailsTheTestAndEnds)
{
    // The action presses no button, so the dialog is still open once it has run.
    qvrtest::Dialogs().SetLoopDriver([](wxDialog*) -> qvrtest::InLoopAction { return [](wxDialog*) {}; });
    TwoButtonDialog dlg(false);
    int returned = 0;
    EXPECT_NONFATAL_FAILURE(returned = dlg.ShowModal(), "was still open after the test's action");
    EXPECT_EQ(returned, wxID_ABORT);
}

// A test's files in the home go at its end; what was there before it stays.
TEST(HarnessHome, WhatATestWroteGoesWithIt)
{
    // This is a local fixture whose SetUp and TearDown the test calls directly. The outer TEST has
    // no GuiTest of its own that could clean up first.
    struct Probe : qvrtest::GuiTest {
        void TestBody() override {}
        using qvrtest::GuiTest::SetUp;
        using qvrtest::GuiTest::TearDown;
    };
    const wxString home = qvrtest::TestHome();
    const wxString kept = home + "/kept.txt";
    // Written before SetUp, so the file is in the snapshot and TearDown keeps it.
    wxFile(kept, wxFile::write).Write("kept");
    Probe probe;
    probe.SetUp();
    wxFile(home + "/written.gds", wxFile::write).Write("x");
    // A nested folder shows that TearDown removes whole trees.
    ASSERT_TRUE(wxFileName::Mkdir(home + "/folder/inner", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    wxFile(home + "/folder/inner/deep.txt", wxFile::write).Write("y");
    probe.TearDown();
    EXPECT_FALSE(wxFileExists(home + "/written.gds"));
    EXPECT_FALSE(wxDirExists(home + "/folder"));
    EXPECT_TRUE(wxFileExists(kept));
    // TearDown spares the file, so the test removes it itself.
    wxRemoveFile(kept);
}
