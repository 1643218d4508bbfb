// The About and Support dialogs of the Help menu, and the links they open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/xrc/xmlres.h>

#include "support_docdialogs.h"
#include "database/dbutils.h"
#include "dialogs/wdlghelpabout.h"
#include "dialogs/wdlghelpsupport.h"

namespace {

using qvrtest::Press;

// Fixture that sends every link the Help dialogs open into links, in call order, instead of
// opening it.
class HelpTest : public qvrtest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Returning true reports the open as done, so the dialogs carry on as if the link had
        // opened.
        SetOpenUrlHook([this](const char* link) {
            links.push_back(link);
            return true;
        });
    }
    void TearDown() override
    {
        // Cleared before the base teardown, because the hook's lambda captures this and must not
        // outlive the fixture.
        SetOpenUrlHook(nullptr);
        FrameTest::TearDown();
    }
    std::vector<std::string> links;
};

TEST_F(HelpTest, AboutShowsTheProductLineAndOpensSupport)
{
    EXPECT_EQ(CWDlgHelpAbout::ProductLine(),
              wxString::Format("QVREdit  3.00 (x64 on %d-bit OS platform)", wxIsPlatform64Bit() ? 64 : 32));
    std::vector<wxString> order;
    // Pressing the support button inside About shows Support while About is still up, so each
    // command that shows About adds "about" then "support".
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* about = dynamic_cast<CWDlgHelpAbout*>(d)) {
            order.push_back("about");
            auto* line = wxDynamicCast(about->FindWindow(XRCID("about_comp_name")), wxStaticText);
            EXPECT_EQ(line ? line->GetLabel() : wxString(), CWDlgHelpAbout::ProductLine());
            auto* law = wxDynamicCast(about->FindWindow(XRCID("about_copyright_law")), wxTextCtrl);
            // The text must begin with a space and span more than one line.
            EXPECT_TRUE(law && law->GetValue().StartsWith(" ") && law->GetValue().Contains("\n"));
            Press(about, "about_help_techsupp");
            return int(wxID_OK);
        }
        if (dynamic_cast<CWDlgHelpSupport*>(d)) {
            order.push_back("support");
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    Send(ID_ABOUT);
    // Both commands show About, which is why the expected order has four entries.
    Send(ID_TOOL_HELP);
    // The responder captures order by reference, so it is cleared before order goes out of scope.
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_EQ(order, (std::vector<wxString>{"about", "support", "about", "support"}));
}

TEST_F(HelpTest, SupportReportCopySaveAndLinks)
{
    wxString report;
    const std::string saved = std::string((qvrtest::TestHome() + "/applinfo.txt").fn_str());
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        auto* dlg = dynamic_cast<CWDlgHelpSupport*>(d);
        if (!dlg)
            return int(wxID_NONE);
        report = dlg->GetReport();
        EXPECT_EQ(wxDynamicCast(dlg->FindWindow(XRCID("help_emailto")), wxButton)->GetLabel(), kQvrSupportAddress);
        EXPECT_EQ(wxDynamicCast(dlg->FindWindow(XRCID("help_web_home")), wxButton)->GetLabel(), kQvrHomePage);
        Press(dlg, "help_emailto");
        Press(dlg, "help_web_home");

        // Copy: the clipboard holds the report as it stands.
        EXPECT_TRUE(dlg->CopyToClipboard());
        wxTextDataObject data;
        // If the clipboard cannot be opened, data stays empty and the comparison below fails
        // instead of reading a closed clipboard.
        if (wxTheClipboard->Open()) {
            EXPECT_TRUE(wxTheClipboard->GetData(data));
            wxTheClipboard->Close();
        }
        EXPECT_EQ(data.GetText(), report);

        // Save: a cancelled choice writes nothing; a chosen file holds the report.
        qvrtest::Choosers().PushFileCancel();
        EXPECT_FALSE(dlg->SaveToFile());
        EXPECT_FALSE(wxFileExists(saved));
        qvrtest::Choosers().PushFile(wxString::FromUTF8(saved.c_str()));
        EXPECT_TRUE(dlg->SaveToFile());
        // back() is the request of the save that succeeded, the latest chooser call.
        const QvrFileRequest& asked = qvrtest::Choosers().FileRequests().back();
        EXPECT_EQ(asked.defaultFile, "applinfo.txt");
        EXPECT_EQ(asked.message, "Save to a file");
        // A file that cannot be written says so.
        qvrtest::Logs().Clear();
        qvrtest::Choosers().PushFile("/no/such/folder/applinfo.txt");
        EXPECT_FALSE(dlg->SaveToFile());
        EXPECT_TRUE(qvrtest::Logs().Contains("Error:Could not save the report to '/no/such/folder/applinfo.txt'"));
        return int(wxID_OK);
    });
    Send(ID_SUPPORT);
    qvrtest::Dialogs().SetResponder(nullptr);
    // Stops here if the responder never ran, because the checks below need the report.
    ASSERT_FALSE(report.empty());

    // Read in binary so the bytes compare to the report without newline translation.
    std::ifstream f(saved, std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    EXPECT_EQ(wxString::FromUTF8(bytes.str().c_str()), report);

    // The keys in order, the program's own path, and the classic time line.
    const wxString sep = "=============================================";
    // Empty lines are kept as tokens, so line i lines up with keys[i].
    const wxArrayString lines = wxStringTokenize(report, "\n", wxTOKEN_RET_EMPTY_ALL);
    const char* const keys[] = {"=", "AppName:QVREdit", "Vendor:Korvanex", "Freememory:", "HostName:", "User:",
                                "OsDescr:", "OsVersion:", "FileInfo:", "Path:/", "Prog.version:3.0", "Modif.time:",
                                "=", "Generated at:", "="};
    // Fifteen prefixes: index 9 is Path:, 11 Modif.time: and 13 Generated at:.
    ASSERT_GE(lines.size(), sizeof keys / sizeof keys[0]);
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        EXPECT_TRUE(lines[i].StartsWith(keys[i])) << i << ": " << lines[i];
    EXPECT_EQ(lines[0], sep);
    // Mid(5) drops "Path:", leaving the program's path, which must exist.
    EXPECT_TRUE(wxFileExists(lines[9].Mid(5))) << lines[9];
    EXPECT_TRUE(lines[11].Matches("Modif.time:\?\?\?\?-\?\?-\?\? \?\?:\?\?:\?\?")) << lines[11];
    // The stamp after the label is 24 characters, the length of an asctime line without its
    // newline.
    EXPECT_EQ(lines[13].length(), wxString("Generated at:").length() + 24) << lines[13];

    // The web command of the Help menu opens the home page; nothing else was opened.
    Send(ID_WEB);
    // The mailto link and the first home page come from the two button presses, and the second
    // home page comes from ID_WEB.
    EXPECT_EQ(links, (std::vector<std::string>{std::string("mailto:") + kQvrSupportAddress, kQvrHomePage,
                                               kQvrHomePage}));
}

}  // namespace
