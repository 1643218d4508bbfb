#include "dialogs/wdlgswitchstructures.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structuresdocument.h"

wxBEGIN_EVENT_TABLE(CWDlgSwitchStructures, wxDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("dlg_switch_list_strucs"), CWDlgSwitchStructures::OnListSelected)
    EVT_BUTTON(wxID_OK, CWDlgSwitchStructures::OnOK)
    EVT_BUTTON(wxID_CANCEL, CWDlgSwitchStructures::OnCancel)
    EVT_CLOSE(CWDlgSwitchStructures::OnClose)
    EVT_CHECKBOX(XRCID("dlg_switch_inst_click"), CWDlgSwitchStructures::OnInstantClick)
    EVT_CHECKBOX(XRCID("dlg_switch_fit_view"), CWDlgSwitchStructures::OnFitView)
wxEND_EVENT_TABLE()

CWDlgSwitchStructures::CWDlgSwitchStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document)
    : m_document(std::move(document))
{
    m_loaded = QvrLoadDialog(this, parent, "dlgswitchstructures");
    if (!m_loaded)
        return;
    m_rows.Attach(wxDynamicCast(FindWindow(XRCID("dlg_switch_list_strucs")), myListCtrl3),
                  wxDynamicCast(FindWindow(XRCID("switch_structs_title")), wxStaticText));
    m_tree.Attach(wxDynamicCast(FindWindow(XRCID("dlg_switch_hier_tree")), wxTreeCtrl),
                  wxDynamicCast(FindWindow(XRCID("switch_strucs_info")), wxStaticText));
}

CWDlgSwitchStructures::~CWDlgSwitchStructures()
{
    Cleanup();
}

void CWDlgSwitchStructures::Cleanup()
{
    m_rows.Fill({});
    m_structures.clear();
    m_selection = -1;
}

void CWDlgSwitchStructures::Present(const CanvasDialogRequest& request)
{
    if (!m_loaded || !m_document)
        return;
    m_canvas = request.canvas;
    if (!request.title.empty())
        SetTitle(request.title);
    if (!m_sized && request.size != wxDefaultSize) {
        const wxPoint at = GetPosition();
        SetSize(at.x, at.y, request.size.x, request.size.y);
        m_sized = true;
    }
    m_structures.clear();
    m_document->GetStructureList(m_structures);
    if (!IsShown()) {
        Initialise();
        return;
    }
    // Shown already: the active structure's row is selected again.
    m_rows.Fill(m_structures);
    m_selection = m_rows.RowOf(m_document->GetActiveTopStructure());
    m_rows.Select(m_selection);
    m_rows.UpdateTitle();
}

void CWDlgSwitchStructures::Initialise()
{
    m_instant = m_fit = true;
    for (const char* name : {"dlg_switch_inst_click", "dlg_switch_fit_view"})
        if (auto* box = wxDynamicCast(FindWindow(XRCID(name)), wxCheckBox))
            box->SetValue(true);
    if (!m_rows.List())
        return;
    m_rows.Fill(m_structures);
    // The row of the active structure: rows leave out the structures without a name.
    m_selection = m_rows.RowOf(m_document->GetActiveTopStructure());
    if (m_selection < 0)
        m_selection = 0;
    m_rows.Select(m_selection);
    m_rows.UpdateTitle();
    m_rows.List()->SetCursor(wxCursor(wxCURSOR_HAND));
    if (CGDSStructure* s = m_rows.At(m_selection)) {
        wxBusyCursor busy;
        m_tree.Show(s, true);
    }
}

bool CWDlgSwitchStructures::Switch()
{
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
    TellActiveStructureName(m_canvas, m_document.get());
}

void CWDlgSwitchStructures::OnListSelected(wxListEvent& event)
{
    if (!m_rows.Selecting())
        ClickRow(event.GetIndex());
}

void CWDlgSwitchStructures::OnOK(wxCommandEvent&)
{
    Accept();
}

void CWDlgSwitchStructures::OnCancel(wxCommandEvent&)
{
    Hide();
}

void CWDlgSwitchStructures::OnClose(wxCloseEvent&)
{
    Hide();
}

void CWDlgSwitchStructures::OnInstantClick(wxCommandEvent& event)
{
    m_instant = event.IsChecked();
}

void CWDlgSwitchStructures::OnFitView(wxCommandEvent& event)
{
    m_fit = event.IsChecked();
}
