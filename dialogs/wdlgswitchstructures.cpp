/*
 * Drives the structure-selection dialog. A list click goes through OnListSelected to ClickRow,
 * which records the row, shows its reference tree and, with instant click ticked, calls Switch. OK
 * calls Accept, which hides the dialog and then calls Switch. Switch maps the selected row to a
 * top-structure index through the document and makes it active only when it differs from the
 * active one, passing the fit-view flag along. The two check boxes only set m_instant and m_fit,
 * which Initialise sets back to true on a fresh showing.
 */
#include "dialogs/wdlgswitchstructures.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structuresdocument.h"

wxBEGIN_EVENT_TABLE(CWDlgSwitchStructures, CStructureDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("dlg_switch_list_strucs"), CWDlgSwitchStructures::OnListSelected)
    EVT_BUTTON(wxID_OK, CWDlgSwitchStructures::OnOK)
    EVT_CHECKBOX(XRCID("dlg_switch_inst_click"), CWDlgSwitchStructures::OnInstantClick)
    EVT_CHECKBOX(XRCID("dlg_switch_fit_view"), CWDlgSwitchStructures::OnFitView)
wxEND_EVENT_TABLE()

CWDlgSwitchStructures::CWDlgSwitchStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document)
    : CStructureDialog(std::move(document))
{
    // The tree control and its statistics label are attached only when Load succeeds; otherwise
    // Attach is never called.
    if (Load(parent, "dlgswitchstructures", "dlg_switch_list_strucs", "switch_structs_title"))
        m_tree.Attach(wxDynamicCast(FindWindow(XRCID("dlg_switch_hier_tree")), wxTreeCtrl),
                      wxDynamicCast(FindWindow(XRCID("switch_strucs_info")), wxStaticText));
}

void CWDlgSwitchStructures::Initialise(bool shownAlready)
{
    if (shownAlready) {
        // A re-showing keeps the check boxes and the tree as they are; only the row selection is
        // refreshed.
        m_selection = ShowRows(false);
        return;
    }
    m_instant = m_fit = true;
    for (const char* name : {"dlg_switch_inst_click", "dlg_switch_fit_view"})
        if (auto* box = wxDynamicCast(FindWindow(XRCID(name)), wxCheckBox))
            box->SetValue(true);
    // Without a list the boxes are still ticked, but no row is selected and no tree is shown.
    if (!m_rows.List())
        return;
    m_selection = ShowRows(true);
    if (CGDSStructure* s = m_rows.At(m_selection)) {
        wxBusyCursor busy;
        m_tree.Show(s, true);
    }
}

bool CWDlgSwitchStructures::Switch()
{
    // A missing document, or a row with no top index, gives -1. The short-circuit below then
    // returns before the null document is touched.
    const int index = m_document ? m_document->TopIndexOf(m_rows.At(m_selection)) : -1;
    if (index < 0 || index == m_document->GetActiveTopIndex())
        return false;
    m_document->SetActiveTopStructure(index, m_fit);
    TellActiveStructureName(m_canvas, m_document.get());
    return true;
}

void CWDlgSwitchStructures::ClickRow(long row)
{
    m_rows.Remember(row);
    m_rows.UpdateTitle();
    wxBusyCursor busy;
    m_selection = m_rows.Selected();
    // The drawing reads the layout: while it runs the click only moves the selection.
    if (m_canvas && m_canvas->IsDrawing())
        return;
    m_tree.Show(m_rows.At(m_selection), true);
    if (m_instant) {
        Switch();
        Raise();
    }
}

void CWDlgSwitchStructures::Accept()
{
    Hide();
    if (!m_document)
        return;
    // Instant click view off or a click while drawing left the choice to OK.
    Switch();
    // The name is told even when Switch changed nothing.
    TellActiveStructureName(m_canvas, m_document.get());
}

void CWDlgSwitchStructures::OnListSelected(wxListEvent& event)
{
    // Selections that arrive while m_rows reports Selecting() do not run ClickRow.
    if (!m_rows.Selecting())
        ClickRow(event.GetIndex());
}

