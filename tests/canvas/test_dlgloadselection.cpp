// The Load Selection dialog over the structures of a real file.
#include <gtest/gtest.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/support_canvasdoc.h"
#include "database/gdsstructure.h"
#include "dialogs/dlgloadselection.h"

using namespace canvastest;

namespace {

class LoadSelectionTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Dialog resources must be initialised before any dialog is built, or IsLoaded fails; the
        // fixture then requires t9.gds to list exactly three structures.
        ASSERT_TRUE(QvrInitDialogResources());
        ASSERT_TRUE(doc.Load(TestFile("gds/klayout/t9.gds")));
        doc.GetStructureList(structures);
        ASSERT_EQ(structures.size(), 3u);
    }
    TestCanvasDoc doc;
    std::vector<CGDSStructure*> structures;
};

TEST_F(LoadSelectionTest, PreselectionAndFallbackToTheFirst)
{
    {
        CDlgLoadSelection dlg;
        ASSERT_TRUE(dlg.IsLoaded());
        dlg.SetStructures(&structures);
        // Preselecting the third structure by name chooses it; "(#3)" in the title is the chosen
        // structure's 1-based position.
        dlg.SetPreselectedName(structures[2]->GetName());
        dlg.Prepare();
        EXPECT_EQ(dlg.GetChosenStructure(), structures[2]);
        EXPECT_EQ(dlg.GetStructuresTitle(), "  Structures:3 (#3)");
        EXPECT_EQ(dlg.GetInfoText(), "");
        EXPECT_EQ(dlg.GetLayersTitle(), "LayerNumbers  DataTypes:");
    }
    {
        CDlgLoadSelection dlg;
        dlg.SetStructures(&structures);
        // An unknown name falls back to the first structure; SelectRow is 0-based, so row 1 gives
        // "(#2)".
        dlg.SetPreselectedName("no such structure");
        dlg.Prepare();
        EXPECT_EQ(dlg.GetChosenStructure(), structures[0]);
        dlg.SelectRow(1);
        EXPECT_EQ(dlg.GetChosenStructure(), structures[1]);
        EXPECT_EQ(dlg.GetStructuresTitle(), "  Structures:3 (#2)");
    }
    {
        std::vector<CGDSStructure*> none;
        CDlgLoadSelection dlg;
        // An empty list leaves nothing chosen.
        dlg.SetStructures(&none);
        dlg.Prepare();
        EXPECT_EQ(dlg.GetChosenStructure(), nullptr);
    }
}

TEST_F(LoadSelectionTest, LayersInfoListsPairsAndCounts)
{
    CDlgLoadSelection dlg;
    dlg.SetStructures(&structures);
    dlg.Prepare();
    // With layers info on, the title ends with the number of layer lines, and the info text gains
    // the counts; turning it off empties both.
    dlg.SetShowLayersInfo(true);
    const std::vector<wxString> lines = dlg.GetLayerLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(dlg.GetLayersTitle().StartsWith("LayerNumbers  DataTypes:"));
    EXPECT_EQ(dlg.GetLayersTitle(), wxString::Format("LayerNumbers  DataTypes:%u", unsigned(lines.size())));
    EXPECT_TRUE(dlg.GetInfoText().Contains("boundaries"));
    EXPECT_TRUE(dlg.GetInfoText().Contains("\n "));
    EXPECT_TRUE(lines[0].Contains("     "));
    dlg.SetShowLayersInfo(false);
    EXPECT_EQ(dlg.GetInfoText(), "");
    EXPECT_TRUE(dlg.GetLayerLines().empty());
    // Reading and counting never trip the coordinate-storage consistency check.
    EXPECT_FALSE(qvrtest::Logs().Contains("not correct"));
}

TEST_F(LoadSelectionTest, ModalAnswerKeepsTheChoice)
{
    CDlgLoadSelection dlg;
    dlg.SetStructures(&structures);
    dlg.Prepare();
    // When the dialog is shown modally, the responder picks row 1; the result is expected to be
    // the queued wxID_OK, and the row choice persists afterwards.
    qvrtest::Dialogs().SetResponder([](wxDialog* d) {
        if (auto* ls = dynamic_cast<CDlgLoadSelection*>(d))
            ls->SelectRow(1);
        return int(wxID_NONE);
    });
    qvrtest::Dialogs().PushAnswer(wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // The responder is removed so it cannot answer dialogs in later tests.
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_EQ(dlg.GetChosenStructure(), structures[1]);
}

}  // namespace
