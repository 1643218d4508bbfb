/*
 * Shows the two snapping switches of the measuring ruler in check boxes, taken from the shared
 * options when built and written back only on OK; Cancel ends the dialog without writing. Both
 * buttons end the dialog, then raise the owning frame. RegisterForCanvases installs a factory that
 * makes this dialog for canvas requests of the ruler-options kind.
 */
#include "dialogs/wdlgruleroptions.h"

#include <wx/checkbox.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvasdialogs.h"
#include "canvas/rulersnap.h"
#include "dialogs/framedialog.h"

namespace {
const char* const kCornerBox = "dlg_ruler_options_snap2corner_chkbox";
const char* const kGridBox = "dlg_ruler_options_snap2grid_chkbox";
}  // namespace

CWDlgRulerOptions::CWDlgRulerOptions(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_ruler_options");
    if (!m_loaded)
        return;
    // The boxes are set once here, so reopening a built dialog would not pick up options changed
    // elsewhere.
    const RulerSnapOptions& o = GetRulerSnapOptions();
    if (wxCheckBox* box = XRCCTRL(*this, kCornerBox, wxCheckBox))
        box->SetValue(o.snapToCorner);
    if (wxCheckBox* box = XRCCTRL(*this, kGridBox, wxCheckBox))
        box->SetValue(o.snapToGrid);
    Bind(wxEVT_BUTTON, &CWDlgRulerOptions::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgRulerOptions::OnCancel, this, wxID_CANCEL);
}

void CWDlgRulerOptions::OnOK(wxCommandEvent&)
{
    {
        // The busy cursor lasts until the block ends, which covers the write of the options, and
        // goes before the frame is raised.
        wxBusyCursor busy;
        const wxCheckBox* corner = XRCCTRL(*this, kCornerBox, wxCheckBox);
        const wxCheckBox* grid = XRCCTRL(*this, kGridBox, wxCheckBox);
        // A box that cannot be found reads as off, so OK then turns that snap off.
        const bool snapCorner = corner && corner->GetValue();
        const bool snapGrid = grid && grid->GetValue();
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
        RulerSnapOptions& o = GetRulerSnapOptions();
        o.snapToGrid = snapGrid;
        o.snapToCorner = snapCorner;
    }
    RaiseOwnerFrame(this);
}

void CWDlgRulerOptions::OnCancel(wxCommandEvent&)
{
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
    RaiseOwnerFrame(this);
}

void CWDlgRulerOptions::RegisterForCanvases()
{
    SetCanvasDialogFactory(CanvasDialogKind::kRulerOptions, [](const CanvasDialogRequest& r) -> wxDialog* {
        return LoadedOrNull(new CWDlgRulerOptions(r.parent));
    });
}
