// The structure dialogs of a canvas driven as a user does: Structure Hierarchy with its
// tree and rename, Structure Selection, and Overlay Structures.
#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "database/dbutils.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/wdlgovlstructures.h"
#include "dialogs/wdlgstructures.h"
#include "dialogs/wdlgswitchstructures.h"
#include "support_docdialogs.h"

namespace {

using qvrtest::Press;
using qvrtest::Text;
using qvrtest::Tick;

using qvrtest::DocDialogsTest;

// The texts of a tree control's items below `id` that exist, depth first.
std::vector<wxString> TreeTexts(wxTreeCtrl* tree, wxTreeItemId id, const wxString& indent = "")
{
    std::vector<wxString> out{indent + tree->GetItemText(id)};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(id, cookie); c.IsOk(); c = tree->GetNextChild(id, cookie))
        for (const wxString& t : TreeTexts(tree, c, indent + "  "))
            out.push_back(t);
    return out;
}

wxString Label(wxWindow* dlg, const char* name)
{
    auto* t = wxDynamicCast(dlg->FindWindow(XRCID(name)), wxStaticText);
    return t ? t->GetLabel() : wxString("<missing>");
}

using Hierarchy = DocDialogsTest;

TEST_F(Hierarchy, TreeCountsStatisticsAndItemsMadeOnExpanding)
{
    Open(ID_HIERARCHY);
    auto* dlg = Dialog<CWDlgStructures>(CanvasDialogKind::kHierarchy);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->GetTitle(), "Structure Hierarchy:tree.gds");
    EXPECT_EQ(Label(dlg, "hier_structs_title"), "  Structures:5 (#1)");
    auto* tree = wxDynamicCast(dlg->FindWindow(XRCID("dlg_hier_tree")), wxTreeCtrl);
    ASSERT_NE(tree, nullptr);
    // The first level is there; B's items are made when A opens.
    EXPECT_EQ(TreeTexts(tree, tree->GetRootItem()), (std::vector<wxString>{"TOP", "  A (2)"}));
    wxTreeItemIdValue cookie;
    tree->Expand(tree->GetFirstChild(tree->GetRootItem(), cookie));
    EXPECT_EQ(TreeTexts(tree, tree->GetRootItem()), (std::vector<wxString>{"TOP", "  A (2)", "    B (6)"}));
    EXPECT_EQ(Label(dlg, "strucs_info"),
              " 8 ref.structures,  3 hier. levels\n 8 srefs,  9 boundaries, \n 45 num_xy_pairs ");

    // Another row: its tree; a structure without references is its root alone.
    dlg->SelectRow(3);
    EXPECT_EQ(Label(dlg, "hier_structs_title"), "  Structures:5 (#4)");
    EXPECT_EQ(TreeTexts(tree, tree->GetRootItem()), (std::vector<wxString>{"PADS"}));
    EXPECT_EQ(Label(dlg, "strucs_info"), " 1 boundaries, \n 5 num_xy_pairs ");

    // OK hides it; the next Ctrl+H shows the active structure again.
    Press(dlg, "wxID_OK");
    EXPECT_FALSE(dlg->IsShown());
    Open(ID_HIERARCHY);
    EXPECT_EQ(Dialog<CWDlgStructures>(CanvasDialogKind::kHierarchy), dlg);
    EXPECT_EQ(dlg->GetCurrentStructure(), doc->GetActiveTopStructure());
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "TOP");
}

TEST_F(Hierarchy, RenameFollowsInListAndTitleAndRefusesTakenNames)
{
    Open(ID_HIERARCHY);
    auto* dlg = Dialog<CWDlgStructures>(CanvasDialogKind::kHierarchy);
    ASSERT_NE(dlg, nullptr);
    dlg->SelectRow(0);
    // The popup menu's Rename asks for the name.
    wxString prompt;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(d)) {
            for (wxWindow* w : entry->GetChildren())
                if (auto* t = dynamic_cast<wxStaticText*>(w))
                    prompt += t->GetLabel();
            entry->SetValue("CORE");
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    wxCommandEvent rename(wxEVT_MENU, ID_RENAME_STRUCTURE);
    dlg->ProcessWindowEvent(rename);
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_EQ(prompt, "Enter new name for Structure:TOP");
    EXPECT_EQ(ActiveName(), "CORE");
    EXPECT_EQ(ViewTitle(), "tree.gds:CORE");
    EXPECT_EQ(dlg->Rows().List()->GetItemText(0), "CORE");
    // The references follow the name: A is still placed twice.
    auto* tree = wxDynamicCast(dlg->FindWindow(XRCID("dlg_hier_tree")), wxTreeCtrl);
    EXPECT_EQ(TreeTexts(tree, tree->GetRootItem()), (std::vector<wxString>{"CORE", "  A (2)"}));

    // A name that is taken, the structure's own included, changes nothing.
    for (const char* taken : {"PADS", "CORE"}) {
        EXPECT_FALSE(dlg->RenameSelected(taken));
        EXPECT_EQ(Boxes(), (std::vector<wxString>{
                               wxString::Format("Could not rename!\nStructure with name '%s' already exists.", taken)}));
        EXPECT_EQ(ActiveName(), "CORE");
        EXPECT_EQ(ViewTitle(), "tree.gds:CORE");
    }

    // A drawing under way ends before the names change, and draws again afterwards.
    StartDrawing();
    EXPECT_TRUE(dlg->RenameSelected("CORE2"));
    EXPECT_FALSE(c->IsDrawing());
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(ViewTitle(), "tree.gds:CORE2");
}

using Switch = DocDialogsTest;

TEST_F(Switch, InstantClickOkAndFit)
{
    Open(ID_STRUCTURES);
    auto* dlg = Dialog<CWDlgSwitchStructures>(CanvasDialogKind::kStructureSelection);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Structure Selection:tree.gds");
    EXPECT_TRUE(dlg->IsInstantClick() && dlg->IsFitView());
    EXPECT_EQ(Label(dlg, "switch_strucs_info"),
              " 8 ref.structures, 3 hier. levels,\n 8 srefs,  9 boundaries, \n 45 num_xy_pairs ");

    // Instant click view: the click switches; OK then changes nothing more. Row 3 is entry
    // 4: the structure without a name has no row.
    dlg->ClickRow(3);
    EXPECT_EQ(ActiveName(), "PADS");
    EXPECT_EQ(doc->GetActiveTopIndex(), 4);
    EXPECT_EQ(ViewTitle(), "tree.gds:PADS");
    ASSERT_TRUE(Drawn());
    const int drawings = c->GetDrawingsStarted();
    dlg->Accept();
    EXPECT_FALSE(dlg->IsShown());
    qvrtest::PumpEvents();
    EXPECT_EQ(c->GetDrawingsStarted(), drawings);

    // The boxes are ticked again at the next opening. With instant click view off a click
    // shows only the tree; OK applies the row.
    Open(ID_STRUCTURES);
    Tick(dlg, "dlg_switch_inst_click", false);
    Tick(dlg, "dlg_switch_fit_view", false);
    dlg->Hide();
    Open(ID_STRUCTURES);
    EXPECT_TRUE(dlg->IsInstantClick() && dlg->IsFitView());
    Tick(dlg, "dlg_switch_inst_click", false);
    dlg->ClickRow(0);
    EXPECT_EQ(ActiveName(), "PADS");
    EXPECT_TRUE(dlg->Tree().InfoText().StartsWith(" 8 ref.structures"));
    dlg->Accept();
    EXPECT_EQ(ActiveName(), "TOP");
    ASSERT_TRUE(Drawn());

    // Fit view off keeps the zoom; on, the new structure is fitted.
    ASSERT_TRUE(c->ZoomIn());
    ASSERT_TRUE(Drawn());
    const CViewTransformer zoomed = c->GetCurrentTransformer();
    Open(ID_STRUCTURES);
    Tick(dlg, "dlg_switch_fit_view", false);
    dlg->ClickRow(4);
    EXPECT_EQ(ActiveName(), "Z\xE9");
    EXPECT_EQ(c->GetCurrentTransformer().sx, zoomed.sx);
    EXPECT_EQ(c->GetCurrentTransformer().tx, zoomed.tx);
    ASSERT_TRUE(Drawn());
    Tick(dlg, "dlg_switch_fit_view", true);
    dlg->ClickRow(0);
    EXPECT_NE(c->GetCurrentTransformer().sx, zoomed.sx);
    ASSERT_TRUE(Drawn());
}

TEST_F(Switch, WhileDrawingAClickOnlyMovesTheSelectionAndOkStopsFirst)
{
    Open(ID_GOTO);
    wxWindow* goTo = c->GetOpenDialog(CanvasDialogKind::kGoToLocation);
    ASSERT_NE(goTo, nullptr);
    Open(ID_STRUCTURES);
    auto* dlg = Dialog<CWDlgSwitchStructures>(CanvasDialogKind::kStructureSelection);
    ASSERT_NE(dlg, nullptr);
    const wxString info = dlg->Tree().InfoText();
    StartDrawing();
    dlg->ClickRow(4);
    EXPECT_EQ(dlg->GetSelection(), 4);
    EXPECT_EQ(ActiveName(), "TOP");
    EXPECT_EQ(dlg->Tree().InfoText(), info);
    EXPECT_TRUE(c->IsDrawing());
    // The Latin-1 row shows its name and OK switches to it, the drawing stopped first.
    EXPECT_EQ(dlg->Rows().List()->GetItemText(4), TextFromBytes("Z\xE9"));
    dlg->Accept();
    EXPECT_EQ(ActiveName(), "Z\xE9");
    EXPECT_EQ(ViewTitle(), "tree.gds:" + TextFromBytes("Z\xE9"));
    // Go to Location names the structure it now zooms in.
    EXPECT_EQ(Text(goTo, "gotoloc_struc_name")->GetValue(), TextFromBytes("Z\xE9"));
    ASSERT_TRUE(Drawn());
}

using Overlay = DocDialogsTest;

TEST_F(Overlay, SecondStructureDrawnOverTheFirstAndCleared)
{
    const long alone = qvrtest::CountInk(c->GetPictureImage(), c->GetCanvasBgColour());
    Open(ID_OVERLAY);
    auto* dlg = Dialog<CWDlgOvlStructures>(CanvasDialogKind::kOverlay);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Structure Selection:tree.gds");
    EXPECT_EQ(Text(dlg, "dlg_ovl_top_struc1_txtctrl")->GetValue(), "TOP");

    dlg->SelectRow(3);
    Press(dlg, "dlg_ovl_top_struc2_set_btn");
    EXPECT_EQ(Text(dlg, "dlg_ovl_top_struc2_txtctrl")->GetValue(), "PADS");
    // The same name in both fields is refused.
    dlg->SelectRow(0);
    Press(dlg, "dlg_ovl_top_struc2_set_btn");
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Could not have the same name for both overlaid structures!"}));
    EXPECT_EQ(Text(dlg, "dlg_ovl_top_struc2_txtctrl")->GetValue(), "PADS");

    // OK while a drawing runs: it stops first; the overlay is drawn, fitted and titled.
    StartDrawing();
    Press(dlg, "wxID_OK");
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(doc->GetOverlayTopIndex(), 4);  // entry 1 has no name, so no row
    EXPECT_EQ(ViewTitle(), "tree.gds:TOP:PADS");
    ASSERT_TRUE(Drawn());
    EXPECT_NE(qvrtest::CountInk(c->GetPictureImage(), c->GetCanvasBgColour()), alone);
    double corner[2];
    const int far[2] = {c->GetClientSize().x - 1, 0};
    c->DeviceToWorld(far, corner);
    EXPECT_GE(corner[0], 60.0);  // PADS lies in the view
    EXPECT_GE(corner[1], 60.0);

    // Clear: the first structure alone again, at its own extent.
    Open(ID_OVERLAY);
    Press(dlg, "dlg_ovl_top_struc2_clear_btn");
    Press(dlg, "wxID_OK");
    EXPECT_EQ(doc->GetOverlayTopIndex(), -1);
    EXPECT_EQ(ViewTitle(), "tree.gds:TOP");
    ASSERT_TRUE(Drawn());
    c->DeviceToWorld(far, corner);
    EXPECT_LT(corner[1], 60.0);
}

TEST_F(Overlay, NamesKeepTheirBytesAndAFirstNameThatIsNoTopStillRedraws)
{
    Open(ID_OVERLAY);
    auto* dlg = Dialog<CWDlgOvlStructures>(CanvasDialogKind::kOverlay);
    ASSERT_NE(dlg, nullptr);
    dlg->SelectRow(4);
    Press(dlg, "dlg_ovl_top_struc2_set_btn");
    EXPECT_EQ(dlg->FieldName(1), "Z\xE9");
    // A name typed into the first field that names no top structure keeps the active one;
    // the overlay still applies, with a repaint and a new title.
    Text(dlg, "dlg_ovl_top_struc1_txtctrl")->ChangeValue("NOPE");
    const int drawings = c->GetDrawingsStarted();
    dlg->Accept();
    EXPECT_EQ(ActiveName(), "TOP");
    EXPECT_EQ(doc->GetOverlayTopIndex(), 5);
    EXPECT_EQ(ViewTitle(), "tree.gds:TOP:" + TextFromBytes("Z\xE9"));
    ASSERT_TRUE(Drawn());
    EXPECT_GT(c->GetDrawingsStarted(), drawings);
}

}  // namespace
