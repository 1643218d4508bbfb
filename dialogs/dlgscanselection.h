#pragma once
// The Scan Selection dialog (stage 2 of a load with scanning): lists the structures the
// pre-scan found, filtered to roots or to non-empty ones, and shows for the highlighted
// structure the hierarchy below it, a summary of what lies there and the (layer,
// datatype) pairs used. "Continue" hands the chosen structure to the loader, which reads
// only it and what lies below it; "Cancel" abandons the load.
#include <cstdint>
#include <set>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "database/layerstatus.h"

class CGDSScanStructure;
class myListCtrl2;
class wxTreeCtrl;

class CDlgScanSelection : public wxDialog {
public:
    explicit CDlgScanSelection(wxWindow* parent = nullptr);
    ~CDlgScanSelection() override;
    // False when the resource could not be loaded (the dialog must not be shown).
    bool IsLoaded() const { return m_loaded; }

    // Before showing: the scanned structures in file order (not owned).
    void SetStructures(const std::vector<CGDSScanStructure*>* structures) { m_structures = structures; }
    // The work of the dialog's start: the switches off, the list filled, its first
    // structure chosen and shown. The caller runs it before ShowModal, so the choice
    // exists however the dialog is answered.
    void Prepare();

    // The structure most recently picked from the list (a filter change that hides it
    // keeps it); null while none was.
    CGDSScanStructure* GetChosen() const { return m_chosen; }

    // What the controls do (the check boxes follow).
    void SelectRow(long index);
    void SetRootsOnly(bool on);
    void SetIncludeEmpty(bool on);
    void SetShowHierarchy(bool on);
    void SetShowSummary(bool on);

    // What is shown, for tests.
    const std::vector<CGDSScanStructure*>& GetListed() const { return m_filtered; }
    wxString GetStructuresTitle() const;
    wxString GetInfoText() const;
    wxString GetLayersTitle() const;
    std::vector<wxString> GetLayerLines() const;
    // The tree as lines: two blanks of indent per level, then the item's text.
    std::vector<wxString> GetTreeLines() const;

private:
    void FillList();
    void UpdateTitle();
    // Selects the row (also on screen) and makes its structure the chosen one; false for
    // a row outside the list.
    bool PickRow(long index);
    // Refills the list when asked, picks the row and shows the chosen structure.
    void Refresh(long index, bool refill);
    void ShowStructureInfo(const CGDSScanStructure* s);
    CGDSScanStructure* FetchChosen();
    void OnListSelected(wxListEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnRootsOnly(wxCommandEvent& event);
    void OnEmptyAlso(wxCommandEvent& event);
    void OnShowHier(wxCommandEvent& event);
    void OnShowElSum(wxCommandEvent& event);
    void SetCheck(const char* name, bool on);

    bool m_loaded = false;
    const std::vector<CGDSScanStructure*>* m_structures = nullptr;
    // The (layer, datatype) pairs used below the structure shown, in key order.
    std::set<LayerKey> m_pairs;
    bool m_rootsOnly = false;
    bool m_includeEmpty = false;
    bool m_showHierarchy = false;
    bool m_showSummary = false;
    myListCtrl2* m_list = nullptr;
    std::vector<CGDSScanStructure*> m_filtered;
    CGDSScanStructure* m_chosen = nullptr;
    // Set while the dialog itself selects a row: the selection event that follows is
    // already handled.
    bool m_selecting = false;

    wxDECLARE_EVENT_TABLE();
};
