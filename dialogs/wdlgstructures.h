#pragma once
// The modeless "Structure Hierarchy" dialog of a canvas (Settings > Hierarchy, Ctrl+H):
// the structures of the document's file; for the selected one its reference tree, with
// the number of arrivals beside a structure reached more than once, and a statistics
// line; the popup menu of a row renames its structure. The canvas makes it at the first
// request and keeps it, hidden between showings, until the canvas goes.
#include <memory>
#include <string>

#include "dialogs/structuredialog.h"
#include "dialogs/structuretreeview.h"

class wxListEvent;

enum { ID_RENAME_STRUCTURE = 310 };

class CWDlgStructures : public CStructureDialog {
public:
    CWDlgStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document);

    // What selecting a row of the list does (tree and statistics of its structure).
    void SelectRow(long row);
    // Renames the selected row's structure to `name` (bytes), as the popup menu's
    // Rename does after asking; a refusal is shown in a message box. True when renamed.
    bool RenameSelected(const std::string& name);

    CGDSStructure* GetCurrentStructure() const { return m_current; }
    const CStructureTreeView& Tree() const { return m_tree; }

private:
    // The active structure's row and tree, shown or not.
    void Initialise(bool shownAlready) override;
    void OnListSelected(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnOK(wxCommandEvent&) { Hide(); }

    CGDSStructure* m_current = nullptr;
    CStructureTreeView m_tree;

    wxDECLARE_EVENT_TABLE();
};
