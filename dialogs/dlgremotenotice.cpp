/*
 * Keeps one modeless notice whose body is either a static label, for short text, or the scrolling
 * message text, for long text, with only one of them shown at a time. ShowNotice fills both,
 * switches which one is visible, refits the size hints and centres the dialog only while it is
 * hidden, so a notice already up stays where it is.
 */
#include "dialogs/dlgremotenotice.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dlgmessagelist.h"

CDlgRemoteNotice::CDlgRemoteNotice(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Attention", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(m_text, 1, wxALL | wxEXPAND, 12);
    m_list = NewMessageListText(this, wxString());
    m_list->Hide();
    sizer->Add(m_list, 1, wxALL | wxEXPAND, 12);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTRE, 8);
    SetSizer(sizer);
}

void CDlgRemoteNotice::ShowNotice(const wxString& caption, const wxString& text)
{
    SetTitle(caption);
    const bool isLong = IsLongMessage(text);
    m_text->SetLabelText(isLong ? wxString() : text);
    // The control not in use is emptied, so GetMessage never reads text left over from an earlier
    // notice.
    m_list->ChangeValue(isLong ? text : wxString());
    m_list->SetInsertionPoint(0);
    m_text->Show(!isLong);
    m_list->Show(isLong);
    // Refits the minimum size because the visible body has just changed.
    GetSizer()->SetSizeHints(this);
    Layout();
    if (!IsShown())
        CentreOnParent();
    Show(true);
    Raise();
}

wxString CDlgRemoteNotice::GetMessage() const
{
    return m_list->IsShown() ? m_list->GetValue() : m_text->GetLabelText();
}

wxTextCtrl* CDlgRemoteNotice::GetListText() const
{
    return m_list->IsShown() ? m_list : nullptr;
}
