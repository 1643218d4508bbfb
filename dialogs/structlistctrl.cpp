/*
 * Supplies the row texts of the two virtual structure lists and tracks the report-view selection
 * of the first; each row's text is read from a borrowed vector when the row is drawn.
 */
#include "dialogs/structlistctrl.h"

#include <cstring>

#include "database/dbutils.h"
#include "database/gdsstructure.h"
#include "formats/scancatalogue.h"

wxIMPLEMENT_DYNAMIC_CLASS(myListCtrl2, wxListCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(myListCtrl3, myListCtrl2);

wxString StructureNameToUi(const char* name)
{
    return TextFromBytes(name);
}

void myListCtrl2::OnItemSelected(wxListEvent& event)
{
    // Outside report view, the remembered index is left unchanged.
    if (!HasFlag(wxLC_REPORT))
        return;
    const long item = event.GetIndex();
    if (item >= 0 && item < GetItemCount())
        m_selected = item;
}

wxString myListCtrl2::OnGetItemText(long item, long) const
{
    // Out-of-range rows and a missing vector fall back to "A" rather than indexing past the end.
    if (!m_scanStructures || item < 0 || size_t(item) >= m_scanStructures->size())
        return "A";
    const CGDSScanStructure* s = (*m_scanStructures)[size_t(item)];
    const char* name = s ? s->GetName() : nullptr;
    return name ? StructureNameToUi(name) : wxString("A");
}

wxString myListCtrl3::OnGetItemText(long item, long) const
{
    if (!m_structures || item < 0 || size_t(item) >= m_structures->size())
        return "A";
    const CGDSStructure* s = (*m_structures)[size_t(item)];
    const char* name = s ? s->GetName() : nullptr;
    return name ? StructureNameToUi(name) : wxString("A");
}
