/*
 * Loads the dialog from its resource, keeps a filtered copy of the scanned structures for the
 * list, and shows the selected structure's tree, statistics and (layer, datatype) pairs. Prepare
 * resets the switches and fills the list under a progress dialog, then picks row 0. The filter
 * boxes refill the list, while the display boxes only redraw the information. Every selection goes
 * through PickRow and FetchChosen, so m_chosen follows the list, and m_selecting stops the
 * selection event the dialog causes from repeating that work.
 */
#include "dialogs/dlgscanselection.h"

#include <cinttypes>
#include <functional>

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/gdserror.h"
#include "database/structuretree.h"
#include "dialogs/structlistctrl.h"
#include "formats/loadservices.h"
#include "formats/scancatalogue.h"

wxBEGIN_EVENT_TABLE(CDlgScanSelection, wxDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("list_strucs2"), CDlgScanSelection::OnListSelected)
    EVT_BUTTON(wxID_OK, CDlgScanSelection::OnOK)
    EVT_BUTTON(wxID_CANCEL, CDlgScanSelection::OnCancel)
    EVT_CHECKBOX(XRCID("check_roots_only"), CDlgScanSelection::OnRootsOnly)
    EVT_CHECKBOX(XRCID("check_empty_also"), CDlgScanSelection::OnEmptyAlso)
    EVT_CHECKBOX(XRCID("check_show_hier"), CDlgScanSelection::OnShowHier)
    EVT_CHECKBOX(XRCID("check_show_el_sum"), CDlgScanSelection::OnShowElSum)
wxEND_EVENT_TABLE()

namespace {

// Destroys the main frame's progress dialog when it goes out of scope: an
// application-modal progress dialog left up keeps every other window disabled.
struct ProgressGuard {
    // May be null, and the destructor then does nothing.
    ILoadFrame* frame;
    ~ProgressGuard()
    {
        if (frame)
            frame->DestroyProgressDialog();
    }
};

}  // namespace

CDlgScanSelection::CDlgScanSelection(wxWindow* parent)
{
    // The list is looked up only when the resource loaded; otherwise m_list stays null and most
    // methods return early.
    m_loaded = QvrLoadDialog(this, parent, "dlgscanselection");
    if (m_loaded)
        m_list = wxDynamicCast(FindWindow(XRCID("list_strucs2")), myListCtrl2);
}

CDlgScanSelection::~CDlgScanSelection() = default;

// A box missing from the resource is skipped. wxCheckBox::SetValue sends no event, so the handlers
// are not called back.
void CDlgScanSelection::SetCheck(const char* name, bool on)
{
    if (auto* cb = wxDynamicCast(FindWindow(XRCID(name)), wxCheckBox))
        cb->SetValue(on);
}

void CDlgScanSelection::Prepare()
{
    m_rootsOnly = m_includeEmpty = m_showHierarchy = m_showSummary = false;
    m_pairs.clear();
    SetCheck("check_roots_only", false);
    SetCheck("check_empty_also", false);
    SetCheck("check_show_hier", false);
    SetCheck("check_show_el_sum", false);
    m_filtered.clear();
    // Cleared so that a list that stays empty leaves no chosen structure.
    m_chosen = nullptr;
    ILoadFrame* frame = GetLoadFrame();
    {
        // The scan's progress dialog gives way to this stage's, and that one goes on every
        // path: the dialog must not be shown under either.
        ProgressGuard guard{frame};
        if (!m_list)
            return;
        m_list->SetCursor(wxCursor(wxCURSOR_HAND));
        if (frame) {
            frame->DestroyProgressDialog();
            frame->CreateProgressDialog("Init Scanning (Stage 2)", "Wait while data are prepared or press [Cancel]",
                                        this);
        }
        // No structures: the list stays blank, and the guard still removes the progress dialog.
        if (!m_structures || m_structures->empty())
            return;
        FillList();
    }
    UpdateTitle();
    // When the filters keep nothing, the first structure in file order is shown without being
    // chosen, so m_chosen stays null.
    if (!m_filtered.empty())
        Refresh(0, false);
    else
        ShowStructureInfo(m_structures->front());
}

void CDlgScanSelection::FillList()
{
    ILoadFrame* frame = GetLoadFrame();
    m_filtered.clear();
    const size_t n = m_structures->size();
    for (size_t i = 0; i < n; ++i) {
        CGDSScanStructure* s = (*m_structures)[i];
        // Null or unnamed entries are never listed, whatever the filters.
        if (!s || !s->HasName())
            continue;
        if ((!m_rootsOnly || s->IsRoot()) && (m_includeEmpty || !s->IsEmpty()))
            m_filtered.push_back(s);
        // The percentage is computed in 64 bits, e.g. i = 3, n = 7 gives 42. When the user
        // declines to resume, the loop stops and the list holds only what was filtered up to then.
        if (frame && !frame->UpdateProgress(int(uint64_t(i) * 100 / n)) && !frame->AskResumeProgress())
            break;
    }
    m_list->ClearAll();
    m_list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
    // The list gets the address of m_filtered, not a copy, and a row count taken from it; any
    // change to m_filtered has to be followed by these calls again.
    m_list->SetScanStructures(&m_filtered);
    m_list->SetItemCount(long(m_filtered.size()));
    m_list->SetSelectedIndex(-1);
    m_list->SetColumnWidth(0, int(m_list->GetClientSize().x * 1.3));
}

void CDlgScanSelection::UpdateTitle()
{
    if (auto* t = wxDynamicCast(FindWindow(XRCID("strucs_title")), wxStaticText)) {
        const long sel = m_list ? m_list->GetSelectedIndex() : -1;
        // Shows the row count and the selected row counted from 1; with no selection, sel is -1,
        // giving e.g. "Structures:12 (#0)".
        t->SetLabel(wxString::Format("  Structures:%d (#%u)", m_list ? int(m_list->GetItemCount()) : 0,
                                     unsigned(sel + 1)));
    }
}

CGDSScanStructure* CDlgScanSelection::FetchChosen()
{
    const long index = m_list ? m_list->GetSelectedIndex() : -1;
    // An index outside m_filtered leaves m_chosen untouched and answers null; this is why a filter
    // that hides the chosen structure keeps it.
    if (m_structures && index >= 0 && size_t(index) < m_filtered.size())
        m_chosen = m_filtered[size_t(index)];
    else
        return nullptr;
    return m_chosen;
}

bool CDlgScanSelection::PickRow(long index)
{
    if (!m_list || index < 0 || index >= m_list->GetItemCount())
        return false;
    m_list->SetSelectedIndex(index);
    // OnListSelected, which SetItemState triggers, returns at once while this is set.
    m_selecting = true;
    m_list->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_selecting = false;
    UpdateTitle();
    // True only when the row maps to a listed structure.
    return FetchChosen() != nullptr;
}

void CDlgScanSelection::SelectRow(long index)
{
    wxBusyCursor busy;
    if (PickRow(index))
        ShowStructureInfo(m_chosen);
}

void CDlgScanSelection::Refresh(long index, bool refill)
{
    if (!m_list)
        return;
    m_pairs.clear();
    if (refill)
        m_list->ClearAll();
    if (!m_structures)
        return;
    if (refill)
        FillList();
    UpdateTitle();
    // When a refill leaves fewer rows, PickRow fails and the earlier m_chosen is shown again.
    PickRow(index);
    m_list->SetCursor(wxCursor(wxCURSOR_HAND));
    if (m_chosen)
        ShowStructureInfo(m_chosen);
}

void CDlgScanSelection::SetRootsOnly(bool on)
{
    SetCheck("check_roots_only", on);
    m_rootsOnly = on;
    // Each filter change refills the list and starts again at row 0.
    Refresh(0, true);
}

void CDlgScanSelection::SetIncludeEmpty(bool on)
{
    SetCheck("check_empty_also", on);
    m_includeEmpty = on;
    Refresh(0, true);
}

void CDlgScanSelection::SetShowHierarchy(bool on)
{
    SetCheck("check_show_hier", on);
    m_showHierarchy = on;
    wxBusyCursor busy;
    // The display switches keep the current row and do not refill the list.
    Refresh(m_list ? m_list->GetSelectedIndex() : -1, false);
}

void CDlgScanSelection::SetShowSummary(bool on)
{
    SetCheck("check_show_el_sum", on);
    m_showSummary = on;
    wxBusyCursor busy;
    Refresh(m_list ? m_list->GetSelectedIndex() : -1, false);
}

void CDlgScanSelection::ShowStructureInfo(const CGDSScanStructure* s)
{
    auto* tree = wxDynamicCast(FindWindow(XRCID("hier_tree")), wxTreeCtrl);
    if (!tree || !s)
        return;
    SetCursor(wxCursor(wxCURSOR_WAIT));
    tree->DeleteAllItems();
    ScanHierarchy hier;
    ScanTotals totals;
    m_pairs.clear();
    try {
        // The hierarchy and statistics are built only when their switch is on; otherwise the tree
        // shows the structure alone and the summary label is left empty.
        if (m_showHierarchy)
            s->BuildHierarchy(hier);
        if (m_showSummary)
            s->GetStatistics(totals, &m_pairs);
    } catch (const CGDSError& e) {
        // The scan refuses cycles; a catalogue that still holds one shows its root only.
        wxLogMessage("Error:%s\n", e.GetMessage().c_str());
        // Only the hierarchy is reset; totals and m_pairs keep whatever they already held.
        hier = ScanHierarchy();
    }
    auto label = [](const ScanTreeItem& item) {
        wxString text = StructureNameToUi(item.structure->GetName());
        // A structure placed more than once gets its count, e.g. "NAME (3)".
        if (item.count > 1)
            text += wxString::Format(" (%" PRIu64 ")", item.count);
        return text;
    };
    if (hier.items.empty())
        hier.items.push_back({-1, s, 1});
    std::vector<wxTreeItemId> ids(hier.items.size());
    for (size_t i = 0; i < hier.items.size(); ++i) {
        const ScanTreeItem& item = hier.items[i];
        // Each item's parent index must come before the item itself, because the parent's tree id
        // is read from ids; a negative parent makes the root.
        ids[i] = item.parent < 0 ? tree->AddRoot(label(item)) : tree->AppendItem(ids[size_t(item.parent)], label(item));
    }
    wxString info;
    if (m_showSummary) {
        HierarchyFigures f;
        f.arrivals = hier.referencesVisited;
        f.deepest = int(hier.deepestLevel);
        f.arefs = totals.arefs;
        f.srefs = totals.srefs;
        f.boundaries = totals.boundaries;
        f.boxes = totals.boxes;
        f.texts = totals.texts;
        f.paths = totals.paths;
        f.xyPairs = totals.xyPairs;
        info = HierarchyStatisticsLine(f, false);
    }
    auto* summary = wxDynamicCast(FindWindow(XRCID("scan_strucs_info")), wxStaticText);
    if (!summary)
        return;
    summary->SetLabel(info);
    if (auto* box = wxDynamicCast(FindWindow(XRCID("list_layers")), wxListBox)) {
        box->Clear();
        wxArrayString lines;
        // The set gives the lines in key order, each as "layer     datatype".
        for (LayerKey key : m_pairs) {
            int32_t layer, datatype;
            SplitLayerKey(key, layer, datatype);
            lines.Add(wxString::Format("%d     %d", int(layer), int(datatype)));
        }
        if (!lines.empty())
            box->Append(lines);
    }
    if (auto* t = wxDynamicCast(FindWindow(XRCID("scan_layers_dtypes_title")), wxStaticText))
        t->SetLabel(wxString::Format("  LayerNumbers  DataTypes:%u", unsigned(m_pairs.size())));
    SetCursor(wxCursor(wxCURSOR_HAND));
}

void CDlgScanSelection::OnListSelected(wxListEvent& event)
{
    // Skipped while the dialog selects the row itself, whose follow-up PickRow already does.
    if (m_selecting || !m_list)
        return;
    // The list handles the event first; FetchChosen then reads its selected index.
    m_list->OnItemSelected(event);
    m_pairs.clear();
    UpdateTitle();
    wxBusyCursor busy;
    if (CGDSScanStructure* s = FetchChosen())
        ShowStructureInfo(s);
}

void CDlgScanSelection::OnRootsOnly(wxCommandEvent& event)
{
    SetRootsOnly(event.IsChecked());
}

void CDlgScanSelection::OnEmptyAlso(wxCommandEvent& event)
{
    SetIncludeEmpty(event.IsChecked());
}

void CDlgScanSelection::OnShowHier(wxCommandEvent& event)
{
    SetShowHierarchy(event.IsChecked());
}

void CDlgScanSelection::OnShowElSum(wxCommandEvent& event)
{
    SetShowSummary(event.IsChecked());
}

void CDlgScanSelection::OnOK(wxCommandEvent&)
{
    SetCursor(wxCursor(wxCURSOR_WAIT));
    // m_chosen is kept, so the caller can still read it after the modal loop ends.
    m_pairs.clear();
    EndModal(wxID_OK);
}

void CDlgScanSelection::OnCancel(wxCommandEvent&)
{
    SetCursor(wxCursor(wxCURSOR_WAIT));
    m_pairs.clear();
    EndModal(wxID_CANCEL);
}

wxString CDlgScanSelection::GetStructuresTitle() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("strucs_title")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

wxString CDlgScanSelection::GetInfoText() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("scan_strucs_info")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

wxString CDlgScanSelection::GetLayersTitle() const
{
    auto* st = wxDynamicCast(FindWindow(XRCID("scan_layers_dtypes_title")), wxStaticText);
    return st ? st->GetLabel() : wxString();
}

std::vector<wxString> CDlgScanSelection::GetLayerLines() const
{
    std::vector<wxString> out;
    if (auto* box = wxDynamicCast(FindWindow(XRCID("list_layers")), wxListBox))
        for (unsigned i = 0; i < box->GetCount(); ++i)
            out.push_back(box->GetString(i));
    return out;
}

std::vector<wxString> CDlgScanSelection::GetTreeLines() const
{
    std::vector<wxString> out;
    auto* tree = wxDynamicCast(FindWindow(XRCID("hier_tree")), wxTreeCtrl);
    if (!tree || !tree->GetRootItem().IsOk())
        return out;
    // Depth-first with two blanks per level, e.g. a grandchild gets four; std::function lets the
    // lambda call itself.
    std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& id, int depth) {
        out.push_back(wxString(' ', size_t(2 * depth)) + tree->GetItemText(id));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(id, cookie); c.IsOk(); c = tree->GetNextChild(id, cookie))
            walk(c, depth + 1);
    };
    walk(tree->GetRootItem(), 0);
    return out;
}
