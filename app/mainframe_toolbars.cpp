// The main frame's dockable tool bars and the layers panel pane.
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "app/appresources.h"
#include "app/mainframe.h"

namespace {

// One row of a tool-bar table passed to AddTools. When id is 0 the row becomes a separator and
// every other field is ignored, which is why kSep leaves them null.
struct ToolSpec {
    int id;  // 0: separator
    const char* label;
    const char* tooltip;  // null: same as the label
    const char* bitmap;
    // wxITEM_CHECK makes a toggle tool that stays pressed until clicked again, and wxITEM_NORMAL
    // makes a plain push button.
    wxItemKind kind;
};

// Creates an empty AUI tool bar with a gripper so the user can drag it to another dock. The
// vertical flag is set only for the edit bar, which is docked on the left.
wxAuiToolBar* MakeBar(wxWindow* parent, bool vertical)
{
    long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER;
    if (vertical)
        style |= wxAUI_TB_VERTICAL;
    auto* bar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    // Sets the bitmap size before any tool is added, so every bar lays out its buttons at 16 by 16
    // pixels.
    bar->SetToolBitmapSize(wxSize(16, 16));
    return bar;
}

// Appends the rows in list order. Nothing is realized here: the caller must call Realize once all
// tools and controls are in, as BuildToolBars does for every bar.
void AddTools(wxAuiToolBar* bar, std::initializer_list<ToolSpec> tools)
{
    for (const ToolSpec& t : tools) {
        if (t.id == 0) {
            bar->AddSeparator();
            continue;
        }
        const wxString tip = t.tooltip ? t.tooltip : t.label;
        // The same text goes in as both short help and long help, so the hover tip and the status
        // help match. For example, "Insert Cells" shows "Insert New or Old Cell", while "Open"
        // shows "Open".
        bar->AddTool(t.id, t.label, QvrLoadBitmapResource(t.bitmap), wxNullBitmap, t.kind, tip,
                     tip, nullptr);
    }
}

// Holds the pane settings shared by all tool bars: a gripper, no caption, a fixed size, and
// dockable. Callers chain on the side, row and position. Layer 10 places the bars outside the
// layers panel, which keeps the default layer 0.
wxAuiPaneInfo ToolBarPane(const char* name, const char* caption)
{
    return wxAuiPaneInfo()
        .Name(name)
        .Caption(caption)
        .ToolbarPane()
        .Gripper(true)
        .CaptionVisible(false)
        .Resizable(false)
        .Dockable(true)
        .Layer(10);
}

// Only the zero id matters to AddTools; the null fields are never read.
const ToolSpec kSep = {0, nullptr, nullptr, nullptr, wxITEM_NORMAL};

}  // namespace

// Fills every m_toolBars slot, realizes the bars and docks them through m_auiManager, then adds
// the layers panel. The layout is applied once, and then DisableAllTools runs, so the frame starts
// with every listed tool and both controls disabled.
void CWMainFrame::BuildToolBars()
{
    wxAuiToolBar* bar = MakeBar(this, false);
    AddTools(bar, {{wxID_NEW, "New", nullptr, "NEW", wxITEM_NORMAL},
                   kSep,
                   {wxID_OPEN, "Open", nullptr, "OPEN", wxITEM_NORMAL},
                   {ID_TOOL_ADD, "Add", nullptr, "ADD2DOC", wxITEM_NORMAL},
                   {ID_TOOL_CLOSE, "Close", nullptr, "CLOSE", wxITEM_NORMAL},
                   {ID_TOOL_SAVE, "Save", nullptr, "SAVE", wxITEM_NORMAL},
                   kSep,
                   {ID_TOOL_PRINT, "Print", nullptr, "PRINT", wxITEM_CHECK}});
    // Each bar is stored at its TB_ index. The Realize loop below dereferences every slot without
    // a null check, so each slot must be filled before that loop.
    m_toolBars[TB_FILE] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_SELECT, "Select", nullptr, "SELECT", wxITEM_CHECK},
                   {ID_TOOL_ZOOM_IN_MODE, "Zoom in", nullptr, "ZOOMIN", wxITEM_CHECK},
                   {ID_TOOL_ZOOM_OUT_MODE, "Zoom out", nullptr, "ZOOMOUT", wxITEM_CHECK},
                   {ID_TOOL_PAN, "Pan", nullptr, "PAN", wxITEM_CHECK},
                   {ID_TOOL_RULER, "Ruler", nullptr, "RULER", wxITEM_CHECK}});
    m_toolBars[TB_NAVIG] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_REFRESH, "Refresh", nullptr, "REFRESH", wxITEM_NORMAL},
                   {ID_TOOL_FIT, "Fit", nullptr, "FIT", wxITEM_NORMAL},
                   kSep,
                   {ID_TOOL_PREVIOUS, "Previous", nullptr, "PREVIOUS", wxITEM_NORMAL},
                   {ID_TOOL_NEXT, "Next", nullptr, "NEXT", wxITEM_NORMAL},
                   kSep,
                   {ID_TOOL_ZOOM_IN2, "x2 (Z)", nullptr, "ZOOMIN2", wxITEM_NORMAL}});
    // Enter in the box sets the scale; the toolkit reports Enter only with this style.
    m_scaleCombo = new wxComboBox(bar, ID_SCALE_COMBO, "", wxDefaultPosition, wxSize(80, -1), 0,
                                  nullptr, wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
    m_scaleCombo->SetToolTip("Scale");
    // The combo starts disabled and is switched only by EnableTools, together with the tools.
    m_scaleCombo->Enable(false);
    // The order of calls sets the positions: the combo is placed after the x2 tool, and the next
    // AddTools call puts x1/2 after the combo.
    bar->AddControl(m_scaleCombo, "");
    AddTools(bar, {{ID_TOOL_ZOOM_OUT2, "x1/2 (z)", nullptr, "ZOOMOUT2", wxITEM_NORMAL}});
    m_toolBars[TB_DISPLAY] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_PAUSE, "Pause Draw", nullptr, "PAUSEDRAW", wxITEM_CHECK},
                   {ID_TOOL_STOP, "Stop Draw", nullptr, "STOPDRAW", wxITEM_NORMAL}});
    m_toolBars[TB_DRAWPRC] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_SHOW_TEXT, "Show Text", nullptr, "TEXT", wxITEM_CHECK},
                   {ID_TOOL_FILL_MODE, "Fill/Outline Mode", nullptr, "FILLMODE", wxITEM_CHECK},
                   kSep});
    // Starts at "1", matching the slider's initial value. The fixed 20-pixel width with no
    // auto-resize keeps the bar layout from changing when the text changes.
    m_depthText = new wxStaticText(bar, wxID_ANY, "1", wxDefaultPosition, wxSize(20, -1),
                                   wxST_NO_AUTORESIZE | wxALIGN_CENTRE | wxSUNKEN_BORDER,
                                   "staticText");
    bar->AddControl(m_depthText, "");
    // The range runs from 1 to kDepthRangeAtStart, with the initial value at the bottom of that
    // range.
    m_depthSlider = new wxSlider(bar, ID_DEPTH_SLIDER, 1, 1, kDepthRangeAtStart, wxDefaultPosition, wxSize(70, 16),
                                 wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTTOM,
                                 wxDefaultValidator, "slider");
    m_depthSlider->SetToolTip("Depth");
    // Disabled like the scale combo until EnableTools(true) runs.
    m_depthSlider->Enable(false);
    bar->AddControl(m_depthSlider, "Depth");
    m_toolBars[TB_VIEWSTY] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_ARRAY_FILL, "Array Fill", nullptr, "ARRFILL", wxITEM_CHECK},
                   {ID_TOOL_ARRAY_EDGES, "Array Edges", nullptr, "ARREDGE", wxITEM_CHECK},
                   {ID_TOOL_ARRAY_OUTLINE, "Array Outline", nullptr, "ARROUTLINE", wxITEM_CHECK}});
    m_toolBars[TB_ARRVIEW] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_GRID_SETUP, "Grid Setup", nullptr, "IDB_GRIDSETUP", wxITEM_NORMAL},
                   {ID_TOOL_COARSE_GRID, "Coarse Grid", nullptr, "IDB_COARSEGRID", wxITEM_NORMAL},
                   {ID_TOOL_FINER_GRID, "Finer Grid", nullptr, "IDB_FINERGRID", wxITEM_NORMAL},
                   {ID_TOOL_GRID_ONOFF, "Grid On/Off", nullptr, "IDB_GRIDONOFF", wxITEM_CHECK}});
    m_toolBars[TB_GRID] = bar;

    bar = MakeBar(this, false);
    AddTools(bar,
             {{ID_TOOL_RULER_REMOVE_LAST, "Remove Last Ruler", nullptr, "RULERRMLAST", wxITEM_NORMAL},
              {ID_TOOL_RULER_REMOVE_ALL, "Delete All Rulers", nullptr, "RULERRMALL", wxITEM_NORMAL},
              {ID_TOOL_RULER_OPTIONS, "Ruler Options", nullptr, "RULEROPTIONS", wxITEM_NORMAL}});
    m_toolBars[TB_RULER] = bar;

    bar = MakeBar(this, false);
    AddTools(bar, {{ID_TOOL_HELP, "Help", nullptr, "HELP1", wxITEM_NORMAL}});
    m_toolBars[TB_HELP] = bar;

    // This is the only vertical bar. Its tools appear in none of EnableTools' lists, so that
    // method leaves their state unchanged.
    bar = MakeBar(this, true);
    AddTools(bar, {{ID_TOOL_SELECT_OBJECTS, "Select Objects", "Select Object with Rectangle",
                    "IDB_SELECTOBJECT", wxITEM_CHECK},
                   {ID_TOOL_MOVE_CORNER, "Move Corner", nullptr, "IDB_MOVECORNER", wxITEM_CHECK},
                   {ID_TOOL_DRAW_RECTANGLE, "Draw Rectangle", nullptr, "IDB_DRAWRECTANGLE", wxITEM_CHECK},
                   {ID_TOOL_DRAW_POLYGON, "Draw Polygon", nullptr, "IDB_DRAWPOLYGON", wxITEM_CHECK},
                   {ID_TOOL_DRAW_PATH, "Draw Path", nullptr, "IDB_DRAWPATH", wxITEM_CHECK},
                   {ID_TOOL_DRAW_TEXT, "Draw Text", nullptr, "IDB_DRAWTEXT", wxITEM_CHECK},
                   {ID_TOOL_INSERT_CELL, "Insert Cells", "Insert New or Old Cell", "IDB_INSERTCELL",
                    wxITEM_NORMAL}});
    m_toolBars[TB_EDIT] = bar;

    // Realize lays out each bar now that it is complete, so each bar's size is known when its pane
    // is added below.
    for (wxAuiToolBar* b : m_toolBars)
        b->Realize();

    // Bars sit in rows 1 and 2 of the top dock, and Position orders them left to right within a
    // row. Only the File bar drops its close button.
    m_auiManager.AddPane(m_toolBars[TB_FILE],
                         ToolBarPane("tbfile", "File Toolbar").Top().Row(1).Position(0).CloseButton(false));
    m_auiManager.AddPane(m_toolBars[TB_NAVIG],
                         ToolBarPane("tbnavig", "Navigation Toolbar").Top().Row(1).Position(1));
    m_auiManager.AddPane(m_toolBars[TB_DISPLAY],
                         ToolBarPane("tbdisplay", "Display/History Toolbar").Top().Row(1).Position(2));
    m_auiManager.AddPane(m_toolBars[TB_DRAWPRC],
                         ToolBarPane("tbdrawprc", "Draw Process Toolbar").Top().Row(1).Position(3));
    // Row 2 starts at position 1 rather than 0; the positions only order the bars within the row.
    m_auiManager.AddPane(m_toolBars[TB_VIEWSTY],
                         ToolBarPane("tbviewsty", "View Elements Style Toolbar").Top().Row(2).Position(1));
    m_auiManager.AddPane(m_toolBars[TB_ARRVIEW],
                         ToolBarPane("tbarrview", "Array View Toolbar").Top().Row(2).Position(2));
    m_auiManager.AddPane(m_toolBars[TB_GRID],
                         ToolBarPane("tbgrid", "Grid Toolbar").Top().Row(2).Position(3));
    m_auiManager.AddPane(m_toolBars[TB_RULER],
                         ToolBarPane("tbruler", "Ruler Toolbar").Top().Row(2).Position(4));
    m_auiManager.AddPane(m_toolBars[TB_HELP],
                         ToolBarPane("tbhelp", "Help Toolbar").Top().Row(2).Position(5));
    // No row or position is given, so the edit bar takes the default place in the left dock.
    m_auiManager.AddPane(m_toolBars[TB_EDIT], ToolBarPane("tbedit", "Edit Toolbar").Left());

    // This must run first because the AddPane call below uses m_layersPanel.
    BuildLayersPanel();
    // The layers panel is an ordinary pane on the default layer. It is resizable and has a caption
    // and buttons, and BestSize gives its first size of 240 by 300.
    m_auiManager.AddPane(m_layersPanel, wxAuiPaneInfo()
                                            .Name("tblayers")
                                            .Caption("Layers")
                                            .Right()
                                            .Resizable(true)
                                            .CaptionVisible(true)
                                            .CloseButton(true)
                                            .MinimizeButton(true)
                                            .MaximizeButton(true)
                                            .Gripper(true)
                                            .Dockable(true)
                                            .BestSize(wxSize(240, 300)));

    // The documents' pages (the MDI client) are the centre pane: the docking
    // manager added it itself when it took over the frame.
    m_auiManager.Update();
    // Runs after Update so the disabled state is applied to the bars as they are laid out.
    // EnableTools also refreshes each bar.
    DisableAllTools();
}

// Returns the first bar holding the tool id, skipping null slots, or nullptr when no bar has that
// id. Callers use the null result to skip ids that are on no bar.
wxAuiToolBar* CWMainFrame::FindToolBarOf(int id) const
{
    for (wxAuiToolBar* bar : m_toolBars)
        if (bar && bar->FindTool(id))
            return bar;
    return nullptr;
}

// Switches the listed tool groups and both controls to enable. Previous and Next are set to
// disabled on every call, whatever enable is. New, Help, Pause, Stop and the edit bar's tools are
// left as they are.
void CWMainFrame::EnableTools(bool enable)
{
    // Looks up the owning bar for each id, so the groups can span bars. An id found on no bar is
    // passed over.
    auto set = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (wxAuiToolBar* bar = FindToolBarOf(id))
                bar->EnableTool(id, on);
    };
    set({ID_TOOL_ADD, ID_TOOL_CLOSE, ID_TOOL_SAVE, ID_TOOL_PRINT}, enable);
    set({ID_TOOL_SELECT, ID_TOOL_ZOOM_IN_MODE, ID_TOOL_ZOOM_OUT_MODE, ID_TOOL_PAN, ID_TOOL_RULER},
        enable);
    set({ID_TOOL_REFRESH, ID_TOOL_FIT, ID_TOOL_ZOOM_IN2, ID_TOOL_ZOOM_OUT2}, enable);
    set({ID_TOOL_PREVIOUS, ID_TOOL_NEXT}, false);
    set({ID_TOOL_SHOW_TEXT, ID_TOOL_FILL_MODE}, enable);
    set({ID_TOOL_ARRAY_FILL, ID_TOOL_ARRAY_EDGES, ID_TOOL_ARRAY_OUTLINE}, enable);
    set({ID_TOOL_GRID_SETUP, ID_TOOL_COARSE_GRID, ID_TOOL_FINER_GRID, ID_TOOL_GRID_ONOFF}, enable);
    set({ID_TOOL_RULER_REMOVE_LAST, ID_TOOL_RULER_REMOVE_ALL, ID_TOOL_RULER_OPTIONS}, enable);
    // The null checks let this run even before BuildToolBars has created the controls.
    if (m_scaleCombo)
        m_scaleCombo->Enable(enable);
    if (m_depthSlider)
        m_depthSlider->Enable(enable);
    // Refresh(false) repaints each bar without erasing its background, so the changed enable
    // states show at once.
    for (wxAuiToolBar* bar : m_toolBars)
        if (bar)
            bar->Refresh(false);
}

// Calls EnableTools(false), then also disables Pause and Stop, which EnableTools never touches.
void CWMainFrame::DisableAllTools()
{
    EnableTools(false);
    for (int id : {ID_TOOL_PAUSE, ID_TOOL_STOP})
        if (wxAuiToolBar* bar = FindToolBarOf(id))
            bar->EnableTool(id, false);
}
