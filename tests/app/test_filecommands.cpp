// The frame's file and window commands: Close and Close All with a document that refuses
// to close, Add file (a file merged once, whatever path names it), and the menu bar
// hidden and shown again.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "app/wbrevnordoc.h"
#include "database/gdslib.h"
#include "formats/gdsfixture.h"
#include "support_frametest.h"

namespace {

using qvrtest::Dialogs;
using qvrtest::Logs;
using qvrtest::WaitFor;

class FileCommandTest : public qvrtest::FrameTest {
protected:
    CWBrevnorDoc* Open(const std::string& file, const std::string& name)
    {
        if (!OpenDrawn(qvrtest::WriteSquareLayout(file, name, 1, 5000)))
            return nullptr;
        return wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }
    // The picture is done and fills the canvas, whatever size the menu bar leaves it.
    static bool PictureFits(CWBrevnorScrWindow* canvas)
    {
        return !canvas->IsDrawing() && canvas->HasBacking() &&
               canvas->GetPictureImage().GetSize() == canvas->GetClientSize();
    }
    static std::string Sizes(CWBrevnorScrWindow* canvas)
    {
        const wxSize c = canvas->GetClientSize(), p = canvas->GetPictureImage().GetSize();
        return "canvas " + std::to_string(c.x) + "x" + std::to_string(c.y) + ", picture " + std::to_string(p.x) +
               "x" + std::to_string(p.y);
    }
};

TEST_F(FileCommandTest, ADocumentThatRefusesToCloseStaysOpenAndDrawable)
{
    CWBrevnorDoc* a = Open("a.gds", "A");
    CWBrevnorDoc* b = Open("b.gds", "B");
    ASSERT_TRUE(a && b);
    // A has changes: asked whether to save them, the user cancels.
    a->Modify(true);
    Dialogs().SetResponder([](wxDialog* dlg) {
        auto* msg = dynamic_cast<wxMessageDialogBase*>(dlg);
        return msg && msg->GetMessage().Contains("ave") ? int(wxID_CANCEL) : int(wxID_NONE);
    });
    Send(ID_CLOSE_ALL);  // B, the newest, goes first; then A refuses and stays
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    EXPECT_EQ(manager->GetDocumentsVector()[0], a);
    // Close on A refuses the same way.
    Send(ID_TOOL_CLOSE);
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    // Its view and canvas are intact and draw.
    auto* view = wxDynamicCast(a->GetFirstView(), CWBrevnorView);
    ASSERT_NE(view, nullptr);
    CWBrevnorScrWindow* c = view->GetCanvas();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDocument(), a);
    const int drawn = c->GetDrawingsFinished();
    c->Invalidate();
    c->Update();
    EXPECT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() > drawn && !c->IsDrawing(); }, 60));
    EXPECT_TRUE(MenuEnabled(ID_CLOSE_DOC));

    // Without changes it closes, and the document commands go off with the last document.
    Dialogs().SetResponder(nullptr);
    a->Modify(false);
    Send(ID_CLOSE_DOC);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_FALSE(MenuEnabled(ID_CLOSE_DOC));
}

TEST_F(FileCommandTest, AddFileMergesAFileOnceWhateverPathNamesIt)
{
    CWBrevnorDoc* doc = Open("main.gds", "MAIN");
    ASSERT_NE(doc, nullptr);
    const std::string other = qvrtest::WriteSquareLayout("other.gds", "OTHER", 1, 5000);
    const std::string link = std::string((qvrtest::TestHome() + "/link.gds").fn_str());
    ASSERT_EQ(symlink(doc->GetFilePath(), link.c_str()), 0);
    CGDSLib* lib = doc->GetLibrary();
    ASSERT_NE(lib, nullptr);
    const size_t before = lib->GetStructures().size();

    // The document's own file under another name: refused.
    qvrtest::Choosers().PushFile(wxString::FromUTF8(link.c_str()));
    Send(ID_ADD_FILE);
    ASSERT_FALSE(qvrtest::Choosers().FileRequests().empty());
    const QvrFileRequest rq = qvrtest::Choosers().FileRequests().back();
    EXPECT_EQ(rq.message, "Choose layout file");
    EXPECT_EQ(rq.wildcard, "gds2 files (*.gds)|*.gds|oasis files (*.oas)|*.*|all files (*.*)|*.*");
    EXPECT_TRUE(Logs().Contains("file:" + wxString::FromUTF8(link.c_str()) + " has been already loaded!"));
    EXPECT_EQ(lib->GetStructures().size(), before);

    // Another file merges once; the second time it is refused.
    Logs().Clear();
    qvrtest::Choosers().PushFile(wxString::FromUTF8(other.c_str()));
    Send(ID_TOOL_ADD);
    EXPECT_EQ(lib->GetStructures().size(), before + 1);
    EXPECT_NE(lib->FindStructure("OTHER"), nullptr);
    const std::string again = std::string((qvrtest::TestHome() + "/./other.gds").fn_str());
    qvrtest::Choosers().PushFile(wxString::FromUTF8(again.c_str()));
    Send(ID_ADD_FILE);
    EXPECT_TRUE(Logs().Contains("has been already loaded!"));
    EXPECT_EQ(lib->GetStructures().size(), before + 1);

    // Cancelled: nothing.
    qvrtest::Choosers().PushFileCancel();
    Send(ID_ADD_FILE);
    EXPECT_EQ(lib->GetStructures().size(), before + 1);
}

TEST_F(FileCommandTest, TheMenuBarHiddenAndShownAgainWorksAsBefore)
{
    CWBrevnorDoc* doc = Open("a.gds", "A");
    ASSERT_NE(doc, nullptr);
    CWBrevnorScrWindow* canvas = doc->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    wxMenuBar* bar = frame->GetMenuBar();
    const size_t menus = bar->GetMenuCount();
    ASSERT_NE(bar->FindMenu("Window"), wxNOT_FOUND);
    auto fits = [canvas] { return PictureFits(canvas); };
    // Twice: the second round starts from a bar that was rebuilt once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frame->ToggleMenuBar();
        EXPECT_FALSE(frame->IsMenuBarShown());
        EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 0u);
        qvrtest::PumpEvents(5);
        EXPECT_FALSE(bar->IsShown());
        const wxSize tall = canvas->GetClientSize();
        ASSERT_TRUE(WaitFor(fits, 60));
        frame->ToggleMenuBar();
        EXPECT_TRUE(frame->IsMenuBarShown());
        EXPECT_TRUE(bar->IsShown());
        // Every menu, the Window menu in front of Help.
        ASSERT_EQ(frame->GetMenuBar()->GetMenuCount(), menus);
        EXPECT_EQ(bar->FindMenu("Window") + 1, bar->FindMenu("Help"));
        EXPECT_NE(frame->GetTabWindowMenu(), nullptr);
        // The canvas, smaller again, draws anew at its size: nothing of it is cut off.
        ASSERT_TRUE(WaitFor([&] { return canvas->GetClientSize() != tall && fits(); }, 60)) << Sizes(canvas);
    }
    // The Window menu's commands arrive: Previous steps back to the first layout.
    CWBrevnorDoc* other = Open("b.gds", "B");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(manager->GetCurrentDocument(), other);
    Send(wxID_MDI_WINDOW_PREV);
    EXPECT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == doc; }, 10));
    // The rebuilt menus follow the open documents, and their commands still arrive.
    EXPECT_TRUE(MenuEnabled(ID_CLOSE_ALL));
    Send(ID_CLOSE_ALL);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_EQ(Status(1).Strip(wxString::both), "");  // no unit to show any more
}

// A canvas still drawing when the bar goes or comes back is drawn at its new size
// too: the drawing of the old size would otherwise end as its picture, leaving a
// strip of background or the bottom axis cut off.
TEST_F(FileCommandTest, ACanvasDrawingWhileTheMenuBarGoesOrComesBackIsDrawnAtItsNewSize)
{
    CWBrevnorScrWindow* canvas = OpenDrawn(std::string(QVR_TESTDATA_DIR) + "/gds/orfs/sky130_sram_1rw1r_44x64_8.gds");
    ASSERT_NE(canvas, nullptr);
    // A drawing held paused and still under way once events have run. One that ended
    // before the pause reached it, or that a late layout restarted, is tried again.
    auto holdADrawing = [&] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int started = canvas->GetDrawingsStarted();
            if (!WaitFor([&] { return PictureFits(canvas); }, 60))
                return false;
            canvas->Invalidate();
            if (!WaitFor([&] {
                    canvas->Update();
                    return canvas->GetDrawingsStarted() > started;
                }, 10))
                return false;
            Send(ID_PAUSE_RESUME);
            qvrtest::PumpEvents(3);
            if (canvas->IsDrawingPaused())
                return true;
        }
        return false;
    };
    for (const char* bar : {"hidden", "shown again"}) {
        SCOPED_TRACE(bar);
        ASSERT_TRUE(holdADrawing()) << Sizes(canvas);
        const wxSize before = canvas->GetClientSize();
        const int finished = canvas->GetDrawingsFinished();
        frame->ToggleMenuBar();
        ASSERT_TRUE(WaitFor([&] { return canvas->GetClientSize() != before; }, 10));
        // Whatever still holds at the old size is let go, as a user would.
        if (canvas->IsDrawingPaused())
            Send(ID_PAUSE_RESUME);
        EXPECT_TRUE(WaitFor([&] { return canvas->GetDrawingsFinished() > finished && PictureFits(canvas); }, 60))
            << Sizes(canvas);
    }
    EXPECT_TRUE(frame->IsMenuBarShown());
}

// The Depth control and the unit field show the layout in front as soon as its tab
// comes to the front (no mouse move needed), and go back to their first values when
// the last layout closes.
TEST_F(FileCommandTest, DepthAndUnitFollowTheLayoutInFront)
{
    // A: three levels deep, in micrometres. B: one level, in units of 0.1 um.
    gdstest::GdsBuilder a;
    a.Begin(0.001, 1e-9);
    a.Struct("TOP").SRef("MID", 0, 0).EndStruct();
    a.Struct("MID").SRef("LEAF", 0, 0).EndStruct();
    a.Struct("LEAF").Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}).EndStruct();
    a.End();
    const std::string pathA = std::string((qvrtest::TestHome() + "/deep.gds").fn_str());
    gdstest::WriteFile(pathA, a.b);
    CWBrevnorScrWindow* canvasA = OpenDrawn(pathA);
    ASSERT_NE(canvasA, nullptr);
    CWBrevnorDoc* docA = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    ASSERT_STREQ(docA->GetActiveTopStructureName(), "TOP");
    const wxString micro = wxString::FromUTF8("[\xC2\xB5m]");
    EXPECT_EQ(frame->GetDepthValue(), 3);
    EXPECT_EQ(Status(1), micro);

    gdstest::GdsBuilder b;
    b.Begin(0.001, 1e-10);
    b.Struct("FLAT").Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}).EndStruct();
    b.End();
    const std::string pathB = std::string((qvrtest::TestHome() + "/flat.gds").fn_str());
    gdstest::WriteFile(pathB, b.b);
    ASSERT_NE(OpenDrawn(pathB), nullptr);
    CWBrevnorDoc* docB = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    EXPECT_EQ(frame->GetDepthValue(), 1);
    EXPECT_EQ(Status(1), "[1e-07 m]");

    // Window > Previous: A in front again, and A drawn to depth 2 from the Depth control.
    Send(wxID_MDI_WINDOW_PREV);
    ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == docA; }, 10));
    EXPECT_EQ(frame->GetDepthValue(), 3);
    EXPECT_EQ(frame->GetDepthText()->GetLabel(), "3");
    EXPECT_EQ(Status(1), micro);
    ASSERT_TRUE(WaitFor([&] { return !canvasA->IsDrawing(); }, 60));
    SlideDepth(2);
    EXPECT_EQ(canvasA->GetDisplayDepth(), 2);
    ASSERT_TRUE(WaitFor([&] { return !canvasA->IsDrawing(); }, 60));

    // B and back: each shows its own.
    Send(wxID_MDI_WINDOW_NEXT);
    ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == docB; }, 10));
    EXPECT_EQ(frame->GetDepthValue(), 1);
    EXPECT_EQ(Status(1), "[1e-07 m]");
    Send(wxID_MDI_WINDOW_PREV);
    ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == docA; }, 10));
    EXPECT_EQ(frame->GetDepthValue(), 2);
    EXPECT_EQ(Status(1), micro);

    // A closes: B is in front and shows its values.
    Send(ID_CLOSE_DOC);
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    qvrtest::PumpEvents(5);
    EXPECT_EQ(frame->GetDepthValue(), 1);
    EXPECT_EQ(Status(1), "[1e-07 m]");

    // The last one closes: nothing of it stays.
    Send(ID_CLOSE_DOC);
    ASSERT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_EQ(frame->GetDepthValue(), 1);
    EXPECT_EQ(frame->GetDepthText()->GetLabel(), "1");
    EXPECT_EQ(frame->GetDepthSlider()->GetMax(), int(CWMainFrame::kDepthRangeAtStart));
    EXPECT_EQ(frame->GetHierarchyDepth(), 0);
    EXPECT_EQ(Status(1).Strip(wxString::both), "");
}

}  // namespace
