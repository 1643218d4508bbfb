// File > Open with "Skip scanning" off: the Read Selection dialog after the scan, the
// selective read, Cancel, an empty library; and the Preferences box that turns it on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <wx/checkbox.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "database/gdsstructure.h"
#include "dialogs/dlgloadselection.h"
#include "dialogs/dlgscanselection.h"
#include "dialogs/preferencessheet.h"
#include "formats/gdsfixture.h"
#include "formats/gdsscanner.h"
#include "formats/loader.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"

namespace {

// The IHP test layout, found under the test data directory given by QVR_TESTDATA_DIR.
const std::string kS387 = std::string(QVR_TESTDATA_DIR) + "/gds/ihp/S387.gds";

class ScanOpenTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
        // Both switches route File > Open through the scan and the Read Selection dialog, which
        // the responder answers.
        frame->m_interactiveLoadSelection = true;
        frame->m_skipScan = false;
    }
    void TearDown() override
    {
        // The responder is cleared first, so dialogs raised while documents close do not reach a
        // lambda holding a finished test's locals.
        qvrtest::Dialogs().SetResponder(nullptr);
        manager->CloseDocuments(true);
        // Lets deferred destruction of the closed documents' windows run before the frame is
        // reset.
        qvrtest::PumpEvents(5);
        frame->m_skipScan = true;
        // The Preferences sheet stays for the next showing: its box shows the frame's switch.
        if (auto* sheet = wxDynamicCast(wxWindow::FindWindowByName("preferences_dlg"), CPreferencesSheet))
            sheet->Revert();
        qvrtest::ResetFrameControls(frame);
        GuiTest::TearDown();
    }
    // Queues the path for the next file chooser and sends File > Open synchronously. It returns
    // nullptr when no document was added, as after a Cancel or an empty library, and otherwise the
    // newest document as CWBrevnorDoc.
    CWBrevnorDoc* Open(const std::string& path)
    {
        const size_t before = manager->GetDocumentsVector().size();
        qvrtest::Choosers().PushFile(wxString::FromUTF8(path.c_str()), 3);
        wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
        frame->GetEventHandler()->ProcessEvent(open);
        if (manager->GetDocumentsVector().size() == before)
            return nullptr;
        return wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

}  // namespace

TEST_F(ScanOpenTest, ReadSelectionReadsTheChosenStructureAndWhatLiesBelow)
{
    const std::string pick = "pmhv_10x0p4_met";
    std::set<std::string> expected;
    {
        // Builds the expected name set on its own, by scanning the same file with CGDSScanner and
        // collecting the picked structure's names and those below it.
        gdstest::FakeLoadDocument doc;
        CGDSScanner scanner;
        scanner.SetDocument(&doc);
        scanner.SetFileType(LOAD_TYPE_GDS);
        scanner.ScanFile(kS387.c_str());
        std::vector<CGDSScanStructure*> all;
        scanner.CollectStructures(all);
        uint32_t counter = 0;
        for (CGDSScanStructure* s : all)
            if (s->GetName() == pick)
                s->CollectNames(expected, counter, uint32_t(all.size()));
    }
    // More than one name means the pick has children, so the selective read has structures below
    // it to read.
    ASSERT_GT(expected.size(), 1u);

    int scanDialogs = 0;
    wxString preselected;
    // The scan dialog is answered by choosing the pick, and the later load selection dialog by
    // accepting its preselection. Any other dialog gets wxID_NONE.
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* scan = dynamic_cast<CDlgScanSelection*>(d)) {
            ++scanDialogs;
            EXPECT_EQ(scan->GetTitle(), "Read Selection: S387.gds");
            // No progress dialog may stay up over the choice.
            EXPECT_EQ(frame->GetProgressDialog(), nullptr);
            // All 29 structures are listed; with roots only, just 1 is.
            EXPECT_EQ(scan->GetListed().size(), 29u);
            scan->SetRootsOnly(true);
            EXPECT_EQ(scan->GetListed().size(), 1u);
            scan->SetRootsOnly(false);
            scan->SetIncludeEmpty(true);
            scan->SetShowSummary(true);
            scan->SetShowHierarchy(true);
            // The summary text appears once the summary and hierarchy views are on.
            EXPECT_NE(scan->GetInfoText().Find("ref.structures"), wxNOT_FOUND);
            for (size_t i = 0; i < scan->GetListed().size(); ++i)
                if (scan->GetListed()[i]->GetName() == pick)
                    scan->SelectRow(long(i));
            // The hierarchy view starts at the selected structure and lists what lies below it.
            EXPECT_EQ(scan->GetTreeLines().front(), wxString(pick));
            EXPECT_GT(scan->GetTreeLines().size(), 1u);
            return int(wxID_OK);
        }
        if (auto* load = dynamic_cast<CDlgLoadSelection*>(d)) {
            if (load->GetChosenStructure())
                preselected = load->GetChosenStructure()->GetName();
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    CWBrevnorDoc* doc = Open(kS387);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(scanDialogs, 1);
    EXPECT_EQ(preselected, wxString(pick));
    std::vector<CGDSStructure*> read;
    doc->GetStructureList(read);
    std::set<std::string> names;
    for (CGDSStructure* s : read)
        names.insert(s->GetName());
    // Only the chosen structure and those below it were read, not the whole library.
    EXPECT_EQ(names, expected);
    ASSERT_NE(doc->GetActiveTopStructure(), nullptr);
    EXPECT_EQ(std::string(doc->GetActiveTopStructure()->GetName()), pick);
    // The scan's names are cleared once the read is done.
    EXPECT_TRUE(doc->GetScanNames().IsEmpty());
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
}

TEST_F(ScanOpenTest, CancelAndAnEmptyLibraryLeaveNoDocumentAndNoProgressDialog)
{
    qvrtest::Dialogs().SetResponder([](wxDialog* d) {
        return dynamic_cast<CDlgScanSelection*>(d) ? int(wxID_CANCEL) : int(wxID_NONE);
    });
    // Cancel in the scan dialog leaves no document and no progress dialog.
    EXPECT_EQ(Open(kS387), nullptr);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);

    // A library without structures: the dialog lists nothing, Continue reads nothing.
    gdstest::GdsBuilder g;
    // A library with no structures at all.
    g.Begin().End();
    const std::string empty = std::string(qvrtest::TestHome().fn_str()) + "/empty_lib.gds";
    gdstest::WriteFile(empty, g.b);
    int listed = -1;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* scan = dynamic_cast<CDlgScanSelection*>(d)) {
            listed = int(scan->GetListed().size());
            EXPECT_EQ(frame->GetProgressDialog(), nullptr);
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    EXPECT_EQ(Open(empty), nullptr);
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    // An empty read is reported in the log.
    EXPECT_TRUE(qvrtest::Logs().Contains("No layers have been loaded"));
    qvrtest::PumpEvents(3);
    // The frame is enabled again after the scan dialog and the failed read.
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(ScanOpenTest, PreferencesSkipScanningBox)
{
    frame->m_skipScan = true;
    wxCommandEvent cmd(wxEVT_MENU, ID_PREFERENCES);
    frame->GetEventHandler()->ProcessEvent(cmd);
    auto* sheet = wxDynamicCast(wxWindow::FindWindowByName("preferences_dlg"), CPreferencesSheet);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsShown());
    auto* box = wxDynamicCast(sheet->FindWindow(XRCID("checkbox_skip_scan")), wxCheckBox);
    ASSERT_NE(box, nullptr);
    // The box shows the frame's switch, which is on at this point.
    EXPECT_TRUE(box->GetValue());
    // Sets the box and sends the checkbox event a real toggle would send, with its state and
    // source.
    auto click = [&](bool on) {
        box->SetValue(on);
        wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
        ev.SetInt(on ? 1 : 0);
        ev.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(ev);
    };
    // Cancel keeps the frame's switch and shows it again.
    click(false);
    // A click alone does not write the frame's switch.
    EXPECT_TRUE(frame->m_skipScan);
    // Revert acts as Cancel: it hides the sheet and puts the box back to the frame's value.
    sheet->Revert();
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_TRUE(box->GetValue());
    EXPECT_TRUE(frame->m_skipScan);
    // OK writes it; the next command shows the same sheet.
    frame->GetEventHandler()->ProcessEvent(cmd);
    // The sheet is reused, not made anew.
    EXPECT_EQ(wxDynamicCast(wxWindow::FindWindowByName("preferences_dlg"), CPreferencesSheet), sheet);
    click(false);
    // Apply acts as OK: it writes the box to the frame and hides the sheet.
    sheet->Apply();
    EXPECT_FALSE(frame->m_skipScan);
    EXPECT_FALSE(sheet->IsShown());
}

TEST_F(ScanOpenTest, BigLayoutReadSelection)
{
    // QVR_BIG_GDS=/work/bigdata/big.gds (make_big.py --target-mb 200 --seed 3).
    const char* big = std::getenv("QVR_BIG_GDS");
    // The test is skipped when the variable is unset or names no existing file.
    if (!big || !wxFileExists(big))
        GTEST_SKIP() << "QVR_BIG_GDS not set";
    const auto start = std::chrono::steady_clock::now();
    double listedAt = -1;
    size_t listed = 0;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* scan = dynamic_cast<CDlgScanSelection*>(d)) {
            // Seconds from the Open command to the scan dialog appearing.
            listedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            listed = scan->GetListed().size();
            EXPECT_EQ(scan->GetTitle(), "Read Selection: " + wxFileName(big).GetFullName());
            for (size_t i = 0; i < scan->GetListed().size(); ++i)
                if (scan->GetListed()[i]->GetName() == std::string("block_00050"))
                    scan->SelectRow(long(i));
            return int(wxID_OK);
        }
        // The load selection dialog is accepted; any other dialog gets wxID_NONE.
        return dynamic_cast<CDlgLoadSelection*>(d) ? int(wxID_OK) : int(wxID_NONE);
    });
    CWBrevnorDoc* doc = Open(big);
    const double opened = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(doc, nullptr);
    // The generated layout is expected to list 408 structures.
    EXPECT_EQ(listed, 408u);
    ASSERT_NE(doc->GetActiveTopStructure(), nullptr);
    EXPECT_STREQ(doc->GetActiveTopStructure()->GetName(), "block_00050");
    std::vector<CGDSStructure*> read;
    doc->GetStructureList(read);
    // The timings are only printed for reading by hand; no bound is asserted on them.
    std::printf("big: Read Selection after %.2f s listing %zu structures; block_00050 open after %.2f s with %zu "
                "structures\n",
                listedAt, listed, opened, read.size());
}
