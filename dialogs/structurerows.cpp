/*
 * Keeps the named structures shown in a virtual list control and the title line that counts them.
 * Fill rebuilds the rows, At and RowOf map between rows and structures, and Select, Remember and
 * Selected keep the control's remembered index in step with the shown selection.
 */
#include "dialogs/structurerows.h"

#include <algorithm>

#include <wx/stattext.h>

#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"

void CStructureRows::Attach(myListCtrl3* list, wxStaticText* title)
{
    m_list = list;
    m_title = title;
}

void CStructureRows::Fill(const std::vector<CGDSStructure*>& all)
{
    // m_shown is cleared even without a list, so At and RowOf then find nothing.
    m_shown.clear();
    if (!m_list)
        return;
    m_list->ClearAll();
    m_list->SetSelectedIndex(-1);
    // An empty input leaves the control without a column, so Fill({}) only clears.
    if (all.empty())
        return;
    for (CGDSStructure* s : all)
        if (s && s->GetName())
            m_shown.push_back(s);
    m_list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
    // The control reads names from m_shown whenever it draws. m_shown must not change without the
    // item count being set again.
    m_list->SetStructures(&m_shown);
    m_list->SetItemCount(long(m_shown.size()));
    m_list->SetColumnWidth(0, 2 * m_list->GetClientSize().x);
}

CGDSStructure* CStructureRows::At(long row) const
{
    return row >= 0 && size_t(row) < m_shown.size() ? m_shown[size_t(row)] : nullptr;
}

long CStructureRows::RowOf(const CGDSStructure* s) const
{
    if (!s)
        return -1;
    auto it = std::find(m_shown.begin(), m_shown.end(), s);
    return it == m_shown.end() ? -1 : long(it - m_shown.begin());
}

long CStructureRows::Selected() const
{
    return m_list ? m_list->GetSelectedIndex() : -1;
}

void CStructureRows::Select(long row)
{
    // Out-of-range rows, including -1, leave both the selection and the remembered index
    // unchanged.
    if (!m_list || row < 0 || row >= m_list->GetItemCount())
        return;
    // m_selecting is true only while this call changes the control's state.
    m_selecting = true;
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
    m_list->SetSelectedIndex(row);
    m_selecting = false;
}

void CStructureRows::Remember(long row)
{
    if (m_list && row >= 0 && row < m_list->GetItemCount())
        m_list->SetSelectedIndex(row);
}

wxString CStructureRows::TitleText() const
{
    // With nothing selected, Selected() is -1 and shows as #0. For example, 12 rows with row 4
    // selected read "Structures:12 (#5)".
    return wxString::Format("  Structures:%d (#%u)", m_list ? int(m_list->GetItemCount()) : 0,
                            unsigned(Selected() + 1));
}

void CStructureRows::UpdateTitle()
{
    if (m_title)
        m_title->SetLabel(TitleText());
}

void CStructureRows::RefreshNames()
{
    if (m_list)
        m_list->Refresh();
}
