// File > Open of layout files through the document framework: type detection,
// the Load Selection dialog, top structures, layers, title, zoom limits, the
// first drawing, failures, closing while drawing and several open documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <wx/apptrait.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/dir.h>
#include <wx/slider.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrdocmdichildframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "database/layoutheap.h"
#include "dialogs/dlgloadselection.h"
#include "dialogs/dlgmessagelist.h"
#include "formats/gdsfixture.h"
#include "tempfile.h"
#include "formats/loader.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"
#include "platform/heapreturn.h"
#include "platform/memprobe.h"

namespace {

std::string TestPath(const char* rel)
{
    return std::string(QVR_TESTDATA_DIR) + "/" + rel;
}

using qvrtest::WaitFor;

class OpenLayoutTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
        frame->m_interactiveLoadSelection = true;
        frame->m_topStructureChoice = 1;
        frame->m_onlyLoad = false;
    }
    void TearDown() override
    {
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(5);
        frame->m_interactiveLoadSelection = true;
        qvrtest::ResetFrameControls(frame);
        GuiTest::TearDown();
    }
    // File > Open of a path; the Load Selection dialog, when it shows, gets `answer`.
    CWBrevnorDoc* Open(const std::string& path, int answer = wxID_OK)
    {
        const size_t before = manager->GetDocumentsVector().size();
        const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        qvrtest::Choosers().PushFile(wxString::FromUTF8(path.c_str()), gz ? 2 : 3);
        if (frame->m_interactiveLoadSelection)
            qvrtest::Dialogs().PushAnswer(answer);
        wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
        frame->GetEventHandler()->ProcessEvent(open);
        if (manager->GetDocumentsVector().size() == before)
            return nullptr;
        return wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }
    static CWBrevnorScrWindow* CanvasOf(CWBrevnorDoc* doc)
    {
        auto* v = doc ? wxDynamicCast(doc->GetFirstView(), CWBrevnorView) : nullptr;
        return v ? v->GetCanvas() : nullptr;
    }
    static wxString TitleOf(CWBrevnorDoc* doc)
    {
        auto* v = wxDynamicCast(doc->GetFirstView(), CWBrevnorView);
        return v && v->GetChildFrame() ? v->GetChildFrame()->GetTitle() : wxString();
    }
    static long Ink(const wxImage& img, const wxColour& bg) { return qvrtest::CountInk(img, bg); }
    wxString Status(int field) const { return frame->GetStatusBar()->GetStatusText(field); }

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

// Every GDS-II file of the test data, plain and compressed.
std::vector<std::string> GdsFiles()
{
    std::vector<std::string> out;
    wxArrayString files;
    wxDir::GetAllFiles(QVR_TESTDATA_DIR "/gds", &files, "*.gds");
    wxDir::GetAllFiles(QVR_TESTDATA_DIR "/gz", &files, "*.gds.gz");
    files.Sort();
    for (const wxString& f : files)
        out.push_back(std::string(f.fn_str()));
    return out;
}

TEST_F(OpenLayoutTest, EveryGdsFileOpensTitledWithLayersAndDraws)
{
    const std::vector<std::string> files = GdsFiles();
    ASSERT_GT(files.size(), 40u);
    int drawn = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        qvrtest::Logs().Clear();
        CWBrevnorDoc* doc = Open(path);
        if (!doc) {
            // A file another reader also rejects must say why.
            EXPECT_FALSE(qvrtest::Logs().Entries().empty());
            continue;
        }
        EXPECT_TRUE(doc->IsLoaded());
        ASSERT_NE(doc->GetActiveTopStructure(), nullptr);
        std::vector<CGDSStructure*> all;
        doc->GetStructureList(all);
        EXPECT_EQ(doc->GetTopStructures().size(), all.size());
        EXPECT_EQ(doc->GetTopBoxes().Size(), all.size());
        // Interactive choice: exactly the chosen (first) structure is the top one.
        EXPECT_EQ(doc->GetActiveTopStructure(), all.front());
        const wxString name = wxFileName(wxString::FromUTF8(path.c_str())).GetName();
        EXPECT_EQ(TitleOf(doc), name + ":" + wxString::FromUTF8(all.front()->GetName()));
        EXPECT_EQ(Status(2), "Done Loading file:" + wxString::FromUTF8(path.c_str()));
        EXPECT_TRUE(wxGetApp().GetChosenNames().empty());
        if (doc->GetActiveExtent()) {
            // The first structure has something to show (some files start with an empty cell).
            EXPECT_FALSE(doc->GetLayerMap().empty());
            EXPECT_LT(doc->GetMinZoomScale(), 1.0);
            EXPECT_GT(doc->GetMaxZoomScale(), 1.0);
        } else {
            EXPECT_EQ(doc->GetMinZoomScale(), 1.0);
            EXPECT_EQ(doc->GetMaxZoomScale(), 1.0);
        }
        EXPECT_EQ(manager->GetFileHistory()->GetHistoryFile(0), wxString::FromUTF8(path.c_str()));
        CWBrevnorScrWindow* canvas = CanvasOf(doc);
        ASSERT_NE(canvas, nullptr);
        if (doc->GetActiveExtent()) {
            ASSERT_TRUE(WaitFor([&] { return canvas->GetDrawingsFinished() >= 1 && !canvas->IsDrawing(); }));
            if (Ink(canvas->GetPictureImage(), frame->GetBgColour()) > 0)
                ++drawn;
            // Drawing titles the view with the full file name.
            EXPECT_EQ(TitleOf(doc), wxFileName(wxString::FromUTF8(path.c_str())).GetFullName() + ":" +
                                        wxString::FromUTF8(all.front()->GetName()));
        }
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(2);
        EXPECT_TRUE(manager->GetDocumentsVector().empty());
    }
    EXPECT_GT(drawn, int(files.size()) * 3 / 4);
}

TEST_F(OpenLayoutTest, OasisFilesOpenWithAndWithoutTheDialog)
{
    for (bool interactive : {true, false}) {
        frame->m_interactiveLoadSelection = interactive;
        for (const char* rel : {"oasis/ihp/SP01.oas", "oasis/klayout/issue_152.oas", "oasis/gdstk/min_length_path.oas"}) {
            SCOPED_TRACE(std::string(rel) + (interactive ? " with" : " without") + " the dialog");
            CWBrevnorDoc* doc = Open(TestPath(rel));
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(doc->IsLoaded());
            EXPECT_NE(doc->GetActiveTopStructure(), nullptr);
            CWBrevnorScrWindow* canvas = CanvasOf(doc);
            ASSERT_NE(canvas, nullptr);
            if (doc->GetActiveExtent()) {
                ASSERT_TRUE(WaitFor([&] { return canvas->GetDrawingsFinished() >= 1 && !canvas->IsDrawing(); }));
            }
            manager->CloseDocuments(true);
            qvrtest::PumpEvents(2);
        }
    }
}

TEST_F(OpenLayoutTest, LoadSelectionChoosesTheStructureAndCancelRemovesTheDocument)
{
    const std::string path = TestPath("gds/klayout/t9.gds");
    EXPECT_EQ(Open(path, wxID_CANCEL), nullptr);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    ASSERT_FALSE(qvrtest::Dialogs().Seen().empty());
    EXPECT_EQ(qvrtest::Dialogs().Seen().back().title, "Load Selection: t9.gds");

    qvrtest::Dialogs().SetResponder([](wxDialog* d) {
        if (auto* ls = dynamic_cast<CDlgLoadSelection*>(d))
            ls->SelectRow(1);
        return int(wxID_NONE);
    });
    CWBrevnorDoc* doc = Open(path);
    qvrtest::Dialogs().SetResponder(nullptr);
    ASSERT_NE(doc, nullptr);
    std::vector<CGDSStructure*> all;
    doc->GetStructureList(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(doc->GetActiveTopStructure(), all[1]);
    int tops = 0;
    for (const auto& t : doc->GetTopStructures())
        tops += t->topFlag;
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(doc->GetTopStructures()[1]->topFlag, 1);
    EXPECT_EQ(TitleOf(doc), "t9:" + wxString::FromUTF8(all[1]->GetName()));
}

TEST_F(OpenLayoutTest, WithoutTheDialogEveryStructureIsATopStructure)
{
    frame->m_interactiveLoadSelection = false;
    CWBrevnorDoc* doc = Open(TestPath("gds/klayout/issue-1353.gds"));
    ASSERT_NE(doc, nullptr);
    std::vector<CGDSStructure*> all;
    doc->GetStructureList(all);
    ASSERT_EQ(doc->GetTopStructures().size(), all.size());
    for (const auto& t : doc->GetTopStructures())
        EXPECT_EQ(t->topFlag, 1);
    EXPECT_EQ(doc->GetActiveTopIndex(), 0);
    EXPECT_EQ(TitleOf(doc), "issue-1353:" + wxString::FromUTF8(all[0]->GetName()));
}

TEST_F(OpenLayoutTest, UnreadableContentFailsWithItsTypeAndLeavesNoWindow)
{
    const wxString path = qvrtest::TestHome() + "/notalayout.gds";
    {
        std::ofstream f(std::string(path.fn_str()));
        f << "this is plain text, not a layout\n";
    }
    // Both are messages, not errors: the error box is for a layout the reader fails on
    // part way and for a drawing that cannot start.
    auto loggedAsMessage = [](const wxString& text) {
        for (const auto& e : qvrtest::Logs().Entries())
            if (e.text.Contains(text))
                return e.level == wxLOG_Message;
        return false;
    };
    const size_t children = frame->GetChildren().size();
    EXPECT_EQ(Open(std::string(path.fn_str())), nullptr);
    EXPECT_TRUE(loggedAsMessage("Unsupported file type 0"));
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    qvrtest::PumpEvents(3);
    EXPECT_LE(frame->GetChildren().size(), children);

    // The document's own check (the framework's file dialog never offers a missing file).
    const wxString missing = qvrtest::TestHome() + "/missing.gds";
    {
        CWBrevnorDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(missing));
    }
    EXPECT_TRUE(loggedAsMessage("File " + missing + " does not exist!"));
    qvrtest::Dialogs().Reset();  // the Load Selection answer was not needed
}

TEST_F(OpenLayoutTest, MenuZoomCommandsReachTheActiveCanvas)
{
    CWBrevnorDoc* doc = Open(TestPath("gds/ihp/S387.gds"));
    ASSERT_NE(doc, nullptr);
    CWBrevnorScrWindow* c = CanvasOf(doc);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 1 && !c->IsDrawing(); }));
    auto send = [this](int id) {
        wxCommandEvent ev(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(ev);
    };
    send(ID_ZOOM_IN);
    EXPECT_EQ(c->GetZoomHistory().Size(), 2);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 2 && !c->IsDrawing(); }));
    send(ID_TOOL_PREVIOUS);
    EXPECT_EQ(c->GetZoomHistory().Index(), 0);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 3 && !c->IsDrawing(); }));
    send(ID_FIT);
    EXPECT_EQ(c->GetZoomHistory().Size(), 1);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 4 && !c->IsDrawing(); }));

    // The Scale box sets an absolute scale without the document's limits, from the
    // leading integer of its text; a text without one, or one too long for 64 bits,
    // leaves the scale as it is.
    struct Case {
        const char* text;
        double sx;
    };
    const Case cases[] = {
        {"250", 2.5},        {"150%", 1.5},          {"150x", 1.5},
        {" 150.7", 1.5},     {"not a number", 1.5},  {"99999999999999999999999", 1.5},
        {"0", 1e-5},         {"100000000000", 1e9},  {"-20", 1e-5},
    };
    int drawings = c->GetDrawingsFinished();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        wxCommandEvent scale(wxEVT_TEXT_ENTER, ID_SCALE_COMBO);
        scale.SetString(k.text);
        const int entries = c->GetZoomHistory().Size();
        frame->GetEventHandler()->ProcessEvent(scale);
        EXPECT_DOUBLE_EQ(c->GetCurrentTransformer().sx, k.sx);
        if (c->GetZoomHistory().Size() > entries) {
            ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() > drawings && !c->IsDrawing(); }));
        }
        drawings = c->GetDrawingsFinished();
    }
}

TEST_F(OpenLayoutTest, ClosingADocumentWhileAnotherDrawsIsClean)
{
    frame->m_interactiveLoadSelection = false;
    CWBrevnorDoc* a = Open(TestPath("gds/orfs/sky130_sram_1rw1r_44x64_8.gds"));
    CWBrevnorDoc* b = Open(TestPath("gds/ihp/S540_S565.gds"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CWBrevnorScrWindow* ca = CanvasOf(a);
    CWBrevnorScrWindow* cb = CanvasOf(b);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    // Both canvases paint (and start drawing) once shown; close the first one now.
    ca->Update();
    cb->Update();
    a->DeleteAllViews();
    qvrtest::PumpEvents(3);
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return cb->GetDrawingsFinished() >= 1 && !cb->IsDrawing(); }));
    EXPECT_GT(Ink(cb->GetPictureImage(), frame->GetBgColour()), 100);
}

// A layout of `cells` cells placed by TOP, each of 4000 rectangles on three layers and 1000
// wires; with 250 cells (about 80 MB) it is read and drawn on several threads.
void WriteManyShapesLayout(const std::string& path, int cells)
{
    gdstest::GdsBuilder g;
    g.Begin();
    for (int c = 0; c < cells; ++c) {
        g.Struct("C" + std::to_string(c));
        for (int i = 0; i < 4000; ++i) {
            const int x = (i % 64) * 200, y = (i / 64) * 200;
            g.Boundary(1 + i % 3, 0, {x, y, x, y + 150, x + 150, y + 150, x + 150, y, x, y});
        }
        for (int i = 0; i < 1000; ++i) {
            const int x = (i % 20) * 600, y = (i / 20) * 250;
            g.None(9).I16(13, {4}).I16(14, {0}).I32(15, {20});
            g.I32(16, {x, y, x + 500, y, x + 500, y + 200}).None(17);
        }
        g.EndStruct();
    }
    g.Struct("TOP");
    for (int c = 0; c < cells; ++c)
        g.SRef("C" + std::to_string(c), (c % 10) * 15000, (c / 10) * 15000);
    g.EndStruct();
    g.End();
    gdstest::WriteFile(path, g.b);
}

// Open, draw and close a big layout as a user does: afterwards the process holds about
// what it held before the open. A small layout is opened and closed first, so that the
// libraries' own caches and threads (which stay) are in place before the count starts.
TEST_F(OpenLayoutTest, ClosingADocumentGivesItsMemoryBack)
{
    // As the application set it at start-up; a sanitizer's allocator keeps what is freed.
    if (!qvr::FixHeapThresholds())
        GTEST_SKIP() << "not glibc's allocator";
    const gdstest::TempFile small("fewshapes.gds"), big("manyshapes.gds");
    WriteManyShapesLayout(small, 2);
    WriteManyShapesLayout(big, 250);
    frame->m_interactiveLoadSelection = false;
    const size_t heapAtStart = LayoutHeapGetStats().mappedBytes;
    uint64_t before = 0, opened = 0;
    for (const std::string& path : {small.Path(), big.Path()}) {
        SCOPED_TRACE(path);
        before = qvr::ResidentBytes();
        CWBrevnorDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        CWBrevnorScrWindow* c = CanvasOf(doc);
        ASSERT_NE(c, nullptr);
        c->Update();
        ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 1 && !c->IsDrawing(); }));
        opened = qvr::ResidentBytes();
        frame->CloseView(doc->GetFirstView());
        ASSERT_TRUE(manager->GetDocumentsVector().empty());
        qvrtest::PumpEvents(5);
    }
    ASSERT_GT(opened, before + 40 * 1024 * 1024);
    // About 1 MB stays with the toolkit; glibc raising its thresholds, or keeping its free
    // pages, left 3 MB or more. The memory goes back at idle, which a loaded machine delays.
    const uint64_t kept = (opened - before) / 25;
    WaitFor([&] { return qvr::ResidentBytes() < before + kept; }, 20);
    const uint64_t after = qvr::ResidentBytes();
    EXPECT_LT(after, before + kept)
        << "before " << before / 1024 << " kB, open " << opened / 1024 << " kB, closed " << after / 1024 << " kB";
    // The layout heap keeps none of the closed documents' segments (free ones stay mapped
    // until they are handed back).
    EXPECT_LE(LayoutHeapGetStats().mappedBytes, heapAtStart);
}

// Open-to-picture time of the generated 200 MB layout; run by hand with
// QVR_BIG200=/work/benchdata/big200.gds.
TEST_F(OpenLayoutTest, BigLayoutOpenToFirstPicture)
{
    const char* big = std::getenv("QVR_BIG200");
    if (!big || !wxFileExists(big))
        GTEST_SKIP() << "QVR_BIG200 not set";
    frame->m_interactiveLoadSelection = false;
    frame->Maximize();
    qvrtest::PumpEvents(3);
    double endSeconds = -1;
    const auto start = std::chrono::steady_clock::now();
    CWBrevnorScrWindow::SetDrawingEndHook([&](CWBrevnorScrWindow*) {
        if (endSeconds < 0)
            endSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    CWBrevnorDoc* doc = Open(big);
    const double opened = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return endSeconds >= 0; }, 600));
    CWBrevnorScrWindow::SetDrawingEndHook(nullptr);
    std::printf("big200: open %.2f s, open to first picture %.2f s, canvas %dx%d\n", opened, endSeconds,
                CanvasOf(doc)->GetClientSize().x, CanvasOf(doc)->GetClientSize().y);
}

// Lines of `text` that are not "Structure '...' is referenced but not defined.".
int OtherLines(const wxString& text, int& lines)
{
    int other = 0;
    lines = 0;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        ++lines;
        if (!(line.StartsWith("Structure '") && line.EndsWith("' is referenced but not defined.")))
            ++other;
    }
    return other;
}

// A layout that places hundreds of structures it does not hold lists them all in a
// text that scrolls, in a window well inside the screen; a short list stays a
// message box with every line in it.
TEST_F(OpenLayoutTest, ALongListOfMissingStructuresScrolls)
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP");
    g.Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0});
    for (const char* name : {"M1", "M2", "M3"})
        g.SRef(name, 0, 0);
    g.EndStruct();
    g.End();
    const std::string few = std::string((qvrtest::TestHome() + "/three_missing.gds").fn_str());
    gdstest::WriteFile(few, g.b);

    // The log the program shows its messages with.
    std::unique_ptr<wxLog> log(wxTheApp->GetTraits()->CreateLogTarget());
    wxLog* recorder = wxLog::SetActiveTarget(log.get());
    frame->m_interactiveLoadSelection = false;
    wxString listed;
    wxSize size;
    long style = 0;
    qvrtest::Dialogs().SetLoopDriver([&](wxDialog* d) -> qvrtest::InLoopAction {
        if (!dynamic_cast<CDlgMessageList*>(d))
            return qvrtest::InLoopAction();
        return [&](wxDialog* dlg) {
            auto* list = dynamic_cast<CDlgMessageList*>(dlg);
            listed = list->GetText();
            size = list->GetSize();
            style = list->GetTextCtrl()->GetWindowStyle();
            wxWindow* ok = list->FindWindow(wxID_OK);
            ASSERT_NE(ok, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(ok);
            ok->GetEventHandler()->ProcessEvent(press);
        };
    });
    CWBrevnorDoc* many = Open(TestPath("gz/klayout/blend_crash_au.gds.gz"));
    wxLog::FlushActive();
    ASSERT_NE(many, nullptr);
    ASSERT_FALSE(qvrtest::Dialogs().Seen().empty());
    const qvrtest::SeenDialog longList = qvrtest::Dialogs().Seen().back();
    CWBrevnorDoc* three = Open(few);
    wxLog::FlushActive();
    qvrtest::Dialogs().SetLoopDriver(nullptr);
    wxLog::SetActiveTarget(recorder);
    ASSERT_NE(three, nullptr);

    EXPECT_EQ(longList.className, "CDlgMessageList");
    EXPECT_EQ(longList.title, "QVREdit Information");
    EXPECT_TRUE(longList.ranLoop);
    EXPECT_EQ(longList.answer, wxID_OK);
    int lines = 0;
    EXPECT_EQ(OtherLines(listed, lines), 0) << listed;
    EXPECT_GT(lines, 100);
    EXPECT_TRUE((style & wxTE_MULTILINE) && (style & wxTE_READONLY));
    const wxRect screen = wxDisplay(frame).GetClientArea();
    EXPECT_LT(size.y, screen.height * 2 / 3) << "a window " << size.y << " px tall";

    const qvrtest::SeenDialog box = qvrtest::Dialogs().Seen().back();
    EXPECT_NE(box.className, "CDlgMessageList");
    EXPECT_EQ(OtherLines(box.message, lines), 0) << box.message;
    EXPECT_EQ(lines, 3);
    for (const char* name : {"'M1'", "'M2'", "'M3'"})
        EXPECT_TRUE(box.message.Contains(name)) << name;
}

// A layout file that cannot be read (cut short or damaged) is reported in a box
// captioned "Error" with the error icon and the loader's text; what the program logs
// as information stays an information box. A batch of both shows every line in the
// order logged, in the error box, also when it is long enough to scroll.
TEST_F(OpenLayoutTest, AFileThatCannotBeReadShowsAnErrorBox)
{
    struct Case {
        const char* rel;
        const char* name;
        bool cut;  // cut in half; else a record in the middle overwritten
    };
    const Case cases[] = {
        {"gds/klayout/t9.gds", "cut.gds", true},
        {"gds/klayout/t9.gds", "damaged.gds", false},
        {"oasis/ihp/SP01.oas", "cut.oas", true},
        {"oasis/ihp/SP01.oas", "damaged.oas", false},
    };
    std::unique_ptr<wxLog> log(wxTheApp->GetTraits()->CreateLogTarget());
    wxLog* recorder = wxLog::SetActiveTarget(log.get());
    frame->m_interactiveLoadSelection = false;
    const auto& seen = qvrtest::Dialogs().Seen();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const gdstest::TempFile file(k.name);
        gdstest::Bytes bytes = gdstest::ReadFile(TestPath(k.rel));
        ASSERT_GT(bytes.size(), 64u);
        if (k.cut)
            bytes.resize(bytes.size() / 2);
        else
            std::fill(bytes.begin() + bytes.size() / 2, bytes.begin() + bytes.size() / 2 + 16, 0xff);
        gdstest::WriteFile(file, bytes);
        const size_t before = seen.size();
        EXPECT_EQ(Open(file), nullptr);
        wxLog::FlushActive();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().title, "Error");
        EXPECT_TRUE(seen.back().message.StartsWith("Error:")) << seen.back().message;
        EXPECT_TRUE(seen.back().style & wxICON_ERROR);
        EXPECT_TRUE(manager->GetDocumentsVector().empty());
    }

    // The log alone: information, then a batch with an error among it, short and long.
    wxString listed;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* list = dynamic_cast<CDlgMessageList*>(d)) {
            listed = list->GetText();
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    wxLogMessage("File %s holds no structures.", "empty.gds");
    wxLog::FlushActive();
    EXPECT_EQ(seen.back().title, "QVREdit Information");
    EXPECT_TRUE(seen.back().style & wxICON_INFORMATION);
    for (int lines : {3, kMessageBoxLines + 5}) {
        SCOPED_TRACE(lines);
        wxString expected;
        for (int i = 0; i < lines; ++i) {
            const wxString line = wxString::Format("line %d", i);
            if (i == 1)
                wxLogError("%s", line);
            else
                wxLogMessage("%s", line);
            expected += (i ? "\n" : "") + line;
        }
        wxLog::FlushActive();
        EXPECT_EQ(seen.back().title, "Error");
        if (lines > kMessageBoxLines) {
            EXPECT_EQ(seen.back().className, "CDlgMessageList");
            EXPECT_EQ(listed, expected);
        } else {
            EXPECT_EQ(seen.back().message, expected);
            EXPECT_TRUE(seen.back().style & wxICON_ERROR);
        }
    }
    qvrtest::Dialogs().SetResponder(nullptr);
    wxLog::SetActiveTarget(recorder);
}

// An OASIS layout in micrometres computes its unit from the file's: the status bar
// shows it as the micrometre it is.
TEST_F(OpenLayoutTest, OasisLayoutsShowTheirMicrometreUnit)
{
    frame->m_interactiveLoadSelection = false;
    bool rounded = false;
    for (const char* rel : {"oasis/ihp/SP01.oas", "oasis/klayout/issue_152.oas", "oasis/gdstk/min_length_path.oas"}) {
        SCOPED_TRACE(rel);
        CWBrevnorDoc* doc = Open(TestPath(rel));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Status(1), wxString::FromUTF8("[\xC2\xB5m]"));
        rounded = rounded || doc->GetMetersPerUserUnit() != 1e-6;
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(2);
    }
    EXPECT_TRUE(rounded) << "no layout whose unit is a rounding away from 1e-6";
}

}  // namespace
