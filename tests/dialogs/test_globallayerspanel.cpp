// The main frame's global layers panel: adding and deleting entries, the
// number prompts, the selected row, and merging entries into every open
// document; and Settings > Layers reaching the current canvas.
#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/numdlg.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "dialogs/wdlglayerssettings.h"
#include "dialogs/support_layers.h"

namespace {

using namespace layerstest;

class GlobalLayersTest : public LayersFixture {
protected:
    // Sends a tool event with the XRC id of the named tool to the layers panel, as a click on that
    // tool does.
    void UseTool(const char* name)
    {
        wxCommandEvent ev(wxEVT_TOOL, XRCID(name));
        frame->GetLayersPanel()->GetEventHandler()->ProcessEvent(ev);
    }
    // Answers the number prompts in turn; -1 cancels.
    void AnswerNumbers(std::vector<int> answers)
    {
        // The queue is shared so the copied responder keeps it after AnswerNumbers returns; each
        // number prompt takes the front answer.
        auto queue = std::make_shared<std::vector<int>>(std::move(answers));
        qvrtest::Dialogs().SetResponder([queue](wxDialog* d) {
            auto* entry = dynamic_cast<wxNumberEntryDialog*>(d);
            if (!entry || queue->empty())
                return int(wxID_NONE);
            const int v = queue->front();
            queue->erase(queue->begin());
            if (v < 0)
                return int(wxID_CANCEL);
            // The entry dialog's value is held in its spin control, which is found among the
            // children and set before OK is returned.
            for (wxWindow* c : entry->GetChildren())
                if (auto* spin = dynamic_cast<wxSpinCtrl*>(c))
                    spin->SetValue(v);
            return int(wxID_OK);
        });
    }
    wxGrid* Grid() const { return frame->GetGlobalLayersGrid(); }
};

TEST_F(GlobalLayersTest, EntriesAreAddedOnceByNumberAndCancelsSayWhy)
{
    ASSERT_NE(Grid(), nullptr);
    // Each add asks for the layer, then the datatype, and both adds answer 5 and 0; the second
    // names the same pair, so one entry remains after four prompts.
    AnswerNumbers({5, 0, 5, 0});
    UseTool("glob_layer_tool_add");
    UseTool("glob_layer_tool_add");
    ASSERT_EQ(Grid()->GetNumberRows(), 1);
    EXPECT_EQ(frame->GetGlobalLayers().size(), 1u);
    // Column 1 shows the visible flag, column 3 the layer and column 4 the datatype; column 2 is
    // painted in the entry's outline colour.
    EXPECT_EQ(Grid()->GetCellValue(0, 1), "1");
    EXPECT_EQ(Grid()->GetCellValue(0, 3), "5");
    EXPECT_EQ(Grid()->GetCellValue(0, 4), "0");
    EXPECT_EQ(Grid()->GetCellBackgroundColour(0, 2), frame->GetSelectedGlobalLayer()->m_outlineColour);
    ASSERT_NE(frame->GetSelectedGlobalLayer(), nullptr);
    EXPECT_EQ(frame->GetSelectedGlobalLayer()->m_layer, 5);
    auto& seen = qvrtest::Dialogs().Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].title, "Layer Properties");

    qvrtest::Dialogs().Reset();
    // Cancelling the layer prompt adds a second box that gives the reason, so two dialogs are seen
    // after Reset.
    AnswerNumbers({-1});
    UseTool("glob_layer_tool_add");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, "Invalid layer number");
    EXPECT_EQ(seen[1].title, "Message");
    // 256 passes as a layer and the datatype prompt is then cancelled, so seen grows by three: the
    // layer prompt, the datatype prompt and the message.
    AnswerNumbers({256, -1});
    UseTool("glob_layer_tool_add");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].message, "Invalid data type");
    EXPECT_EQ(Grid()->GetNumberRows(), 1);
}

TEST_F(GlobalLayersTest, DeletingMovesTheSelection)
{
    // True selects each new entry, so after three adds the last one, row 2, is selected.
    frame->AddGlobalLayer(1, 0, true);
    frame->AddGlobalLayer(2, 0, true);
    frame->AddGlobalLayer(3, 0, true);
    EXPECT_EQ(frame->GetSelectedGlobalLayerRow(), 2);
    UseTool("glob_layer_tool_delete");
    ASSERT_EQ(Grid()->GetNumberRows(), 2);
    EXPECT_EQ(frame->GetSelectedGlobalLayerRow(), 1);
    EXPECT_EQ(frame->GetSelectedGlobalLayer()->m_layer, 2);
    EXPECT_TRUE(Grid()->IsInSelection(1, 0));
    // A middle row gone: the next one takes its place.
    frame->AddGlobalLayer(4, 0, false);
    Grid()->SetGridCursor(0, 0);
    EXPECT_EQ(frame->GetSelectedGlobalLayerRow(), 0);
    UseTool("glob_layer_tool_delete");
    EXPECT_EQ(frame->GetSelectedGlobalLayer()->m_layer, 2);
    UseTool("glob_layer_tool_delete");
    UseTool("glob_layer_tool_delete");
    EXPECT_EQ(Grid()->GetNumberRows(), 0);
    EXPECT_EQ(frame->GetSelectedGlobalLayerRow(), -1);
    EXPECT_EQ(frame->GetSelectedGlobalLayer(), nullptr);
    UseTool("glob_layer_tool_delete");  // nothing left: nothing happens
}

TEST_F(GlobalLayersTest, MergingSwitchesEveryDocumentAndKeepsTheir3DValuesAndNames)
{
    CWBrevnorDoc* a = Open("gds/sky130/sky130_fd_sc_hd__inv_1.gds");
    CWBrevnorDoc* b = Open("gds/sky130/sky130_fd_sc_hd__sedfxbp_2.gds");
    ASSERT_TRUE(a && b);
    // A pair both documents hold.
    LayerKey shared = -1;
    for (const auto& kv : a->GetLayerMap())
        if (b->GetLayerMap().count(kv.first)) {
            shared = kv.first;
            break;
        }
    ASSERT_NE(shared, -1);
    LayerStatus* sa = a->GetLayerMap().at(shared);
    LayerStatus* sb = b->GetLayerMap().at(shared);
    // The 3D values and description set here must survive the merge; only visibility and colours
    // come from the global entry.
    sa->m_order3D = 7;
    sa->m_height3D = 2.5f;
    sa->m_zLevel3D = 11.0f;
    sa->SetDescription("metal one");
    sb->m_height3D = 0.75f;
    frame->AddGlobalLayer(sa->m_layer, sa->m_datatype, true);
    LayerStatus* entry = frame->GetSelectedGlobalLayer();
    ASSERT_NE(entry, nullptr);
    entry->m_outlineColour = wxColour(1, 2, 3);
    // Only the canvas in front draws; the other is stale until it is shown.
    CWBrevnorScrWindow* ca = CanvasOf(a);
    CWBrevnorScrWindow* cb = CanvasOf(b);
    ASSERT_TRUE(ca->HasBacking() && cb->HasBacking());

    // A click on the Visible check box of the row.
    SendGridEvent(Grid(), wxEVT_GRID_CELL_LEFT_CLICK, 0, 1);
    EXPECT_EQ(Grid()->GetCellValue(0, 1), "0");
    for (LayerStatus* s : {sa, sb}) {
        EXPECT_FALSE(s->m_visible);
        EXPECT_EQ(s->GetOutlineRGB(), 0x010203u);
    }
    EXPECT_EQ(sa->m_order3D, 7);
    EXPECT_EQ(sa->m_height3D, 2.5f);
    EXPECT_EQ(sa->m_zLevel3D, 11.0f);
    EXPECT_STREQ(sa->GetDescription(), "metal one");
    EXPECT_EQ(sb->m_height3D, 0.75f);
    EXPECT_FALSE(ca->HasBacking());
    EXPECT_FALSE(cb->HasBacking());
    // cb is the canvas waited on here; its picture comes back once its redraw ends.
    EXPECT_TRUE(qvrtest::WaitFor([&] { return cb->HasBacking() && !cb->IsDrawing(); }, 60));

    // All visible again; an entry no document holds redraws nothing more.
    UseTool("glob_layers_tool_all_visible");
    EXPECT_TRUE(sa->m_visible && sb->m_visible);
    EXPECT_FALSE(cb->HasBacking());
    EXPECT_TRUE(qvrtest::WaitFor([&] { return cb->HasBacking() && !cb->IsDrawing(); }, 60));
    frame->ClearGlobalLayers();
    // The pair 256, 256 matches nothing in either document, so making all entries invisible leaves
    // cb's picture and sa's flag as they were.
    frame->AddGlobalLayer(256, 256, true);
    UseTool("glob_layers_tool_all_invisible");
    EXPECT_TRUE(cb->HasBacking());
    EXPECT_TRUE(sa->m_visible);
}

TEST_F(GlobalLayersTest, SettingsLayersOpensTheCurrentCanvassDialog)
{
    CWBrevnorDoc* doc = Open("gds/sky130/sky130_fd_sc_hd__inv_1.gds");
    ASSERT_NE(doc, nullptr);
    CWBrevnorScrWindow* canvas = CanvasOf(doc);
    // Settings > Layers sent to the main frame; the dialog found for the canvas holds one row per
    // layer of the document.
    wxCommandEvent ev(wxEVT_MENU, ID_LAYERS);
    frame->GetEventHandler()->ProcessEvent(ev);
    CWDlgLayersSettings* dlg = CWDlgLayersSettings::FindFor(canvas);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->GetRowCount(), int(doc->GetLayerMap().size()));
    dlg->Hide();
    // Sent again after hiding, the command shows the same dialog again instead of making a second
    // one.
    frame->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(CWDlgLayersSettings::FindFor(canvas), dlg);
    EXPECT_TRUE(dlg->IsShown());
}

}  // namespace
