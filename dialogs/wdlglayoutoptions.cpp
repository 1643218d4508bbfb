/*
 * Registers and runs the Layout Options dialog: the factory builds it for a canvas request, the
 * constructor fills the two unit fields from the document's edit library, and OK passes the edited
 * values to IEditDocument::ApplyUnits. m_shown keeps the texts put in the fields so that
 * ApplyUnits can tell untouched fields from edited ones, and m_changed and the caller's flag
 * record whether the units changed.
 */
#include "dialogs/wdlglayoutoptions.h"

#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvashost.h"
#include "database/gdslib.h"
#include "dialogs/dialogend.h"
#include "dialogs/editdocument.h"
#include "dialogs/numbertext.h"

namespace {
const char* const kFields[2] = {"lyt_options_numdbunits", "lyt_options_sizedbunits"};
const char* const kMessages[2] = {"Enter the number of dbunits > 0", "Enter the size of dbunits > 0"};
}  // namespace

void CWDlgLayoutOptions::RegisterForCanvases()
{
    // The factory yields null, and no dialog, when the request's document is not an IEditDocument
    // or the resource fails to load; in the latter case the half-built dialog is destroyed first.
    SetCanvasDialogFactory(CanvasDialogKind::kLayoutOptions, [](const CanvasDialogRequest& r) -> wxDialog* {
        auto* document = dynamic_cast<IEditDocument*>(r.document);
        if (!document)
            return nullptr;
        auto* dlg = new CWDlgLayoutOptions(r.parent, document, r.canvas, r.layoutChanged);
        if (!dlg->IsLoaded()) {
            dlg->Destroy();
            return nullptr;
        }
        return dlg;
    });
}

CWDlgLayoutOptions::CWDlgLayoutOptions(wxWindow* parent, IEditDocument* document, CWBrevnorScrWindow* canvas,
                                       bool* changedOut)
    : m_document(document), m_canvas(canvas), m_changedOut(changedOut)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_layout_options");
    if (!m_loaded)
        return;
    ShowUnits();
    Bind(wxEVT_BUTTON, &CWDlgLayoutOptions::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgLayoutOptions::OnCancel, this, wxID_CANCEL);
}

void CWDlgLayoutOptions::ShowUnits()
{
    m_changed = false;
    CGDSLib* lib = m_document ? m_document->GetEditLibrary() : nullptr;
    if (!lib)
        return;
    const double values[2] = {lib->GetUnit(), lib->GetMetersPerUnit()};
    for (int i = 0; i < 2; ++i)
        if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(kFields[i])))) {
            m_shown[i] = FormatFieldDouble(values[i]);
            t->ChangeValue(m_shown[i]);
        }
}

bool CWDlgLayoutOptions::ApplyUnits()
{
    wxBusyCursor busy;
    CGDSLib* lib = m_document ? m_document->GetEditLibrary() : nullptr;
    // Starting from the library's values means an untouched field passes its current value on
    // unchanged.
    double values[2] = {lib ? lib->GetUnit() : 0.0, lib ? lib->GetMetersPerUnit() : 0.0};
    bool good = true;
    for (int i = 0; i < 2; ++i) {
        auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(kFields[i])));
        if (!t || t->GetValue() == m_shown[i])
            continue;  // as shown: the library's value, exactly
        double v = 0;
        // The negated test also rejects NaN; the loop goes on after a bad field so each one gets
        // its own message, e.g. 0 and -1 give two messages.
        if (!ParseFieldDouble(t->GetValue(), v) || !(v > 0)) {
            ShowFieldMessage(this, kMessages[i]);
            good = false;
            continue;
        }
        values[i] = v;
    }
    if (!good)
        return false;
    // The dialog is ended before the document is touched; without a library it ends with OK and
    // nothing is applied.
    EndDialogToFrame(this, wxID_OK);
    if (!lib)
        return true;
    std::string why;
    bool changed = false;
    if (!m_document->ApplyUnits(values[0], values[1], &changed, &why)) {
        ShowFieldMessage(this, wxString::FromUTF8(why.c_str()));
        return false;
    }
    m_changed = changed;
    // The caller's flag is only ever set, never cleared, so an earlier true stands.
    if (m_changedOut && changed)
        *m_changedOut = true;
    return true;
}

void CWDlgLayoutOptions::OnOK(wxCommandEvent&)
{
    ApplyUnits();
}

void CWDlgLayoutOptions::OnCancel(wxCommandEvent&)
{
    EndDialogToFrame(this, wxID_CANCEL);
}
