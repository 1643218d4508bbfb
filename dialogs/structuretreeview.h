#pragma once
// The reference tree and statistics line of a structure in a dialog's tree control and
// static text (Structure Hierarchy, Structure Selection). The tree comes from the
// wx-free model (database/structuretree.h); an item's children are made when it is
// expanded, so a tree of millions of instances opens at once.
#include <wx/string.h>
#include <wx/treebase.h>

#include "database/structuretree.h"

class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;

class CStructureTreeView {
public:
    // The dialog's controls (either may be null: skipped); the tree control outlives this.
    void Attach(wxTreeCtrl* tree, wxStaticText* info);
    // The tree of s with its first level shown, and the statistics line (the Structure
    // Selection dialog's form with `selectionForm`); on a reference cycle the root alone
    // and the message in place of the line. Nothing for no structure; for a structure
    // without library the tree is cleared and the line kept.
    void Show(CGDSStructure* s, bool selectionForm);
    const CStructureTree& Model() const { return m_model; }
    wxString InfoText() const;

private:
    void OnExpanding(wxTreeEvent& event);
    void AddChildren(const wxTreeItemId& id);

    wxTreeCtrl* m_tree = nullptr;
    wxStaticText* m_info = nullptr;
    CStructureTree m_model;
};
