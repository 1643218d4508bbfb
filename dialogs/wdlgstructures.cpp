/*
 * Lists a library's structures in rows and shows, in a tree, the hierarchy of the one picked; a
 * right click on a row offers renaming. Initialise starts from the document's active top
 * structure. A row picked by the user or by a right click becomes the current structure, and the
 * tree is redrawn for it. Renaming stops the canvas drawing around the library call, reports any
 * library error, then refreshes the names, the tree and, where needed, the view title.
 */
#include "dialogs/wdlgstructures.h"

#include <string>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structuresdocument.h"

wxBEGIN_EVENT_TABLE(CWDlgStructures, CStructureDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("dlg_list_strucs"), CWDlgStructures::OnListSelected)
    EVT_LIST_ITEM_RIGHT_CLICK(XRCID("dlg_list_strucs"), CWDlgStructures::OnListRightClick)
    EVT_MENU(ID_RENAME_STRUCTURE, CWDlgStructures::OnRename)
    EVT_BUTTON(wxID_OK, CWDlgStructures::OnOK)
wxEND_EVENT_TABLE()

CWDlgStructures::CWDlgStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document)
    : CStructureDialog(std::move(document))
{
    // The tree and its info text are attached only when the resource loaded; otherwise they stay
    // unattached.
    if (Load(parent, "dlgstructures", "dlg_list_strucs", "hier_structs_title"))
        m_tree.Attach(wxDynamicCast(FindWindow(XRCID("dlg_hier_tree")), wxTreeCtrl),
                      wxDynamicCast(FindWindow(XRCID("strucs_info")), wxStaticText));
}

void CWDlgStructures::Initialise(bool)
{
    m_current = m_document->GetActiveTopStructure();
    // With no rows list, nothing more is done and m_current stays the active top structure,
    // possibly null.
    if (!m_rows.List())
        return;
    wxBusyCursor busy;
    // Without an active structure the first row and the first structure are taken.
    ShowRows(!m_current);
    if (!m_current && !m_structures.empty())
        m_current = m_structures.front();
    m_tree.Show(m_current, false);
}

void CWDlgStructures::SelectRow(long row)
{
    m_rows.Remember(row);
    m_rows.UpdateTitle();
    wxBusyCursor busy;
    if (CGDSStructure* s = m_rows.At(m_rows.Selected())) {
        m_current = s;
        m_tree.Show(s, false);
    }
}

void CWDlgStructures::OnListSelected(wxListEvent& event)
{
    // Events that arrive while the rows report they are selecting are skipped.
    if (!m_rows.Selecting())
        SelectRow(event.GetIndex());
}

void CWDlgStructures::OnListRightClick(wxListEvent& event)
{
    // The clicked row is selected first, so the menu and OnRename act on that row.
    m_rows.Select(event.GetIndex());
    SelectRow(event.GetIndex());
    wxMenu menu;
    menu.Append(ID_RENAME_STRUCTURE, "&Rename");
    PopupMenu(&menu);
}

void CWDlgStructures::OnRename(wxCommandEvent&)
{
    CGDSStructure* s = m_rows.At(m_rows.Selected());
    // The name is needed for the prompt, and the library is needed for the rename itself.
    if (!s || !s->GetName() || !s->GetLibrary())
        return;
    m_current = s;
    const wxString answer = wxGetTextFromUser(
        wxString::Format("Enter new name for Structure:%s", TextFromBytes(s->GetName())), "Rename", "", this);
    if (!answer.empty())
        RenameSelected(std::string(answer.utf8_str()));
}

bool CWDlgStructures::RenameSelected(const std::string& name)
{
    CGDSStructure* s = m_rows.At(m_rows.Selected());
    if (!s || !s->GetName() || !s->GetLibrary() || name.empty())
        return false;
    m_current = s;
    // The drawing reads the names: it stops first and starts again afterwards.
    const bool wasDrawing = m_canvas && m_canvas->StopDrawing();
    try {
        // The new name goes in as its UTF-8 bytes with their count, so it needs no terminating
        // zero.
        s->GetLibrary()->RenameStructure(s->GetName(), name.data(), int(name.size()));
    } catch (const CGDSError& e) {
        // The canvas is invalidated on failure as well, so the drawing starts again whichever way
        // the rename ends.
        if (wasDrawing)
            m_canvas->Invalidate();
        wxMessageBox(TextFromBytes(e.GetMessage().c_str()), "Rename", wxOK | wxICON_EXCLAMATION | wxCENTRE, this);
        return false;
    }
    if (wasDrawing)
        m_canvas->Invalidate();
    // Only the active or overlay top structure's name appears in the view title, so only those two
    // need a new title.
    if (m_document && (s == m_document->GetActiveTopStructure() || s == m_document->GetOverlayTopStructure())) {
        m_document->UpdateViewTitle();
        TellActiveStructureName(m_canvas, m_document.get());
    }
    wxBusyCursor busy;
    m_rows.RefreshNames();
    m_tree.Show(s, false);
    return true;
}

