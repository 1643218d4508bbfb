/*
 * The modal Grid Options dialog. The constructor loads the layout and fills in the checkbox and
 * the spacing text. OK checks the spacing, writes the show-grid flag and the spacing through the
 * output pointers, and ends the modal run; Cancel ends it and writes nothing. SpacingText and
 * ParseSpacing convert between the float spacing and the field text, so that a shown value reads
 * back to the same float.
 */
#include "dialogs/wdlggridoptions.h"

#include <cmath>
#include <limits>

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvasdialogs.h"
#include "database/dbutils.h"
#include "dialogs/framedialog.h"

namespace {
wxCheckBox* ShowBox(const wxWindow* dlg)
{
    return XRCCTRL(*dlg, "dlg_grid_visible_chkbox", wxCheckBox);
}
wxTextCtrl* SpacingField(const wxWindow* dlg)
{
    return XRCCTRL(*dlg, "dlg_grid_spacing_txtctrl", wxTextCtrl);
}
}  // namespace

CWDlgGridOptions::CWDlgGridOptions(wxWindow* parent, bool showGrid, float spacing)
    : m_initialShow(showGrid), m_initialSpacing(spacing)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_grid_options");
    if (!m_loaded)
        return;
    if (wxCheckBox* box = ShowBox(this))
        box->SetValue(showGrid);
    if (wxTextCtrl* text = SpacingField(this))
        text->ChangeValue(SpacingText(spacing));
    Bind(wxEVT_BUTTON, &CWDlgGridOptions::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgGridOptions::OnCancel, this, wxID_CANCEL);
}

wxString CWDlgGridOptions::SpacingText(float spacing)
{
    // %f comes first: spacing 10 gives "10.000000", which reads back as 10 and is kept.
    wxString text = wxString::Format("%f", double(spacing));
    double back = 0;
    if (text.ToCDouble(&back) && float(back) == spacing)
        return text;
    // When %f loses the value (1e-7 shows as "0.000000"), the fewest %g digits from 6 to 9 that
    // read back to the same float are used; nine significant digits are enough for any finite
    // float.
    for (int digits = 6; digits <= 9; ++digits) {
        text = wxString::Format("%.*g", digits, double(spacing));
        if (text.ToCDouble(&back) && float(back) == spacing)
            return text;
    }
    return text;
}

bool CWDlgGridOptions::ParseSpacing(const wxString& text, float* spacing)
{
    double v = 0;
    // Refuses non-numbers, non-finite values, zero, negatives and anything above the largest
    // float, which would become infinity.
    if (!ParseFiniteNumber(text, &v) || !(v > 0) || v > double(std::numeric_limits<float>::max()))
        return false;
    const float f = float(v);
    // For example, 1e-50 passes v > 0, but float(1e-50) is 0.
    if (!(f > 0))
        return false;  // below the smallest float: it would be 0
    if (spacing)
        *spacing = f;
    return true;
}

bool CWDlgGridOptions::GetShowGrid() const
{
    const wxCheckBox* box = ShowBox(this);
    // Without the checkbox the constructor's value stands.
    return box ? box->GetValue() : m_initialShow;
}

float CWDlgGridOptions::GetGridSpacing() const
{
    const wxTextCtrl* text = SpacingField(this);
    float f = m_initialSpacing;
    // A text that cannot be parsed keeps the initial spacing, because ParseSpacing writes only on
    // success.
    if (text)
        ParseSpacing(text->GetValue(), &f);
    return f;
}

void CWDlgGridOptions::OnOK(wxCommandEvent&)
{
    if (const wxTextCtrl* text = SpacingField(this)) {
        // Checked with a null output, so nothing is written until the text is known to parse.
        if (!ParseSpacing(text->GetValue(), nullptr)) {
            wxMessageBox("Enter a positive number for the grid spacing", "Message", wxOK | wxICON_INFORMATION, this);
            return;  // the dialog stays, the field as typed
        }
    }
    {
        wxBusyCursor busy;
        // The outputs come from SetOutputs; the factory passes the request's pointers, which may
        // be null.
        if (m_outShow)
            *m_outShow = GetShowGrid();
        if (m_outSpacing)
            *m_outSpacing = GetGridSpacing();
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
    }
    RaiseOwnerFrame(this);
}

void CWDlgGridOptions::OnCancel(wxCommandEvent&)
{
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
    RaiseOwnerFrame(this);
}

void CWDlgGridOptions::RegisterForCanvases()
{
    SetCanvasDialogFactory(CanvasDialogKind::kGridOptions, [](const CanvasDialogRequest& r) -> wxDialog* {
        // A request without grid values opens with the grid hidden and a spacing of 10.
        auto* dlg = new CWDlgGridOptions(r.parent, r.drawGrid ? *r.drawGrid : false,
                                         r.gridSpacing ? *r.gridSpacing : 10.0f);
        dlg->SetOutputs(r.drawGrid, r.gridSpacing);
        return LoadedOrNull(dlg);
    });
}
