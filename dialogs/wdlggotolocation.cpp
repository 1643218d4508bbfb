/*
 * The modeless Go to Location dialog. Present takes the document and canvas from the canvas
 * request and fills in the structure name. OK hides the dialog; Go then parses the four fields and
 * zooms the canvas to the given centre and size. Release drops both pointers, after which Go does
 * nothing. RegisterForCanvases installs the factory the canvas uses to make the dialog.
 */
#include "dialogs/wdlggotolocation.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/gdsstructure.h"
#include "dialogs/framedialog.h"

CWDlgGoToLocation::CWDlgGoToLocation(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_goto_location");
    // Without its layout no buttons are bound.
    if (!m_loaded)
        return;
    Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnChooseStructure, this, XRCID("dlggotloc_struc_choose_btn"));
}

CWDlgGoToLocation::~CWDlgGoToLocation()
{
    m_document = nullptr;
    m_canvas = nullptr;
}

void CWDlgGoToLocation::Present(const CanvasDialogRequest& r)
{
    m_document = r.document;
    m_canvas = r.canvas;
    CGDSStructure* top = m_document ? m_document->GetActiveTopStructure() : nullptr;
    SetStructureName(top ? top->GetName() : nullptr);
    if (!r.title.empty())
        SetTitle(r.title);
    // Only the width comes from the request; -1 keeps the current height.
    if (r.size != wxDefaultSize)
        SetSize(r.size.x, -1);
}

void CWDlgGoToLocation::Release()
{
    m_document = nullptr;
    m_canvas = nullptr;
}

void CWDlgGoToLocation::SetStructureName(const char* name)
{
    wxTextCtrl* field = XRCCTRL(*this, "gotoloc_struc_name", wxTextCtrl);
    // A null name leaves the field's text as it is.
    if (field && name)
        field->ChangeValue(TextFromBytes(name));
}

bool CWDlgGoToLocation::Go()
{
    if (!m_document)
        return false;
    wxBusyCursor busy;
    struct Field {
        const char* name;
        const char* message;
        bool size;  // must be positive
    };
    static const Field kFields[4] = {
        {"dlggotloc_locx_txtctrl", "Enter the number for location X", false},
        {"dlggotloc_locy_txtctrl", "Enter the number for location Y", false},
        {"dlggotloc_width_txtctrl", "Enter the number for width", true},
        {"dlggotloc_height_txtctrl", "Enter the number for height", true},
    };
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const wxTextCtrl* field = XRCCTRL(*this, kFields[i].name, wxTextCtrl);
        // The canvas would silently ignore what it cannot zoom to: no number, NaN, an
        // infinity, or an area without size.
        if (!field || !ParseFiniteNumber(field->GetValue(), &v[i]) || (kFields[i].size && !(v[i] > 0))) {
            wxMessageBox(kFields[i].message, "Message", wxOK, this);
            Show();
            return false;
        }
    }
    // Without a canvas the numbers are checked but nothing zooms and m_went stays unset; true is
    // still returned.
    if (m_canvas) {
        m_went = true;
        m_canvas->ZoomToArea(v[0], v[1], v[2], v[3]);
    }
    return true;
}

void CWDlgGoToLocation::OnOK(wxCommandEvent&)
{
    // Hidden before Go, so a refused field shows the dialog again through Go's Show.
    Hide();
    Go();
    RaiseOwnerFrame(this);
}

void CWDlgGoToLocation::OnCancel(wxCommandEvent&)
{
    Hide();
    // After a go, Cancel goes again to what the fields hold.
    if (m_went)
        Go();
    // Raises the owner frame after the dialog hides, whether or not Go succeeded.
    RaiseOwnerFrame(this);
}

void CWDlgGoToLocation::OnChooseStructure(wxCommandEvent&)
{
    if (m_canvas)
        m_canvas->ShowStructureSelection();
}

void CWDlgGoToLocation::RegisterForCanvases()
{
    SetCanvasDialogFactory(CanvasDialogKind::kGoToLocation, [](const CanvasDialogRequest& r) -> wxDialog* {
        return LoadedOrNull(new CWDlgGoToLocation(r.parent));
    });
}
