// main() of every GUI test executable: wx inside GoogleTest, under Xvfb.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "gui_harness/gui_harness.h"
#include "gui_harness/wxstart.h"

namespace qvrtest {

namespace {
ModalHook* g_hook = nullptr;
LogRecorder* g_log = nullptr;
ScriptedChooser* g_chooser = nullptr;
std::string g_home;
bool g_assertOutsideTests = false;

// Used when the executable declares no application of its own.
class CQvrTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    if (!::testing::UnitTest::GetInstance()->current_test_info()) {
        // Start-up or shut-down: no test to fail, so the whole run fails.
        g_assertOutsideTests = true;
        std::fprintf(stderr, "%s:%d: wx assertion failed in %s: %s %s\n",
                     static_cast<const char*>(file.utf8_str()), line,
                     static_cast<const char*>(func.utf8_str()),
                     static_cast<const char*>(cond.utf8_str()),
                     static_cast<const char*>(msg.utf8_str()));
        return;
    }
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "wx assertion failed in " << func.utf8_str() << ": " << cond.utf8_str() << " "
        << msg.utf8_str();
}

// Every test process writes its configuration, and GTK its state, below a
// fresh directory of its own, never into the user's home.
bool PrepareHome()
{
    char tmpl[] = "/tmp/qvrtest-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir)
        return false;
    g_home = dir;
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home + "/.cache").c_str(), 1);
    return true;
}

bool ListingOnly()
{
#ifdef GTEST_FLAG_GET
    return GTEST_FLAG_GET(list_tests);
#else
    return ::testing::GTEST_FLAG(list_tests);
#endif
}
}  // namespace

ModalHook& Dialogs() { return *g_hook; }
LogRecorder& Logs() { return *g_log; }
ScriptedChooser& Choosers() { return *g_chooser; }
wxString TestHome() { return wxString::FromUTF8(g_home.c_str()); }

}  // namespace qvrtest

int main(int argc, char** argv)
{
    using namespace qvrtest;
    ::testing::InitGoogleTest(&argc, argv);
    if (ListingOnly())
        return RUN_ALL_TESTS();

    if (!PrepareHome()) {
        std::fprintf(stderr, "cannot create a temporary home directory\n");
        return 1;
    }
    wxSetAssertHandler(&FailOnAssert);

    if (!wxApp::GetInitializerFunction())
        wxApp::SetInstance(new CQvrTestApp);
    if (!StartWxOrRunAgain(argc, argv)) {
        std::fprintf(stderr, "wx initialisation failed (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }

    g_log = new LogRecorder;
    delete wxLog::SetActiveTarget(g_log);
    g_hook = new ModalHook;
    g_hook->Register();
    g_chooser = new ScriptedChooser;
    QvrSetUiChooser(g_chooser);

    int rc = 1;
    if (wxTheApp->CallOnInit()) {
        // The tests run from inside the event loop, as the program's code does.
        wxTheApp->SetExitOnFrameDelete(false);
        wxTheApp->CallAfter([&rc] {
            rc = RUN_ALL_TESTS();
            wxTheApp->ExitMainLoop();
        });
        wxTheApp->OnRun();

        for (wxWindow* w : wxTopLevelWindows)
            w->Close(true);
        PumpEvents(2);
        wxTheApp->OnExit();
    } else {
        std::fprintf(stderr, "the application's OnInit failed\n");
    }

    QvrSetUiChooser(nullptr);
    g_hook->Unregister();
    wxEntryCleanup();
    delete g_hook;
    delete g_chooser;
    g_hook = nullptr;
    g_chooser = nullptr;  // the log target was deleted with wx
    g_log = nullptr;

    wxFileName::Rmdir(wxString::FromUTF8(g_home.c_str()), wxPATH_RMDIR_RECURSIVE);
    if (g_assertOutsideTests && rc == 0) {
        std::fprintf(stderr, "wx assertions failed outside the tests (start-up or shut-down)\n");
        rc = 1;
    }
    return rc;
}
