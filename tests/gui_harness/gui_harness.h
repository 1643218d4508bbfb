#pragma once
// Shared GUI test harness. A test executable links qvr_gui_harness, which
// provides main(): it initialises wx (with the application the executable
// declares through wxIMPLEMENT_APP_NO_MAIN, or a plain one), points HOME at a
// fresh temporary directory, and runs every test from inside the event loop.
//
// Modal dialogs never block: the hook answers them (scripted answers first,
// then a default) and records what was asked, or lets the ones a test drives
// run their own modal loop (SetLoopDriver). Log messages are recorded
// instead of being shown. wx assertions fail the running test (outside a
// test, the whole run). File and colour dialogs asked through
// QvrGetUiChooser() are answered by Choosers().
//
// Use: in tests/<folder>/CMakeLists.txt
//     qvr_test(<exe> GUI LIBS <libs> qvr_gui_harness)
// and, to run against the real application (main frame, menus, document
// manager), a support_*.cpp with
//     #include "app/wbrevnorapp.h"
//     wxIMPLEMENT_APP_NO_MAIN(CWBrevnorApp);
// Fixtures derive from qvrtest::GuiTest. Events queued with CallAfter run
// when a test calls PumpEvents().
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include "platform/uichooser.h"

class wxDialog;

namespace qvrtest {

// One modal dialog that was shown (and answered) while a test ran.
struct SeenDialog {
    wxString className;  // e.g. "wxMessageDialog"
    wxString title;
    wxString message;    // message dialogs only
    long style = 0;      // message dialogs only: wxYES_NO, wxOK, wxICON_* ...
    int answer = 0;      // the id the dialog returned
    bool ranLoop = false;  // it ran its own modal loop (driven, not answered)
};

// What a test does inside a dialog's own modal loop: fills it in and ends it with
// its buttons, as a user does.
using InLoopAction = std::function<void(wxDialog*)>;

class ModalHook : public wxModalDialogHook {
public:
    ModalHook();
    ~ModalHook() override;
    // Answers used in order, one per dialog: wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL...
    void PushAnswer(int id);
    // Called for every dialog before the scripted answers; returning wxID_NONE
    // falls through to them. Lets a test fill in a dialog's fields.
    void SetResponder(std::function<int(wxDialog*)> responder);
    // Asked first for every dialog: one it answers with an action is not answered but
    // runs its real modal loop (ShowModal goes on), and the action runs inside that
    // loop once the dialog is shown. What ShowModal returns is recorded as the answer
    // when the loop ends. A dialog still open after its action has run fails the test
    // and is ended with wxID_ABORT: a dialog that ignores its buttons cannot hang the run.
    void SetLoopDriver(std::function<InLoopAction(wxDialog*)> driver);
    const std::vector<SeenDialog>& Seen() const { return m_seen; }
    size_t PendingAnswers() const { return m_answers.size(); }
    void Reset();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    class LoopRun;

    std::deque<int> m_answers;
    std::function<int(wxDialog*)> m_responder;
    std::function<InLoopAction(wxDialog*)> m_driver;
    std::vector<SeenDialog> m_seen;
    std::map<wxDialog*, std::unique_ptr<LoopRun>> m_runs;  // driven loops running now
};

class LogRecorder : public wxLog {
public:
    struct Entry {
        wxLogLevel level;
        wxString text;
    };
    std::vector<Entry> Entries() const;
    // Whether any recorded message contains `part`.
    bool Contains(const wxString& part) const;
    void Clear();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Test double of the file, colour and font chooser: answers from a queue and
// records the requests. An empty queue answers "cancelled".
class ScriptedChooser : public CUiChooser {
public:
    void PushFile(const wxString& path, int filterIndex = 0);
    void PushFileCancel();
    void PushColour(const wxColour& colour);
    void PushColourCancel();
    void PushFont(const wxFont& font);
    void PushFontCancel();
    const std::vector<QvrFileRequest>& FileRequests() const { return m_fileRequests; }
    int ColourRequests() const { return m_colourRequests; }
    int FontRequests() const { return m_fontRequests; }
    size_t PendingAnswers() const { return m_files.size() + m_colours.size() + m_fonts.size(); }
    void Reset();

    bool ChooseFile(const QvrFileRequest& request, QvrFileAnswer& answer) override;
    bool ChooseColour(wxWindow* parent, const wxColour& initial, wxColour& chosen,
                      const wxString& title) override;
    bool ChooseFont(wxWindow* parent, const wxFont& initial, wxFont& chosen) override;

private:
    struct FileAnswer {
        bool ok;
        QvrFileAnswer answer;
    };
    struct ColourAnswer {
        bool ok;
        wxColour value;
    };
    std::deque<FileAnswer> m_files;
    struct FontAnswer {
        bool ok;
        wxFont value;
    };
    std::deque<ColourAnswer> m_colours;
    std::deque<FontAnswer> m_fonts;
    std::vector<QvrFileRequest> m_fileRequests;
    int m_colourRequests = 0;
    int m_fontRequests = 0;
};

ModalHook& Dialogs();
LogRecorder& Logs();
ScriptedChooser& Choosers();

// Lets queued events (CallAfter, wxQueueEvent, paints) and pending deletions run.
void PumpEvents(int rounds = 3);

// Pumps events until pred() holds; false after the given number of seconds.
template <class Pred>
bool WaitFor(Pred pred, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpEvents(1);
        wxMilliSleep(2);
    }
    return true;
}

// Pixels of an image that differ from the background colour `bg`.
long CountInk(const wxImage& img, const wxColour& bg);

// The temporary directory HOME points at for this test process.
wxString TestHome();

// Fixture base: starts each test with empty records and checks at the end
// that every scripted answer was used (an unused one means an expected
// dialog never appeared). What the test wrote into the test home is removed
// at its end.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::set<wxString> m_homeBefore;
};

}  // namespace qvrtest
