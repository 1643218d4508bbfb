// The document's state: defaults, layer styles for every pair, top-structure
// accessors, zoom limits, an open that cannot be re-entered, an empty library.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <fstream>

#include <wx/docview.h>
#include <wx/thread.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"

namespace {

// Fixture that opens files through the frame's File > Open command. The Load Selection dialog is
// switched off in SetUp and back on in TearDown. Every document is closed afterwards, so each test
// starts with no documents open.
class DocumentStateTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
        frame->m_interactiveLoadSelection = false;
    }
    void TearDown() override
    {
        // Documents close first, and the pumped events let work queued by the close run before the
        // bar controls are reset.
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(5);
        frame->m_interactiveLoadSelection = true;
        qvrtest::ResetFrameControls(frame);
        GuiTest::TearDown();
    }
    // Queues the path as the next file-chooser answer and sends wxID_OPEN. Success is judged by
    // growth of the document vector, so a failed open leaves the count unchanged and returns null.
    // Otherwise the newest document is last in the vector.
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

// A document that was never loaded has no top structures and unit factors of FLT_MAX.
// ComputeZoomLimits then gives 1.0 for both limits.
TEST_F(DocumentStateTest, NewDocumentDefaults)
{
    CWBrevnorDoc doc;
    EXPECT_EQ(doc.GetActiveTopIndex(), -1);
    EXPECT_EQ(doc.GetOverlayTopIndex(), -1);
    EXPECT_EQ(doc.GetActiveExtent(), nullptr);
    EXPECT_EQ(doc.GetActiveTopStructure(), nullptr);
    EXPECT_EQ(doc.GetUserUnitsPerDbUnit(), FLT_MAX);
    EXPECT_EQ(doc.GetMetersPerDbUnit(), FLT_MAX);
    EXPECT_FALSE(doc.IsLoaded());
    doc.ComputeZoomLimits();
    EXPECT_EQ(doc.GetMinZoomScale(), 1.0);
    EXPECT_EQ(doc.GetMaxZoomScale(), 1.0);
    doc.SetActiveTopIndex(0);  // no entries: refused
    EXPECT_EQ(doc.GetActiveTopIndex(), -1);
    EXPECT_EQ(doc.FindTopStructure(nullptr), -1);
}

// Styles are found or made per (layer, datatype) pair. A second request returns the same object,
// and a plain lookup of a pair never made yields null.
TEST_F(DocumentStateTest, EveryPairGetsItsOwnStyle)
{
    CWBrevnorDoc doc;
    LayerStatus* s = doc.GetOrCreateLayerStyle(5, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_layer, 5);
    EXPECT_EQ(s->m_datatype, 3);
    EXPECT_EQ(doc.GetOrCreateLayerStyle(5, 3), s);
    EXPECT_EQ(doc.GetLayerStyle(5, 3), s);
    EXPECT_EQ(doc.GetLayerStyle(5, 4), nullptr);
    // Numbers beyond the 256 x 257 table, and pairs a file-number index would mix up.
    const int pairs[][2] = {{0, -1}, {255, 255}, {0, 256}, {1, -1}, {300, 2}, {65535, 65535}, {7, 40000}};
    // Each new style is compared with every earlier one, so any two listed pairs that end up
    // sharing one style fail the test.
    std::vector<LayerStatus*> made;
    for (const auto& p : pairs) {
        LayerStatus* st = doc.GetOrCreateLayerStyle(p[0], p[1]);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->m_layer, p[0]);
        EXPECT_EQ(st->m_datatype, p[1]);
        for (LayerStatus* other : made)
            EXPECT_NE(st, other);
        made.push_back(st);
    }
}

// Out-of-range indexes are refused, but not in the same way. An overlay index of n clears the
// overlay to -1, while an active index of n leaves the active index at 0.
TEST_F(DocumentStateTest, TopStructureAccessorsAndZoomLimits)
{
    CWBrevnorDoc* doc = Open(std::string(QVR_TESTDATA_DIR) + "/gds/klayout/issue-1353.gds");
    ASSERT_NE(doc, nullptr);
    const int n = int(doc->GetTopStructures().size());
    ASSERT_GT(n, 2);
    const char* name = doc->GetTopStructures()[2]->structure->GetName();
    EXPECT_EQ(doc->FindTopStructure(name), 2);
    EXPECT_EQ(doc->FindTopStructure("no such name"), -1);
    doc->SetOverlayTopIndex(n);
    EXPECT_EQ(doc->GetOverlayTopIndex(), -1);
    doc->SetOverlayTopIndex(1);
    EXPECT_EQ(doc->GetOverlayTopStructure(), doc->GetTopStructures()[1]->structure);
    doc->SetOverlayTopIndex(-1);
    EXPECT_EQ(doc->GetOverlayTopStructure(), nullptr);
    doc->SetActiveTopIndex(n);
    EXPECT_EQ(doc->GetActiveTopIndex(), 0);

    const double* e = doc->GetActiveExtent();
    ASSERT_NE(e, nullptr);
    // The larger side of the active extent, in the units GetActiveExtent returns.
    const double ext = std::max(e[2] - e[0], e[3] - e[1]);
    doc->FeatureSizes().x = 0.001;
    doc->FeatureSizes().y = 0.002;
    // Worked numbers: with feature sizes 0.001 and 0.002 and a 2000-pixel screen, the maximum is
    // 2000 * 1e6 / 0.001 = 2e12, taken from the smaller size. The minimum is 1e-5 divided by the
    // extent's larger side, so an extent of 100 gives 1e-7.
    doc->ComputeZoomLimitsForScreen(2000);
    EXPECT_DOUBLE_EQ(doc->GetMaxZoomScale(), 2000.0 * 1e6 / 0.001);
    EXPECT_DOUBLE_EQ(doc->GetMinZoomScale(), 10.0 * 1e-6 / ext);
}

// Nothing but repaints runs while a document is half built: a call queued
// before the slow part of the open runs only after the open has finished.
TEST_F(DocumentStateTest, QueuedEventsWaitForTheEndOfAnOpen)
{
    // The Load Selection dialog is turned back on so that the open shows a dialog while the
    // document is still half built.
    frame->m_interactiveLoadSelection = true;
    std::atomic<int> ranWhileOpening{0}, ran{0};
    bool opening = true;
    // While a dialog of the open is up, the responder queues one call. The flag opening is still
    // true at that point, so the call is counted as run while opening if it runs before Open
    // returns.
    qvrtest::Dialogs().SetResponder([&](wxDialog*) {
        wxTheApp->CallAfter([&] {
            ++ran;
            if (opening)
                ++ranWhileOpening;
        });
        return int(wxID_NONE);
    });
    qvrtest::Dialogs().PushAnswer(wxID_OK);
    CWBrevnorDoc* doc = Open(std::string(QVR_TESTDATA_DIR) + "/gds/ihp/S387.gds");
    opening = false;
    qvrtest::Dialogs().SetResponder(nullptr);
    ASSERT_NE(doc, nullptr);
    // Pumping lets the queued call run now. The test expects it to have run exactly once, and
    // never before the open finished.
    qvrtest::PumpEvents(3);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(ranWhileOpening.load(), 0);
}

TEST_F(DocumentStateTest, LibraryWithoutStructuresIsReportedNotShown)
{
    // A library made only of header records with no structure in it. Either outcome passes: a
    // document with no active top and the "holds no structures" log line, or no document and at
    // least one log entry.
    const std::string path = std::string(qvrtest::TestHome().fn_str()) + "/emptylib.gds";
    {
        const unsigned char bytes[] = {
            0x00, 0x06, 0x00, 0x02, 0x02, 0x58,                                      // HEADER 600
            0x00, 0x1c, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // BGNLIB
            0, 0, 0, 0, 0, 0, 0, 0,
            0x00, 0x08, 0x02, 0x06, 'L', 'I', 'B', 0,                                // LIBNAME
            0x00, 0x14, 0x03, 0x05, 0x3e, 0x41, 0x89, 0x37, 0x4b, 0xc6, 0xa7, 0xef,  // UNITS
            0x39, 0x44, 0xb8, 0x2f, 0xa0, 0x9b, 0x5a, 0x52,
            0x00, 0x04, 0x04, 0x00,                                                  // ENDLIB
        };
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    CWBrevnorDoc* doc = Open(path);
    if (doc) {
        EXPECT_EQ(doc->GetActiveTopIndex(), -1);
        EXPECT_EQ(doc->GetActiveExtent(), nullptr);
        EXPECT_TRUE(qvrtest::Logs().Contains("holds no structures"));
    } else {
        EXPECT_FALSE(qvrtest::Logs().Entries().empty());
    }
    qvrtest::PumpEvents(3);
}

}  // namespace

// Status field 1: a unit that prints as a micrometre shows as one, however it was
// computed; every other unit shows in metres.
TEST(UnitStatus, EveryValueShownAsAMicrometreIsOne)
{
    const wxString micro = wxString::FromUTF8("[\xC2\xB5m]");
    // volatile keeps the division from being folded at compile time, so its result comes from the
    // run-time division and need not equal the literal 1e-6.
    volatile double oasisMetres = 1e-9, oasisUnits = 0.001;  // computed at run time, as from a file
    const struct {
        double metres;
        wxString text;
    } cases[] = {
        {1e-6, micro},
        {oasisMetres / oasisUnits, micro},
        {std::nextafter(1e-6, 0.0), micro},
        {std::nextafter(1e-6, 1.0), micro},
        {1e-10 / 1e-4, micro},
        {1.00001e-6, "[1.00001e-06 m]"},
        {1e-7, "[1e-07 m]"},
        {0.001, "[0.001 m]"},
        {1, "[1 m]"},
        {0, "[0 m]"},
    };
    // The neighbours one ulp either side of 1e-6 must still print as a micrometre, while
    // 1.00001e-6 is far enough off to print in metres. Each failure reports the value that caused
    // it.
    for (const auto& k : cases)
        EXPECT_EQ(UnitStatusText(k.metres), k.text) << k.metres;
}
