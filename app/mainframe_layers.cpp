// The global layers panel of the main frame: a list of (layer, datatype)
// entries of its own, independent of any document. Its selected row is the
// layer new elements are drawn on; switching an entry here switches the
// matching layer of every open document.
#include <string>

#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"
#include "dialogs/mygridactivecellrenderer.h"

namespace {

// Grid column order; kGlobColumns counts the columns and sizes both the grid and kMinWidths.
// kGlobSelected shows the active-row marker, kGlobVisible a bool cell, and kGlobColour only a
// background colour. The last two hold the numbers that lead a row back to its m_globalLayers
// entry.
enum GlobalColumn { kGlobSelected, kGlobVisible, kGlobColour, kGlobLayer, kGlobDatatype, kGlobColumns };

// A number from 0 to 256, or -1 when the user cancels. Read from the entry's
// spin control, which also holds what a test typed into it.
int AskLayerNumber(wxWindow* parent, const wxString& message)
{
    // The dialog limits the entry to 0..256 and starts at 0. Both questions in OnAddGlobalLayer
    // use this one title.
    wxNumberEntryDialog dlg(parent, message, wxString(), "Layer Properties", 0, 0, 256);
    if (dlg.ShowModal() != wxID_OK)
        return -1;
    // The first wxSpinCtrl among the dialog's children decides the result; the dialog's own
    // GetValue is used only when no child is a spin control.
    for (wxWindow* child : dlg.GetChildren())
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(child))
            return spin->GetValue();
    return int(dlg.GetValue());
}

// The grid's text is the only link from a row back to its map entry. The result is false for a
// null grid, for a row outside the grid (including -1, which means no selection) and for a cell
// that is not a whole number. In those cases layer and datatype are left untouched.
bool ReadPair(wxGrid* grid, int row, int& layer, int& datatype)
{
    if (!grid || row < 0 || row >= grid->GetNumberRows())
        return false;
    long l = 0, d = 0;
    if (!grid->GetCellValue(row, kGlobLayer).ToLong(&l) || !grid->GetCellValue(row, kGlobDatatype).ToLong(&d))
        return false;
    layer = int(l);
    datatype = int(d);
    return true;
}

// The panel's settings without the document's own 3D values and name: the
// panel never sets those, so its entries hold only defaults there.
void MergeInto(LayerStatus& target, const LayerStatus& entry)
{
    // Assign overwrites every field, so the three 3D values are saved first and put back
    // afterwards. The name is copied into a std::string rather than kept as a pointer, so it
    // survives whatever Assign does to the target's description.
    const std::int32_t order = target.m_order3D;
    const float height = target.m_height3D;
    const float zLevel = target.m_zLevel3D;
    const char* own = target.GetDescription();
    const std::string name = own ? own : "";
    const bool hadName = own != nullptr;
    target.Assign(entry);
    target.m_order3D = order;
    target.m_height3D = height;
    target.m_zLevel3D = zLevel;
    const char* given = entry.GetDescription();
    // Example: the target is named "metal1" and the entry has an empty description, so "metal1" is
    // restored. If the entry has "poly" instead, the target keeps "poly". A target that had no
    // name at all stays as Assign left it.
    if ((!given || !*given) && hadName)
        target.SetDescription(name.c_str());
}

}  // namespace

// Loads the pane from the "dlg_glob_layers" resource and then builds the grid by hand. The grid is
// put in place of the resource's placeholder, and the five panel tools are bound to the frame's
// handlers.
void CWMainFrame::BuildLayersPanel()
{
    auto* panel = new wxPanel;
    if (!QvrLoadPanel(panel, this, "dlg_glob_layers", {"glob_layers_toolbar"})) {
        // Without its resource the pane stays empty; the rest of the frame works.
        panel->Destroy();
        // An empty panel with the same name and size takes the pane's place, so the frame still
        // has a m_layersPanel to lay out.
        m_layersPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(240, 300), wxTAB_TRAVERSAL,
                                    "dlg_glob_layers");
        return;
    }
    m_layersPanel = panel;
    m_layersGrid = new wxGrid(panel, wxID_ANY, wxDefaultPosition, wxSize(40, 100), wxWANTS_CHARS | wxBORDER_NONE,
                              "grid");
    // Whole rows are selected, so the marker of column 0 follows a click anywhere in a row.
    m_layersGrid->CreateGrid(0, kGlobColumns, wxGrid::wxGridSelectRows);
    // No row or column labels are shown. Every column is read-only through its attribute, so cells
    // change only from code; the visibility cell is flipped by OnGlobalLayerClick, not by its
    // editor.
    m_layersGrid->SetRowLabelSize(0);
    m_layersGrid->SetColLabelSize(0);
    for (int c = 0; c < kGlobColumns; ++c) {
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        if (c == kGlobSelected) {
            attr->SetRenderer(new MyGridActiveCellRenderer);
        } else if (c == kGlobVisible) {
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetEditor(new wxGridCellBoolEditor);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
        m_layersGrid->SetColAttr(c, attr);
    }
    // Widths in pixels, used both as the starting size and as each column's minimal width.
    static const int kMinWidths[kGlobColumns] = {16, 24, 32, 48, 48};
    for (int c = 0; c < kGlobColumns; ++c) {
        m_layersGrid->SetColSize(c, kMinWidths[c]);
        m_layersGrid->SetColMinimalWidth(c, kMinWidths[c]);
    }
    // If the placeholder cannot take the grid, the grid is destroyed and left null, so no grid
    // events are bound. The methods below then test m_layersGrid and keep only the map up to date.
    if (!wxXmlResource::Get()->AttachUnknownControl("glob_layers_grid_placeholder", m_layersGrid, panel)) {
        m_layersGrid->Destroy();
        m_layersGrid = nullptr;
    }
    if (m_layersGrid) {
        m_layersGrid->Bind(wxEVT_GRID_SELECT_CELL, &CWMainFrame::OnGlobalLayerSelect, this);
        m_layersGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWMainFrame::OnGlobalLayerClick, this);
    }
    // The tools are bound on the panel, so they work whether or not the grid exists.
    panel->Bind(wxEVT_TOOL, &CWMainFrame::OnAllGlobalLayersVisible, this, XRCID("glob_layers_tool_all_visible"));
    panel->Bind(wxEVT_TOOL, &CWMainFrame::OnAllGlobalLayersInvisible, this, XRCID("glob_layers_tool_all_invisible"));
    panel->Bind(wxEVT_TOOL, &CWMainFrame::OnGlobalLayerProperties, this, XRCID("glob_layer_tool_properties"));
    panel->Bind(wxEVT_TOOL, &CWMainFrame::OnAddGlobalLayer, this, XRCID("glob_layer_tool_add"));
    panel->Bind(wxEVT_TOOL, &CWMainFrame::OnDeleteGlobalLayer, this, XRCID("glob_layer_tool_delete"));
    // The tool bar is realized after loading so that its tools are laid out and shown.
    if (auto* bar = wxDynamicCast(panel->FindWindow(XRCID("glob_layers_toolbar")), wxToolBar))
        bar->Realize();
}

// Adds at most one entry per (layer, datatype) key; a duplicate returns before anything changes,
// selection included. The map owns the new LayerStatus: ClearGlobalLayers and OnDeleteGlobalLayer
// delete it. Rows are appended, so they follow insertion order rather than key order.
void CWMainFrame::AddGlobalLayer(int layer, int datatype, bool select)
{
    const LayerKey key = MakeLayerKey(layer, datatype);
    if (m_globalLayers.count(key))
        return;
    LayerStatus* entry = LayerStatus::CreateDefault(layer, datatype);
    m_globalLayers.emplace(key, entry);
    if (!m_layersGrid)
        return;
    m_layersGrid->AppendRows(1);
    const int row = m_layersGrid->GetNumberRows() - 1;
    m_layersGrid->SetCellValue(row, kGlobVisible, "1");
    m_layersGrid->SetCellBackgroundColour(row, kGlobColour, entry->m_outlineColour);
    m_layersGrid->SetCellValue(row, kGlobLayer, wxString::Format("%d", layer));
    m_layersGrid->SetCellValue(row, kGlobDatatype, wxString::Format("%d", datatype));
    m_layersGrid->AutoSizeColumns(true);
    // m_selectedLayerRow is set explicitly after the cursor and selection move, so it holds the
    // new row whatever events those calls raise.
    if (select) {
        m_layersGrid->ClearSelection();
        m_layersGrid->SetGridCursor(row, kGlobSelected);
        m_layersGrid->SelectRow(row);
        m_selectedLayerRow = row;
    }
}

// Goes from the selected row's text back to its map entry. The result is null when the map is
// empty, when nothing is selected (-1), when the row cannot be read, or when the pair has no
// entry.
LayerStatus* CWMainFrame::GetSelectedGlobalLayer() const
{
    int layer = 0, datatype = 0;
    if (m_globalLayers.empty() || !ReadPair(m_layersGrid, m_selectedLayerRow, layer, datatype))
        return nullptr;
    const auto it = m_globalLayers.find(MakeLayerKey(layer, datatype));
    return it == m_globalLayers.end() ? nullptr : it->second;
}

// Frees every entry and empties the grid. The selection goes back to -1, the value that ReadPair
// rejects.
void CWMainFrame::ClearGlobalLayers()
{
    for (auto& kv : m_globalLayers)
        delete kv.second;
    m_globalLayers.clear();
    if (m_layersGrid && m_layersGrid->GetNumberRows() > 0)
        m_layersGrid->DeleteRows(0, m_layersGrid->GetNumberRows());
    m_selectedLayerRow = -1;
}

// Pushes the panel's settings into the layers with the same key in every open document that has a
// canvas. A non-null entry pushes only that one entry, and null pushes all entries. Documents
// without a matching layer are left alone. Matches are gathered first, so a drawing is stopped
// only where something will change.
void CWMainFrame::MergeGlobalLayers(const LayerStatus* entry)
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    for (wxDocument* d : manager->GetDocumentsVector()) {
        auto* doc = wxDynamicCast(d, CWBrevnorDoc);
        CWBrevnorScrWindow* canvas = doc ? doc->GetCanvas() : nullptr;
        if (!canvas)
            continue;
        LayerMap& layers = doc->GetLayerMap();
        std::vector<std::pair<LayerStatus*, const LayerStatus*>> matches;
        auto match = [&](const LayerStatus* source) {
            const auto it = layers.find(MakeLayerKey(source->m_layer, source->m_datatype));
            if (it != layers.end() && it->second)
                matches.emplace_back(it->second, source);
        };
        if (entry) {
            match(entry);
        } else {
            for (const auto& kv : m_globalLayers)
                if (kv.second)
                    match(kv.second);
        }
        if (matches.empty())
            continue;
        // The drawing reads the styles: it ends before they change.
        canvas->StopDrawing();
        for (const auto& m : matches)
            MergeInto(*m.first, *m.second);
        // Invalidated once, after all merges of this document.
        canvas->Invalidate();
    }
}

// Example: a row shows layer 5, datatype 0 and is visible. A click sets m_visible to false and
// writes "0" to the cell. Each open document's layer (5, 0) then takes the panel's settings while
// keeping its own 3D values and name.
void CWMainFrame::ToggleGlobalLayerVisible(int row)
{
    int layer = 0, datatype = 0;
    if (!ReadPair(m_layersGrid, row, layer, datatype))
        return;
    const auto it = m_globalLayers.find(MakeLayerKey(layer, datatype));
    if (it == m_globalLayers.end() || !it->second)
        return;
    LayerStatus* entry = it->second;
    entry->m_visible = !entry->m_visible;
    m_layersGrid->SetCellValue(row, kGlobVisible, entry->m_visible ? "1" : "0");
    MergeGlobalLayers(entry);
}

void CWMainFrame::SetAllGlobalLayersVisible(bool visible)
{
    for (auto& kv : m_globalLayers)
        kv.second->m_visible = visible;
    if (m_layersGrid)
        for (int r = 0; r < m_layersGrid->GetNumberRows(); ++r)
            m_layersGrid->SetCellValue(r, kGlobVisible, visible ? "1" : "0");
    // A single pass over the documents applies every entry.
    MergeGlobalLayers(nullptr);
}

void CWMainFrame::OnAllGlobalLayersVisible(wxCommandEvent&)
{
    SetAllGlobalLayersVisible(true);
}

void CWMainFrame::OnAllGlobalLayersInvisible(wxCommandEvent&)
{
    SetAllGlobalLayersVisible(false);
}

void CWMainFrame::OnGlobalLayerProperties(wxCommandEvent&)
{
    // The Properties tool opens no dialog; it reapplies the frame's display settings to the views.
    ApplyDisplaySettingsToViews();
}

void CWMainFrame::OnAddGlobalLayer(wxCommandEvent&)
{
    const int layer = AskLayerNumber(this, "Enter layer number");
    // A cancelled prompt returns -1, so it lands here too. For example, Cancel at the second
    // prompt shows "Invalid data type" and adds nothing.
    if (layer < 0 || layer > 256) {
        wxMessageBox("Invalid layer number", "Message", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const int datatype = AskLayerNumber(this, "Enter data type");
    if (datatype < 0 || datatype > 256) {
        wxMessageBox("Invalid data type", "Message", wxOK | wxICON_INFORMATION, this);
        return;
    }
    // AddGlobalLayer ignores a pair that already exists without any message.
    AddGlobalLayer(layer, datatype, true);
}

void CWMainFrame::OnDeleteGlobalLayer(wxCommandEvent&)
{
    if (!m_layersGrid || m_layersGrid->GetNumberRows() == 0 || m_selectedLayerRow < 0)
        return;
    const int row = m_selectedLayerRow;
    int layer = 0, datatype = 0;
    if (!ReadPair(m_layersGrid, row, layer, datatype))
        return;
    const auto it = m_globalLayers.find(MakeLayerKey(layer, datatype));
    if (it == m_globalLayers.end())
        return;
    // The entry is freed and erased while `row` still holds the text that located it; only then is
    // the row deleted.
    delete it->second;
    m_globalLayers.erase(it);
    m_layersGrid->DeleteRows(row, 1);
    const int rows = m_layersGrid->GetNumberRows();
    // The last row gone: the selection moves up; otherwise the next row takes its place.
    const int next = row < rows ? row : rows - 1;
    m_selectedLayerRow = next;
    if (next >= 0) {
        m_layersGrid->ClearSelection();
        m_layersGrid->SetGridCursor(next, kGlobSelected);
        m_layersGrid->SelectRow(next);
    }
}

void CWMainFrame::OnGlobalLayerSelect(wxGridEvent& event)
{
    m_selectedLayerRow = event.GetRow();
    // Skip lets the grid carry on with its own selection handling.
    event.Skip();
}

void CWMainFrame::OnGlobalLayerClick(wxGridEvent& event)
{
    m_selectedLayerRow = event.GetRow();
    // Any click records its row. Only a click in the visibility column toggles, even though the
    // whole row is then selected.
    if (event.GetCol() == kGlobVisible)
        ToggleGlobalLayerVisible(event.GetRow());
    event.Skip();
}
