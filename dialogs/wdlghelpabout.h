#pragma once
// The modal "About" dialog of the Help menu: product line, maker, legal notice, and a
// button to the Support dialog. Built on the stack, run modally, destroyed.
#include <wx/dialog.h>

class CWDlgHelpAbout : public wxDialog {
public:
    explicit CWDlgHelpAbout(wxWindow* parent);
    bool IsLoaded() const { return m_loaded; }
    // "QVREdit  3.00 (x64 on 64-bit OS platform)".
    static wxString ProductLine();

private:
    void OnTechSupport(wxCommandEvent& event);

    bool m_loaded = false;

    wxDECLARE_EVENT_TABLE();
};
