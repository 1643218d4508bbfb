// Every modal dialog of the program, opened as a user opens it and run in its own modal
// loop (not answered by the test hook): OK and Cancel pressed inside the loop, what
// ShowModal returned, and what OK keeps and Cancel leaves. The toolkit's file, colour,
// font and print dialogs stand behind the chooser and print interfaces and are not here.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/numdlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "app/support_editing.h"
#include "canvas/cellplacement.h"
#include "canvas/rulersnap.h"
#include "database/gdslib.h"
#include "dialogs/dlgloadselection.h"
#include "dialogs/dlgscanselection.h"
#include "dialogs/layersgridtable.h"
#include "dialogs/support_docdialogs.h"
#include "dialogs/support_layers.h"
#include "dialogs/wdlgexportvertices.h"
#include "dialogs/wdlggridoptions.h"
#include "dialogs/wdlghelpabout.h"
#include "dialogs/wdlghelpsupport.h"
#include "dialogs/wdlginsertcell.h"
#include "dialogs/wdlglayerssettings.h"
#include "dialogs/wdlglayoutoptions.h"
#include "dialogs/wdlglinetype.h"
#include "dialogs/wdlgnewcell.h"
#include "dialogs/wdlgpatternscolors.h"
#include "dialogs/wdlgruleroptions.h"
#include "dialogs/wdlgselobjprops.h"
#include "formats/scancatalogue.h"
#include "view3d/dlg3dlayersset.h"
#include "view3d/view3dhost.h"
#include "view3d/w3dcanvas.h"
#include "view3d/wglframe.h"

namespace {

using layerstest::SendGridEvent;
using qvrtest::Dialogs;
using qvrtest::InLoopAction;
using qvrtest::Press;
using qvrtest::Text;

// True when the dialog is a D or a class derived from D, because dynamic_cast also succeeds for
// subclasses. Rows use it both as their own predicate and to pick out the dialogs met on the way
// to their own.
template <class D>
bool Is(wxDialog* d)
{
    return dynamic_cast<D*>(d) != nullptr;
}

// The spin control of the toolkit's number prompt, set as typed.
void TypeNumber(wxDialog* d, int v)
{
    // Only the dialog's direct children are searched, and every wxSpinCtrl among them is set to v.
    // The number prompt row uses this to enter layer 7.
    for (wxWindow* w : d->GetChildren())
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(w))
            spin->SetValue(v);
}

// The fixture holds the per-run reset shared by all rows. The ruler snap options are captured once
// in SetUp, and the frame fields the rows change are put back by Restore, both before each run and
// at TearDown.
class ModalLoopTest : public qvrtest::EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        // This is taken before any row runs. Restore can then undo the Ruler Options row, whose
        // setup forces both snaps on.
        m_savedSnap = GetRulerSnapOptions();
    }
    void TearDown() override
    {
        // Restore writes through frame, so it runs before the base fixture tears down.
        Restore();
        EditTest::TearDown();
    }
    // What the rows change outside the documents, as a fresh start has it.
    void Restore()
    {
        // This puts back the options captured in SetUp. The Ruler Options row overwrites them in
        // its setup and its OK.
        GetRulerSnapOptions() = m_savedSnap;
        // 10.0f is the spacing the Grid Options row expects to find after Cancel.
        frame->m_gridSpacing = 10.0f;
        frame->m_drawGrid = false;
        // The Scan Selection row's setup sets these two to false. Set back to true, a later open
        // shows Load Selection again.
        frame->m_skipScan = true;
        frame->m_interactiveLoadSelection = true;
        // Emptying the global layers makes the number prompt row's count for layer (7, 7) start at
        // zero.
        frame->ClearGlobalLayers();
    }
    // Every run starts on a fresh copy of the tree layout, drawn.
    bool Fresh()
    {
        // With every document closed, the reopened fixture is the only one, so back() of the
        // documents vector is the new document.
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(5);
        // Restore runs again for each run, because the previous run's OK may have changed the
        // frame.
        Restore();
        // A new copy of the tree fixture is written and opened, so edits kept by an earlier OK
        // never reach the next run. A null canvas fails the run.
        c = OpenPath(qvrtest::WriteTreeFixture("modal.gds"));
        if (!c)
            return false;
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        m_drawings = 0;
        // The run is refused when the newest document is not a CWBrevnorDoc or its layout was not
        // drawn.
        return doc && Drawn();
    }
    size_t Documents() const { return manager->GetDocumentsVector().size(); }
    // Null when no document is open, or when the last one is not a CWBrevnorDoc.
    CWBrevnorDoc* NewestDocument() const
    {
        return manager->GetDocumentsVector().empty()
                   ? nullptr
                   : wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }
    // Gives an empty string for a null document or a null name, so that EXPECT_EQ compares
    // std::strings rather than pointers.
    std::string ActiveName(CWBrevnorDoc* d) const
    {
        const char* name = d ? d->GetActiveTopStructureName() : nullptr;
        return name ? name : "";
    }
    // Null while the canvas has no Layers dialog open. The patterns and line type rows read row 0
    // through it after their dialog closes.
    CWDlgLayersSettings* LayersDialog() const
    {
        return dynamic_cast<CWDlgLayersSettings*>(c->GetOpenDialog(CanvasDialogKind::kLayers));
    }
    // Null when no document is set or it has no 3D frame. The 3D View row uses a null result to
    // tell that Cancel opened no view.
    CW3DCanvas* Canvas3D() const
    {
        CWGLFrame* f = doc ? doc->Get3DFrame() : nullptr;
        return f ? f->GetCanvas() : nullptr;
    }

    RulerSnapOptions m_savedSnap;
};

// Each row is run on a fresh layout, first answered with Cancel and then with OK, inside the
// dialog's real modal loop. The harness then checks that the loop ran and returned the pressed
// button's id, and the row checks its effect.
TEST_F(ModalLoopTest, EveryModalDialogEndsWithTheButtonPressedInItsOwnLoop)
{
    // fn_str converts the wxString to the platform's file-name encoding before it is kept as a
    // std::string for std::remove and ReadFile.
    const std::string exported = std::string((qvrtest::TestHome() + "/modal_vertices.txt").fn_str());
    // These locals are shared by reference between a row's setup, fill and kept lambdas, which run
    // in that order within one run.
    int precision = 0;              // the Export to Text row's new precision
    std::uint32_t fillBefore = 0;   // the patterns row's layer before the edit
    std::uint32_t fillChosen = 0;
    int penBefore = 0;
    size_t docsBefore = 0;

    // Every member is called at most once per run. The order is setup, open, then fill and ok or
    // cancel on the row's dialog, then kept.
    struct Row {
        const char* what;
        std::function<bool(wxDialog*)> isRow;      // the dialog of the row
        std::function<void()> setup;               // what the command needs first (may be empty)
        std::function<void()> open;                // the user's command
        std::function<void(wxDialog*)> fill;       // what the user changes (may be empty)
        std::function<void(wxDialog*)> ok;         // how the user says OK
        std::function<void(wxDialog*)> cancel;     // how the user says Cancel; empty: no Cancel
        std::function<void(bool ok)> kept;         // what OK keeps and Cancel leaves
        std::function<InLoopAction(wxDialog*)> around;  // dialogs on the way to it (driven too)
    };
    // layerstest::Press presses by button id, while the unqualified Press presses a control named
    // in the dialog's resource.
    auto pressOK = [](wxDialog* d) { layerstest::Press(d, wxID_OK); };
    auto pressCancel = [](wxDialog* d) { layerstest::Press(d, wxID_CANCEL); };
    // The document count is taken before the open, so kept can tell whether the open added a
    // document. The fixture's path is queued on the chooser stub before wxID_OPEN is sent, so the
    // file dialog yields that path.
    auto openFile = [&](const char* name) {
        docsBefore = Documents();
        qvrtest::Choosers().PushFile(wxString::FromUTF8(qvrtest::WriteTreeFixture(name).c_str()), 3);
        Send(wxID_OPEN);
    };
    // The rubber band runs from (1, 1) to two pixels short of the far client corner, selecting
    // everything drawn. Drawn() then waits for the redraw the selection causes.
    auto selectAll = [&] {
        Send(ID_TOOL_SELECT_OBJECTS);
        const wxSize cs = c->GetClientSize();
        Drag(wxPoint(1, 1), wxPoint(cs.x - 2, cs.y - 2));
        ASSERT_TRUE(Drawn());
    };
    // The fill colour and pen style of layer row 0 are recorded before any edit, so kept can
    // compare the values after Cancel with them.
    auto openLayers = [&] {
        Send(ID_LAYERS);
        qvrtest::PumpEvents();
        ASSERT_NE(LayersDialog(), nullptr);
        LayerStatus* row = LayersDialog()->GetRowStatus(0);
        ASSERT_NE(row, nullptr);
        fillBefore = row->GetFillRGB();
        penBefore = row->m_penStyle;
    };
    // A double click on row 0's fill colour cell is what opens Layer Patterns and Colors for that
    // layer.
    auto doubleClickFill = [&] {
        SendGridEvent(LayersDialog()->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, 0, CLayersGridTable::kColFillColour);
    };
    // Both 3D rows open the view this way. The first answers the settings dialog that comes with
    // it, and the second answers it in its setup.
    auto open3D = [&] { Send(ID_3D_VIEW); };

    // A row with no cancel is only run with OK. A row with no around leaves every other dialog
    // without an in-loop action.
    const Row rows[] = {
        {"About", Is<CWDlgHelpAbout>, nullptr, [&] { Send(ID_ABOUT); }, nullptr, pressOK, nullptr, nullptr, nullptr},
        {"Support", Is<CWDlgHelpSupport>, nullptr, [&] { Send(ID_SUPPORT); }, nullptr, pressOK, nullptr, nullptr,
         nullptr},
        {"Support, from About", Is<CWDlgHelpSupport>, nullptr, [&] { Send(ID_ABOUT); }, nullptr, pressOK, nullptr,
         nullptr,
         [&](wxDialog* d) -> InLoopAction {
             // The About dialog is met first. Its tech support button opens Support in a nested
             // loop, which the row's own action answers, and then About is closed with OK.
             if (!Is<CWDlgHelpAbout>(d))
                 return nullptr;
             return [&](wxDialog* dlg) {
                 Press(dlg, "about_help_techsupp");
                 pressOK(dlg);
             };
         }},
        {"Load Selection", Is<CDlgLoadSelection>, nullptr, [&] { openFile("modal_load.gds"); },
         [](wxDialog* d) {
             // Rows 0 to 9 are tried until the chosen structure is PADS. If none of them is, a
             // failure is recorded, but the dialog is still answered so the run ends.
             auto* dlg = dynamic_cast<CDlgLoadSelection*>(d);
             for (long row = 0; row < 10; ++row) {
                 dlg->SelectRow(row);
                 CGDSStructure* s = dlg->GetChosenStructure();
                 if (s && s->GetName() && std::string(s->GetName()) == "PADS")
                     return;
             }
             ADD_FAILURE() << "PADS is not listed";
         },
         pressOK, pressCancel,
         [&](bool ok) {
             // OK opens exactly one new document, and Cancel opens none.
             ASSERT_EQ(Documents(), docsBefore + (ok ? 1 : 0));
             if (ok) {
                 EXPECT_EQ(ActiveName(NewestDocument()), "PADS");
             }
         },
         nullptr},
        {"Scan Selection", Is<CDlgScanSelection>,
         [&] {
             // With scanning on and the interactive load selection off, opening a file shows the
             // Scan Selection dialog instead of Load Selection.
             frame->m_skipScan = false;
             frame->m_interactiveLoadSelection = false;
         },
         [&] { openFile("modal_scan.gds"); },
         [](wxDialog* d) {
             auto* dlg = dynamic_cast<CDlgScanSelection*>(d);
             // Every listed structure named PADS is selected. Structures with a null name are
             // skipped.
             for (size_t i = 0; i < dlg->GetListed().size(); ++i)
                 if (dlg->GetListed()[i]->GetName() && std::string(dlg->GetListed()[i]->GetName()) == "PADS")
                     dlg->SelectRow(long(i));
         },
         pressOK, pressCancel,
         [&](bool ok) {
             ASSERT_EQ(Documents(), docsBefore + (ok ? 1 : 0));
             if (ok) {
                 CGDSLib* lib = NewestDocument()->GetLibrary();
                 ASSERT_NE(lib, nullptr);
                 EXPECT_NE(lib->FindStructure("PADS"), nullptr);
                 EXPECT_EQ(lib->FindStructure("TOP"), nullptr);  // only what was chosen is read
             }
         },
         nullptr},
        {"New Cell, from File > New", Is<CWDlgNewCell>, nullptr,
         [&] {
             // File > New asks for the cell name first. Only OK adds a document whose active
             // structure is FRESH.
             docsBefore = Documents();
             Send(wxID_NEW);
         },
         [](wxDialog* d) { Text(d, "newcell_struc_name")->SetValue("FRESH"); }, pressOK, pressCancel,
         [&](bool ok) {
             ASSERT_EQ(Documents(), docsBefore + (ok ? 1 : 0));
             if (ok) {
                 EXPECT_EQ(ActiveName(NewestDocument()), "FRESH");
             }
         },
         nullptr},
        {"New Cell, from Insert Cell", Is<CWDlgNewCell>, nullptr, [&] { Send(ID_TOOL_INSERT_CELL); }, nullptr,
         pressOK, pressCancel,
         [&](bool ok) { EXPECT_EQ(doc->GetLibrary()->FindStructure("FRESH") != nullptr, ok); },
         [](wxDialog* d) -> InLoopAction {
             // The Insert Cell dialog comes first. Typing FRESH and pressing its new cell button
             // opens New Cell, which is the row's dialog.
             if (!Is<CWDlgInsertCell>(d))
                 return nullptr;
             return [](wxDialog* dlg) {
                 Text(dlg, "dlg_insert_new_cell_name_txt")->SetValue("FRESH");
                 Press(dlg, "dlg_insert_new_cell_name_btn");
             };
         }},
        {"Insert Cell", Is<CWDlgInsertCell>, nullptr, [&] { Send(ID_TOOL_INSERT_CELL); },
         [](wxDialog* d) {
             // The search stops at the first of rows 0 to 9 that holds PADS, and then the
             // magnification is set to 2. No failure is recorded here if PADS is not found.
             auto* dlg = dynamic_cast<CWDlgInsertCell*>(d);
             for (long row = 0; row < 10; ++row) {
                 dlg->SelectRow(row);
                 CGDSStructure* s = dlg->GetSelectedStructure();
                 if (s && std::string(s->GetName()) == "PADS")
                     break;
             }
             Text(dlg, "dlg_insert_cell_mag_txt")->SetValue("2");
         },
         [](wxDialog* d) { Press(d, "dlg_insert_old_cell_name_btn"); }, pressCancel,
         [&](bool ok) {
             // The old-cell button serves as OK and leaves a pending placement with magnification
             // 2. Cancel leaves no placement at all.
             const CellPlacement* p = c->GetCellPlacement();
             ASSERT_EQ(p != nullptr, ok);
             if (ok) {
                 EXPECT_EQ(p->magnification, 2.0);
                 Key(WXK_ESCAPE);
             }
         },
         nullptr},
        {"Layout Options", Is<CWDlgLayoutOptions>, nullptr, [&] { Send(ID_LAYOUT_OPTIONS); },
         [](wxDialog* d) { Text(d, "lyt_options_numdbunits")->SetValue("0.002"); }, pressOK, pressCancel,
         [&](bool ok) { EXPECT_EQ(doc->GetUserUnitsPerDbUnit(), ok ? 0.002 : 0.001); }, nullptr},
        {"Object Properties", Is<CWDlgSelObjProps>, selectAll,
         [&] { ContextCommand(Px(5, 5), ID_CANVAS_PROPERTIES); },
         [](wxDialog* d) {
             // Step(-count) rewinds to the first element. The loop then steps forward at most
             // count times until it reaches the element on layer 1, and its first boundary point's
             // cell is set to -1.
             auto* dlg = dynamic_cast<CWDlgSelObjProps*>(d);
             dlg->Step(-dlg->GetCount());
             for (int i = 0; i < dlg->GetCount() && dlg->GetElement()->GetLayer() != 1; ++i)
                 dlg->Step(+1);
             ASSERT_EQ(dlg->GetElement()->GetLayer(), 1);
             dlg->GetBoundaryGrid()->SetCellValue(0, 1, "-1");
         },
         pressOK, pressCancel,
         [&](bool ok) {
             // At the fixture's 0.001 user units per database unit, -1 entered in the grid is
             // stored as -1000. Cancel leaves the coordinate at 0.
             const std::vector<CGDSElement*> b = Elements(doc->GetLibrary()->FindStructure("TOP"), ELEM_BOUNDARY);
             ASSERT_EQ(b.size(), 1u);
             EXPECT_EQ(Points(b[0]).at(0), ok ? -1000 : 0);
         },
         nullptr},
        {"Export to Text", Is<CWDlgExportVertices>,
         [&] {
             // The new precision always differs from the current one: 3 unless the current one is
             // 3, in which case 4. Deleting the file first lets kept tell whether this run wrote
             // it.
             precision = CWBrevnorScrWindow::GetExportPrecision() == 3 ? 4 : 3;
             std::remove(exported.c_str());
         },
         [&] { ContextCommand(Px(5, 5), ID_CANVAS_EXPORT_VERTICES); },
         [&](wxDialog* d) {
             auto* dlg = dynamic_cast<CWDlgExportVertices*>(d);
             dlg->SetPrecision(precision);
             // Without a file name OK is refused and the dialog stays.
             layerstest::Press(dlg, wxID_OK);
             // A refused OK leaves the loop running, so the dialog must still be modal when the
             // file name is then typed.
             EXPECT_TRUE(dlg->IsModal());
             Text(dlg, "dlg_export_vertices_output_fname")->SetValue(wxString::FromUTF8(exported.c_str()));
         },
         pressOK, pressCancel,
         [&](bool ok) {
             // Only OK stores the precision and writes the file, which is non-empty. Cancel leaves
             // both unchanged.
             EXPECT_EQ(CWBrevnorScrWindow::GetExportPrecision() == precision, ok);
             EXPECT_EQ(gdstest::ReadFile(exported).empty(), !ok);
         },
         nullptr},
        {"Grid Options", Is<CWDlgGridOptions>, nullptr, [&] { Send(ID_TOOL_GRID_SETUP); },
         [](wxDialog* d) { Text(d, "dlg_grid_spacing_txtctrl")->SetValue("2.5"); }, pressOK, pressCancel,
         [&](bool ok) { EXPECT_EQ(frame->m_gridSpacing, ok ? 2.5f : 10.0f); }, nullptr},
        {"Ruler Options", Is<CWDlgRulerOptions>, [] { GetRulerSnapOptions() = RulerSnapOptions{true, true}; },
         [&] { Send(ID_TOOL_RULER_OPTIONS); },
         [](wxDialog* d) {
             // The setup turned both boxes on, so unticking them is a real change. OK leaves both
             // snaps off, and Cancel leaves both on.
             qvrtest::Tick(d, "dlg_ruler_options_snap2corner_chkbox", false);
             qvrtest::Tick(d, "dlg_ruler_options_snap2grid_chkbox", false);
         },
         pressOK, pressCancel,
         [](bool ok) {
             EXPECT_EQ(GetRulerSnapOptions().snapToCorner, !ok);
             EXPECT_EQ(GetRulerSnapOptions().snapToGrid, !ok);
         },
         nullptr},
        {"Layer Patterns and Colors", Is<CWDlgPatternsColors>, openLayers, doubleClickFill,
         [&](wxDialog* d) {
             // Which of the colour grid rows is clicked depends on whether the fill before was
             // pure red. EXPECT_NE then checks that the click changed the layer's fill.
             auto* dlg = dynamic_cast<CWDlgPatternsColors*>(d);
             const int row = fillBefore == 0xFF0000u ? 17 : 16;
             SendGridEvent(dlg->GetColourGrid(), wxEVT_GRID_CELL_LEFT_CLICK, row, 0);
             fillChosen = dlg->GetLayer()->GetFillRGB();
             EXPECT_NE(fillChosen, fillBefore);
         },
         pressOK, pressCancel,
         [&](bool ok) { EXPECT_EQ(LayersDialog()->GetRowStatus(0)->GetFillRGB(), ok ? fillChosen : fillBefore); },
         nullptr},
        {"Line type", Is<CWDlgLineType>, openLayers, doubleClickFill, nullptr,
         [](wxDialog* d) {
             // A double click on the dotted row is how this picker takes a choice. Cancel is
             // closing the window, which the loop reports as wxID_CANCEL.
             SendGridEvent(dynamic_cast<CWDlgLineType*>(d)->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK,
                           1, 0);  // dotted
         },
         [](wxDialog* d) { d->Close(); },
         [&](bool ok) { EXPECT_EQ(LayersDialog()->GetRowStatus(0)->m_penStyle, ok ? int(kPenDot) : penBefore); },
         [](wxDialog* d) -> InLoopAction {
             if (!Is<CWDlgPatternsColors>(d))
                 return nullptr;
             // The picker opens over the Type button; the patterns dialog's OK keeps its choice.
             return [](wxDialog* dlg) {
                 wxBitmapButton* type = dynamic_cast<CWDlgPatternsColors*>(dlg)->GetLineTypeButton();
                 ASSERT_NE(type, nullptr);
                 // The Type button's own handler gets the button event a click would send, opening
                 // the picker in a nested loop. The patterns dialog is then closed with OK, so the
                 // picker's choice reaches the Layers dialog.
                 wxCommandEvent ev(wxEVT_BUTTON, type->GetId());
                 ev.SetEventObject(type);
                 type->GetEventHandler()->ProcessEvent(ev);
                 layerstest::Press(dlg, wxID_OK);
             };
         }},
        {"3D Settings, from 3D View", Is<CWDlg3DLayersSet>, nullptr, open3D,
         [](wxDialog* d) { dynamic_cast<CWDlg3DLayersSet*>(d)->SetShowAxis(false); }, pressOK, pressCancel,
         [&](bool ok) {
             // Cancel on the settings dialog opens no 3D view. OK opens one with the axis hidden.
             ASSERT_EQ(Canvas3D() != nullptr, ok);
             if (ok) {
                 EXPECT_FALSE(Canvas3D()->GetOptions().showAxis);
             }
         },
         nullptr},
        {"3D Settings, from the 3D view's Options", Is<CWDlg3DLayersSet>,
         [&] {
             // This driver answers the settings dialog that opening the view shows, so the view
             // exists before the row's own open. The run's driver replaces it afterwards, and the
             // Reset that follows drops this dialog from Seen().
             Dialogs().SetLoopDriver([](wxDialog* d) -> InLoopAction {
                 return Is<CWDlg3DLayersSet>(d) ? InLoopAction([](wxDialog* dlg) { layerstest::Press(dlg, wxID_OK); })
                                                 : InLoopAction();
             });
             open3D();
             ASSERT_NE(Canvas3D(), nullptr);
             ASSERT_TRUE(Canvas3D()->GetOptions().showAxis);
         },
         [&] {
             // The Options menu event goes straight to the 3D canvas's handler, and the pumps let
             // the dialog's loop run before the driver is cleared.
             wxCommandEvent options(wxEVT_MENU, ID_3D_OPTIONS);
             Canvas3D()->GetEventHandler()->ProcessEvent(options);
             qvrtest::PumpEvents(3);
         },
         [](wxDialog* d) { dynamic_cast<CWDlg3DLayersSet*>(d)->SetShowAxis(false); }, pressOK, pressCancel,
         [&](bool ok) {
             ASSERT_NE(Canvas3D(), nullptr);
             // The axis was shown before, so it stays shown only after Cancel.
             EXPECT_EQ(Canvas3D()->GetOptions().showAxis, !ok);
         },
         nullptr},
        {"Layer number prompts of the Layers pane", Is<wxNumberEntryDialog>, nullptr,
         [&] {
             // The event carries the add tool's resource id and goes to the Layers pane's own
             // handler, as a click on that tool would.
             wxCommandEvent ev(wxEVT_TOOL, XRCID("glob_layer_tool_add"));
             frame->GetLayersPanel()->GetEventHandler()->ProcessEvent(ev);
         },
         [](wxDialog* d) { TypeNumber(d, 7); }, pressOK, pressCancel,
         [&](bool ok) { EXPECT_EQ(frame->GetGlobalLayers().count(MakeLayerKey(7, 7)), ok ? 1u : 0u); }, nullptr},
    };

    // Cancel runs before OK for each row, and each run starts from Fresh(), so the two runs do not
    // see each other's edits.
    for (const Row& row : rows) {
        for (const bool ok : {false, true}) {
            if (!ok && !row.cancel)
                continue;
            SCOPED_TRACE(std::string(row.what) + (ok ? ": OK" : ": Cancel"));
            ASSERT_TRUE(Fresh());
            // Seen() is cleared before the setup and again after it. Dialogs shown by a setup,
            // such as the 3D view's first settings dialog, are then not checked.
            Dialogs().Reset();
            if (row.setup)
                row.setup();
            Dialogs().Reset();
            std::vector<size_t> entries;  // the row's dialogs in Seen()
            // Dialogs other than the row's go to around when the row has one. For each appearance
            // of the row's dialog, the index its Seen() entry will take is recorded, so a dialog
            // shown twice is checked twice.
            Dialogs().SetLoopDriver([&](wxDialog* d) -> InLoopAction {
                if (!row.isRow(d))
                    return row.around ? row.around(d) : InLoopAction();
                entries.push_back(Dialogs().Seen().size());  // the entry Enter makes next
                return [&](wxDialog* dlg) {
                    if (row.fill)
                        row.fill(dlg);
                    (ok ? row.ok : row.cancel)(dlg);
                };
            });
            row.open();
            qvrtest::PumpEvents(3);
            // The driver captures this run's row, ok and entries by reference, so it is cleared
            // before they go out of scope.
            Dialogs().SetLoopDriver(nullptr);
            ASSERT_FALSE(entries.empty()) << "the dialog never showed";
            // Each appearance of the row's dialog must have run its own modal loop and returned
            // the id of the button pressed.
            for (size_t entry : entries) {
                ASSERT_LT(entry, Dialogs().Seen().size());
                EXPECT_TRUE(Dialogs().Seen()[entry].ranLoop);
                EXPECT_EQ(Dialogs().Seen()[entry].answer, ok ? wxID_OK : wxID_CANCEL);
            }
            if (row.kept)
                row.kept(ok);
        }
    }
}

}  // namespace
