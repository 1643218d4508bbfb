/*
 * Runs the New Cell dialog and keeps the program-wide new-cell box. The constructor fills the four
 * number fields, the first two with fixed values and the view size from the box. OK calls
 * Validate, which checks the name with CLayoutEditor::CheckName and every number field present in
 * the resource before the dialog ends. The getters read the fields afresh on each call, so they
 * reflect what is typed at that moment.
 */
#include "dialogs/wdlgnewcell.h"

#include <cmath>

#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/layoutedit.h"
#include "dialogs/dialogend.h"
#include "dialogs/numbertext.h"

namespace {

double g_newCellBox[4] = {0, 0, 200, 200};

const char* const kNumberFields[] = {"newcell_numdbunits", "newcell_sizedbunits", "newcell_view_width",
                                     "newcell_view_height"};
// What each number must be beside a number.
const char* const kRangeMessages[] = {"Enter the number of dbunits > 0", "Enter the size of dbunits > 0",
                                      "Enter the view width > 0", "Enter the view height > 0"};

}  // namespace

const double* CWDlgNewCell::GetNewCellBox()
{
    return g_newCellBox;
}

void CWDlgNewCell::SetNewCellSize(double width, double height)
{
    // The box always starts at the origin, so its width and height are the values given.
    g_newCellBox[0] = g_newCellBox[1] = 0;
    g_newCellBox[2] = width;
    g_newCellBox[3] = height;
}

CWDlgNewCell::CWDlgNewCell(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_new_cell");
    if (!m_loaded)
        return;
    // The view size is the box's extent taken as positive: after SetNewCellSize(300, -150) the
    // fields show 300 and 150.
    const double values[4] = {0.001, 1e-09, std::fabs(g_newCellBox[2] - g_newCellBox[0]),
                              std::fabs(g_newCellBox[3] - g_newCellBox[1])};
    for (int i = 0; i < 4; ++i)
        if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(kNumberFields[i]))))
            t->ChangeValue(FormatFieldDouble(values[i]));
    Bind(wxEVT_BUTTON, &CWDlgNewCell::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgNewCell::OnCancel, this, wxID_CANCEL);
}

void CWDlgNewCell::SetStructName(const wxString& name)
{
    if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("newcell_struc_name"))))
        t->ChangeValue(name);
}

wxString CWDlgNewCell::GetStructName() const
{
    auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("newcell_struc_name")));
    return t ? t->GetValue() : wxString();
}

std::string CWDlgNewCell::GetStructNameBytes() const
{
    const wxString name = GetStructName();
    // Converted to UTF-8 with its explicit length, so the string carries exactly the encoded
    // bytes.
    const wxScopedCharBuffer utf8 = name.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool CWDlgNewCell::FieldNumber(const char* name, double& v) const
{
    auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(name)));
    // False both when the resource lacks the field and when its text is no number.
    return t && ParseFieldDouble(t->GetValue(), v);
}

bool CWDlgNewCell::GetNumDbUnits(double& v) const { return FieldNumber(kNumberFields[0], v); }
bool CWDlgNewCell::GetSizeDbUnits(double& v) const { return FieldNumber(kNumberFields[1], v); }
bool CWDlgNewCell::GetViewWidth(double& v) const { return FieldNumber(kNumberFields[2], v); }
bool CWDlgNewCell::GetViewHeight(double& v) const { return FieldNumber(kNumberFields[3], v); }

void CWDlgNewCell::DisableUnitsAndSize()
{
    // All four number fields are disabled, the view size included.
    for (const char* name : kNumberFields)
        if (wxWindow* w = FindWindow(XRCID(name)))
            w->Disable();
}

bool CWDlgNewCell::Validate()
{
    wxBusyCursor busy;
    bool good = true;
    std::string why;
    if (GetStructName().empty()) {
        ShowFieldMessage(this, "Enter the new cell name!");
        good = false;
    } else if (!CLayoutEditor::CheckName(GetStructNameBytes(), &why)) {
        ShowFieldMessage(this, wxString::FromUTF8(why.c_str()));
        good = false;
    }
    // The first bad number, each field only when the resource has it.
    for (int i = 0; i < 4; ++i) {
        auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(kNumberFields[i])));
        if (!t)
            continue;
        double v = 0;
        // The message names the field by its resource name.
        if (!ParseFieldDouble(t->GetValue(), v)) {
            ShowFieldMessage(this, wxString::Format("Enter the number for %s", kNumberFields[i]));
            // A bad number ends the test at once, so a name message may precede it but later
            // numbers go unchecked.
            return false;
        }
        // The negated test rejects zero, negatives and NaN alike.
        if (!(v > 0)) {
            ShowFieldMessage(this, kRangeMessages[i]);
            return false;
        }
    }
    return good;
}

void CWDlgNewCell::OnOK(wxCommandEvent&)
{
    if (Validate())
        EndDialogToFrame(this, wxID_OK);
}

void CWDlgNewCell::OnCancel(wxCommandEvent&)
{
    EndDialogToFrame(this, wxID_CANCEL);
}
