#pragma once
// The Load Selection dialog: after a file was read the user picks the
// structure to show; statistics and the (layer, datatype) pairs below the
// highlighted structure on request.
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>

class CGDSStructure;
class myListCtrl3;

class CDlgLoadSelection : public wxDialog {
public:
    explicit CDlgLoadSelection(wxWindow* parent = nullptr);
    ~CDlgLoadSelection() override;
    // False when the resource could not be loaded (the dialog must not be shown).
    bool IsLoaded() const { return m_loaded; }

    // Before showing: the structures read (not owned) and the scan stage's choice.
    void SetStructures(const std::vector<CGDSStructure*>* structures) { m_structures = structures; }
    void SetPreselectedName(const std::string& name) { m_preselected = name; }
    // Fills the list and chooses the preselected (else the first) structure.
    // The caller runs it before ShowModal, so the choice exists however the
    // dialog is answered.
    void Prepare();

    CGDSStructure* GetChosenStructure() const { return m_chosen; }
    // What selecting row `index` of the list does.
    void SelectRow(long index);
    void SetShowLayersInfo(bool on);
    // The texts shown, for tests.
    wxString GetInfoText() const;
    wxString GetLayersTitle() const;
    wxString GetStructuresTitle() const;
    std::vector<wxString> GetLayerLines() const;

private:
    void FillList();
    void UpdateInfo(CGDSStructure* s);
    void UpdateStructuresTitle();
    void ClearLayerTable();
    CGDSStructure* ShownAt(long index) const;
    void OnSelectStructure(wxListEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnShowLayersInfo(wxCommandEvent& event);

    bool m_loaded = false;
    const std::vector<CGDSStructure*>* m_structures = nullptr;
    std::unique_ptr<unsigned char[][257]> m_layerTable;
    bool m_showLayersInfo = false;
    myListCtrl3* m_list = nullptr;
    std::vector<CGDSStructure*> m_shown;
    CGDSStructure* m_chosen = nullptr;
    std::string m_preselected;

    wxDECLARE_EVENT_TABLE();
};
