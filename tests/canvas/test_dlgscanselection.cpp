// The Scan Selection dialog over a scan catalogue: filters, the hierarchy tree, the
// summary, the layer list and the progress dialog of its start.
#include <gtest/gtest.h>

#include "XRC_resource/dialogresources.h"
#include "dialogs/dlgscanselection.h"
#include "formats/byteinput.h"
#include "formats/gdsfixture.h"
#include "formats/gdsscanner.h"
#include "formats/scancatalogue.h"
#include "gui_harness/gui_harness.h"

using namespace gdstest;

namespace {

class ScanSelectionTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(QvrInitDialogResources());
    }
    // Scans the bytes into `list`.
    void Scan(const Bytes& bytes)
    {
        scanner.reset(new CGDSScanner());
        scanner->SetDocument(&doc);
        CMemoryInput in(bytes.data(), bytes.size());
        scanner->ScanInput(in, "t.gds", bytes.size());
        list.clear();
        scanner->CollectStructures(list);
        doc.FlagUnreferencedStructures();
    }
    static std::vector<std::string> Names(const std::vector<CGDSScanStructure*>& v)
    {
        std::vector<std::string> out;
        for (CGDSScanStructure* s : v)
            out.push_back(s->GetName());
        return out;
    }

    FakeLoadDocument doc;
    std::unique_ptr<CGDSScanner> scanner;
    std::vector<CGDSScanStructure*> list;
};

// EMPTY (no elements) first; A places B three times; B places C on a layer above 255.
Bytes Sample()
{
    GdsBuilder g;
    g.Begin();
    g.Struct("EMPTY").EndStruct();
    g.Struct("C").Boundary(300, 2, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("B").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).SRef("C", 0, 0).EndStruct();
    g.Struct("A").SRef("B", 0, 0).SRef("B", 1, 0).SRef("B", 2, 0).EndStruct();
    g.End();
    return g.b;
}

}  // namespace

TEST_F(ScanSelectionTest, StartFiltersAndChoice)
{
    Scan(Sample());
    FakeLoadFrame frame;
    CDlgScanSelection dlg;
    ASSERT_TRUE(dlg.IsLoaded());
    dlg.SetStructures(&list);
    dlg.Prepare();
    // The first non-empty structure is chosen; nothing but its name is shown.
    EXPECT_EQ(Names(dlg.GetListed()), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(dlg.GetChosen(), list[1]);
    EXPECT_EQ(dlg.GetStructuresTitle(), "  Structures:3 (#1)");
    EXPECT_EQ(dlg.GetInfoText(), "");
    EXPECT_EQ(dlg.GetLayersTitle(), "  LayerNumbers  DataTypes:0");
    EXPECT_EQ(dlg.GetTreeLines(), std::vector<wxString>{"C"});
    // The scan's progress dialog gave way to the stage's own, over this dialog, and
    // that one is gone too.
    EXPECT_EQ(frame.titles, std::vector<std::string>{"Init Scanning (Stage 2)"});
    EXPECT_EQ(frame.parents, std::vector<wxWindow*>{&dlg});
    EXPECT_EQ(frame.open, 0);

    dlg.SetRootsOnly(true);
    EXPECT_EQ(Names(dlg.GetListed()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(dlg.GetChosen(), list[3]);
    dlg.SetIncludeEmpty(true);
    EXPECT_EQ(Names(dlg.GetListed()), (std::vector<std::string>{"EMPTY", "A"}));
    dlg.SetRootsOnly(false);
    EXPECT_EQ(dlg.GetListed().size(), 4u);
    dlg.SelectRow(3);
    EXPECT_EQ(dlg.GetChosen(), list[3]);
    EXPECT_EQ(dlg.GetStructuresTitle(), "  Structures:4 (#4)");
    // A filter change picks the first row again; a row outside the list picks nothing.
    dlg.SetIncludeEmpty(false);
    EXPECT_EQ(dlg.GetChosen(), list[1]);
    dlg.SelectRow(7);
    EXPECT_EQ(dlg.GetChosen(), list[1]);
}

TEST_F(ScanSelectionTest, HierarchySummaryAndLayers)
{
    Scan(Sample());
    CDlgScanSelection dlg;
    dlg.SetStructures(&list);
    dlg.Prepare();
    dlg.SelectRow(2);
    ASSERT_EQ(dlg.GetChosen(), list[3]);
    dlg.SetShowHierarchy(true);
    EXPECT_EQ(dlg.GetTreeLines(), (std::vector<wxString>{"A", "  B (3)", "    C (3)"}));
    EXPECT_EQ(dlg.GetInfoText(), "");
    dlg.SetShowSummary(true);
    EXPECT_EQ(dlg.GetInfoText(), " 6 ref.structures,  3 hier. levels\n 6 srefs,  6 boundaries, \n 24 num_xy_pairs ");
    // Pairs above 255 are listed too, in key order.
    EXPECT_EQ(dlg.GetLayerLines(), (std::vector<wxString>{"1     0", "300     2"}));
    EXPECT_EQ(dlg.GetLayersTitle(), "  LayerNumbers  DataTypes:2");
    dlg.SetShowHierarchy(false);
    EXPECT_EQ(dlg.GetTreeLines(), std::vector<wxString>{"A"});
    EXPECT_EQ(dlg.GetInfoText(), " 6 srefs,  6 boundaries, \n 24 num_xy_pairs ");
    // A structure without references: no levels.
    dlg.SetShowHierarchy(true);
    dlg.SelectRow(0);
    EXPECT_EQ(dlg.GetTreeLines(), std::vector<wxString>{"C"});
    EXPECT_EQ(dlg.GetInfoText(), " 1 boundaries, \n 4 num_xy_pairs ");
}

TEST_F(ScanSelectionTest, AnEmptyListLeavesNoProgressDialog)
{
    GdsBuilder g;
    g.Begin().End();
    Scan(g.b);
    FakeLoadFrame frame;
    CDlgScanSelection dlg;
    dlg.SetStructures(&list);
    dlg.Prepare();
    EXPECT_EQ(dlg.GetChosen(), nullptr);
    EXPECT_EQ(frame.titles, std::vector<std::string>{"Init Scanning (Stage 2)"});
    EXPECT_EQ(frame.open, 0);
    EXPECT_EQ(dlg.GetStructuresTitle(), "  Structures:");
}
