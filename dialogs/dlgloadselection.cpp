/*
 * Drives the load-selection dialog: Prepare lists every named structure under a cancelable
 * progress dialog, then picks the preselected name or else the first row. Selecting a row and
 * toggling the layers checkbox both read the chosen structure back from the list's selected index,
 * then rewrite the info text and the (layer, datatype) lines. The layer table is scratch for
 * UpdateInfo; it is allocated on first use and freed when the dialog ends.
 */
#include "dialogs/dlgloadselection.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "formats/loadservices.h"

wxBEGIN_EVENT_TABLE(CDlgLoadSelection, wxDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("list_strucs3"), CDlgLoadSelection::OnSelectStructure)
    EVT_BUTTON(wxID_OK, CDlgLoadSelection::OnOK)
    EVT_BUTTON(wxID_CANCEL, CDlgLoadSelection::OnCancel)
    EVT_CHECKBOX(XRCID("check_show_layers_info"), CDlgLoadSelection::OnShowLayersInfo)
wxEND_EVENT_TABLE()

CDlgLoadSelection::CDlgLoadSelection(wxWindow* parent)
{
    // m_list stays null when loading fails; the methods that use the list check it first.
    m_loaded = QvrLoadDialog(this, parent, "dlgloadselection");
    if (m_loaded)
        m_list = wxDynamicCast(FindWindow(XRCID("list_strucs3")), myListCtrl3);
}

CDlgLoadSelection::~CDlgLoadSelection() = default;

void CDlgLoadSelection::ClearLayerTable()
{
    // One row per layer 0..255 and one column per datatype -1..255, stored at datatype + 1; it is
    // allocated again after OnOK or OnCancel freed it.
    if (!m_layerTable)
        m_layerTable.reset(new unsigned char[256][257]);
    std::memset(m_layerTable.get(), 0, 256 * 257);
}

CGDSStructure* CDlgLoadSelection::ShownAt(long index) const
{
    // Maps a list row to the structure shown there; a row outside m_shown, such as -1 for no
    // selection, gives null.
    return index >= 0 && size_t(index) < m_shown.size() ? m_shown[size_t(index)] : nullptr;
}

void CDlgLoadSelection::Prepare()
{
    ClearLayerTable();
    m_showLayersInfo = false;
    if (auto* cb = wxDynamicCast(FindWindow(XRCID("check_show_layers_info")), wxCheckBox))
        cb->SetValue(false);
    m_shown.clear();
    m_chosen = nullptr;
    if (!m_list)
        return;
    ILoadFrame* frame = GetLoadFrame();
    if (frame) {
        frame->DestroyProgressDialog();
        frame->CreateProgressDialog("Init Loading", "Wait, while loading data or press [Cancel]");
    }
    // With no structures FillList is skipped, m_shown stays empty, nothing is chosen and
    // UpdateInfo returns at once.
    if (m_structures && !m_structures->empty())
        FillList();
    if (frame)
        frame->DestroyProgressDialog();  // also when there was nothing to list
    // The first shown structure whose name matches exactly is selected both in the control's state
    // and in its own selected index.
    if (!m_preselected.empty()) {
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (std::strcmp(m_shown[i]->GetName(), m_preselected.c_str()) == 0) {
                m_chosen = m_shown[i];
                m_list->SetItemState(long(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                m_list->SetSelectedIndex(long(i));
                break;
            }
    }
    UpdateStructuresTitle();
    // Without a match the first row becomes the choice, so OK has a structure whenever any was
    // listed.
    if (!m_chosen && !m_shown.empty()) {
        m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_list->SetSelectedIndex(0);
        m_chosen = m_shown.front();
    }
    UpdateInfo(m_chosen);
}

void CDlgLoadSelection::FillList()
{
    ILoadFrame* frame = GetLoadFrame();
    const size_t n = m_structures->size();
    for (size_t i = 0; i < n; ++i) {
        CGDSStructure* s = (*m_structures)[i];
        // Null and unnamed structures are left out, so list rows index m_shown, not m_structures.
        if (s && s->GetName())
            m_shown.push_back(s);
        // Progress is i as a percentage of n (n = 200, i = 50 reports 25); a refused update the
        // user does not resume stops listing with what was gathered so far.
        if (frame && !frame->UpdateProgress(int(100 * i / n)) && !frame->AskResumeProgress())
            break;
    }
    m_list->ClearAll();
    m_list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
    // The control is given the address of m_shown, and the row count is taken from its size.
    m_list->SetStructures(&m_shown);
    m_list->SetItemCount(long(m_shown.size()));
    m_list->SetColumnWidth(0, 2 * m_list->GetClientSize().x);
}

void CDlgLoadSelection::UpdateStructuresTitle()
{
    if (auto* t = wxDynamicCast(FindWindow(XRCID("load_structs_title")), wxStaticText)) {
        const long sel = m_list ? m_list->GetSelectedIndex() : -1;
        // The number after # is the selected index plus one: no selection (-1) shows #0 and row 0
        // shows #1.
        t->SetLabel(wxString::Format("  Structures:%d (#%u)", m_list ? int(m_list->GetItemCount()) : 0,
                                     unsigned(sel + 1)));
    }
}

void CDlgLoadSelection::UpdateInfo(CGDSStructure* s)
{
    if (!s)
        return;
    ClearLayerTable();
    StructTotals t;
    int levels = 1;
    // Statistics are gathered only while layer info is shown; otherwise t is not read and levels
    // stays 1.
    if (m_showLayersInfo)
        s->GetStatistics(t, m_layerTable.get(), &levels);
    wxListBox* box = wxDynamicCast(FindWindow(XRCID("list_layers")), wxListBox);
    if (box)
        box->Clear();
    wxString info;
    unsigned count = 0;
    if (m_showLayersInfo) {
        for (int layer = 0; layer < 256; ++layer)
            for (int dt = -1; dt < 256; ++dt)
                if (m_layerTable[layer][dt + 1]) {
                    if (box)
                        box->Append(wxString::Format("%d     %d", layer, dt));
                    ++count;
                }
        // Zero counts are left out, so only the element kinds present appear in the text.
        auto add = [&info](const char* fmt, long long v) {
            if (v)
                info += wxString::Format(fmt, v);
        };
        if (levels > 1)
            info += wxString::Format("%u hier.levels ", unsigned(levels));
        add(" %lld arefs, ", t.arefs);
        add(" %lld srefs, ", t.srefs);
        add(" %lld boundaries, ", t.boundaries);
        add(" %lld boxes, ", t.boxes);
        add(" %lld texts, ", t.texts);
        add(" %lld paths, ", t.paths);
        add("\n %lld num_xy_pairs ", t.vertices);
    }
    if (auto* st = wxDynamicCast(FindWindow(XRCID("load_strucs_info")), wxStaticText))
        st->SetLabel(info);
    if (auto* lt = wxDynamicCast(FindWindow(XRCID("load_layers_dtypes_title")), wxStaticText))
        lt->SetLabel(count ? wxString::Format("LayerNumbers  DataTypes:%u", count) : wxString("LayerNumbers  DataTypes:"));
}

void CDlgLoadSelection::SelectRow(long index)
{
    // An index outside the list keeps the current selection; the choice is then read back from the
    // list, so it matches what the list selects.
    if (m_list && index >= 0 && index < m_list->GetItemCount())
        m_list->SetSelectedIndex(index);
    ClearLayerTable();
    UpdateStructuresTitle();
    wxBusyCursor busy;
    m_chosen = ShownAt(m_list ? m_list->GetSelectedIndex() : -1);
    UpdateInfo(m_chosen);
}

void CDlgLoadSelection::SetShowLayersInfo(bool on)
{
    if (auto* cb = wxDynamicCast(FindWindow(XRCID("check_show_layers_info")), wxCheckBox))
        cb->SetValue(on);
    m_showLayersInfo = on;
    wxBusyCursor busy;
    ClearLayerTable();
    m_chosen = ShownAt(m_list ? m_list->GetSelectedIndex() : -1);
    UpdateInfo(m_chosen);
}

void CDlgLoadSelection::OnSelectStructure(wxListEvent& event)
{
    // The list control gets the event before SelectRow reads its selected index.
    if (m_list)
        m_list->OnItemSelected(event);
    SelectRow(m_list ? m_list->GetSelectedIndex() : -1);
}

void CDlgLoadSelection::OnShowLayersInfo(wxCommandEvent& event)
{
    SetShowLayersInfo(event.IsChecked());
}

void CDlgLoadSelection::OnOK(wxCommandEvent&)
{
    // The table is freed before the modal run ends; a later Prepare or UpdateInfo allocates it
    // again.
    m_layerTable.reset();
    EndModal(wxID_OK);
}

void CDlgLoadSelection::OnCancel(wxCommandEvent&)
{
    m_layerTable.reset();
    EndModal(wxID_CANCEL);
}

wxString CDlgLoadSelection::GetInfoText() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("load_strucs_info")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

wxString CDlgLoadSelection::GetLayersTitle() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("load_layers_dtypes_title")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

wxString CDlgLoadSelection::GetStructuresTitle() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("load_structs_title")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

// Lines come in the order UpdateInfo appended them: layer ascending, then datatype.
std::vector<wxString> CDlgLoadSelection::GetLayerLines() const
{
    std::vector<wxString> out;
    if (auto* box = wxDynamicCast(FindWindow(XRCID("list_layers")), wxListBox))
        for (unsigned i = 0; i < box->GetCount(); ++i)
            out.push_back(box->GetString(i));
    return out;
}
