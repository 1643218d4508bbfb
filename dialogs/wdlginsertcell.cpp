/*
 * Implements the Insert Cell dialog. The canvas factory builds it only for a document that is an
 * IEditDocument. It hands over the document's structure list and the canvas, then calls Prepare,
 * which fills the list rows and selects one. The new-cell path checks the typed name and asks the
 * document for a new structure. The old-cell path checks the selected structure against the active
 * one and its references, reads the placement fields through ReadPlacement, and passes the record
 * to StartInsertCell. Both paths end the modal run with EndDialogToFrame before calling the
 * document.
 */
#include "dialogs/wdlginsertcell.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvashost.h"
#include "canvas/cellplacement.h"
#include "database/gdsstructure.h"
#include "database/layoutedit.h"
#include "dialogs/dialogend.h"
#include "dialogs/editdocument.h"
#include "dialogs/numbertext.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structurerows.h"

namespace {

// The six array fields, in the order ReadPlacement reads them: row count, column count, then the X
// and Y of the row vector and of the column vector. EnableArrayFields switches all six together.
const char* const kArrayFields[] = {"dlg_insert_cell_aref_rows_txt", "dlg_insert_cell_aref_cols_txt",
                                    "dlg_insert_cell_aref_rowx_txt", "dlg_insert_cell_aref_rowy_txt",
                                    "dlg_insert_cell_aref_colx_txt", "dlg_insert_cell_aref_coly_txt"};

}  // namespace

void CWDlgInsertCell::RegisterForCanvases()
{
    // A document of another kind, or a resource that fails to load, gives null, and the failed
    // dialog is destroyed. The structures must be set before Prepare, which fills the list from
    // them.
    SetCanvasDialogFactory(CanvasDialogKind::kInsertCell, [](const CanvasDialogRequest& r) -> wxDialog* {
        auto* document = dynamic_cast<IEditDocument*>(r.document);
        if (!document)
            return nullptr;
        auto* dlg = new CWDlgInsertCell(r.parent);
        if (!dlg->IsLoaded()) {
            dlg->Destroy();
            return nullptr;
        }
        std::vector<CGDSStructure*> list;
        document->GetStructureList(list);
        dlg->SetStructures(list);
        dlg->SetDocument(document, r.canvas);
        dlg->Prepare();
        return dlg;
    });
}

CWDlgInsertCell::CWDlgInsertCell(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_insert_cell");
    if (!m_loaded)
        return;
    // Prepare, the destructor and the old-cell path all check List() before using the list.
    m_rows.Attach(wxDynamicCast(FindWindow(XRCID("dlg_insert_old_cell_name_lstctrl")), myListCtrl3), nullptr);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CWDlgInsertCell::OnOldCellSelected, this, XRCID("dlg_insert_old_cell_name_lstctrl"));
    Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnNewCell, this, XRCID("dlg_insert_new_cell_name_btn"));
    Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnOldCell, this, XRCID("dlg_insert_old_cell_name_btn"));
    Bind(wxEVT_RADIOBOX, &CWDlgInsertCell::OnPlacementKind, this, XRCID("dlg_insert_cell_asref_rdbox"));
    // Cancel is bound here, so it ends through EndDialogToFrame like the two insert buttons.
    Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnCancel, this, wxID_CANCEL);
}

CWDlgInsertCell::~CWDlgInsertCell()
{
    // The list drops its structure pointers before the dialog and its copy of the structure vector
    // go away.
    if (myListCtrl3* list = m_rows.List())
        list->SetStructures(nullptr);
    m_document = nullptr;
    m_canvas = nullptr;
}

void CWDlgInsertCell::SetDocument(IEditDocument* document, CWBrevnorScrWindow* canvas)
{
    m_document = document;
    m_canvas = canvas;
}

void CWDlgInsertCell::Prepare()
{
    myListCtrl3* list = m_rows.List();
    if (!list)
        return;
    m_rows.Fill(m_structures);
    // m_selected starts at -1, so the first Prepare selects row 0, and a later Prepare keeps the
    // row chosen before. With no rows, 0 is not below Count and nothing is selected.
    if (m_selected < 0)
        m_selected = 0;
    if (size_t(m_selected) < m_rows.Count())
        SelectRow(m_selected);
    list->SetCursor(wxCursor(wxCURSOR_HAND));
}

void CWDlgInsertCell::SelectRow(long row)
{
    // An index with no structure behind it, such as -1 or one past the end, is ignored and the
    // previous selection kept.
    if (!m_rows.At(row))
        return;
    m_rows.Select(row);
    m_selected = row;
}

CGDSStructure* CWDlgInsertCell::GetSelectedStructure() const
{
    // Whatever At gives for the stored index. PlaceOldCell treats null as no selection and returns
    // silently.
    return m_rows.At(m_selected);
}

void CWDlgInsertCell::EnableArrayFields(bool enable)
{
    for (const char* name : kArrayFields)
        if (wxWindow* w = FindWindow(XRCID(name)))
            w->Enable(enable);
}

void CWDlgInsertCell::OnOldCellSelected(wxListEvent& event)
{
    wxBusyCursor busy;
    if (myListCtrl3* list = m_rows.List())
        list->OnItemSelected(event);
    // The index is taken straight from the event, without SelectRow's check.
    m_selected = event.GetIndex();
}

void CWDlgInsertCell::OnPlacementKind(wxCommandEvent& event)
{
    // Choice 0 is the single reference. Any later choice enables the array fields.
    EnableArrayFields(event.GetSelection() > 0);
}

void CWDlgInsertCell::OnCancel(wxCommandEvent&)
{
    EndDialogToFrame(this, wxID_CANCEL);
}

void CWDlgInsertCell::OnNewCell(wxCommandEvent&)
{
    NewCell();
}

void CWDlgInsertCell::OnOldCell(wxCommandEvent&)
{
    PlaceOldCell();
}

void CWDlgInsertCell::NewCell()
{
    wxBusyCursor busy;
    // Without a document, the dialog just closes as OK and adds nothing.
    if (!m_document) {
        EndDialogToFrame(this, wxID_OK);
        return;
    }
    auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("dlg_insert_new_cell_name_txt")));
    if (!t)
        return;
    if (t->GetValue().empty()) {
        ShowFieldMessage(this, "Enter a new cell name!");
        return;
    }
    const wxString typed = t->GetValue();
    // The name goes to the checker and the document as UTF-8 bytes, and the checker's reason comes
    // back as UTF-8 text.
    const wxScopedCharBuffer utf8 = typed.utf8_str();
    const std::string name(utf8.data(), utf8.length());
    std::string why;
    if (!CLayoutEditor::CheckName(name, &why)) {
        ShowFieldMessage(this, wxString::FromUTF8(why.c_str()));
        return;
    }
    // A taken name would leave a second structure of that name behind: refused here.
    if (m_document->HasStructure(name)) {
        ShowFieldMessage(this, wxString::Format("Structure '%s' already exists.", t->GetValue()));
        return;
    }
    // The modal run ends first (hiding a modal dialog would end it as cancelled).
    EndDialogToFrame(this, wxID_OK);
    m_document->NewCell(name);
}

std::unique_ptr<CellPlacement> CWDlgInsertCell::ReadPlacement()
{
    auto p = std::make_unique<CellPlacement>();
    auto text = [this](const char* name) { return dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(name))); };
    // Returns false only after the message has been shown, so callers simply return null and the
    // dialog stays open with the field as typed.
    auto number = [&](const char* name, double& out, const char* message) {
        wxTextCtrl* t = text(name);
        if (!t)
            return true;  // a missing field keeps 0
        if (ParseFieldDouble(t->GetValue(), out))
            return true;
        ShowFieldMessage(this, message);
        return false;
    };
    auto count = [&](const char* name, int& out, const char* message) {
        wxTextCtrl* t = text(name);
        if (!t)
            return true;
        long long v = 0;
        // The count is parsed as 64-bit first, so a huge entry fails the range test instead of
        // wrapping into an int. For example, 0 fails the lower bound and 5 passes.
        if (ParseFieldInteger(t->GetValue(), v) && v >= 1 && v <= CLayoutEditor::kMaxArrayCount) {
            out = int(v);
            return true;
        }
        ShowFieldMessage(this, wxString(message) + "\nIt must be a whole number between 1 and 32767.");
        return false;
    };
    // 1 is kept when the field is missing. The test below is written as !(x > 0), so NaN fails
    // along with 0 and negatives.
    p->magnification = 1.0;
    if (!number("dlg_insert_cell_mag_txt", p->magnification, "Enter the magnification number!"))
        return nullptr;
    if (!(p->magnification > 0)) {
        ShowFieldMessage(this, "Enter the magnification number!\nIt must be greater than 0.");
        return nullptr;
    }
    if (!number("dlg_insert_cell_angle_txt", p->angle, "Enter the angle value!"))
        return nullptr;
    // A missing check box keeps CellPlacement's own reflection value.
    if (auto* cb = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("dlg_insert_cell_reflx_chkbx"))))
        p->reflectX = cb->GetValue() ? 1 : 0;
    p->kind = CellPlacement::kSingle;
    auto* kind = dynamic_cast<wxRadioBox*>(FindWindow(XRCID("dlg_insert_cell_asref_rdbox")));
    // The placement becomes an array only after all six fields pass. Any failure returns null, and
    // nothing is placed.
    if (kind && kind->GetSelection() > 0) {
        if (!count(kArrayFields[0], p->rows, "Enter the number of rows!") ||
            !count(kArrayFields[1], p->columns, "Enter the number of cols!") ||
            !number(kArrayFields[2], p->rowVectorX, "Enter the rowx value!") ||
            !number(kArrayFields[3], p->rowVectorY, "Enter the rowy value!") ||
            !number(kArrayFields[4], p->colVectorX, "Enter the colx value!") ||
            !number(kArrayFields[5], p->colVectorY, "Enter the coly value!"))
            return nullptr;
        p->kind = CellPlacement::kArray;
    }
    return p;
}

void CWDlgInsertCell::PlaceOldCell()
{
    wxBusyCursor busy;
    // Without a document or a canvas, the dialog closes as OK and places nothing.
    if (!m_document || !m_canvas) {
        EndDialogToFrame(this, wxID_OK);
        return;
    }
    CGDSStructure* s = GetSelectedStructure();
    // No list or no selected structure: the click is ignored without a message.
    if (!m_rows.List() || !s)
        return;
    const char* name = s->GetName();
    if (!name || !*name) {
        ShowFieldMessage(this, "Select old cell name!");
        return;
    }
    const char* active = m_document->GetActiveTopStructureName();
    if (!active) {
        ShowFieldMessage(this, "Current structure sdoes not have name!");
        return;
    }
    // Inserting a structure into itself is refused by name before the deeper reference check.
    if (std::strcmp(name, active) == 0) {
        ShowFieldMessage(this, "Could not insert into structure with the same name!\nPlease select another name!");
        return;
    }
    // Placing a structure that places the active one, at any depth, would make a cycle.
    if (m_document->WouldPlaceItself(s)) {
        ShowFieldMessage(this, wxString::Format("Could not insert structure '%s' into '%s':\nit places '%s' "
                                                "through its references.\nPlease select another name!",
                                                StructureNameToUi(name), StructureNameToUi(active),
                                                StructureNameToUi(active)));
        return;
    }
    // The placement fields are read only after the structure checks have passed, so their messages
    // come only for a valid choice.
    std::unique_ptr<CellPlacement> p = ReadPlacement();
    if (!p)
        return;
    // The modal run ends before the document takes ownership of the placement and starts the mouse
    // placement on the canvas.
    EndDialogToFrame(this, wxID_OK);
    m_document->StartInsertCell(s, std::move(p));
}
