/*
 * Tests the main frame's progress dialog the way the file readers use it: create it, update it,
 * handle a Cancel with the resume question, replace it, and lose it with its parent window.
 * ReadSteps plays a reader's loop. When UpdateProgress reports a Cancel, it asks
 * AskResumeProgress, whose Yes/No comes from an answer queued with Dialogs().PushAnswer and is
 * recorded in Dialogs().Seen(). CountProgressDialogs checks the wx top-level window list, so a
 * dialog the frame has forgotten but not destroyed would still be counted. TearDown destroys any
 * dialog a test left behind.
 */
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "app/mainframe.h"
#include "database/gdserror.h"
#include "gui_harness/gui_harness.h"

namespace {

class ProgressTest : public qvrtest::GuiTest {
protected:
    void TearDown() override
    {
        // Destroying first keeps a dialog left by a failed test out of the next test. The first
        // test shows this call does nothing when there is no dialog.
        GetMainFrame()->DestroyProgressDialog();
        qvrtest::GuiTest::TearDown();
    }

    static void PressCancel(wxProgressDialog* dlg)
    {
        // Sent to the dialog's own handler, with its Cancel button as the source, so the dialog
        // reacts as to a real click without an event loop.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dlg->FindWindow(wxID_CANCEL));
        dlg->GetEventHandler()->ProcessEvent(click);
    }

    // One read loop as the readers run it: a step, and after a Cancel the
    // resume question; No ends the read with the reader's cancel error.
    static int ReadSteps(CWMainFrame* frame, int from, int to, int cancelAt)
    {
        // With from 0, to 100 and cancelAt 30, the values 0, 10 and 20 pass. At 30, Cancel makes
        // UpdateProgress false and the queued answer decides. No throws; Yes records 30 and goes
        // on to 100. A cancelAt that is not on a step never cancels.
        int reached = from;
        for (int p = from; p <= to; p += 10) {
            if (p == cancelAt)
                PressCancel(frame->GetProgressDialog());
            // Short-circuit: the resume question is asked only after a reported Cancel, so each
            // Cancel gives exactly one question.
            if (!frame->UpdateProgress(p) && !frame->AskResumeProgress())
                throw CGDSError("Canceled reading!");
            reached = p;
        }
        return reached;
    }

    static int CountProgressDialogs()
    {
        int n = 0;
        // A destroyed top-level window stays in this list until idle time deletes it, so windows
        // already being deleted are not counted.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<wxProgressDialog*>(w) && !w->IsBeingDeleted())
                ++n;
        return n;
    }
};

}  // namespace

TEST_F(ProgressTest, WithoutADialogReadersNeverStop)
{
    CWMainFrame* frame = GetMainFrame();
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    // With no dialog, updates never report a Cancel, so a reader never reaches the resume
    // question.
    EXPECT_TRUE(frame->UpdateProgress(50));
    EXPECT_FALSE(frame->AskResumeProgress());
    // Showing and destroying a dialog that does not exist are both no-ops and raise no message
    // box.
    frame->ShowProgressDialog(true);
    frame->DestroyProgressDialog();
    EXPECT_TRUE(qvrtest::Dialogs().Seen().empty());
}

TEST_F(ProgressTest, CancelThenNoEndsTheReadAndRemovesTheDialog)
{
    CWMainFrame* frame = GetMainFrame();
    frame->CreateProgressDialog("Read File a.gds (Stage 4)",
                                "Wait until the process terminates or press [Cancel]", nullptr, 100);
    ASSERT_NE(frame->GetProgressDialog(), nullptr);
    EXPECT_EQ(frame->GetProgressDialog()->GetTitle(), "Read File a.gds (Stage 4)");
    EXPECT_EQ(frame->GetProgressDialog()->GetRange(), 100);

    // Queued before the read; the single resume question takes it.
    qvrtest::Dialogs().PushAnswer(wxID_NO);
    try {
        ReadSteps(frame, 0, 100, 30);
        FAIL() << "the read went on after No";
    } catch (const CGDSError& e) {
        EXPECT_EQ(e.GetMessage(), "Canceled reading!");
    }
    // After No, the frame has dropped the dialog and destroyed it.
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    EXPECT_EQ(CountProgressDialogs(), 0);

    ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    const qvrtest::SeenDialog& asked = qvrtest::Dialogs().Seen()[0];
    EXPECT_EQ(asked.message, "Would you like to resume process?");
    EXPECT_EQ(asked.title, "Pause");
    EXPECT_TRUE(asked.style & wxYES_NO);
}

TEST_F(ProgressTest, CancelThenYesGoesOnFromTheSameValue)
{
    CWMainFrame* frame = GetMainFrame();
    // The same style without wxPD_AUTO_HIDE.
    frame->CreateProgressDialog("Init Loading", "Wait, while loading data or press [Cancel]", nullptr,
                                100, kQvrProgressStyle & ~wxPD_AUTO_HIDE);
    qvrtest::Dialogs().PushAnswer(wxID_YES);
    // Cancel at 40 and Yes: the loop goes on through 50 to 60 and returns 60.
    EXPECT_EQ(ReadSteps(frame, 0, 60, 40), 60);
    ASSERT_NE(frame->GetProgressDialog(), nullptr);
    EXPECT_EQ(frame->GetProgressDialog()->GetValue(), 60);
    EXPECT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    // Going on after Yes: no further question.
    EXPECT_TRUE(frame->UpdateProgress(70));
    EXPECT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
}

TEST_F(ProgressTest, SecondDialogReplacesTheFirst)
{
    CWMainFrame* frame = GetMainFrame();
    frame->CreateProgressDialog("Scan File a.gds (Stage 1)", "first", nullptr, 100);
    // The second call replaces the first dialog: only one progress window is left.
    frame->CreateProgressDialog("Collect Structures (Stage 3)", "second", nullptr, 100);
    ASSERT_NE(frame->GetProgressDialog(), nullptr);
    EXPECT_EQ(frame->GetProgressDialog()->GetTitle(), "Collect Structures (Stage 3)");
    EXPECT_EQ(CountProgressDialogs(), 1);
    // Values beyond the range are clamped instead of tripping the dialog.
    EXPECT_TRUE(frame->UpdateProgress(250));
    EXPECT_TRUE(frame->UpdateProgress(-5));
    frame->DestroyProgressDialog();
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    EXPECT_EQ(CountProgressDialogs(), 0);
}

// A dialog parented to another window (the structure selection dialog that
// started a load) goes with that window; the frame then holds none.
TEST_F(ProgressTest, DialogGoneWithItsParentIsNotUsedAgain)
{
    CWMainFrame* frame = GetMainFrame();
    auto* selection = new wxDialog(frame, wxID_ANY, "Load Selection");
    selection->Show();
    frame->CreateProgressDialog("Read File a.gds (Stage 4)", "Wait", selection, 100);
    ASSERT_NE(frame->GetProgressDialog(), nullptr);
    // Deleting the parent also deletes the progress dialog as its child. The frame then reports
    // none instead of keeping a pointer to it.
    delete selection;
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    // Once the dialog is gone, updates behave as when there is none.
    EXPECT_TRUE(frame->UpdateProgress(10));
    frame->DestroyProgressDialog();
    EXPECT_EQ(CountProgressDialogs(), 0);
}
