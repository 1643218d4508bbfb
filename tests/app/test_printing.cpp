// Printing: the page layout, the printout drawn on a memory device context and through the
// generic PostScript printer into a file, the preview window, a document closed while its
// preview is open, and the printer and page-setup commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include <wx/dcmemory.h>
#include <wx/print.h>

#include "app/mainframe_filecmds.h"
#include "app/printout.h"
#include "app/wbrevnordoc.h"
#include "platform/printui.h"
#include "support_frametest.h"

namespace {

using qvrtest::Dialogs;

TEST(PageFitTest, ThePictureFillsWhatTheMarginsLeaveAndIsCentred)
{
    struct Case {
        const char* what;
        int w, h, pw, ph;
        float margins[4];
        float scale;
        int x, y;
    };
    const Case cases[] = {
        // 200 x 200 on 4800 x 6400 with 20 all round: the width decides.
        {"margins 20", 200, 200, 4800, 6400, {20, 20, 20, 20}, 23.8f, 20, 820},
        {"left 40, right 0", 200, 200, 4800, 6400, {40, 20, 0, 20}, 23.8f, 40, 820},
        {"no margins", 200, 100, 400, 400, {0, 0, 0, 0}, 2.0f, 0, 100},
        {"landscape picture on a tall page", 400, 100, 1000, 2000, {100, 100, 100, 100}, 2.0f, 100, 900},
        {"margins eat the page", 200, 200, 100, 100, {60, 0, 60, 0}, 1.0f, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const PageFit f = FitPictureOnPage(k.w, k.h, k.pw, k.ph, k.margins);
        EXPECT_FLOAT_EQ(f.scale, k.scale);
        EXPECT_EQ(f.originX, k.x);
        EXPECT_EQ(f.originY, k.y);
    }
    // Millimetres become device units by the page's own size: 24 units per mm here, so 20 mm
    // are 480 units (not 20 canvas pixels).
    wxPageSetupDialogData setup;
    setup.SetMarginTopLeft(wxPoint(20, 10));
    setup.SetMarginBottomRight(wxPoint(20, 10));
    float m[4];
    MarginsInDeviceUnits(&setup, 4800, 6400, 200, 400, m);
    EXPECT_FLOAT_EQ(m[0], 480);
    EXPECT_FLOAT_EQ(m[1], 160);
    EXPECT_FLOAT_EQ(m[2], 480);
    EXPECT_FLOAT_EQ(m[3], 160);
    MarginsInDeviceUnits(nullptr, 4800, 6400, 200, 400, m);
    EXPECT_FLOAT_EQ(m[0], 480);
    EXPECT_FLOAT_EQ(m[1], 320);
}

// Prints through the generic PostScript printer (no print system needed) while installed.
class ScriptedPrintUi : public CPrintUi {
public:
    bool Print(wxPrinter& printer, wxWindow* parent, wxPrintout* printout, bool) override
    {
        ++prints;
        return !cancel && printer.Print(parent, printout, false);
    }
    void PrinterSetup(wxWindow*, wxPrintDialogData& data) override
    {
        ++setups;
        data.GetPrintData().SetNoCopies(3);
    }
    void PageSetup(wxWindow*, wxPageSetupDialogData& data) override
    {
        ++pageSetups;
        data.SetMarginTopLeft(wxPoint(7, 7));
        data.GetPrintData().SetOrientation(wxLANDSCAPE);
    }
    int prints = 0, setups = 0, pageSetups = 0;
    bool cancel = false;
};

class PrintTest : public qvrtest::CanvasFrameTest {
protected:
    void SetUp() override
    {
        CanvasFrameTest::SetUp();
        // The generic PostScript printer needs no print system. It stays for the rest of
        // the process: the toolkit's own factory cannot be made again from outside it.
        if (!dynamic_cast<wxNativePrintFactory*>(wxPrintFactory::GetFactory()))
            wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
        m_oldUi = QvrSetPrintUi(&ui);
        m_pageSetup = *wxGetApp().GetPageSetupData();
        m_print = *wxGetApp().GetPrintData();
    }
    void TearDown() override
    {
        QvrSetPrintUi(m_oldUi);
        *wxGetApp().GetPageSetupData() = m_pageSetup;
        *wxGetApp().GetPrintData() = m_print;
        CanvasFrameTest::TearDown();
    }
    CWBrevnorScrWindow* Open(const std::string& name, int layer, int size)
    {
        return OpenDrawn(qvrtest::WriteSquareLayout(name + ".gds", name, layer, size));
    }
    // The page drawn by a printout of `canvas` on a memory device context the canvas's
    // size, without margins: the picture at scale 1.
    static wxImage PageOf(CWBrevnorScrWindow* canvas)
    {
        const wxSize cs = canvas->GetClientSize();
        wxBitmap page(cs);
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        CWBrevPrintout printout("My printout", canvas);
        printout.SetDC(&dc);
        printout.SetPageSizeMM(0, 0);
        EXPECT_TRUE(printout.OnPrintPage(1));
        dc.SelectObject(wxNullBitmap);
        return page.ConvertToImage();
    }
    static bool Same(const wxImage& a, const wxImage& b)
    {
        return a.GetSize() == b.GetSize() &&
               std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
    }
    ScriptedPrintUi ui;

private:
    CPrintUi* m_oldUi = nullptr;
    wxPageSetupDialogData m_pageSetup;
    wxPrintData m_print;
};

TEST_F(PrintTest, APrintoutDrawsItsOwnCanvasOnOnePage)
{
    CWBrevnorScrWindow* a = Open("AAA", 1, 10000);
    CWBrevnorScrWindow* b = Open("BBB", 2, 3000);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(frame->GetCurrentViewCanvas(), b);  // B is current
    CWBrevPrintout printout("My printout", a);
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    int pages[4];
    printout.GetPageInfo(&pages[0], &pages[1], &pages[2], &pages[3]);
    EXPECT_EQ(std::vector<int>(pages, pages + 4), std::vector<int>(4, 1));

    wxGetApp().GetPageSetupData()->SetMarginTopLeft(wxPoint(0, 0));
    wxGetApp().GetPageSetupData()->SetMarginBottomRight(wxPoint(0, 0));
    // A is printed while B is current: the page is A's picture, not B's.
    const wxImage pageA = PageOf(a);
    EXPECT_TRUE(Same(pageA, a->GetShownImage()));
    EXPECT_FALSE(Same(pageA, b->GetShownImage()));

    // The page has the rulers, also while a preview hides them from the window.
    Send(ID_TOOL_RULER);
    c = a;
    Drag(wxPoint(30, 40), wxPoint(200, 40));
    ASSERT_EQ(a->GetRulerCount(), 1u);
    a->SetPrintPreviewOpen(true);
    const wxImage ruled = PageOf(a);
    EXPECT_FALSE(Same(ruled, pageA));
    EXPECT_TRUE(Same(ruled, a->GetShownImage()));
    a->SetPrintPreviewOpen(false);

    // A stale picture is drawn on the spot for the page, never a blank page.
    a->Invalidate();
    a->DiscardBackingDC();
    EXPECT_TRUE(Same(PageOf(a), a->GetShownImage()));
    EXPECT_FALSE(a->IsDrawing());
}

// Two layouts at different depths, each printed while the other is in front with its
// picture stale (as after a display setting changed): each page is drawn to the depth
// of its own canvas, not to the one the Depth control shows.
TEST_F(PrintTest, APrintoutBehindDrawsToItsOwnCanvasDepth)
{
    // Squares from (x, 10) to (x + 10, 20) um for x = 10 and 30, away from the axes.
    // DEEP: only LEAF, two levels down, has a shape.
    gdstest::GdsBuilder deep;
    deep.Begin(0.001, 1e-9);
    deep.Struct("DEEP").SRef("MID", 0, 0).EndStruct();
    deep.Struct("MID").SRef("LEAF", 0, 0).EndStruct();
    deep.Struct("LEAF").Boundary(1, 0, {10000, 10000, 10000, 20000, 20000, 20000, 20000, 10000, 10000, 10000});
    deep.EndStruct();
    deep.End();
    // SHALLOW: a square of its own and, one level down, SIDE's beside it.
    gdstest::GdsBuilder shallow;
    shallow.Begin(0.001, 1e-9);
    shallow.Struct("SHALLOW").Boundary(2, 0, {10000, 10000, 10000, 20000, 20000, 20000, 20000, 10000, 10000, 10000});
    shallow.SRef("SIDE", 0, 0).EndStruct();
    shallow.Struct("SIDE").Boundary(3, 0, {30000, 10000, 30000, 20000, 40000, 20000, 40000, 10000, 30000, 10000});
    shallow.EndStruct();
    shallow.End();
    const std::string deepPath = std::string((qvrtest::TestHome() + "/deep.gds").fn_str());
    const std::string shallowPath = std::string((qvrtest::TestHome() + "/shallow.gds").fn_str());
    gdstest::WriteFile(deepPath, deep.b);
    gdstest::WriteFile(shallowPath, shallow.b);

    CWBrevnorScrWindow* a = OpenDrawn(deepPath);
    ASSERT_NE(a, nullptr);
    CWBrevnorDoc* docA = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    CWBrevnorScrWindow* b = OpenDrawn(shallowPath);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->GetDisplayDepth(), 3);
    // The user takes SHALLOW to depth 1 with the Depth control: SIDE is not drawn.
    const int drawingsB = b->GetDrawingsFinished();
    SlideDepth(1);
    ASSERT_EQ(b->GetDisplayDepth(), 1);
    ASSERT_EQ(frame->GetDepthValue(), 1);
    ASSERT_TRUE(qvrtest::WaitFor([&] { return b->GetDrawingsFinished() > drawingsB && !b->IsDrawing(); }, 60));

    wxGetApp().GetPageSetupData()->SetMarginTopLeft(wxPoint(0, 0));
    wxGetApp().GetPageSetupData()->SetMarginBottomRight(wxPoint(0, 0));
    // Whether the square at x is drawn on a canvas's page: more ink about it than one of
    // its sides makes.
    auto drawn = [](CWBrevnorScrWindow* canvas, const wxImage& page, int x) {
        int lo[2], hi[2];
        const double p[2] = {double(x), 10}, q[2] = {x + 10.0, 20};
        canvas->WorldToDevice(p, lo);
        canvas->WorldToDevice(q, hi);
        wxRect around(wxPoint(std::min(lo[0], hi[0]), std::min(lo[1], hi[1])),
                      wxPoint(std::max(lo[0], hi[0]), std::max(lo[1], hi[1])));
        around.Inflate(2);
        EXPECT_TRUE(wxRect(page.GetSize()).Contains(around)) << around.x << "," << around.y;
        if (!wxRect(page.GetSize()).Contains(around))
            return false;
        return qvrtest::CountInk(page.GetSubImage(around), canvas->GetCanvasBgColour()) > 2 * around.width;
    };
    ASSERT_TRUE(drawn(a, a->GetShownImage(), 10));
    ASSERT_TRUE(drawn(b, b->GetShownImage(), 10));
    ASSERT_FALSE(drawn(b, b->GetShownImage(), 30));

    // SHALLOW in front at depth 1: DEEP's page has LEAF's square.
    frame->ApplyDisplaySettingsToViews();
    ASSERT_TRUE(qvrtest::WaitFor([&] { return !b->IsDrawing(); }, 60));
    EXPECT_TRUE(drawn(a, PageOf(a), 10)) << "DEEP drawn to depth " << frame->GetDepthValue();

    // DEEP in front at depth 3: SHALLOW's page has its own square, not SIDE's.
    Send(wxID_MDI_WINDOW_PREV);
    ASSERT_TRUE(qvrtest::WaitFor([&] { return manager->GetCurrentDocument() == docA; }, 10));
    ASSERT_EQ(frame->GetDepthValue(), 3);
    frame->ApplyDisplaySettingsToViews();
    ASSERT_TRUE(qvrtest::WaitFor([&] { return !a->IsDrawing(); }, 60));
    const wxImage pageB = PageOf(b);
    EXPECT_TRUE(drawn(b, pageB, 10));
    EXPECT_FALSE(drawn(b, pageB, 30)) << "SHALLOW drawn to depth " << frame->GetDepthValue();
}

TEST_F(PrintTest, PrintWritesOnePostScriptPageAndKeepsThePrinterSettings)
{
    ASSERT_NE(Open("AAA", 1, 10000), nullptr);
    const std::string ps = std::string((qvrtest::TestHome() + "/page.ps").fn_str());
    wxPrintData* settings = wxGetApp().GetPrintData();
    settings->SetPrintMode(wxPRINT_MODE_FILE);
    settings->SetFilename(wxString::FromUTF8(ps.c_str()));
    settings->SetPaperId(wxPAPER_A4);
    Send(ID_PRINT);
    EXPECT_EQ(ui.prints, 1);
    std::ifstream f(ps);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t pages = 0;
    for (size_t at = text.find("%%Page:"); at != std::string::npos; at = text.find("%%Page:", at + 1))
        ++pages;
    EXPECT_EQ(pages, 1u);
    EXPECT_NE(text.find("image"), std::string::npos);  // the picture is on it
    for (const auto& d : Dialogs().Seen())
        EXPECT_NE(d.title, "Printing") << d.message;

    // Cancelled: said so, settings as they were.
    ui.cancel = true;
    Send(ID_PRINT);
    ASSERT_FALSE(Dialogs().Seen().empty());
    EXPECT_EQ(Dialogs().Seen().back().title, "Printing");
    EXPECT_EQ(Dialogs().Seen().back().message, "You canceled printing");

    // Printer Setup and Page Setup take back what their dialogs hold.
    Send(ID_PRINTER_SETUP);
    EXPECT_EQ(ui.setups, 1);
    EXPECT_EQ(settings->GetNoCopies(), 3);
    Send(ID_PAGE_SETUP);
    EXPECT_EQ(ui.pageSetups, 1);
    EXPECT_EQ(wxGetApp().GetPageSetupData()->GetMarginTopLeft(), wxPoint(7, 7));
    EXPECT_EQ(settings->GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(wxGetApp().GetPageSetupData()->GetPrintData().GetNoCopies(), 3);
}

// The preview window of the current view.
CWBrevPrPreviewFrame* FindPreview()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<CWBrevPrPreviewFrame*>(w))
            if (!f->IsBeingDeleted())
                return f;
    return nullptr;
}

TEST_F(PrintTest, PreviewShowsOnePageAndItsCloseClearsTheFlag)
{
    c = Open("AAA", 1, 10000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PrintPreviewTitle(nullptr), "Print Preview");
    Send(ID_PRINT_PREVIEW);
    CWBrevPrPreviewFrame* pf = FindPreview();
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->GetTitle(), "Print Preview:\"AAA\"");
    EXPECT_EQ(pf->GetCanvas(), c);
    EXPECT_TRUE(c->IsPrintPreviewOpen());
    qvrtest::PumpEvents();
    ASSERT_NE(pf->GetPreview(), nullptr);
    EXPECT_EQ(pf->GetPreview()->GetMinPage(), 1);
    EXPECT_EQ(pf->GetPreview()->GetMaxPage(), 1);
    pf->Close(true);
    qvrtest::PumpEvents();
    EXPECT_FALSE(c->IsPrintPreviewOpen());
    EXPECT_EQ(FindPreview(), nullptr);
}

TEST_F(PrintTest, ADocumentClosedDuringItsPreviewTakesThePreviewWithIt)
{
    c = Open("AAA", 1, 10000);
    ASSERT_NE(c, nullptr);
    Send(ID_PRINT_PREVIEW);
    CWBrevPrPreviewFrame* pf = FindPreview();
    ASSERT_NE(pf, nullptr);
    qvrtest::PumpEvents();
    // As remote control closes a view: the document, its canvas and the preview go.
    frame->CloseView(manager->GetCurrentView());
    qvrtest::PumpEvents(5);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    EXPECT_EQ(FindPreview(), nullptr);
    // The main frame takes commands again.
    EXPECT_TRUE(frame->IsEnabled());
}

}  // namespace
