#include "dialogs/preferencessheet.h"

#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"

wxBEGIN_EVENT_TABLE(CPreferencesSheet, wxDialog)
    EVT_BUTTON(wxID_OK, CPreferencesSheet::OnOK)
    EVT_BUTTON(wxID_CANCEL, CPreferencesSheet::OnCancel)
    EVT_CLOSE(CPreferencesSheet::OnClose)
    EVT_CHECKBOX(XRCID("checkbox_skip_scan"), CPreferencesSheet::OnSkipScan)
wxEND_EVENT_TABLE()

CPreferencesSheet::CPreferencesSheet(wxWindow* parent, bool& skipScan) : m_frameSkipScan(skipScan)
{
    m_loaded = QvrLoadDialog(this, parent, "preferences_dlg", {"checkbox_skip_scan"});
    if (m_loaded)
        ReadFromFrame();
}

void CPreferencesSheet::ReadFromFrame()
{
    m_skipScan = m_frameSkipScan;
    if (auto* box = wxDynamicCast(FindWindow(XRCID("checkbox_skip_scan")), wxCheckBox))
        box->SetValue(m_skipScan);
}

void CPreferencesSheet::Apply()
{
    if (m_frameSkipScan != m_skipScan)
        m_frameSkipScan = m_skipScan;
    Hide();
}

void CPreferencesSheet::Revert()
{
    Hide();
    ReadFromFrame();
}

void CPreferencesSheet::OnOK(wxCommandEvent&)
{
    Apply();
}

void CPreferencesSheet::OnCancel(wxCommandEvent&)
{
    Revert();
}

void CPreferencesSheet::OnClose(wxCloseEvent&)
{
    // Closed by its close box, the sheet acts as Cancel and stays for the next showing.
    Revert();
}

void CPreferencesSheet::OnSkipScan(wxCommandEvent& event)
{
    m_skipScan = event.IsChecked();
}
