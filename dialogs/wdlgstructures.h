#pragma once
// The modeless "Structure Hierarchy" dialog of a canvas (Settings > Hierarchy, Ctrl+H):
// the structures of the document's file; for the selected one its reference tree, with
// the number of arrivals beside a structure reached more than once, and a statistics
// line; the popup menu of a row renames its structure. The canvas makes it at the first
// request and keeps it, hidden between showings, until the canvas goes.
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "dialogs/structurerows.h"
#include "dialogs/structuretreeview.h"

class CGDSStructure;
class CWBrevnorScrWindow;
class IStructuresDocument;
class wxListEvent;

enum { ID_RENAME_STRUCTURE = 310 };

class CWDlgStructures : public wxDialog, public ICanvasDialog {
public:
    // The document is owned by the dialog and must outlive nothing but it.
    CWDlgStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document);
    ~CWDlgStructures() override;
    bool IsLoaded() const { return m_loaded; }

    // The canvas's request: a fresh structure list and the active structure, then shown
    // (initialised anew when it was hidden).
    void Present(const CanvasDialogRequest& request) override;
    void Release() override { Cleanup(); }
    void Cleanup();

    // What selecting a row of the list does (tree and statistics of its structure).
    void SelectRow(long row);
    // Renames the selected row's structure to `name` (bytes), as the popup menu's
    // Rename does after asking; a refusal is shown in a message box. True when renamed.
    bool RenameSelected(const std::string& name);

    CGDSStructure* GetCurrentStructure() const { return m_current; }
    const CStructureRows& Rows() const { return m_rows; }
    const CStructureTreeView& Tree() const { return m_tree; }

private:
    void Initialise();
    void OnListSelected(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnHide(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    bool m_loaded = false;
    std::unique_ptr<IStructuresDocument> m_document;
    CWBrevnorScrWindow* m_canvas = nullptr;
    std::vector<CGDSStructure*> m_structures;
    CGDSStructure* m_current = nullptr;
    CStructureRows m_rows;
    CStructureTreeView m_tree;
    bool m_sized = false;

    wxDECLARE_EVENT_TABLE();
};
