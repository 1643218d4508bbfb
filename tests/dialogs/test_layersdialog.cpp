// The Layers dialog on real documents and canvases: rows, instant view,
// Preview/OK/Cancel and the backup, the outline flag, layer table files, the
// patterns and line-type pickers, applying while a drawing runs, and a
// document with every (layer, datatype) pair of the style table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "database/layertablefile.h"
#include "dialogs/layersgridtable.h"
#include "dialogs/wdlglayerssettings.h"
#include "dialogs/wdlglinetype.h"
#include "dialogs/wdlgpatternscolors.h"
#include "dialogs/support_layers.h"

namespace {

using namespace layerstest;
using Col = CLayersGridTable::Column;

class LayersDialogTest : public LayersFixture {
protected:
    void TearDown() override
    {
        // Dialogs left open go with their canvases; nothing may outlive the test.
        LayersFixture::TearDown();
        EXPECT_EQ(CountDialogs(), 0);
    }
    static int CountDialogs()
    {
        int n = 0;
        for (wxWindow* w : wxTopLevelWindows)
            n += dynamic_cast<CWDlgLayersSettings*>(w) && !w->IsBeingDeleted();
        return n;
    }
    // Opens a layout and its Layers dialog.
    CWDlgLayersSettings* OpenWithDialog(const char* relative = "gds/sky130/sky130_fd_sc_hd__inv_1.gds")
    {
        doc = Open(relative);
        if (!doc)
            return nullptr;
        canvas = CanvasOf(doc);
        return CWDlgLayersSettings::OpenFor(frame, canvas, doc);
    }
    LayerStatus* DocStyle(int row) const
    {
        LayerStatus* s = dlg->GetRowStatus(row);
        return s ? doc->GetLayerMap().at(s->GetKey()) : nullptr;
    }

    CWBrevnorDoc* doc = nullptr;
    CWBrevnorScrWindow* canvas = nullptr;
    CWDlgLayersSettings* dlg = nullptr;
};

TEST_F(LayersDialogTest, ListsTheDocumentsLayersAndIsTheCanvassOwn)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->GetTitle(), "Layers:sky130_fd_sc_hd__inv_1.gds");
    const LayerMap& layers = doc->GetLayerMap();
    ASSERT_GT(layers.size(), 3u);
    ASSERT_EQ(dlg->GetRowCount(), int(layers.size()));
    wxGrid* grid = dlg->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNumberRows(), int(layers.size()));
    EXPECT_EQ(grid->GetColLabelValue(0), "Visible");
    EXPECT_EQ(grid->GetColLabelValue(7), "Description");
    int row = 0;
    for (const auto& kv : layers) {
        // Copies, in key order, never the document's own styles.
        LayerStatus* s = dlg->GetRowStatus(row);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s, kv.second);
        EXPECT_EQ(s->GetKey(), kv.first);
        EXPECT_EQ(grid->GetCellValue(row, Col::kColLayer), wxString::Format("%d", kv.second->m_layer));
        EXPECT_EQ(grid->GetCellValue(row, Col::kColVisible), "1");
        ++row;
    }
    // A second request shows the same dialog.
    EXPECT_EQ(CWDlgLayersSettings::OpenFor(frame, canvas, doc), dlg);
    // It goes with its canvas.
    manager->CloseDocuments(true);
    qvrtest::PumpEvents(5);
    EXPECT_EQ(CountDialogs(), 0);
    EXPECT_EQ(CWDlgLayersSettings::FindFor(canvas), nullptr);
}

TEST_F(LayersDialogTest, InstantViewAppliesEachClickOtherwisePreviewDoes)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    wxGrid* grid = dlg->GetGrid();
    int drawn = canvas->GetDrawingsFinished();

    // Instant: the click reaches the document and the canvas redraws.
    SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 1, Col::kColVisible);
    EXPECT_FALSE(dlg->GetRowStatus(1)->m_visible);
    EXPECT_FALSE(DocStyle(1)->m_visible);
    EXPECT_EQ(grid->GetCellValue(1, Col::kColVisible), "");
    EXPECT_TRUE(dlg->HasApplied());
    ASSERT_TRUE(WaitDrawn(canvas, ++drawn));

    // Not instant: only the copy changes until Preview.
    Tick(dlg, "checkbox_inst_clk_mode", false);
    EXPECT_FALSE(dlg->IsInstantViewMode());
    SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 2, Col::kColFillSolid);
    EXPECT_TRUE(dlg->GetRowStatus(2)->m_fillSolid);
    EXPECT_FALSE(DocStyle(2)->m_fillSolid);
    EXPECT_FALSE(dlg->IsOutlineMode());  // a fill toggle leaves outline mode
    EXPECT_TRUE(canvas->IsOutlineMode());
    Press(dlg, wxID_PREVIEW);
    EXPECT_TRUE(DocStyle(2)->m_fillSolid);
    EXPECT_FALSE(canvas->IsOutlineMode());
    ASSERT_TRUE(WaitDrawn(canvas, ++drawn));

    // Clicks outside the check columns and double clicks on them change nothing.
    SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColLayer);
    SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_DCLICK, 0, Col::kColVisible);
    EXPECT_TRUE(dlg->GetRowStatus(0)->m_visible);
    EXPECT_TRUE(qvrtest::Dialogs().Seen().empty());

    // Ticking instant view again applies at once.
    SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColVisible);
    EXPECT_TRUE(DocStyle(0)->m_visible);
    Tick(dlg, "checkbox_inst_clk_mode", true);
    EXPECT_FALSE(DocStyle(0)->m_visible);
    ASSERT_TRUE(WaitDrawn(canvas, ++drawn));
}

TEST_F(LayersDialogTest, CancelAfterAnApplicationRestoresInPlaceAndDestroysTheDialog)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    const int n = dlg->GetRowCount();
    // Cancel before any application only hides: the edit stays in the copy.
    Tick(dlg, "checkbox_inst_clk_mode", false);
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColVisible);
    Press(dlg, wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_TRUE(DocStyle(0)->m_visible);
    ASSERT_EQ(CWDlgLayersSettings::OpenFor(frame, canvas, doc), dlg);
    EXPECT_FALSE(dlg->GetRowStatus(0)->m_visible);

    // Restoring the backup keeps the styles the rows point at.
    LayerStatus* row1 = dlg->GetRowStatus(1);
    const std::uint32_t fill = row1->GetFillRGB();
    row1->m_fillColour = wxColour(1, 2, 3);
    dlg->RestoreBackup();
    EXPECT_EQ(dlg->GetRowStatus(1), row1);
    EXPECT_EQ(row1->GetFillRGB(), fill);
    EXPECT_FALSE(dlg->GetRowStatus(0)->m_visible);  // the backup is of this show

    // Preview, then Cancel: the document takes the copies as they were at the
    // show (row 0 hidden, the rest shown), and the dialog goes.
    Tick(dlg, "checkbox_select_all", false);
    Press(dlg, wxID_PREVIEW);
    std::vector<LayerStatus*> docRows;
    for (int r = 0; r < n; ++r) {
        docRows.push_back(DocStyle(r));
        EXPECT_FALSE(docRows.back()->m_visible);
    }
    Press(dlg, wxID_CANCEL);
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(docRows[size_t(r)]->m_visible, r != 0) << r;
    qvrtest::PumpEvents(3);
    EXPECT_EQ(CWDlgLayersSettings::FindFor(canvas), nullptr);
    EXPECT_EQ(CountDialogs(), 0);
    // The next request builds a new one, from the document.
    dlg = CWDlgLayersSettings::OpenFor(frame, canvas, doc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetRowCount(), n);
}

TEST_F(LayersDialogTest, AShowTakesWhatChangedElsewhereButKeepsUnappliedEdits)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    Tick(dlg, "checkbox_inst_clk_mode", false);
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColVisible);
    Press(dlg, wxID_CANCEL);  // nothing applied: only hidden, the edit kept
    // Meanwhile the global layers panel (or a remote client) hides rows 0 and 1.
    DocStyle(0)->m_outlineColour = wxColour(9, 9, 9);
    DocStyle(1)->m_visible = false;
    ASSERT_EQ(CWDlgLayersSettings::OpenFor(frame, canvas, doc), dlg);
    EXPECT_FALSE(dlg->GetRowStatus(0)->m_visible);                 // the edit of row 0 stays
    EXPECT_NE(dlg->GetRowStatus(0)->GetOutlineRGB(), 0x090909u);   // with its own settings
    EXPECT_FALSE(dlg->GetRowStatus(1)->m_visible);                 // row 1 follows the document
    // Applying now cannot bring row 1 back.
    Press(dlg, wxID_PREVIEW);
    EXPECT_FALSE(DocStyle(1)->m_visible);
    EXPECT_FALSE(DocStyle(0)->m_visible);
}

TEST_F(LayersDialogTest, ThePatternsDialogShowsItsLayer)
{
    CWDlgPatternsColors pc(frame);
    ASSERT_TRUE(pc.IsLoaded());
    LayerStatus layer;
    layer.m_fillColour = wxColour(1, 2, 3);  // not in the palette
    layer.m_fillBrush = wxBrush(layer.m_fillColour);
    layer.m_outlineColour = wxColour(0, 0, 255);
    layer.m_penWidth = 2;
    pc.SetLayer(&layer);
    pc.InitControls();
    EXPECT_TRUE(pc.GetColourGrid()->GetSelectedRows().IsEmpty());
    EXPECT_TRUE(pc.GetPatternGrid()->GetSelectedRows().IsEmpty());
    EXPECT_EQ(pc.GetSelectedPattern(), -1);
    // The preview: the fill inside a 6-pixel margin, the outline on its edge.
    ASSERT_NE(pc.GetPreviewButton(), nullptr);
    const wxImage img = pc.GetPreviewButton()->GetBitmapLabel().ConvertToImage();
    ASSERT_GT(img.GetWidth(), 20);
    const int cx = img.GetWidth() / 2, cy = img.GetHeight() / 2;
    EXPECT_EQ(wxColour(img.GetRed(cx, cy), img.GetGreen(cx, cy), img.GetBlue(cx, cy)).GetRGB(), wxColour(1, 2, 3).GetRGB());
    // Blue ANDed over the fill (1, 2, 3).
    EXPECT_EQ(wxColour(img.GetRed(cx, 6), img.GetGreen(cx, 6), img.GetBlue(cx, 6)).GetRGB(), wxColour(0, 0, 3).GetRGB());
    EXPECT_EQ(wxColour(img.GetRed(cx, 2), img.GetGreen(cx, 2), img.GetBlue(cx, 2)).GetRGB(), wxWHITE->GetRGB());
    // Clicking a palette colour takes it; a line type equal to the current one
    // leaves the style alone.
    SendGridEvent(pc.GetColourGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 13, 0);
    EXPECT_EQ(layer.GetFillRGB(), 0x0000FFu);
    qvrtest::Dialogs().SetResponder([](wxDialog* d) {
        auto* picker = dynamic_cast<CWDlgLineType*>(d);
        return picker ? int(wxID_CANCEL) : int(wxID_NONE);
    });
    wxCommandEvent type(wxEVT_BUTTON, XRCID("line_type_btn"));
    pc.OnLineTypeButton(type);
    EXPECT_EQ(layer.m_penStyle, kPenSolid);
}

TEST_F(LayersDialogTest, TheFirstShowTakesTheCanvassOutlineFlagLaterShowsKeepTheirOwn)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsOutlineMode());
    auto* box = wxDynamicCast(dlg->FindWindow(XRCID("checkbox_outline_mode")), wxCheckBox);
    ASSERT_NE(box, nullptr);
    // A fill toggle, not applied, leaves outline mode; Cancel only hides.
    Tick(dlg, "checkbox_inst_clk_mode", false);
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColFillSolid);
    ASSERT_FALSE(dlg->IsOutlineMode());
    Press(dlg, wxID_CANCEL);
    ASSERT_TRUE(canvas->IsOutlineMode());
    // Shown again, the edit is still there, the flag with it, and Preview applies both.
    ASSERT_EQ(CWDlgLayersSettings::OpenFor(frame, canvas, doc), dlg);
    EXPECT_FALSE(dlg->IsOutlineMode());
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(dlg->GetRowStatus(0)->m_fillSolid != DocStyle(0)->m_fillSolid);
    int drawn = canvas->GetDrawingsFinished();
    Press(dlg, wxID_PREVIEW);
    EXPECT_FALSE(canvas->IsOutlineMode());
    ASSERT_TRUE(WaitDrawn(canvas, ++drawn));

    // The canvas switched back to outline elsewhere: a later show keeps the dialog's
    // flag, and the next application gives it to the canvas.
    Press(dlg, wxID_OK);
    drawn = canvas->GetDrawingsFinished();
    ASSERT_TRUE(WaitDrawn(canvas, drawn));
    canvas->ToggleFillOutline();
    ASSERT_TRUE(canvas->IsOutlineMode());
    ASSERT_TRUE(WaitDrawn(canvas, ++drawn));
    ASSERT_EQ(CWDlgLayersSettings::OpenFor(frame, canvas, doc), dlg);
    EXPECT_FALSE(dlg->IsOutlineMode());
    EXPECT_FALSE(box->GetValue());
    Press(dlg, wxID_PREVIEW);
    EXPECT_FALSE(canvas->IsOutlineMode());
}

TEST_F(LayersDialogTest, FillSolidAllShowsTheFillsItAsksFor)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    // Outline mode already off (a hatch toggle), then Fill Solid All ticked.
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 0, Col::kColDrawHatch);
    ASSERT_FALSE(dlg->IsOutlineMode());
    Tick(dlg, "checkbox_fillsolid_all", true);
    EXPECT_FALSE(dlg->IsOutlineMode());
    EXPECT_FALSE(canvas->IsOutlineMode());
    for (int r = 0; r < dlg->GetRowCount(); ++r)
        EXPECT_TRUE(DocStyle(r)->m_fillSolid);
    Tick(dlg, "checkbox_fillsolid_all", false);
    EXPECT_TRUE(dlg->IsOutlineMode());
    Tick(dlg, "checkbox_drawhatch_all", true);
    EXPECT_FALSE(dlg->IsOutlineMode());
    for (int r = 0; r < dlg->GetRowCount(); ++r) {
        EXPECT_FALSE(DocStyle(r)->m_fillSolid);
        EXPECT_TRUE(DocStyle(r)->m_drawHatch);
    }
}

TEST_F(LayersDialogTest, LayerTableFilesAreReadWrittenAndABadOneChangesNothing)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    Tick(dlg, "checkbox_inst_clk_mode", false);
    LayerStatus* first = dlg->GetRowStatus(0);
    const int layer = first->m_layer, datatype = first->m_datatype;

    // Writing: the chooser's path gets the 2D table of the copies.
    const std::string out = TempFile("layers_out.csv");
    qvrtest::Choosers().PushFile(wxString::FromUTF8(out.c_str()));
    Press(dlg, XRCID("btn_write_layers"));
    ASSERT_EQ(qvrtest::Choosers().FileRequests().size(), 1u);
    EXPECT_EQ(qvrtest::Choosers().FileRequests()[0].message, "Choose output file");
    EXPECT_TRUE(qvrtest::Choosers().FileRequests()[0].style & wxFD_SAVE);
    std::ifstream written(out);
    std::string header;
    std::getline(written, header);
    EXPECT_EQ(header, LayerTableHeader(LayerTableForm::Form2D));

    // A damaged file: the "Error" box, and nothing changes, not even the applied flag.
    const std::string bad = TempFile("layers_bad.csv");
    {
        std::ofstream f(bad);
        f << "0," << layer << "," << datatype << ",1,1,1 2 3,0,1 2 3,100,1,x\n";
        f << "1," << layer << "," << datatype << ",1,1,1 2 3,0,1 2 3,100,2147483648,x\n";
    }
    const int started = canvas->GetDrawingsStarted();
    dlg->ReadLayersFrom(bad);
    ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    EXPECT_EQ(qvrtest::Dialogs().Seen()[0].title, "Error");
    EXPECT_NE(qvrtest::Dialogs().Seen()[0].message.Find("line 2, column 10"), wxNOT_FOUND);
    EXPECT_TRUE(first->m_visible);
    EXPECT_TRUE(DocStyle(0)->m_visible);
    EXPECT_FALSE(dlg->HasApplied());
    qvrtest::PumpEvents(3);
    EXPECT_EQ(canvas->GetDrawingsStarted(), started);

    // A good file applies at once, instant view or not.
    const std::string good = TempFile("layers_good.csv");
    {
        std::ofstream f(good);
        f << "0," << layer << "," << datatype << ",1,0,10 20 30,0,40 50 60,103,3,from file\n";
    }
    dlg->ReadLayersFrom(good);
    EXPECT_EQ(qvrtest::Dialogs().Seen().size(), 1u);
    EXPECT_FALSE(first->m_visible);
    EXPECT_EQ(first->GetFillRGB(), 0x0A141Eu);
    EXPECT_FALSE(DocStyle(0)->m_visible);
    EXPECT_EQ(DocStyle(0)->m_penStyle, kPenShortDash);
    EXPECT_STREQ(DocStyle(0)->GetDescription(), "from file");
    EXPECT_TRUE(dlg->HasApplied());
    EXPECT_EQ(dlg->GetGrid()->GetCellValue(0, Col::kColDescription), "from file");

    // A file that cannot be written: the "Error" box.
    dlg->WriteLayersTo(TempFile("no_such_dir/x.csv"));
    ASSERT_EQ(qvrtest::Dialogs().Seen().size(), 2u);
    EXPECT_EQ(qvrtest::Dialogs().Seen()[1].title, "Error");
    EXPECT_NE(qvrtest::Dialogs().Seen()[1].message.Find("Error opening file:"), wxNOT_FOUND);
}

TEST_F(LayersDialogTest, PickersEditACopyThatOKTakesBack)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    LayerStatus* row = dlg->GetRowStatus(0);
    const std::uint32_t fill = row->GetFillRGB();
    // Cancel throws the copy away.
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        auto* pc = dynamic_cast<CWDlgPatternsColors*>(d);
        if (!pc)
            return int(wxID_NONE);
        SendGridEvent(pc->GetColourGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 16, 0);
        EXPECT_EQ(pc->GetLayer()->GetFillRGB(), 0xFF0000u);
        return int(wxID_CANCEL);
    });
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, 0, Col::kColFillColour);
    EXPECT_EQ(row->GetFillRGB(), fill);

    // OK: red fill, pattern 3, width 7 and, through the line-type picker, its
    // third row (short dashes, 103).
    int pickerRows = 0;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* picker = dynamic_cast<CWDlgLineType*>(d)) {
            pickerRows = picker->GetGrid()->GetNumberRows();
            SendGridEvent(picker->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, 2, 0);
            return picker->GetReturnCode();
        }
        auto* pc = dynamic_cast<CWDlgPatternsColors*>(d);
        if (!pc)
            return int(wxID_NONE);
        EXPECT_EQ(pc->GetColourGrid()->GetNumberRows(), 40);
        EXPECT_EQ(pc->GetPatternGrid()->GetNumberRows(), 22);
        SendGridEvent(pc->GetColourGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 16, 0);
        SendGridEvent(pc->GetPatternGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 3, 0);
        EXPECT_EQ(pc->GetSelectedPattern(), 3);
        wxSpinEvent spin(wxEVT_SPINCTRL, XRCID("line_width_spin"));
        spin.SetPosition(7);
        pc->GetEventHandler()->ProcessEvent(spin);
        wxCommandEvent type(wxEVT_BUTTON, XRCID("line_type_btn"));
        pc->OnLineTypeButton(type);
        return int(wxID_OK);
    });
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, 0, Col::kColFillColour);
    EXPECT_EQ(pickerRows, 5);
    EXPECT_EQ(row->GetFillRGB(), 0xFF0000u);
    EXPECT_EQ(row->GetPatternIndex(), 3);
    EXPECT_EQ(row->m_penWidth, 7);
    EXPECT_EQ(row->m_penStyle, kPenShortDash);
    // Instant view: the document has it too.
    EXPECT_EQ(DocStyle(0)->m_penStyle, kPenShortDash);
    EXPECT_EQ(DocStyle(0)->GetFillRGB(), 0xFF0000u);
    EXPECT_EQ(dlg->GetPatternsDialog(), nullptr);
}

TEST_F(LayersDialogTest, TheDocumentClosedWhileThePatternsDialogIsOpen)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    // Events run during the modal loop: a remote client closes the document.
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (!dynamic_cast<CWDlgPatternsColors*>(d))
            return int(wxID_NONE);
        manager->CloseDocuments(true);
        return int(wxID_OK);
    });
    SendGridEvent(dlg->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, 0, Col::kColFillColour);
    qvrtest::PumpEvents(5);
    EXPECT_EQ(CountDialogs(), 0);
}

TEST_F(LayersDialogTest, CheckBoxClicksReachOnlyTheLayersDialog)
{
    dlg = OpenWithDialog();
    ASSERT_NE(dlg, nullptr);
    Tick(dlg, "checkbox_inst_clk_mode", false);
    wxGrid* grid = dlg->GetGrid();
    grid->SetGridCursor(1, Col::kColDrawHatch);
    wxCommandEvent box(wxEVT_CHECKBOX, wxID_ANY);
    grid->GetEventHandler()->ProcessEvent(box);
    EXPECT_TRUE(dlg->GetRowStatus(1)->m_drawHatch);

    // The patterns dialog has a grid too: a check-box event there toggles nothing.
    CWDlgPatternsColors pc(dlg);
    LayerStatus copy;
    copy.Assign(*dlg->GetRowStatus(0));
    pc.SetLayer(&copy);
    pc.InitControls();
    pc.GetPatternGrid()->SetGridCursor(2, 0);
    wxCommandEvent other(wxEVT_CHECKBOX, wxID_ANY);
    pc.GetPatternGrid()->GetEventHandler()->ProcessEvent(other);
    EXPECT_TRUE(dlg->GetRowStatus(2)->m_visible);
    EXPECT_FALSE(dlg->GetRowStatus(2)->m_drawHatch);
    EXPECT_EQ(copy.GetPatternIndex(), dlg->GetRowStatus(0)->GetPatternIndex());
}

TEST_F(LayersDialogTest, AnApplicationDuringADrawingShowsTheNewVisibility)
{
    dlg = OpenWithDialog("gds/gds3d/example_sky130.gds");
    ASSERT_NE(dlg, nullptr);
    const wxColour bg = frame->GetBgColour();
    const long shown = qvrtest::CountInk(canvas->GetPictureImage(), bg);
    ASSERT_GT(shown, 1000);
    // A drawing under way (held by Pause), then every layer hidden at once.
    const int started = canvas->GetDrawingsStarted();
    canvas->Invalidate();
    canvas->Update();
    ASSERT_TRUE(qvrtest::WaitFor([&] { return canvas->GetDrawingsStarted() > started; }, 60));
    if (canvas->IsDrawing())
        canvas->TogglePauseDrawing();
    Tick(dlg, "checkbox_select_all", false);
    EXPECT_FALSE(canvas->IsDrawing());
    ASSERT_TRUE(qvrtest::WaitFor([&] { return canvas->GetDrawingsStarted() > started + 1; }, 20));
    ASSERT_TRUE(WaitDrawn(canvas, canvas->GetDrawingsStarted()));
    const long hidden = qvrtest::CountInk(canvas->GetPictureImage(), bg);
    EXPECT_LT(hidden, shown / 4) << "shown " << shown;
    Tick(dlg, "checkbox_select_all", true);
    ASSERT_TRUE(qvrtest::WaitFor([&] { return canvas->GetDrawingsStarted() > started + 2; }, 60));
    ASSERT_TRUE(WaitDrawn(canvas, canvas->GetDrawingsStarted()));
    EXPECT_EQ(qvrtest::CountInk(canvas->GetPictureImage(), bg), shown);
}

// Every pair of the style table: 256 layers x 257 datatypes.
TEST_F(LayersDialogTest, EveryPairOfTheStyleTable)
{
    FakeLayersDoc big;
    for (int l = 0; l < kLayerTableLayers; ++l)
        for (int d = -1; d < kLayerTableDatatypes - 1; ++d)
            big.Add(l, d);
    ASSERT_EQ(big.GetLayerMap().size(), size_t(kLayerTableSize));
    const auto t0 = std::chrono::steady_clock::now();
    dlg = CWDlgLayersSettings::OpenFor(frame, nullptr, &big);
    ASSERT_NE(dlg, nullptr);
    qvrtest::PumpEvents(2);
    const auto t1 = std::chrono::steady_clock::now();
    wxGrid* grid = dlg->GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), kLayerTableSize);
    EXPECT_EQ(grid->GetCellValue(0, Col::kColDatatype), "");  // (0, -1): no datatype
    EXPECT_EQ(grid->GetCellValue(kLayerTableSize - 1, Col::kColLayer), "255");
    EXPECT_EQ(grid->GetCellValue(kLayerTableSize - 1, Col::kColDatatype), "255");
    // (1, 256) was once found as (2, -1): now every row finds its own pair.
    EXPECT_EQ(dlg->FindLayer(2, -1)->m_datatype, -1);
    EXPECT_EQ(dlg->FindLayer(1, 256), nullptr);
    Tick(dlg, "checkbox_select_all", false);
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(big.setLayersCalls, 1);
    EXPECT_FALSE(big.At(255, 255)->m_visible);
    EXPECT_FALSE(big.At(0, -1)->m_visible);
    const double openS = std::chrono::duration<double>(t1 - t0).count();
    const double allS = std::chrono::duration<double>(t2 - t1).count();
    RecordProperty("open_s", std::to_string(openS));
    RecordProperty("visible_all_s", std::to_string(allS));
    std::printf("65792 pairs: dialog open %.3f s, Visible All with apply %.3f s\n", openS, allS);
    dlg->Cleanup();
    dlg->Destroy();
    qvrtest::PumpEvents(2);
}

}  // namespace
