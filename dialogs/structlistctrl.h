#pragma once
// Virtual list controls that show structure names; dialog resources create them
// by the subclass names "myListCtrl2" and "myListCtrl3".
#include <vector>

#include <wx/listctrl.h>

class CGDSScanStructure;
class CGDSStructure;

// Structure names are bytes: UTF-8 where valid, Latin-1 otherwise, so no name is lost.
wxString StructureNameToUi(const char* name);

// The virtual list of the scanned structures of the Scan Selection dialog.
class myListCtrl2 : public wxListCtrl {
public:
    myListCtrl2() = default;
    // Report view: remembers the event's item as the selected index.
    void OnItemSelected(wxListEvent& event);
    long GetSelectedIndex() const { return m_selected; }
    void SetSelectedIndex(long index) { m_selected = index; }
    // The catalogue structures shown (not owned); row n shows entry n.
    void SetScanStructures(const std::vector<CGDSScanStructure*>* structures) { m_scanStructures = structures; }
    // The name of the entry, "A" without a vector, for a null entry or one without a name.
    wxString OnGetItemText(long item, long column) const override;

protected:
    long m_selected = -1;

private:
    const std::vector<CGDSScanStructure*>* m_scanStructures = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(myListCtrl2);
};

class myListCtrl3 : public myListCtrl2 {
public:
    myListCtrl3() = default;
    // The vector shown (not owned); row n shows entry n.
    void SetStructures(const std::vector<CGDSStructure*>* structures) { m_structures = structures; }
    const std::vector<CGDSStructure*>* GetStructures() const { return m_structures; }
    // The name of the entry, "A" without a vector, for a null entry or one without a name.
    wxString OnGetItemText(long item, long column) const override;

private:
    const std::vector<CGDSStructure*>* m_structures = nullptr;

    wxDECLARE_DYNAMIC_CLASS(myListCtrl3);
};
