#pragma once
// The modeless "Structure Selection" dialog of a canvas (Settings > Structures, Ctrl+R,
// and the "Choose..." buttons of Go to Location and Extract Layout): makes a structure of
// the file the active top structure, at the click on its row ("Instant click view") or
// with OK, and shows its reference tree and statistics. The canvas makes it at the first
// request and keeps it, hidden between showings, until the canvas goes.
#include <memory>

#include "dialogs/structuredialog.h"
#include "dialogs/structuretreeview.h"

class wxListEvent;

class CWDlgSwitchStructures : public CStructureDialog {
public:
    CWDlgSwitchStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document);

    // What a click on a row does: while the canvas draws only the selection moves;
    // otherwise the tree and statistics of its structure, and with instant click view
    // the switch.
    void ClickRow(long row);
    // What OK does: hidden, and the selected row's structure made active when it is not.
    void Accept();

    long GetSelection() const { return m_selection; }
    bool IsInstantClick() const { return m_instant; }
    bool IsFitView() const { return m_fit; }
    const CStructureTreeView& Tree() const { return m_tree; }

private:
    // A hidden dialog is initialised anew (both boxes ticked again, the active row and its
    // tree); a shown one selects the active row again.
    void Initialise(bool shownAlready) override;
    // Makes the selected row's structure active when it is not; false when nothing changed.
    bool Switch();
    void OnListSelected(wxListEvent& event);
    void OnOK(wxCommandEvent&) { Accept(); }
    void OnInstantClick(wxCommandEvent& event) { m_instant = event.IsChecked(); }
    void OnFitView(wxCommandEvent& event) { m_fit = event.IsChecked(); }

    long m_selection = -1;
    bool m_instant = true;
    bool m_fit = true;
    CStructureTreeView m_tree;

    wxDECLARE_EVENT_TABLE();
};
