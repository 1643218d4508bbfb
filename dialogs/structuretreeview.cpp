/*
 * Shows a structure's reference tree in a tree control, making items only as they are needed. Show
 * rebuilds the model and adds the root's children. Each expanding event then adds the children of
 * the item being opened. Every tree item carries its model index, which AddChildren reads back to
 * find that item's children in the model. The statistics line, or the model's error, goes to the
 * static text.
 */
#include "dialogs/structuretreeview.h"

#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "database/dbutils.h"
#include "database/gdserror.h"

namespace {

// The model item a tree item shows.
class ModelItem : public wxTreeItemData {
public:
    // The item's position in the model's Items(); the tree control owns the data once it is
    // attached to an item.
    explicit ModelItem(int index) : index(index) {}
    int index;
};

}  // namespace

void CStructureTreeView::Attach(wxTreeCtrl* tree, wxStaticText* info)
{
    m_tree = tree;
    m_info = info;
    if (m_tree)
        m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CStructureTreeView::OnExpanding, this);
}

void CStructureTreeView::Show(CGDSStructure* s, bool selectionForm)
{
    if (!s)
        return;
    // The tree is cleared before the library check, so a structure without a library leaves the
    // tree empty and the info line unchanged.
    if (m_tree)
        m_tree->DeleteAllItems();
    if (!s->GetLibrary())
        return;
    const bool built = m_model.Build(s);
    if (m_tree && !m_model.Items().empty()) {
        const wxTreeItemId root = m_tree->AddRoot(TextFromBytes(m_model.ItemText(0).c_str()), -1, -1, new ModelItem(0));
        // The root gets an expand button before AddChildren fills its first level.
        if (m_model.Items()[0].childCount > 0) {
            m_tree->SetItemHasChildren(root, true);
            AddChildren(root);
            m_tree->Expand(root);
        }
    }
    wxString line;
    if (!built) {
        line = TextFromBytes(m_model.Error().c_str());
    } else {
        StructTotals totals;
        int depth = 1;
        try {
            // GetStatistics may throw CGDSError; the catch below shows the message in place of the
            // line.
            s->GetStatistics(totals, nullptr, &depth);
            line = TextFromBytes(StructureStatisticsLine(m_model, totals, selectionForm).c_str());
        } catch (const CGDSError& e) {
            line = TextFromBytes(e.GetMessage().c_str());
        }
    }
    if (m_info)
        m_info->SetLabel(line);
}

wxString CStructureTreeView::InfoText() const
{
    return m_info ? m_info->GetLabel() : wxString();
}

void CStructureTreeView::OnExpanding(wxTreeEvent& event)
{
    AddChildren(event.GetItem());
    // Skip lets the tree control go on with its own expansion.
    event.Skip();
}

void CStructureTreeView::AddChildren(const wxTreeItemId& id)
{
    auto* data = id.IsOk() ? dynamic_cast<ModelItem*>(m_tree->GetItemData(id)) : nullptr;
    // An item that already has children was filled before, at Show or at an earlier expansion;
    // filling it again would add duplicates.
    if (!data || data->index < 0 || size_t(data->index) >= m_model.Items().size() ||
        m_tree->GetChildrenCount(id, false) > 0)
        return;
    const CStructureTree::Item& item = m_model.Items()[size_t(data->index)];
    // A model item's children are consecutive items: firstChild 5 with childCount 3 appends items
    // 5, 6 and 7.
    for (int c = item.firstChild; c < item.firstChild + item.childCount; ++c) {
        const wxTreeItemId child =
            m_tree->AppendItem(id, TextFromBytes(m_model.ItemText(c).c_str()), -1, -1, new ModelItem(c));
        // Only the button is set here; a child's own children wait for that child's expansion.
        if (m_model.Items()[size_t(c)].childCount > 0)
            m_tree->SetItemHasChildren(child, true);
    }
}
