// The embedded dialog resources: every resource loads with the controls the
// dialogs look up by name, of the class they cast to, with the resource's
// labels and defaults; registration and the checked loader fail loudly.

#include "support_xrc.h"

#include "XRC_resource/dialogresources.h"
#include "XRC_resource/xrc_embedded.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using xrctest::ErrorLog;

namespace {

// A control the dialog code finds by name. `cls` is the wx class it must be
// (a kind of), "unknown" for a placeholder the dialog fills with its own
// control, or the subclass name a list control is created as. `label`
// nullptr: not checked.
struct Ctrl
{
    // The XRC name of the control. XRCID turns it into the identifier FindWindow searches for, and
    // the stock names such as wxID_OK map to the toolkit's identifiers.
    const char* name;
    // This value is compared with strcmp against "unknown" and by its prefix "myListCtrl". Any
    // other value must be a class name that wxClassInfo::FindClass resolves, or the class check
    // fails for this control.
    const char* cls;
    // An empty string is still checked: the control's label must then be empty. Only nullptr skips
    // the comparison.
    const char* label;
};

// One embedded resource as the registry reports it. It holds the registration function's name, the
// base name of its .xrc document, the resource name given to the loader, the root window class,
// the title a dialog must show, and the controls looked up inside it.
struct Resource
{
    const char* registration;
    const char* base;
    // Find matches on this name, never on the base. Some entries differ from their base
    // (dlg_about_comp under dlgaboutcomp), and the loader refuses a base name such as
    // "preferences".
    const char* name;
    const char* root;
    const char* title;
    std::vector<Ctrl> controls;
};

// Shared stock button names. XRCID maps them to the toolkit's wxID_OK and wxID_CANCEL, as
// ButtonsCarryStockIdentifiers checks.
const char* const OK = "wxID_OK";
const char* const CANCEL = "wxID_CANCEL";

// The table is built on the first call and kept for the process. Its order must equal the order
// QvrDialogResources reports, because RegisteredInOrderUnderTheirNames compares the two index by
// index. A new resource therefore goes where it is registered.
const std::vector<Resource>& Expected()
{
    // Labels are compared exactly, leading and trailing blanks included (" Stuctures:", "Draw
    // Origin (0,0)       "), so entries copy the resource text character for character. The
    // panel's empty title is never compared, because only dialogs have their title checked.
    static const std::vector<Resource> table = {
        {"InitXrcDlgAboutComp", "dlgaboutcomp", "dlg_about_comp", "wxDialog", "About",
         {{"about_comp_name", "wxStaticText", nullptr},
          {"about_prod_copyright", "wxStaticText", nullptr},
          {"about_copyright_law", "wxTextCtrl", nullptr},
          {OK, "wxButton", "OK"},
          {"about_help_techsupp", "wxButton", "Tech support..."}}},
        {"InitXrcDlgHelpSupport", "dlghelpsupport", "dlg_help_support", "wxDialog", "Support",
         {{"help_emailto", "wxButton", nullptr},
          {"help_web_home", "wxButton", nullptr},
          {"help_config_info_text", "wxTextCtrl", nullptr},
          {"help_support_cp2clpbrd", "wxButton", "Copy to Clipboard"},
          {"help_support_cp2file", "wxButton", "Save to File ..."},
          {OK, "wxButton", "OK"}}},
        {"InitXrcDlgLayersSettings", "dlglayerssettings", "dlg_layers_settings", "wxDialog", "Layers",
         {{"grid_placeholder", "unknown", nullptr},
          {"checkbox_select_all", "wxCheckBox", "Visible All"},
          {"checkbox_fillsolid_all", "wxCheckBox", "Fill Solid All"},
          {"checkbox_drawhatch_all", "wxCheckBox", "Draw Hatch All"},
          {"checkbox_outline_mode", "wxCheckBox", "Outline All"},
          {"checkbox_inst_clk_mode", "wxCheckBox", "Instant View After Click"},
          {"btn_read_layers", "wxButton", "Read Layers"},
          {"btn_write_layers", "wxButton", "Write Layers"},
          {"wxID_PREVIEW", "wxButton", "Preview"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgLoadSelection", "dlgloadselection", "dlgloadselection", "wxDialog", "Load Selection",
         {{"load_structs_title", "wxStaticText", " Stuctures:"},
          {"load_layers_dtypes_title", "wxStaticText", "LayerNumbers  DataTypes:"},
          {"list_strucs3", "myListCtrl3", nullptr},
          {"list_layers", "wxListBox", nullptr},
          {"check_show_layers_info", "wxCheckBox", "Show Layers Info"},
          {"load_strucs_info", "wxStaticText", ""},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgPatternsColors", "dlgpatternscolors", "dlg_patterns_colors", "wxDialog",
         "Layer Patterns and Colors",
         {{"grid_colors", "unknown", nullptr},
          {"grid_patterns", "unknown", nullptr},
          {"line_type_btn", "unknown", nullptr},
          {"line_width_spin", "wxSpinCtrl", nullptr},
          {"line_color_btn", "wxButton", ""},
          {"preview_btn", "unknown", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgScanSelection", "dlgscanselection", "dlgscanselection", "wxDialog", "Scan Selection",
         {{"strucs_title", "wxStaticText", "  Structures:"},
          {"scan_layers_dtypes_title", "wxStaticText", "  LayerNumbers  DataTypes:"},
          {"list_strucs2", "myListCtrl2", nullptr},
          {"list_layers", "wxListBox", nullptr},
          {"hier_tree", "wxTreeCtrl", nullptr},
          {"check_roots_only", "wxCheckBox", "Only Root Structures"},
          {"check_empty_also", "wxCheckBox", "Include Empty Structures "},
          {"check_show_el_sum", "wxCheckBox", "Show Layers/Summary"},
          {"check_show_hier", "wxCheckBox", "Show Hierarchy"},
          {"scan_strucs_info", "wxStaticText", ""},
          {OK, "wxButton", "Continue"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgStructures", "dlgstructures", "dlgstructures", "wxDialog", "Structure Hierarchy",
         {{"hier_structs_title", "wxStaticText", "Structures:"},
          {"dlg_list_strucs", "myListCtrl3", nullptr},
          {"dlg_hier_tree", "wxTreeCtrl", nullptr},
          {"strucs_info", "wxStaticText", nullptr},
          {"hiers_info", "wxStaticText", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgSwitchStructures", "dlgswitchstructures", "dlgswitchstructures", "wxDialog",
         "Structure Selection",
         {{"switch_structs_title", "wxStaticText", "Structures:"},
          {"dlg_switch_list_strucs", "myListCtrl3", nullptr},
          {"dlg_switch_hier_tree", "wxTreeCtrl", nullptr},
          {"dlg_switch_inst_click", "wxCheckBox", "Instant click view"},
          {"dlg_switch_fit_view", "wxCheckBox", "Fit view to window"},
          {"switch_strucs_info", "wxStaticText", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcPreferences", "preferences", "preferences_dlg", "wxDialog", "Preferences",
         {{"controls_notebook", "wxNotebook", nullptr},
          {"View", "wxPanel", nullptr},
          {"loading_page", "wxPanel", nullptr},
          {"bg_color_button", "wxButton", ""},
          {"text_font_button", "wxButton", "Example"},
          {"axis_color_button", "wxButton", ""},
          {"axis_font_button", "wxButton", "Example"},
          {"checkbox_draw_axis", "wxCheckBox", "Draw Axis"},
          {"ruler_color_button", "wxButton", ""},
          {"ruler_font_button", "wxButton", "Example"},
          {"checkbox_draw_origin", "wxCheckBox", "Draw Origin (0,0)       "},
          {"checkbox_use_progr_paint", "wxCheckBox", "Progressive Paint"},
          {"checkbox_draw_grid", "wxCheckBox", "Draw Grid"},
          {"text_ctrl_grid_spacing", "wxTextCtrl", nullptr},
          {"spin_min_feature", "wxSpinCtrl", nullptr},
          {"checkbox_skip_scan", "wxCheckBox", "Skip scanning"},
          {"ctrl_h_staticline", "wxStaticLine", nullptr},
          {"radiobox2", "wxRadioBox", "Conditions for loading structures"},
          {"text_ctrl_spec_structure1", "wxTextCtrl", nullptr},
          {"checkbox_only_load", "wxCheckBox", "Only load (no view)"},
          {"checkbox_flat_mode", "wxCheckBox", "Flatten mode"},
          {"checkbox_int_compress", "wxCheckBox", "Int. compress"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgGoToLoc", "dlggotoloc", "dlg_goto_location", "wxDialog", "Go to Location",
         {{"gotoloc_struc_name", "wxTextCtrl", nullptr},
          {"dlggotloc_struc_choose_btn", "wxButton", "Choose..."},
          {"dlggotloc_locx_txtctrl", "wxTextCtrl", nullptr},
          {"dlggotloc_locy_txtctrl", "wxTextCtrl", nullptr},
          {"dlggotloc_width_txtctrl", "wxTextCtrl", nullptr},
          {"dlggotloc_height_txtctrl", "wxTextCtrl", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgSelObjProps", "dlgselobjprops", "dlg_selobjproperties", "wxDialog", "Object Properties",
         {{"dlg_sop_notebook", "wxNotebook", nullptr},
          {"elem_type_stat_text", "wxStaticText", nullptr},
          {"dlg_selobjprops_elem_count_text", "wxStaticText", nullptr},
          {"dlg_sop_boundary_page", "wxPanel", nullptr},
          {"dlg_sop_sref_page", "wxPanel", nullptr},
          {"dlg_sop_aref_page", "wxPanel", nullptr},
          {"dlg_sop_path_page", "wxPanel", nullptr},
          {"dlg_sop_text_page", "wxPanel", nullptr},
          {"dlg_sop_use_dbunits_chkbox", "wxCheckBox", "Use Db Units"},
          {"elem_layer_num_cmb_box", "wxComboBox", nullptr},
          {"elem_data_type_cmb_box", "wxComboBox", nullptr},
          {"dlg_sop_boundary_coords_gridctrl", "unknown", nullptr},
          {"dlg_sop_path_coords_gridctrl", "unknown", nullptr},
          {"elem_sref_sname_text", "wxTextCtrl", nullptr},
          {"elem_sref_locx_text", "wxTextCtrl", nullptr},
          {"elem_sref_locy_text", "wxTextCtrl", nullptr},
          {"elem_sref_mag_text", "wxTextCtrl", nullptr},
          {"elem_sref_angle_text", "wxTextCtrl", nullptr},
          {"elem_sref_xreflect_checkbox", "wxCheckBox", "X-reflection"},
          {"elem_sref_absmag_checkbox", "wxCheckBox", "Abs.mag"},
          {"elem_sref_absangle_checkbox", "wxCheckBox", "Abs.angle"},
          {"elem_aref_sname_text", "wxTextCtrl", nullptr},
          {"elem_aref_locx_text", "wxTextCtrl", nullptr},
          {"elem_aref_locy_text", "wxTextCtrl", nullptr},
          {"elem_arr_col_text", "wxTextCtrl", nullptr},
          {"elem_arr_row_text", "wxTextCtrl", nullptr},
          {"elem_arr_col_vectorx_text", "wxTextCtrl", nullptr},
          {"elem_arr_col_vectory_text", "wxTextCtrl", nullptr},
          {"elem_arr_row_vectorx_text", "wxTextCtrl", nullptr},
          {"elem_arr_row_vectory_text", "wxTextCtrl", nullptr},
          {"elem_aref_mag_text", "wxTextCtrl", nullptr},
          {"elem_aref_angle_text", "wxTextCtrl", nullptr},
          {"elem_aref_xreflect_checkbox", "wxCheckBox", "X-reflection"},
          {"elem_aref_absmag_checkbox", "wxCheckBox", "Abs.mag"},
          {"elem_aref_absangle_checkbox", "wxCheckBox", "Abs.angle"},
          {"elem_path_type_text", "wxTextCtrl", nullptr},
          {"elem_path_width_text", "wxTextCtrl", nullptr},
          {"elem_path_bgn_ext_text", "wxTextCtrl", nullptr},
          {"elem_path_end_ext_text", "wxTextCtrl", nullptr},
          {"elem_text_string_text", "wxTextCtrl", nullptr},
          {"elem_text_locx_text", "wxTextCtrl", nullptr},
          {"elem_text_locy_text", "wxTextCtrl", nullptr},
          {"elem_text_type_text", "wxTextCtrl", nullptr},
          {"elem_text_path_width_text", "wxTextCtrl", nullptr},
          {"elem_text_path_type_text", "wxTextCtrl", nullptr},
          {"elem_text_font_text", "wxTextCtrl", nullptr},
          {"elem_text_vorient_rdbox", "wxRadioBox", "Vertical"},
          {"elem_text_horient_rdbox", "wxRadioBox", "Horizontal"},
          {"elem_text_mag_text", "wxTextCtrl", nullptr},
          {"elem_text_angle_text", "wxTextCtrl", nullptr},
          {"elem_text_xreflect_checkbox", "wxCheckBox", "X-reflection"},
          {"elem_text_absmag_checkbox", "wxCheckBox", "Abs.mag"},
          {"elem_text_absangle_checkbox", "wxCheckBox", "Abs.angle"},
          {"dlg_selobjprops_prev_btn", "wxButton", "<<"},
          {"dlg_selobjprops_next_btn", "wxButton", ">>"},
          {"dlg_selobjprops_apply_btn", "wxButton", "Apply"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgGlobLayers", "dlggloblayers", "dlg_glob_layers", "wxPanel", "",
         {{"glob_layers_toolbar", "wxToolBar", nullptr},
          {"glob_layers_grid_placeholder", "unknown", nullptr}}},
        {"InitXrcDlgNewCell", "dlgnewcell", "dlg_new_cell", "wxDialog", "New Cell",
         {{"newcell_struc_name", "wxTextCtrl", nullptr},
          {"newcell_numdbunits", "wxTextCtrl", nullptr},
          {"newcell_sizedbunits", "wxTextCtrl", nullptr},
          {"newcell_view_width", "wxTextCtrl", nullptr},
          {"newcell_view_height", "wxTextCtrl", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgInsertCell", "dlginsertcell", "dlg_insert_cell", "wxDialog", "Insert Cell/Structure",
         {{"dlg_insert_new_cell_name_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_new_cell_name_btn", "wxButton", "Continue"},
          {"dlg_insert_old_cell_name_lstctrl", "myListCtrl3", nullptr},
          {"dlg_insert_cell_mag_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_angle_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_reflx_chkbx", "wxCheckBox", "About X-axis"},
          {"dlg_insert_cell_asref_rdbox", "wxRadioBox", nullptr},
          {"dlg_insert_cell_aref_rows_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_aref_cols_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_aref_rowx_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_aref_rowy_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_aref_colx_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_cell_aref_coly_txt", "wxTextCtrl", nullptr},
          {"dlg_insert_old_cell_name_btn", "wxButton", "Continue"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgExtractLayout", "dlgextractlayout", "dlg_extract_layout", "wxDialog", "Extract Layout",
         {{"extrlyt_out_struc_name", "wxTextCtrl", nullptr},
          {"extrlyt_out_struc_choose_btn", "wxButton", "Choose..."},
          {"extrlyt_out_locx_txtctrl", "wxTextCtrl", nullptr},
          {"extrlyt_out_locy_txtctrl", "wxTextCtrl", nullptr},
          {"extrlyt_out_width_txtctrl", "wxTextCtrl", nullptr},
          {"extrlyt_out_height_txtctrl", "wxTextCtrl", nullptr},
          {"extrlyt_output_fname", "wxTextCtrl", nullptr},
          {"extrlyt_out_fname_saveas_btn", "wxButton", "Save As ..."},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgLayoutOptions", "dlglayoutoptions", "dlg_layout_options", "wxDialog", "Layout Options",
         {{"lyt_options_numdbunits", "wxTextCtrl", nullptr},
          {"lyt_options_sizedbunits", "wxTextCtrl", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgExportVertices", "dlgexportvertices", "dlg_export_vertices", "wxDialog", "Export to Text",
         {{"dlg_export_vertices_output_fname", "wxTextCtrl", nullptr},
          {"dlg_export_vertices_out_fname_saveas_btn", "wxButton", "Save As ... "},
          {"dlg_export_vertices_orient_rdbox", "wxRadioBox", "Vertices orientation"},
          {"dlg_export_topcells_rdbox", "wxRadioBox", "Top Cells"},
          {"dlg_export_vertices_flatten_chkbox", "wxCheckBox", "Flatten Cells"},
          {"dlg_export_vertices_precision_spinctrl", "wxSpinCtrl", nullptr},
          {"dlg_export_vertices_polygons_chkbox", "wxCheckBox", "Polygons"},
          {"dlg_export_vertices_paths_chkbox", "wxCheckBox", "Paths"},
          {"dlg_export_vertices_texts_chkbox", "wxCheckBox", "Texts"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgRulerOptions", "dlgruleroptions", "dlg_ruler_options", "wxDialog", "Ruler Options",
         {{"View", "wxPanel", nullptr},
          {"dlg_ruler_options_snap2corner_chkbox", "wxCheckBox", "To Closest Corner/Edge"},
          {"dlg_ruler_options_snap2grid_chkbox", "wxCheckBox", "To Closest Grid Point (when Grid is ON)"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgOvlStructures", "dlgovlstructures", "dlgovlstructures", "wxDialog",
         "Overlay Structures Selection",
         {{"dlg_ovl_structs_title", "wxStaticText", "Structures:"},
          {"dlg_ovl_list_strucs", "myListCtrl3", nullptr},
          {"dlg_ovl_top_struc1_set_btn", "wxButton", ">>"},
          {"dlg_ovl_top_struc1_clear_btn", "wxButton", "Clear"},
          {"dlg_ovl_top_struc1_txtctrl", "wxTextCtrl", nullptr},
          {"dlg_ovl_top_struc2_set_btn", "wxButton", ">>"},
          {"dlg_ovl_top_struc2_clear_btn", "wxButton", "Clear"},
          {"dlg_ovl_top_struc2_txtctrl", "wxTextCtrl", nullptr},
          {"dlg_ovl_fit_view", "wxCheckBox", "Fit view to window"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgGridOptions", "dlggridoptions", "dlg_grid_options", "wxDialog", "Grid Options",
         {{"View", "wxPanel", nullptr},
          {"dlg_grid_visible_chkbox", "wxCheckBox", "Show Grid"},
          {"dlg_grid_spacing_txtctrl", "wxTextCtrl", nullptr},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlg3DLayersSet", "dlg3dlayersset", "dlg3dlayersset", "wxDialog", "3D Settings",
         {{"grid_3dlayer_ctrl", "unknown", nullptr},
          {"ctrl_3d_select_all_checkbox", "wxCheckBox", "Visible All"},
          {"ctrl_3d_height_all_layers_btn", "wxButton", "Height 4 All Layers:"},
          {"text_ctrl_3dlayers_height", "wxTextCtrl", nullptr},
          {"btn_3d_read_layers", "wxButton", "Read Layers"},
          {"btn_3d_write_layers", "wxButton", "Write Layers"},
          {"ctrl_3d_bkg_clr_btn", "wxButton", ""},
          {"ctrl_3d_axis_clr_btn", "wxButton", ""},
          {"ctrl_3d_axis_show_chkbox", "wxCheckBox", "Show Axis"},
          {"ctrl_3d_topb_wireframe_rdbtn", "wxRadioButton", "WireFrame"},
          {"ctrl_3d_topb_solid_rdbtn", "wxRadioButton", "Solid"},
          {"ctrl_3d_side_wireframe_rdbtn", "wxRadioButton", "WireFrame"},
          {"ctrl_3d_side_solid_rdbtn", "wxRadioButton", "Solid"},
          {"ctrl_3d_rot_coord_orig_rdbtn", "wxRadioButton", "(0,0,0)"},
          {"ctrl_3d_rot_layt_center_rdbtn", "wxRadioButton", "(layout center)"},
          {"text_ctrl_light_x", "wxTextCtrl", nullptr},
          {"text_ctrl_light_y", "wxTextCtrl", nullptr},
          {"text_ctrl_light_z", "wxTextCtrl", nullptr},
          {"ctrl_3d_use_spotlight_chkbox", "wxCheckBox", "Use spotlight"},
          {OK, "wxButton", "OK"},
          {CANCEL, "wxButton", "Cancel"}}},
        {"InitXrcDlgWarnTip", "dlgwarntip", "dlg_warn_tip", "wxDialog", "Tip of the Day",
         {{OK, "wxButton", "OK"}}},
    };
    return table;
}

// Finds a resource by its resource name with a linear search. An unknown name throws
// std::runtime_error, which Google Test reports as a failure of the running test instead of
// handing back an invalid reference.
const Resource& Find(const char* name)
{
    for (const auto& r : Expected())
        if (std::strcmp(r.name, name) == 0)
            return r;
    throw std::runtime_error(std::string("no resource ") + name);
}

// Every resource test builds its window under a hidden frame, as the
// dialogs are built under the main frame.
class DialogResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string errors;
        // The first test to run performs the registration, and every later test reuses its cached
        // outcome. A failed registration therefore fails every test, each printing the same logged
        // text.
        ASSERT_TRUE(xrctest::EnsureResources(&errors)) << errors;
        // A fresh frame per test is the parent of every window Build creates. It is never shown.
        m_frame = new wxFrame(nullptr, wxID_ANY, "parent");
    }
    void TearDown() override
    {
        // This runs after the test body. The windows Build returned have already been handed to
        // Destroy by then, because their unique_ptrs end inside the body.
        delete m_frame;
    }

    // Builds the top-level window of `r` (dialog or panel); null on failure.
    std::unique_ptr<wxWindow, void (*)(wxWindow*)> Build(const Resource& r, ErrorLog& log)
    {
        // Windows are released through Destroy, the toolkit's way to close a window, rather than
        // by delete. The null check lets an emptied pointer go out of scope without any call.
        auto destroy = [](wxWindow* w) {
            if (w)
                w->Destroy();
        };
        // The pointer starts empty but already holds the deleter. The non-capturing lambda
        // converts to the plain function pointer that the unique_ptr's type names.
        std::unique_ptr<wxWindow, void (*)(wxWindow*)> win(nullptr, destroy);
        // The table's root class picks two-step creation. An uncreated panel or dialog object is
        // made first, then the loader creates the real window into it from the named resource.
        if (std::strcmp(r.root, "wxPanel") == 0) {
            auto* p = new wxPanel;
            win.reset(p);
            // A failed load resets the pointer. The object goes to Destroy and Build returns null,
            // which every caller meets with ASSERT_TRUE.
            if (!QvrLoadPanel(p, m_frame, r.name))
                win.reset();
        } else {
            auto* d = new wxDialog;
            win.reset(d);
            if (!QvrLoadDialog(d, m_frame, r.name))
                win.reset();
        }
        // This check runs whether or not the load succeeded. Any warning or error logged while
        // building fails the test even if a window came back, and the message lists everything the
        // log caught.
        EXPECT_TRUE(log.Errors().empty()) << log.Joined();
        return win;
    }

    wxFrame* m_frame = nullptr;
};

// Finds a control by its XRC name anywhere below root and returns it as T. A missing control or
// one of another class gives null, so the callers' ASSERT_TRUE catches a wrong class as well as an
// absent one.
template <class T>
T* Get(wxWindow* root, const char* name)
{
    wxWindow* w = root->FindWindow(XRCID(name));
    return w ? dynamic_cast<T*>(w) : nullptr;
}

// The table above lists the resources in the order they are registered.
TEST_F(DialogResources, RegisteredInOrderUnderTheirNames)
{
    std::size_t count = 0;
    // The registry returns a C array and writes its length through count.
    const QvrDialogResource* got = QvrDialogResources(&count);
    // The lengths must match before both arrays are walked in step. An extra or a missing
    // registration stops the test here.
    ASSERT_EQ(count, Expected().size());
    for (std::size_t i = 0; i < count; ++i) {
        const Resource& want = Expected()[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(got[i].registration, want.registration);
        EXPECT_STREQ(got[i].baseName, want.base);
        EXPECT_STREQ(got[i].resourceName, want.name);
        EXPECT_STREQ(got[i].rootClass, want.root);
        EXPECT_STREQ(got[i].title, want.title);

        // The document sits in the memory file system under the unit's name.
        const wxString path = QvrResourceMemoryPath(want.base, (std::string(want.base) + ".xrc").c_str());
        // A worked case: for base dlgnewcell and document dlgnewcell.xrc, the expected path is
        // XRC_resource/initdlgnewcell$._dlgnewcell.xrc.
        EXPECT_EQ(path, wxString("XRC_resource/init") + want.base + "$._" + want.base + ".xrc");
        wxFileSystem fs;
        // Opening the document through the memory: scheme shows it is really stored under that
        // path, not only that the path is computed the same way.
        std::unique_ptr<wxFSFile> f(fs.OpenFile("memory:" + path));
        EXPECT_TRUE(f) << path;
    }
}

TEST_F(DialogResources, EveryControlHasItsNameClassAndLabel)
{
    for (const Resource& r : Expected()) {
        SCOPED_TRACE(r.name);
        // Each resource gets a fresh log, so errors from one build are never charged to the next.
        ErrorLog log;
        auto win = Build(r, log);
        // ASSERT ends the whole test at the first resource that fails to build, and the resources
        // after it go unchecked in that run.
        ASSERT_TRUE(win);
        // FindClass looks the root up by its name string, so the table's root must be a class name
        // the toolkit has registered.
        EXPECT_TRUE(win->IsKindOf(wxClassInfo::FindClass(r.root)));
        // Only dialogs have a title to compare. The panel entry fails the cast and skips this
        // check.
        if (auto* d = dynamic_cast<wxDialog*>(win.get())) {
            EXPECT_EQ(d->GetTitle(), r.title);
        }

        for (const Ctrl& c : r.controls) {
            SCOPED_TRACE(c.name);
            if (std::strcmp(c.cls, "unknown") == 0) {
                // The placeholder waits under its own name until the dialog
                // attaches its control (checked below).
                wxWindow* w = win->FindWindow(wxString(c.name) + "_container");
                if (!w) {
                    // ADD_FAILURE keeps the loop going, so one run reports every missing control
                    // of every resource instead of stopping at the first.
                    ADD_FAILURE() << "missing placeholder";
                    continue;
                }
                EXPECT_TRUE(w->IsKindOf(CLASSINFO(wxPanel)));
                continue;
            }
            wxWindow* w = win->FindWindow(XRCID(c.name));
            if (!w) {
                ADD_FAILURE() << "missing control";
                continue;
            }
            // The window is found by identifier, but it must also carry the XRC name as its window
            // name. Lookups by name string then reach the same control.
            EXPECT_EQ(w->GetName(), c.name);
            if (std::strncmp(c.cls, "myListCtrl", 10) == 0) {
                auto* list = dynamic_cast<xrctest::StandInListCtrl*>(w);
                if (!list) {
                    ADD_FAILURE() << "not created as a list subclass";
                    continue;
                }
                EXPECT_EQ(list->Subclass(), c.cls);
                // Every structure list must come out of its resource with all four of these styles
                // set.
                EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
                EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL));
                EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
                EXPECT_TRUE(list->HasFlag(wxLC_NO_HEADER));
            } else {
                wxClassInfo* want = wxClassInfo::FindClass(c.cls);
                // IsKindOf also accepts subclasses. A class name FindClass does not know gives a
                // null want and fails too, and the message names the class the window really has.
                EXPECT_TRUE(want && w->IsKindOf(want)) << "is " << w->GetClassInfo()->GetClassName();
            }
            if (c.label) {
                // The expected label is decoded from UTF-8, so a non-ASCII label in the table must
                // be written in UTF-8.
                EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(c.label));
            }
        }
    }
}

// Stock identifiers: the OK, Cancel and Preview buttons carry the toolkit's
// ids, so the dialogs' event tables and modal results use 5100 and 5101.
TEST_F(DialogResources, ButtonsCarryStockIdentifiers)
{
    EXPECT_EQ(XRCID("wxID_OK"), 5100);
    EXPECT_EQ(XRCID("wxID_CANCEL"), 5101);
    ErrorLog log;
    auto win = Build(Find("dlg_layers_settings"), log);
    ASSERT_TRUE(win);
    // FindWindow with a number searches by identifier. Finding all three buttons this way shows
    // they carry the stock identifiers rather than identifiers XRCID made up.
    EXPECT_TRUE(win->FindWindow(wxID_OK));
    EXPECT_TRUE(win->FindWindow(wxID_CANCEL));
    EXPECT_TRUE(win->FindWindow(wxID_PREVIEW));
}

TEST_F(DialogResources, GlobalLayersToolsHaveTheirTips)
{
    ErrorLog log;
    auto win = Build(Find("dlg_glob_layers"), log);
    ASSERT_TRUE(win);
    // The root of this resource is wxPanel, so Build loaded it through QvrLoadPanel.
    auto* tb = Get<wxToolBar>(win.get(), "glob_layers_toolbar");
    ASSERT_TRUE(tb);
    const std::pair<const char*, const char*> tools[] = {
        {"glob_layers_tool_all_visible", "All Layers Visible"},
        {"glob_layers_tool_all_invisible", "All Layers Invisible"},
        {"glob_layer_tool_properties", "Properties of selected layer"},
        {"glob_layer_tool_add", "Add New Layer"},
        {"glob_layer_tool_delete", "Delete Selected Layer"},
    };
    // There must be exactly five tools. An extra tool in the resource fails here, even though the
    // loop below only looks for the listed ones.
    EXPECT_EQ(tb->GetToolsCount(), 5u);
    for (const auto& t : tools) {
        SCOPED_TRACE(t.first);
        // Each tool is found by the XRCID of its resource name, and ASSERT stops at the first
        // missing one.
        const wxToolBarToolBase* tool = tb->FindById(XRCID(t.first));
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->GetShortHelp(), t.second);
        // A tool whose image failed to load would still exist. IsOk on its bitmap catches a broken
        // embedded image.
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
    }
}

// The dialogs create grids and bitmap buttons themselves and put them in
// place of the placeholders, which hand over their name and identifier.
TEST_F(DialogResources, PlaceholdersTakeTheControlsTheDialogsCreate)
{
    for (const Resource& r : Expected()) {
        bool any = false;
        // Resources without any placeholder are skipped before building, so only windows that need
        // attaching are built here.
        for (const Ctrl& c : r.controls)
            any = any || std::strcmp(c.cls, "unknown") == 0;
        if (!any)
            continue;
        SCOPED_TRACE(r.name);
        ErrorLog log;
        auto win = Build(r, log);
        ASSERT_TRUE(win);
        for (const Ctrl& c : r.controls) {
            if (std::strcmp(c.cls, "unknown") != 0)
                continue;
            SCOPED_TRACE(c.name);
            // A grid with one column and no rows stands in for the control a dialog would create.
            // It is built with identifier wxID_ANY and the name "grid", both of which the attach
            // must replace.
            auto* grid = new wxGrid(win.get(), wxID_ANY, wxPoint(0, 0), wxSize(70, 60), wxWANTS_CHARS, "grid");
            grid->CreateGrid(0, 1);
            // AttachUnknownControl puts the grid into the placeholder found under win. A false
            // return means no placeholder of that name exists.
            ASSERT_TRUE(wxXmlResource::Get()->AttachUnknownControl(c.name, grid, win.get()));
            // After attaching, the grid carries XRCID(name) and the resource name. Dialog code
            // that looks the control up by its XRC name then gets the grid, not the container.
            EXPECT_EQ(grid->GetId(), XRCID(c.name));
            EXPECT_EQ(grid->GetName(), c.name);
        }
        // Attaching every grid of the window must log nothing either.
        EXPECT_TRUE(log.Errors().empty()) << log.Joined();
    }
}

// Defaults the resources carry (the code changes many of them later, but a
// dialog that is shown as loaded must start sane).
TEST_F(DialogResources, ResourceDefaults)
{
    // Pairs a resource name with a check run on its freshly built window. The entries are built
    // and checked in table order.
    struct Defaults
    {
        const char* resource;
        std::function<void(wxWindow*)> check;
    };
    // Returns false for a missing box as well as for an unchecked one. Only the EXPECT_TRUE uses
    // also show that the box exists.
    auto checked = [](wxWindow* w, const char* name) {
        auto* c = Get<wxCheckBox>(w, name);
        return c && c->GetValue();
    };
    // IsThisEnabled reads the control's own flag and ignores its parent's state. A control
    // disabled in the resource reads false, and so does a missing one.
    auto enabled = [](wxWindow* w, const char* name) {
        wxWindow* c = w->FindWindow(XRCID(name));
        return c && c->IsThisEnabled();
    };
    // A missing text control yields the marker "<missing>", which no expected value equals.
    // Absence therefore fails every comparison, the empty-string ones included.
    auto value = [](wxWindow* w, const char* name) {
        auto* t = Get<wxTextCtrl>(w, name);
        return t ? t->GetValue() : wxString("<missing>");
    };
    // Lists a radio box's item texts and appends "sel=N" for its selection. For example, items A
    // and B with the first selected give {A, B, sel=0}, and a missing box gives an empty list.
    auto items = [](wxWindow* w, const char* name) {
        std::vector<wxString> out;
        if (auto* rb = Get<wxRadioBox>(w, name)) {
            for (unsigned i = 0; i < rb->GetCount(); ++i)
                out.push_back(rb->GetString(i));
            out.push_back(wxString::Format("sel=%d", rb->GetSelection()));
        }
        return out;
    };
    using V = std::vector<wxString>;

    const Defaults table[] = {
        {"dlg_layers_settings",
         [&](wxWindow* w) {
             EXPECT_TRUE(checked(w, "checkbox_outline_mode"));
             EXPECT_TRUE(checked(w, "checkbox_inst_clk_mode"));
         }},
        {"preferences_dlg",
         [&](wxWindow* w) {
             auto* nb = Get<wxNotebook>(w, "controls_notebook");
             ASSERT_TRUE(nb);
             // An ASSERT inside a check returns from that lambda only. The loop below then moves
             // on to the next resource.
             ASSERT_EQ(nb->GetPageCount(), 2u);
             EXPECT_EQ(nb->GetPage(0)->GetName(), "View");
             EXPECT_EQ(nb->GetPage(1)->GetName(), "loading_page");
             // The notebook's size comes from the resource and is compared exactly, 550 by 360.
             EXPECT_EQ(nb->GetSize(), wxSize(550, 360));
             auto* spin = Get<wxSpinCtrl>(w, "spin_min_feature");
             ASSERT_TRUE(spin);
             EXPECT_EQ(spin->GetMin(), 0);
             EXPECT_EQ(spin->GetMax(), 200);
             EXPECT_EQ(items(w, "radiobox2"),
                       (V{"Interactively chosen", "Deepest structure", "First structure", "All structures",
                          "Specific structure", "sel=0"}));
             // The loading conditions start disabled in the resource. Of the boxes checked here,
             // only skipping scans and load-only start enabled, and load-only starts unchecked.
             EXPECT_FALSE(enabled(w, "radiobox2"));
             EXPECT_FALSE(enabled(w, "text_ctrl_spec_structure1"));
             EXPECT_FALSE(enabled(w, "checkbox_flat_mode"));
             EXPECT_FALSE(enabled(w, "checkbox_int_compress"));
             EXPECT_TRUE(enabled(w, "checkbox_skip_scan"));
             EXPECT_TRUE(enabled(w, "checkbox_only_load"));
             EXPECT_FALSE(checked(w, "checkbox_only_load"));
         }},
        {"dlg_patterns_colors",
         [&](wxWindow* w) {
             auto* spin = Get<wxSpinCtrl>(w, "line_width_spin");
             ASSERT_TRUE(spin);
             EXPECT_EQ(spin->GetMin(), 0);
             EXPECT_EQ(spin->GetMax(), 100);
         }},
        {"dlgscanselection",
         [&](wxWindow* w) {
             for (const char* c : {"check_roots_only", "check_empty_also", "check_show_el_sum", "check_show_hier"})
                 EXPECT_FALSE(checked(w, c)) << c;
             auto* lb = w->FindWindow(XRCID("list_layers"));
             ASSERT_TRUE(lb);
             // wxLB_MULTIPLE lets several layer entries be selected at once.
             EXPECT_TRUE(lb->HasFlag(wxLB_MULTIPLE));
             auto* ok = Get<wxButton>(w, "wxID_OK");
             ASSERT_TRUE(ok);
             // The default item must be this very button, which the scan dialog labels Continue.
             EXPECT_EQ(static_cast<wxDialog*>(w)->GetDefaultItem(), ok);
         }},
        {"dlgloadselection",
         [&](wxWindow* w) {
             EXPECT_FALSE(checked(w, "check_show_layers_info"));
             auto* ok = Get<wxButton>(w, "wxID_OK");
             ASSERT_TRUE(ok);
             EXPECT_EQ(static_cast<wxDialog*>(w)->GetDefaultItem(), ok);
         }},
        {"dlgswitchstructures",
         [&](wxWindow* w) {
             EXPECT_TRUE(checked(w, "dlg_switch_inst_click"));
             EXPECT_TRUE(checked(w, "dlg_switch_fit_view"));
         }},
        {"dlgovlstructures",
         [&](wxWindow* w) {
             EXPECT_TRUE(checked(w, "dlg_ovl_fit_view"));
             auto* t = Get<wxTextCtrl>(w, "dlg_ovl_top_struc2_txtctrl");
             ASSERT_TRUE(t);
             EXPECT_TRUE(t->IsEditable());
         }},
        {"dlg_goto_location",
         [&](wxWindow* w) {
             auto* name = Get<wxTextCtrl>(w, "gotoloc_struc_name");
             ASSERT_TRUE(name);
             // The structure name field is read-only as loaded, while the four location fields
             // start empty.
             EXPECT_FALSE(name->IsEditable());
             for (const char* c : {"dlggotloc_locx_txtctrl", "dlggotloc_locy_txtctrl", "dlggotloc_width_txtctrl",
                                   "dlggotloc_height_txtctrl"})
                 EXPECT_EQ(value(w, c), "") << c;
         }},
        {"dlg_extract_layout",
         [&](wxWindow* w) {
             auto* name = Get<wxTextCtrl>(w, "extrlyt_out_struc_name");
             ASSERT_TRUE(name);
             EXPECT_FALSE(name->IsEditable());
         }},
        {"dlg_selobjproperties",
         [&](wxWindow* w) {
             auto* nb = Get<wxNotebook>(w, "dlg_sop_notebook");
             ASSERT_TRUE(nb);
             ASSERT_EQ(nb->GetPageCount(), 5u);
             const char* pages[] = {"dlg_sop_boundary_page", "dlg_sop_sref_page", "dlg_sop_aref_page",
                                    "dlg_sop_path_page", "dlg_sop_text_page"};
             // Every page has no tab text and holds its own copy of the Use Db Units box, so that
             // XRC name occurs five times in this dialog.
             for (size_t i = 0; i < 5; ++i) {
                 EXPECT_EQ(nb->GetPage(i)->GetName(), pages[i]);
                 EXPECT_EQ(nb->GetPageText(i), "");
                 // Every page has its own "Use Db Units" box.
                 EXPECT_TRUE(nb->GetPage(i)->FindWindow(XRCID("dlg_sop_use_dbunits_chkbox"))) << pages[i];
             }
             // The first box found by name is the boundary page's.
             wxWindow* first = w->FindWindow(XRCID("dlg_sop_use_dbunits_chkbox"));
             EXPECT_EQ(first->GetParent(), nb->GetPage(0));
             auto* sref = Get<wxTextCtrl>(w, "elem_sref_sname_text");
             auto* aref = Get<wxTextCtrl>(w, "elem_aref_sname_text");
             ASSERT_TRUE(sref && aref);
             EXPECT_FALSE(sref->IsEditable());
             EXPECT_FALSE(aref->IsEditable());
             // Both orientation boxes start at their first item, Top and Left.
             EXPECT_EQ(items(w, "elem_text_vorient_rdbox"), (V{"Top", "Middle", "Bottom", "sel=0"}));
             EXPECT_EQ(items(w, "elem_text_horient_rdbox"), (V{"Left", "Center", "Right", "sel=0"}));
         }},
        {"dlg_insert_cell",
         [&](wxWindow* w) {
             EXPECT_EQ(value(w, "dlg_insert_cell_mag_txt"), "1");
             EXPECT_EQ(value(w, "dlg_insert_cell_angle_txt"), "0");
             EXPECT_FALSE(checked(w, "dlg_insert_cell_reflx_chkbx"));
             EXPECT_EQ(items(w, "dlg_insert_cell_asref_rdbox"), (V{"Single Instance", "Array Placement", "sel=0"}));
             // Array placement defaults to 2 rows and 3 columns, and its vectors start empty. All
             // six array fields start disabled, together with Single Instance selected.
             EXPECT_EQ(value(w, "dlg_insert_cell_aref_rows_txt"), "2");
             EXPECT_EQ(value(w, "dlg_insert_cell_aref_cols_txt"), "3");
             for (const char* c : {"dlg_insert_cell_aref_rowx_txt", "dlg_insert_cell_aref_rowy_txt",
                                   "dlg_insert_cell_aref_colx_txt", "dlg_insert_cell_aref_coly_txt"})
                 EXPECT_EQ(value(w, c), "") << c;
             for (const char* c : {"dlg_insert_cell_aref_rows_txt", "dlg_insert_cell_aref_cols_txt",
                                   "dlg_insert_cell_aref_rowx_txt", "dlg_insert_cell_aref_rowy_txt",
                                   "dlg_insert_cell_aref_colx_txt", "dlg_insert_cell_aref_coly_txt"})
                 EXPECT_FALSE(enabled(w, c)) << c;
             auto* list = w->FindWindow(XRCID("dlg_insert_old_cell_name_lstctrl"));
             ASSERT_TRUE(list);
             // Both horizontal and vertical rules must be set on the list of existing cells.
             EXPECT_TRUE(list->HasFlag(wxLC_HRULES) && list->HasFlag(wxLC_VRULES));
         }},
        {"dlg_export_vertices",
         [&](wxWindow* w) {
             EXPECT_EQ(value(w, "dlg_export_vertices_output_fname"), "");
             EXPECT_EQ(items(w, "dlg_export_vertices_orient_rdbox"), (V{"AS IS", "CW", "CCW", "sel=0"}));
             EXPECT_EQ(items(w, "dlg_export_topcells_rdbox"), (V{"All", "Current", "sel=0"}));
             EXPECT_TRUE(checked(w, "dlg_export_vertices_flatten_chkbox"));
             auto* spin = Get<wxSpinCtrl>(w, "dlg_export_vertices_precision_spinctrl");
             ASSERT_TRUE(spin);
             EXPECT_EQ(spin->GetMin(), 0);
             // The export precision spin control ranges from 0 to 20.
             EXPECT_EQ(spin->GetMax(), 20);
             EXPECT_TRUE(checked(w, "dlg_export_vertices_polygons_chkbox"));
             // Flatten and Polygons start checked, and all three element-kind boxes start
             // disabled.
             for (const char* c : {"dlg_export_vertices_polygons_chkbox", "dlg_export_vertices_paths_chkbox",
                                   "dlg_export_vertices_texts_chkbox"})
                 EXPECT_FALSE(enabled(w, c)) << c;
         }},
        {"dlg3dlayersset",
         [&](wxWindow* w) {
             EXPECT_TRUE(checked(w, "ctrl_3d_use_spotlight_chkbox"));
             // The three radio pairs are independent groups.
             auto* a = Get<wxRadioButton>(w, "ctrl_3d_topb_solid_rdbtn");
             auto* b = Get<wxRadioButton>(w, "ctrl_3d_side_solid_rdbtn");
             auto* c = Get<wxRadioButton>(w, "ctrl_3d_rot_layt_center_rdbtn");
             ASSERT_TRUE(a && b && c);
             // One button of each pair is set. If two pairs shared a group, each SetValue would
             // clear the earlier one and the combined check below would fail.
             a->SetValue(true);
             b->SetValue(true);
             c->SetValue(true);
             EXPECT_TRUE(a->GetValue() && b->GetValue() && c->GetValue());
             // Setting Solid in the top group cleared WireFrame of that same group, which shows
             // each pair is exclusive within itself.
             EXPECT_FALSE(Get<wxRadioButton>(w, "ctrl_3d_topb_wireframe_rdbtn")->GetValue());
             // The 3D notebook is found by window name because it has no entry in the controls
             // table. The dynamic_cast then confirms its class.
             auto* nb = w->FindWindow("ctrl_3d_notebook");
             ASSERT_TRUE(nb);
             auto* book = dynamic_cast<wxNotebook*>(nb);
             ASSERT_TRUE(book);
             ASSERT_EQ(book->GetPageCount(), 2u);
             EXPECT_EQ(book->GetPageText(0), "Layers");
             EXPECT_EQ(book->GetPageText(1), "View");
         }},
        {"dlg_ruler_options",
         [&](wxWindow* w) {
             EXPECT_TRUE(checked(w, "dlg_ruler_options_snap2corner_chkbox"));
             EXPECT_TRUE(checked(w, "dlg_ruler_options_snap2grid_chkbox"));
         }},
    };
    for (const Defaults& d : table) {
        if (!d.check)
            continue;
        SCOPED_TRACE(d.resource);
        ErrorLog log;
        // Find throws for a name missing from Expected, so each resource checked here must also be
        // listed there.
        auto win = Build(Find(d.resource), log);
        ASSERT_TRUE(win);
        d.check(win.get());
    }
}

TEST_F(DialogResources, AboutShowsTheEmbeddedBitmap)
{
    const QvrEmbeddedFile* bmp = QvrFindEmbeddedFile("about_ap.bmp");
    ASSERT_TRUE(bmp);
    // The bitmap is also in the embedded file table under its file name. Its size of 246 bytes is
    // compared exactly, so changing the image changes this number.
    EXPECT_EQ(bmp->size, 246u);
    wxFileSystem fs;
    // The bitmap is stored in the memory file system under the about unit's name followed by '$'
    // and its file name.
    std::unique_ptr<wxFSFile> f(fs.OpenFile("memory:XRC_resource/initdlgaboutcomp$about_ap.bmp"));
    EXPECT_TRUE(f);

    ErrorLog log;
    auto win = Build(Find("dlg_about_comp"), log);
    ASSERT_TRUE(win);
    wxStaticBitmap* picture = nullptr;
    // The picture is found by class, not by name. If there were several static bitmap children,
    // the last one would win.
    for (wxWindow* child : win->GetChildren())
        if (auto* sb = dynamic_cast<wxStaticBitmap*>(child))
            picture = sb;
    ASSERT_TRUE(picture);
    const wxBitmap shown = picture->GetBitmap();
    ASSERT_TRUE(shown.IsOk());
    // A 16 by 16 image shows the embedded file was decoded rather than left as an empty bitmap.
    EXPECT_EQ(shown.GetWidth(), 16);
    EXPECT_EQ(shown.GetHeight(), 16);
}

// The About bitmap's name holds a '$': whatever the environment says, it is
// never expanded as a variable.
TEST_F(DialogResources, ResourcePathsIgnoreTheEnvironment)
{
    wxXmlResource* store = wxXmlResource::Get();
    // Environment expansion is switched on on purpose. Registering again must switch it off, as
    // the next check shows.
    store->SetFlags(store->GetFlags() | wxXRC_USE_ENVVARS);
    EXPECT_TRUE(QvrInitDialogResources());
    EXPECT_FALSE(store->GetFlags() & wxXRC_USE_ENVVARS);

    // The variable is named like the part after '$' in the bitmap's path. If "$about_ap" were
    // expanded, initdlgaboutcomp$about_ap.bmp would become initdlgaboutcomp/../../elsewhere.bmp
    // and the bitmap would not load.
    ASSERT_TRUE(wxSetEnv("about_ap", "/../../elsewhere"));
    ErrorLog log;
    auto win = Build(Find("dlg_about_comp"), log);
    // The variable is unset before the ASSERT, so it is removed even when a failed build ends the
    // test, and it cannot reach later tests.
    wxUnsetEnv("about_ap");
    ASSERT_TRUE(win);
    bool shown = false;
    for (wxWindow* child : win->GetChildren())
        if (auto* sb = dynamic_cast<wxStaticBitmap*>(child))
            shown = sb->GetBitmap().IsOk();
    EXPECT_TRUE(shown);
}

// A second registration (or a second start of one step) loads nothing again
// and reports nothing; the resources stay usable.
TEST_F(DialogResources, RegisteringAgainIsHarmless)
{
    ErrorLog log;
    EXPECT_TRUE(QvrInitDialogResources());
    // Single unit registrations called directly, outside the whole-list call, must also do nothing
    // when repeated.
    InitXrcPreferences();
    InitXrcDlgAboutComp();
    // One log spans all three calls, so a warning from any repeated registration fails here.
    EXPECT_TRUE(log.Errors().empty()) << log.Joined();
    // Build checks the same log once more, and the preferences dialog must still build from the
    // registered documents.
    auto win = Build(Find("preferences_dlg"), log);
    EXPECT_TRUE(win);
}

// The loader refuses names that are no resource of the wanted kind, and says
// which; nothing is built that could be shown.
TEST_F(DialogResources, LoaderRefusesWhatIsNoResourceOfThatKind)
{
    struct Case
    {
        const char* name;
        bool panel;
    };
    const Case cases[] = {
        {"preferences", false},       // a file name, not a resource name
        {"dlg_no_such_dialog", false},
        {"dlg_glob_layers", false},   // a panel, not a dialog
        {"preferences_dlg", true},    // a dialog, not a panel
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog log;
        bool ok;
        // A panel request uses a heap object released with Destroy. A dialog request uses a stack
        // object, and its null handle afterwards shows that no native window was made.
        if (c.panel) {
            auto* p = new wxPanel;
            ok = QvrLoadPanel(p, m_frame, c.name);
            p->Destroy();
        } else {
            wxDialog d;
            ok = QvrLoadDialog(&d, m_frame, c.name);
            EXPECT_FALSE(d.GetHandle()) << "a window was created";
        }
        EXPECT_FALSE(ok);
        // The wording says dialog for panel requests too. For example, asking for preferences_dlg
        // as a panel must log "Cannot load dialog resource preferences_dlg".
        EXPECT_TRUE(log.Contains(std::string("Cannot load dialog resource ") + c.name)) << log.Joined();
    }
}

TEST_F(DialogResources, LoaderRefusesAMissingRequiredControl)
{
    ErrorLog log;
    wxDialog d;
    // The optional list names controls that must exist after loading. With both present, the load
    // succeeds and logs nothing.
    EXPECT_TRUE(QvrLoadDialog(&d, m_frame, "dlg_grid_options", {"dlg_grid_visible_chkbox", "wxID_OK"}));
    EXPECT_TRUE(log.Errors().empty()) << log.Joined();

    wxDialog e;
    // One missing name makes the whole load fail, and the log names the missing control.
    EXPECT_FALSE(QvrLoadDialog(&e, m_frame, "dlg_grid_options", {"dlg_grid_visible_chkbox", "no_such_ctrl"}));
    EXPECT_TRUE(log.Contains("no_such_ctrl")) << log.Joined();
}

// Documents that cannot be used are reported by name at registration, and a
// broken one does not disturb the resources loaded before it.
TEST_F(DialogResources, BrokenDocumentsFailRegistration)
{
    // Shared prologue of an XML declaration and an opened resource root. Each case supplies
    // whatever follows.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.3.0.1\">\n";
    struct Case
    {
        const char* what;
        std::string doc;
        const char* root;
    };
    // The cases are an element never closed, a prologue cut in half, an object with another name,
    // a root object of another class, and a text of a single blank.
    const Case cases[] = {
        {"not well-formed", head + "<object class=\"wxDialog\" name=\"test_broken\">\n</resource>\n", "wxDialog"},
        {"truncated", head.substr(0, head.size() / 2), "wxDialog"},
        {"other object name", head + "<object class=\"wxDialog\" name=\"test_other\"/>\n</resource>\n", "wxDialog"},
        {"other root class", head + "<object class=\"wxPanel\" name=\"test_broken\"/>\n</resource>\n", "wxDialog"},
        {"empty", std::string(" "), "wxDialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorLog log;
        // RegisterDocument gets the raw bytes and their size with the object name and root class
        // it must find. Each refusal is logged under the expected resource name.
        EXPECT_FALSE(qvr_xrc_detail::RegisterDocument("testbroken", "testbroken.xrc", c.doc.data(), c.doc.size(),
                                                      "test_broken", c.root));
        EXPECT_TRUE(log.Contains("Cannot load dialog resource test_broken")) << log.Joined();
    }
    ErrorLog log;
    auto win = Build(Find("dlg_new_cell"), log);
    // After five refused documents, a resource registered earlier still builds.
    EXPECT_TRUE(win);
}

// A document that parses but cannot be built (an unknown control class, a
// list subclass nobody registered) registers, but the loader refuses to
// build a half-made dialog from it.
TEST_F(DialogResources, LoaderRefusesADialogThatBuildsWithErrors)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.3.0.1\">\n";
    struct Case
    {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"test_unknown_class", "<object class=\"wxNoSuchControl\" name=\"ctrl\"/>"},
        {"test_unknown_subclass",
         "<object class=\"wxListCtrl\" name=\"ctrl\" subclass=\"noSuchListCtrl\">"
         "<style>wxLC_REPORT</style></object>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is wrapped in a titled dialog named after it. The first becomes a wxDialog
        // named test_unknown_class whose only child is an object of class wxNoSuchControl.
        const std::string doc = head + "<object class=\"wxDialog\" name=\"" + c.name + "\"><title>t</title>" +
                                c.body + "</object>\n</resource>\n";
        {
            ErrorLog log;
            // These documents register, because their object names and root classes match what
            // registration is told to find. The inner scope ends its log before the load below.
            ASSERT_TRUE(qvr_xrc_detail::RegisterDocument(c.name, (std::string(c.name) + ".xrc").c_str(),
                                                         doc.data(), doc.size(), c.name, "wxDialog"))
                << log.Joined();
        }
        ErrorLog log;
        wxDialog d;
        // Loading turns the build errors into a refusal instead of returning a dialog without its
        // children.
        EXPECT_FALSE(QvrLoadDialog(&d, m_frame, c.name));
        EXPECT_TRUE(log.Contains(std::string("Cannot load dialog resource ") + c.name)) << log.Joined();
    }
}

} // namespace
