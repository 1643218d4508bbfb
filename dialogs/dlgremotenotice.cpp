#include "dialogs/dlgremotenotice.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CDlgRemoteNotice::CDlgRemoteNotice(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Attention", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(m_text, 1, wxALL | wxEXPAND, 12);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTRE, 8);
    SetSizer(sizer);
}

void CDlgRemoteNotice::ShowNotice(const wxString& caption, const wxString& text)
{
    SetTitle(caption);
    m_text->SetLabelText(text);
    GetSizer()->SetSizeHints(this);
    Layout();
    if (!IsShown())
        CentreOnParent();
    Show(true);
    Raise();
}

wxString CDlgRemoteNotice::GetMessage() const
{
    return m_text->GetLabelText();
}
