/*
 * Scripts the modal dialogs, log messages and choosers of GUI tests. ModalHook::Enter records each
 * dialog it is handed and returns an answer in this order: the responder's, the next queued one,
 * then a default. If a loop driver supplies an action, Enter instead starts a LoopRun timer that
 * runs the action inside the dialog's own modal loop, and Exit later records that dialog's return
 * code. LogRecorder keeps log records under a mutex, and ScriptedChooser answers file, colour and
 * font requests from queues. GuiTest resets all of these per test, fails on unused answers and
 * removes what the test left in the test home.
 */
#include "gui_harness/gui_harness.h"

#include <cstdio>
#include <set>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace qvrtest {

// A driven dialog's modal loop: polled from inside the loop until the dialog is shown,
// then the test's action runs there, once.
class ModalHook::LoopRun : public wxTimer {
public:
    // seen is the index in m_seen of the entry that Exit later fills with the dialog's return
    // code.
    LoopRun(wxDialog* dialog, InLoopAction action, size_t seen)
        : seenIndex(seen), m_dialog(dialog), m_action(std::move(action))
    {
    }
    void Notify() override
    {
        // Ticks come every 10 ms from Enter's Start(10); until the dialog is modal and shown the
        // action waits, and m_done makes any later tick, even one during the action, return at
        // once.
        if (m_done || !m_dialog->IsModal() || !m_dialog->IsShown())
            return;
        m_done = true;
        Stop();
        const InLoopAction action = std::move(m_action);
        action(m_dialog);
        // An action that leaves the dialog open fails the test, and EndModal(wxID_ABORT) ends the
        // loop so ShowModal returns instead of hanging.
        if (m_dialog->IsModal()) {
            ADD_FAILURE() << "the dialog \"" << m_dialog->GetTitle().utf8_str().data()
                          << "\" was still open after the test's action";
            m_dialog->EndModal(wxID_ABORT);
        }
    }

    static constexpr size_t kNoEntry = size_t(-1);
    size_t seenIndex;  // its entry in Seen(); kNoEntry once the record was reset

private:
    wxDialog* m_dialog;
    InLoopAction m_action;
    bool m_done = false;
};

ModalHook::ModalHook() = default;
ModalHook::~ModalHook() = default;

void ModalHook::PushAnswer(int id) { m_answers.push_back(id); }

void ModalHook::SetResponder(std::function<int(wxDialog*)> responder)
{
    m_responder = std::move(responder);
}

void ModalHook::SetLoopDriver(std::function<InLoopAction(wxDialog*)> driver)
{
    m_driver = std::move(driver);
}

void ModalHook::Reset()
{
    m_answers.clear();
    m_responder = nullptr;
    m_driver = nullptr;
    m_seen.clear();
    // Live runs stay, since their dialogs are still in their loops, but kNoEntry is never below
    // m_seen.size(), so Exit cannot write into the cleared or refilled record.
    for (auto& run : m_runs)
        run.second->seenIndex = LoopRun::kNoEntry;
}

int ModalHook::Enter(wxDialog* dialog)
{
    SeenDialog seen;
    if (dialog->GetClassInfo())
        seen.className = dialog->GetClassInfo()->GetClassName();
    seen.title = dialog->GetTitle();
    if (auto* msg = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        seen.message = msg->GetMessage();
        seen.style = msg->GetMessageDialogStyle();
    }
    // A driver returning an empty action falls through to the scripted answers below.
    if (InLoopAction action = m_driver ? m_driver(dialog) : InLoopAction()) {
        seen.answer = wxID_NONE;
        seen.ranLoop = true;
        m_seen.push_back(seen);
        auto run = std::make_unique<LoopRun>(dialog, std::move(action), m_seen.size() - 1);
        run->Start(10);
        // The run is kept by dialog until Exit erases it; a second Enter for the same dialog
        // replaces it.
        m_runs[dialog] = std::move(run);
        return wxID_NONE;  // ShowModal runs its own loop
    }
    int answer = wxID_NONE;
    if (m_responder)
        answer = m_responder(dialog);
    // A responder returning wxID_NONE defers to the queue, so both can script the same test.
    if (answer == wxID_NONE && !m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    if (answer == wxID_NONE) {
        // Unscripted: acknowledge plain notices, decline everything else.
        const bool plainNotice = !seen.message.empty() && !(seen.style & (wxYES_NO | wxCANCEL));
        // For example, a message dialog with wxOK only gets wxID_OK, one with wxYES_NO gets
        // wxID_CANCEL, and a non-message dialog (empty message) gets wxID_CANCEL.
        answer = plainNotice ? wxID_OK : wxID_CANCEL;
    }
    seen.answer = answer;
    m_seen.push_back(seen);
    return answer;
}

void ModalHook::Exit(wxDialog* dialog)
{
    const auto it = m_runs.find(dialog);
    if (it == m_runs.end())
        return;
    // The loop has ended: its timer is out of its action by now.
    if (it->second->seenIndex < m_seen.size())
        m_seen[it->second->seenIndex].answer = dialog->GetReturnCode();
    m_runs.erase(it);
}

std::vector<LogRecorder::Entry> LogRecorder::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

bool LogRecorder::Contains(const wxString& part) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& e : m_entries)
        if (e.text.Find(part) != wxNOT_FOUND)
            return true;
    return false;
}

void LogRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

void LogRecorder::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({level, msg});
    }
    // Errors and warnings also go to stderr: they explain failures in the test output.
    if (level <= wxLOG_Warning)
        std::fprintf(stderr, "[wxlog %lu] %s\n", static_cast<unsigned long>(level),
                     static_cast<const char*>(msg.utf8_str()));
}

// Counts pixels differing from bg in any channel, stepping 3 bytes per pixel through the RGB data;
// on a white 2 x 2 image with one red pixel it returns 1, and an invalid image gives 0.
long CountInk(const wxImage& img, const wxColour& bg)
{
    if (!img.IsOk())
        return 0;
    long n = 0;
    const unsigned char* d = img.GetData();
    for (long i = 0, e = long(img.GetWidth()) * img.GetHeight(); i < e; ++i, d += 3)
        if (d[0] != bg.Red() || d[1] != bg.Green() || d[2] != bg.Blue())
            ++n;
    return n;
}

void ScriptedChooser::PushFile(const wxString& path, int filterIndex)
{
    m_files.push_back({true, {path, filterIndex}});
}

void ScriptedChooser::PushFileCancel() { m_files.push_back({false, {}}); }

void ScriptedChooser::PushColour(const wxColour& colour) { m_colours.push_back({true, colour}); }

void ScriptedChooser::PushColourCancel() { m_colours.push_back({false, wxColour()}); }

void ScriptedChooser::PushFont(const wxFont& font) { m_fonts.push_back({true, font}); }

void ScriptedChooser::PushFontCancel() { m_fonts.push_back({false, wxFont()}); }

void ScriptedChooser::Reset()
{
    m_files.clear();
    m_colours.clear();
    m_fonts.clear();
    m_fileRequests.clear();
    m_colourRequests = 0;
    m_fontRequests = 0;
}

bool ScriptedChooser::ChooseFile(const QvrFileRequest& request, QvrFileAnswer& answer)
{
    // The request is recorded even when no answer is queued; an empty queue then counts as a
    // cancel and leaves answer untouched.
    m_fileRequests.push_back(request);
    if (m_files.empty())
        return false;
    FileAnswer a = m_files.front();
    m_files.pop_front();
    if (a.ok)
        answer = a.answer;
    return a.ok;
}

namespace {
// The next scripted answer of a queue: false (cancelled) when it is empty.
template <class Answer, class Value>
bool NextAnswer(std::deque<Answer>& answers, Value& chosen)
{
    if (answers.empty())
        return false;
    const Answer a = answers.front();
    answers.pop_front();
    // On a scripted cancel chosen keeps its caller's value.
    if (a.ok)
        chosen = a.value;
    return a.ok;
}
}  // namespace

bool ScriptedChooser::ChooseColour(wxWindow*, const wxColour&, wxColour& chosen, const wxString&)
{
    ++m_colourRequests;
    return NextAnswer(m_colours, chosen);
}

bool ScriptedChooser::ChooseFont(wxWindow*, const wxFont&, wxFont& chosen)
{
    ++m_fontRequests;
    return NextAnswer(m_fonts, chosen);
}

// Each round handles queued events and then yields, so events posted by handlers in one round run
// in the next.
void PumpEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

namespace {

// Lists only the top-level names of the test home, hidden ones included; a home that cannot be
// opened gives an empty set.
std::set<wxString> HomeEntries()
{
    std::set<wxString> out;
    wxDir home(TestHome());
    wxString name;
    for (bool more = home.IsOpened() && home.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         more; more = home.GetNext(&name))
        out.insert(name);
    return out;
}

}  // namespace

void GuiTest::SetUp()
{
    Dialogs().Reset();
    Logs().Clear();
    Choosers().Reset();
    // Snapshot that TearDown compares against to find what the test created.
    m_homeBefore = HomeEntries();
}

void GuiTest::TearDown()
{
    EXPECT_EQ(Dialogs().PendingAnswers(), 0u) << "a scripted dialog answer was never used";
    EXPECT_EQ(Choosers().PendingAnswers(), 0u) << "a scripted file or colour answer was never used";
    Dialogs().Reset();
    Choosers().Reset();
    // What the test wrote into the home goes with it: the next test finds none of it.
    for (const wxString& name : HomeEntries()) {
        // Entries present before SetUp are kept even if the test changed them.
        if (m_homeBefore.count(name))
            continue;
        const wxString path = TestHome() + "/" + name;
        if (wxDirExists(path))
            wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
        else
            wxRemoveFile(path);
    }
}

}  // namespace qvrtest
