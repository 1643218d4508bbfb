/*
 * Runs the overlay dialog: two text fields name the active top structure and the one drawn over
 * it, filled from the selected list row with the Set buttons and emptied with Clear. m_names keeps
 * the exact bytes of each name put in a field, so an unedited field gives back those bytes rather
 * than its text re-encoded. Accept looks both names up among the document's top structures and,
 * when either index differs from the document's, stops the canvas's drawing, sets the overlay and
 * then the active structure, and tells the new active name.
 */
#include "dialogs/wdlgovlstructures.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structuresdocument.h"

namespace {
const char* const kFieldNames[2] = {"dlg_ovl_top_struc1_txtctrl", "dlg_ovl_top_struc2_txtctrl"};
}

wxBEGIN_EVENT_TABLE(CWDlgOvlStructures, CStructureDialog)
    EVT_LIST_ITEM_SELECTED(XRCID("dlg_ovl_list_strucs"), CWDlgOvlStructures::OnListSelected)
    EVT_BUTTON(wxID_OK, CWDlgOvlStructures::OnOK)
    EVT_BUTTON(XRCID("dlg_ovl_top_struc1_set_btn"), CWDlgOvlStructures::OnSetFirst)
    EVT_BUTTON(XRCID("dlg_ovl_top_struc2_set_btn"), CWDlgOvlStructures::OnSetSecond)
    EVT_BUTTON(XRCID("dlg_ovl_top_struc1_clear_btn"), CWDlgOvlStructures::OnClearFirst)
    EVT_BUTTON(XRCID("dlg_ovl_top_struc2_clear_btn"), CWDlgOvlStructures::OnClearSecond)
    EVT_CHECKBOX(XRCID("dlg_ovl_fit_view"), CWDlgOvlStructures::OnFitView)
wxEND_EVENT_TABLE()

CWDlgOvlStructures::CWDlgOvlStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document)
    : CStructureDialog(std::move(document))
{
    Load(parent, "dlgovlstructures", "dlg_ovl_list_strucs", "dlg_ovl_structs_title");
}

wxTextCtrl* CWDlgOvlStructures::Field(int field) const
{
    // Only indices 0 and 1 have a field; any other gives null, which makes SetFieldName do nothing
    // and FieldName return an empty name.
    return field == 0 || field == 1 ? wxDynamicCast(FindWindow(XRCID(kFieldNames[field])), wxTextCtrl) : nullptr;
}

void CWDlgOvlStructures::SetFieldName(int field, const std::string& name)
{
    if (wxTextCtrl* t = Field(field)) {
        m_names[field] = name;
        t->ChangeValue(TextFromBytes(name.c_str()));
    }
}

std::string CWDlgOvlStructures::FieldName(int field) const
{
    wxTextCtrl* t = Field(field);
    if (!t)
        return std::string();
    const wxString text = t->GetValue();
    // Shown names go back to the bytes they came from; typed ones are taken as UTF-8.
    if (text == TextFromBytes(m_names[field].c_str()))
        return m_names[field];
    return std::string(text.utf8_str());
}

void CWDlgOvlStructures::Initialise(bool shownAlready)
{
    // A repeated show only refreshes the rows and keeps both fields and the fit setting.
    if (shownAlready) {
        m_selection = ShowRows(false);
        return;
    }
    m_fit = true;
    if (auto* box = wxDynamicCast(FindWindow(XRCID("dlg_ovl_fit_view")), wxCheckBox))
        box->SetValue(true);
    // Without the list control the fields stay as they are.
    if (!m_rows.List())
        return;
    m_selection = ShowRows(true);
    if (CGDSStructure* active = m_document->GetActiveTopStructure())
        if (active->GetName())
            SetFieldName(0, active->GetName());
}

void CWDlgOvlStructures::SelectRow(long row)
{
    m_rows.Select(row);
    m_rows.UpdateTitle();
    m_selection = m_rows.Selected();
}

void CWDlgOvlStructures::OnListSelected(wxListEvent& event)
{
    // Selection events raised while the rows are being selected programmatically are ignored.
    if (m_rows.Selecting())
        return;
    m_rows.Remember(event.GetIndex());
    m_rows.UpdateTitle();
    m_selection = m_rows.Selected();
}

void CWDlgOvlStructures::SetField(int field)
{
    CGDSStructure* s = m_rows.At(m_rows.Selected());
    const std::string name = s && s->GetName() ? s->GetName() : "";
    // An empty name matches an empty other field, so setting with no named row while the other
    // field is empty is refused too.
    if (name == FieldName(1 - field)) {
        wxMessageBox("Could not have the same name for both overlaid structures!", "Message", wxOK | wxCENTRE, this);
        return;
    }
    SetFieldName(field, name);
}

void CWDlgOvlStructures::ClearField(int field)
{
    SetFieldName(field, std::string());
}

void CWDlgOvlStructures::Accept()
{
    // The dialog hides even when nothing changes.
    Hide();
    if (!m_document)
        return;
    const int first = m_document->FindTopStructure(FieldName(0).c_str());
    const int second = m_document->FindTopStructure(FieldName(1).c_str());
    // Both indices as they already are: nothing to redraw.
    if (second == m_document->GetOverlayTopIndex() && first == m_document->GetActiveTopIndex())
        return;
    wxBusyCursor busy;
    // The drawing reads both structures.
    if (m_canvas)
        m_canvas->StopDrawing();
    // The overlay is set first, and prepared only when its index names a structure.
    m_document->SetOverlayTopIndex(second);
    if (m_document->GetOverlayTopStructure())
        m_document->PrepareOverlayTopStructure();
    m_document->SetActiveTopIndex(first);
    // A box that took in an overlay before is the structure's own again.
    if (m_fit)
        m_document->UpdateActiveTopBBox();
    // A first name that is no top structure keeps the active one, which is drawn and
    // titled again with the new overlay.
    m_document->SetActiveTopStructure(m_document->GetActiveTopIndex(), m_fit);
    TellActiveStructureName(m_canvas, m_document.get());
}
