#include <gtest/gtest.h>

#include <wx/apptrait.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "app/configstore.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"
#include "support_restart.h"

namespace {

class ConfigTest : public qvrtest::GuiTest {
protected:
    void TearDown() override
    {
        QvrSetConfigFiles("", "");
        qvrtest::GuiTest::TearDown();
    }

    static wxString InHome(const wxString& name)
    {
        return wxFileName(qvrtest::TestHome(), name).GetFullPath();
    }

    static void ClearHistory()
    {
        wxFileHistory* history = wxGetApp().GetDocManager()->GetFileHistory();
        while (history->GetCount() > 0)
            history->RemoveFileFromHistory(0);
    }

    static void WriteFile(const wxString& path, const char* text)
    {
        wxFileOutputStream out(path);
        ASSERT_TRUE(out.IsOk());
        out.Write(text, strlen(text));
    }
};

}  // namespace

// Ten opens keep the newest nine, most recent first, across a restart.
TEST_F(ConfigTest, RecentFilesSurviveARestart)
{
    const wxString local = InHome("restart_user.conf");
    QvrSetConfigFiles(local, InHome("restart_machine.conf"));
    ASSERT_TRUE(wxGetApp().CreateConfig());
    ClearHistory();
    for (int i = 1; i <= 10; ++i)
        wxGetApp().GetDocManager()->AddFileToHistory(InHome(wxString::Format("layout%d.gds", i)));

    ASSERT_NE(GetMainFrame(), nullptr);
    ASSERT_NO_FATAL_FAILURE(qvrtest::RestartApplication());

    wxFileHistory* history = wxGetApp().GetDocManager()->GetFileHistory();
    ASSERT_EQ(history->GetCount(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(history->GetHistoryFile(i), InHome(wxString::Format("layout%d.gds", 10 - int(i))));

    // The store holds the list under file1..file9 and nothing more.
    wxFileConfig stored("QVREdit", "Korvanex", local, "", wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(stored.Read("file1", ""), InHome("layout10.gds"));
    EXPECT_EQ(stored.Read("file9", ""), InHome("layout2.gds"));
    EXPECT_FALSE(stored.HasEntry("file10"));

    // The rebuilt File menu lists them after Exit.
    const wxMenuItemList& items = wxGetApp().GetFileMenu()->GetMenuItems();
    EXPECT_NE(items.GetLast()->GetData()->GetItemLabelText().Find("layout2.gds"), wxNOT_FOUND);
}

TEST_F(ConfigTest, MachineWideFileIsTheFallback)
{
    const wxString machine = InHome("fallback_machine.conf");
    WriteFile(machine, "file1=/srv/layouts/shared_a.gds\nfile2=/srv/layouts/shared_b.oas\n");
    QvrSetConfigFiles(InHome("fallback_user.conf"), machine);
    ClearHistory();
    ASSERT_TRUE(wxGetApp().CreateConfig());
    wxFileHistory* history = wxGetApp().GetDocManager()->GetFileHistory();
    ASSERT_EQ(history->GetCount(), 2u);
    EXPECT_EQ(history->GetHistoryFile(0), "/srv/layouts/shared_a.gds");
    EXPECT_EQ(history->GetHistoryFile(1), "/srv/layouts/shared_b.oas");

    // A per-user entry wins over the machine-wide one.
    WriteFile(InHome("fallback_user.conf"), "file1=/home/me/mine.gds\n");
    ClearHistory();
    ASSERT_TRUE(wxGetApp().CreateConfig());
    ASSERT_GE(history->GetCount(), 1u);
    EXPECT_EQ(history->GetHistoryFile(0), "/home/me/mine.gds");
}

// Without explicit paths the per-user file lies in the home directory.
TEST_F(ConfigTest, DefaultStoreLivesInTheHomeDirectory)
{
    QvrSetConfigFiles("", "");
    ASSERT_TRUE(wxGetApp().CreateConfig());
    ClearHistory();
    wxGetApp().GetDocManager()->AddFileToHistory("/tmp/home_default.gds");
    wxGetApp().SaveRecentFiles();
    const wxString path = wxFileConfig::GetLocalFileName("QVREdit");
    EXPECT_TRUE(path.StartsWith(qvrtest::TestHome())) << path;
    EXPECT_TRUE(wxFileExists(path)) << path;
}

// The program's boxes carry its name, "QVREdit" (the toolkit would make "Qvredit"
// of the executable's); the settings stay in the file they always were in, also for
// toolkit code that names the file after the application.
TEST_F(ConfigTest, TheProgramsNameTitlesItsBoxesAndLeavesTheSettingsWhereTheyWere)
{
    EXPECT_EQ(wxTheApp->GetAppName(), "QVREdit");
    EXPECT_EQ(wxTheApp->GetAppDisplayName(), "QVREdit");

    // A message through the log the program shows its messages with.
    wxLog* log = wxTheApp->GetTraits()->CreateLogTarget();
    ASSERT_NE(log, nullptr);
    wxLog* recorder = wxLog::SetActiveTarget(log);
    wxLogMessage("File %s holds no structures.", "empty.gds");
    wxLog::FlushActive();
    wxLog::SetActiveTarget(recorder);
    delete log;
    const auto& seen = qvrtest::Dialogs().Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "QVREdit Information");
    EXPECT_EQ(seen[0].message, "File empty.gds holds no structures.");

    QvrSetConfigFiles("", "");
    ASSERT_TRUE(wxGetApp().CreateConfig());
    ClearHistory();
    wxGetApp().GetDocManager()->AddFileToHistory("/srv/layouts/named.gds");
    wxGetApp().SaveRecentFiles();
    const wxString file = InHome(".QVREdit");
    EXPECT_EQ(wxFileConfig::GetLocalFileName(wxTheApp->GetAppName()), file);
    ASSERT_TRUE(wxFileExists(file));
    wxFileConfig stored("", "", file, "", wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(stored.Read("file1", ""), "/srv/layouts/named.gds");
    ClearHistory();
    wxGetApp().SaveRecentFiles();
}
