/*
 * Pins down the bars a fresh start builds: for each of ten toolbars, its docking pane, caption and
 * tools in order, with kind, id, label, tooltip and a 16x16 bitmap. It also checks where each pane
 * docks, the resizable layers pane, the scale combo and depth slider, which tools start enabled,
 * the menu commands that toggle a pane and the status bar, and the accelerator table. One table,
 * Bars(), drives both the layout test and the enable-state test. A tool added to the frame must
 * therefore be added there at its position, or the count and index checks fail. Commands are sent
 * as menu events through the frame's event handler, and keys are built as wxKeyEvents and looked
 * up in the accelerator table.
 */
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"
#include "support_restart.h"

namespace {

// The bars as a start makes them: each test has a frame of its own.
class ToolBarTest : public qvrtest::FreshStartTest {};

// 99 lies outside the wxItemKind values used here, so it cannot be mistaken for a real tool kind;
// an entry with this kind is checked through the window it holds, not by kind.
constexpr int kControl = 99;  // a control on the bar, not a tool

// For a control, id is the id of its window, and wxID_ANY means the id is not compared; tooltip is
// only compared for plain tools.
struct Tool {
    int id;
    const char* label;
    const char* tooltip;
    int kind;
};

// index selects the bar through GetToolBar, and pane is the name looked up in the docking manager;
// both must name the same bar.
struct Bar {
    CWMainFrame::ToolBarIndex index;
    const char* pane;
    const char* caption;
    std::vector<Tool> tools;
};

const std::vector<Bar>& Bars()
{
    // A function-local static is built once and shared by every test. Each vector position matches
    // the position FindToolByIndex is asked for. Separators carry id 0 and empty strings because
    // only their kind is compared.
    static const std::vector<Bar> bars = {
        {CWMainFrame::TB_FILE, "tbfile", "File Toolbar",
         {{wxID_NEW, "New", "New", wxITEM_NORMAL}, {0, "", "", wxITEM_SEPARATOR},
          {wxID_OPEN, "Open", "Open", wxITEM_NORMAL}, {1000, "Add", "Add", wxITEM_NORMAL},
          {1001, "Close", "Close", wxITEM_NORMAL}, {1002, "Save", "Save", wxITEM_NORMAL},
          {0, "", "", wxITEM_SEPARATOR}, {1003, "Print", "Print", wxITEM_CHECK}}},
        {CWMainFrame::TB_NAVIG, "tbnavig", "Navigation Toolbar",
         {{1005, "Select", "Select", wxITEM_CHECK}, {1006, "Zoom in", "Zoom in", wxITEM_CHECK},
          {1007, "Zoom out", "Zoom out", wxITEM_CHECK}, {1008, "Pan", "Pan", wxITEM_CHECK},
          {1009, "Ruler", "Ruler", wxITEM_CHECK}}},
        {CWMainFrame::TB_DISPLAY, "tbdisplay", "Display/History Toolbar",
         {{1010, "Refresh", "Refresh", wxITEM_NORMAL}, {1011, "Fit", "Fit", wxITEM_NORMAL},
          {0, "", "", wxITEM_SEPARATOR}, {1012, "Previous", "Previous", wxITEM_NORMAL},
          {1013, "Next", "Next", wxITEM_NORMAL}, {0, "", "", wxITEM_SEPARATOR},
          {1014, "x2 (Z)", "x2 (Z)", wxITEM_NORMAL}, {ID_SCALE_COMBO, "", "", kControl},
          {1015, "x1/2 (z)", "x1/2 (z)", wxITEM_NORMAL}}},
        {CWMainFrame::TB_DRAWPRC, "tbdrawprc", "Draw Process Toolbar",
         {{1016, "Pause Draw", "Pause Draw", wxITEM_CHECK},
          {1017, "Stop Draw", "Stop Draw", wxITEM_NORMAL}}},
        {CWMainFrame::TB_VIEWSTY, "tbviewsty", "View Elements Style Toolbar",
         {{1018, "Show Text", "Show Text", wxITEM_CHECK},
          {1019, "Fill/Outline Mode", "Fill/Outline Mode", wxITEM_CHECK},
          {0, "", "", wxITEM_SEPARATOR}, {wxID_ANY, "", "", kControl},
          {ID_DEPTH_SLIDER, "Depth", "", kControl}}},
        {CWMainFrame::TB_ARRVIEW, "tbarrview", "Array View Toolbar",
         {{1020, "Array Fill", "Array Fill", wxITEM_CHECK},
          {1021, "Array Edges", "Array Edges", wxITEM_CHECK},
          {1022, "Array Outline", "Array Outline", wxITEM_CHECK}}},
        {CWMainFrame::TB_GRID, "tbgrid", "Grid Toolbar",
         {{1025, "Grid Setup", "Grid Setup", wxITEM_NORMAL},
          {1026, "Coarse Grid", "Coarse Grid", wxITEM_NORMAL},
          {1027, "Finer Grid", "Finer Grid", wxITEM_NORMAL},
          {1028, "Grid On/Off", "Grid On/Off", wxITEM_CHECK}}},
        {CWMainFrame::TB_RULER, "tbruler", "Ruler Toolbar",
         {{1029, "Remove Last Ruler", "Remove Last Ruler", wxITEM_NORMAL},
          {1030, "Delete All Rulers", "Delete All Rulers", wxITEM_NORMAL},
          {1031, "Ruler Options", "Ruler Options", wxITEM_NORMAL}}},
        {CWMainFrame::TB_HELP, "tbhelp", "Help Toolbar", {{1004, "Help", "Help", wxITEM_NORMAL}}},
        {CWMainFrame::TB_EDIT, "tbedit", "Edit Toolbar",
         {{1032, "Select Objects", "Select Object with Rectangle", wxITEM_CHECK},
          {1033, "Move Corner", "Move Corner", wxITEM_CHECK},
          {1034, "Draw Rectangle", "Draw Rectangle", wxITEM_CHECK},
          {1035, "Draw Polygon", "Draw Polygon", wxITEM_CHECK},
          {1036, "Draw Path", "Draw Path", wxITEM_CHECK},
          {1037, "Draw Text", "Draw Text", wxITEM_CHECK},
          {1038, "Insert Cells", "Insert New or Old Cell", wxITEM_NORMAL}}},
    };
    return bars;
}

}  // namespace

TEST_F(ToolBarTest, TenBarsWithTheirToolsInOrder)
{
    CWMainFrame* frame = GetMainFrame();
    for (const Bar& b : Bars()) {
        SCOPED_TRACE(b.pane);
        wxAuiToolBar* bar = frame->GetToolBar(b.index);
        ASSERT_NE(bar, nullptr);
        wxAuiPaneInfo& pane = frame->GetAuiManager().GetPane(b.pane);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.window, bar);
        EXPECT_EQ(pane.caption, b.caption);
        EXPECT_TRUE(pane.IsToolbar());
        EXPECT_TRUE(pane.IsShown());
        // The tool bars keep a fixed size; only the layers pane is resizable.
        EXPECT_FALSE(pane.IsResizable());
        // The docking manager hands a tool-bar pane's gripper to the bar itself.
        EXPECT_TRUE(pane.HasGripper() || bar->GetGripperVisible());
        EXPECT_EQ(pane.dock_layer, 10);
        // The count is asserted first, so the index loop below stops at this bar instead of asking
        // for positions the bar lacks.
        ASSERT_EQ(bar->GetToolCount(), static_cast<int>(b.tools.size()));
        for (size_t i = 0; i < b.tools.size(); ++i) {
            const Tool& t = b.tools[i];
            wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
            SCOPED_TRACE(testing::Message() << "tool " << i);
            ASSERT_NE(item, nullptr);
            // A control item's kind is not compared, since kControl is not a real item kind; its
            // presence, label and, unless the entry uses wxID_ANY, its window id are checked
            // instead.
            if (t.kind == kControl) {
                ASSERT_NE(item->GetWindow(), nullptr);
                EXPECT_EQ(item->GetLabel(), t.label);
                if (t.id != wxID_ANY) {
                    EXPECT_EQ(item->GetWindow()->GetId(), t.id);
                }
                continue;
            }
            EXPECT_EQ(item->GetKind(), t.kind);
            // Separators have no id, label, tooltip or bitmap to check.
            if (t.kind == wxITEM_SEPARATOR)
                continue;
            EXPECT_EQ(item->GetId(), t.id);
            EXPECT_EQ(item->GetLabel(), t.label);
            EXPECT_EQ(item->GetShortHelp(), t.tooltip);
            EXPECT_TRUE(item->GetBitmapBundle().IsOk());
            // Every plain and check tool must have a valid bitmap bundle whose default size is
            // 16x16.
            EXPECT_EQ(item->GetBitmapBundle().GetDefaultSize(), wxSize(16, 16));
        }
    }
}

TEST_F(ToolBarTest, PanesDockWhereTheyBelong)
{
    wxAuiManager& aui = GetMainFrame()->GetAuiManager();
    // The first four bars share top row 1 and the next five share top row 2; the edit bar docks on
    // the left and is vertical.
    const char* const row1[] = {"tbfile", "tbnavig", "tbdisplay", "tbdrawprc"};
    const char* const row2[] = {"tbviewsty", "tbarrview", "tbgrid", "tbruler", "tbhelp"};
    for (const char* name : row1) {
        EXPECT_EQ(aui.GetPane(name).dock_direction, wxAUI_DOCK_TOP) << name;
        EXPECT_EQ(aui.GetPane(name).dock_row, 1) << name;
    }
    for (const char* name : row2) {
        EXPECT_EQ(aui.GetPane(name).dock_direction, wxAUI_DOCK_TOP) << name;
        EXPECT_EQ(aui.GetPane(name).dock_row, 2) << name;
    }
    // Only the file bar's close button is checked here.
    EXPECT_FALSE(aui.GetPane("tbfile").HasCloseButton());
    EXPECT_EQ(aui.GetPane("tbedit").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_TRUE(GetMainFrame()->GetToolBar(CWMainFrame::TB_EDIT)->HasFlag(wxAUI_TB_VERTICAL));

    // The layers pane is the one dockable panel: it is resizable, has a caption and all three
    // buttons, and holds the frame's layers panel.
    wxAuiPaneInfo& layers = aui.GetPane("tblayers");
    ASSERT_TRUE(layers.IsOk());
    EXPECT_EQ(layers.caption, "Layers");
    EXPECT_EQ(layers.dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(layers.IsResizable());
    EXPECT_TRUE(layers.HasCaption());
    EXPECT_TRUE(layers.HasCloseButton());
    EXPECT_TRUE(layers.HasMinimizeButton());
    EXPECT_TRUE(layers.HasMaximizeButton());
    EXPECT_EQ(layers.window, GetMainFrame()->GetLayersPanel());
}

TEST_F(ToolBarTest, BarControls)
{
    CWMainFrame* frame = GetMainFrame();
    wxComboBox* combo = frame->GetScaleCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetName(), "comboBox");
    // The combo starts empty and disabled; EnableTools turns it on later in the enable-state test.
    EXPECT_EQ(combo->GetValue(), "");
    EXPECT_EQ(combo->GetCount(), 0u);
    EXPECT_EQ(combo->GetToolTipText(), "Scale");
    EXPECT_FALSE(combo->IsEnabled());

    wxSlider* slider = frame->GetDepthSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetName(), "slider");
    // The slider covers 1..20 and starts at 1, and the depth label starts with the same text.
    EXPECT_EQ(slider->GetValue(), 1);
    EXPECT_EQ(slider->GetMin(), 1);
    EXPECT_EQ(slider->GetMax(), 20);
    EXPECT_EQ(slider->GetToolTipText(), "Depth");
    EXPECT_FALSE(slider->IsEnabled());

    wxStaticText* depth = frame->GetDepthText();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetName(), "staticText");
    EXPECT_EQ(depth->GetLabel(), "1");
}

// Before any document, every tool but New, Open, Help and the edit bar is off.
TEST_F(ToolBarTest, OnlyNewOpenHelpAndTheEditBarStartEnabled)
{
    CWMainFrame* frame = GetMainFrame();
    for (const Bar& b : Bars()) {
        wxAuiToolBar* bar = frame->GetToolBar(b.index);
        for (const Tool& t : b.tools) {
            if (t.kind == kControl || t.kind == wxITEM_SEPARATOR)
                continue;
            // A tool should start enabled only if it is New, Open or Help, or if it sits on the
            // edit bar, whatever its id.
            const bool on = t.id == wxID_NEW || t.id == wxID_OPEN || t.id == ID_TOOL_HELP ||
                            b.index == CWMainFrame::TB_EDIT;
            EXPECT_EQ(bar->GetToolEnabled(t.id), on) << t.id;
        }
    }
    // EnableTools(true) turns on Fit, the scale combo and the slider, but leaves Previous and
    // Pause off; DisableAllTools turns Fit and the combo off again.
    frame->EnableTools(true);
    EXPECT_TRUE(frame->GetToolBar(CWMainFrame::TB_DISPLAY)->GetToolEnabled(ID_TOOL_FIT));
    EXPECT_FALSE(frame->GetToolBar(CWMainFrame::TB_DISPLAY)->GetToolEnabled(ID_TOOL_PREVIOUS));
    EXPECT_FALSE(frame->GetToolBar(CWMainFrame::TB_DRAWPRC)->GetToolEnabled(ID_TOOL_PAUSE));
    EXPECT_TRUE(frame->GetScaleCombo()->IsEnabled());
    EXPECT_TRUE(frame->GetDepthSlider()->IsEnabled());
    frame->DisableAllTools();
    EXPECT_FALSE(frame->GetToolBar(CWMainFrame::TB_DISPLAY)->GetToolEnabled(ID_TOOL_FIT));
    EXPECT_FALSE(frame->GetScaleCombo()->IsEnabled());
}

TEST_F(ToolBarTest, ToolbarsMenuHidesAndShowsItsPane)
{
    CWMainFrame* frame = GetMainFrame();
    wxAuiManager& aui = frame->GetAuiManager();
    // The same event is sent twice and each time flips the pane: it goes from shown to hidden and
    // back to shown.
    wxCommandEvent toggle(wxEVT_MENU, ID_TB_LAYERS);
    frame->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(aui.GetPane("tblayers").IsShown());
    frame->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(aui.GetPane("tblayers").IsShown());
}

TEST_F(ToolBarTest, StatusBarCommandHidesAndShowsTheBar)
{
    CWMainFrame* frame = GetMainFrame();
    wxMenuBar* menus = frame->GetMenuBar();
    wxCommandEvent toggle(wxEVT_MENU, ID_STATUS_BAR);
    frame->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(frame->GetStatusBar()->IsShown());
    EXPECT_FALSE(menus->IsChecked(ID_STATUS_BAR));
    // Text written while the bar is hidden is kept and read back once the bar is shown again.
    frame->SetStatusMessage("still written while hidden", 0);
    frame->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
    EXPECT_TRUE(menus->IsChecked(ID_STATUS_BAR));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "still written while hidden");
}

// The twelve accelerators, matched as key presses: Shift+Z zooms in, Z alone
// zooms out, F fits, Shift+T runs the unused command 205.
TEST_F(ToolBarTest, AcceleratorsMapKeysToCommands)
{
    CWMainFrame* frame = GetMainFrame();
    // The app registers twelve entries, and the keys below have fifteen rows: the twelve bound
    // keys plus three unbound pairings that must give -1. Those three show that modifiers count: Z
    // alone, Shift+Z and Ctrl+Z each resolve differently.
    EXPECT_EQ(wxGetApp().GetAcceleratorEntries().size(), 12u);
    wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->IsOk());
    struct Key {
        int code;
        bool ctrl;
        bool shift;
        int command;
    };
    const Key keys[] = {
        {'O', true, false, wxID_OPEN},        {'L', true, false, ID_LAYERS},
        {'H', true, false, ID_HIERARCHY},     {'R', true, false, ID_STRUCTURES},
        {WXK_F5, false, false, ID_REFRESH},   {'F', false, false, ID_FIT},
        {'Z', false, true, ID_ZOOM_IN},       {'Z', false, false, ID_ZOOM_OUT},
        {WXK_F7, false, false, ID_PAUSE_RESUME}, {WXK_F8, false, false, ID_STOP_DRAWING},
        {'3', true, false, ID_3D_VIEW},       {'T', false, true, ID_UNUSED_SHIFT_T},
        {'T', false, false, -1},              {'Z', true, false, -1},
        {'F', false, true, -1},
    };
    for (const Key& k : keys) {
        // m_keyCode is set directly because the event is built by hand; GetCommand returns -1 when
        // no entry matches the key and modifiers.
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = k.code;
        ev.SetControlDown(k.ctrl);
        ev.SetShiftDown(k.shift);
        EXPECT_EQ(table->GetCommand(ev), k.command)
            << "key " << k.code << " ctrl " << k.ctrl << " shift " << k.shift;
    }
}
