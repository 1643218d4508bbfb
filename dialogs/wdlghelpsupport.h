#pragma once
// The modal "Support" dialog of the Help menu: how to reach the maker's support, and a
// configuration report that can be copied to the clipboard or saved to a file. Nothing
// is sent anywhere: the links are the fixed addresses of the program, handed to the
// desktop's opener as one argument, and the report leaves only by the user's copy or
// save. Built on the stack, run modally, destroyed.
#include <wx/dialog.h>

class CWDlgHelpSupport : public wxDialog {
public:
    explicit CWDlgHelpSupport(wxWindow* parent);
    bool IsLoaded() const { return m_loaded; }

    // The configuration report, key by key (see the source for the keys and their order).
    static wxString BuildReport();
    // The report shown in the dialog.
    wxString GetReport() const;
    // The buttons' work: the mail link to the support address, the maker's home page,
    // the report to the clipboard, the report to a file the user chooses (a file that
    // cannot be written is logged as an error).
    static bool OpenEmail();
    static bool OpenWebHome();
    bool CopyToClipboard();
    bool SaveToFile();

private:
    void OnEmailTo(wxCommandEvent&) { OpenEmail(); }
    void OnWebHome(wxCommandEvent&) { OpenWebHome(); }
    void OnCopyToClipboard(wxCommandEvent&) { CopyToClipboard(); }
    void OnSaveToFile(wxCommandEvent&) { SaveToFile(); }

    bool m_loaded = false;

    wxDECLARE_EVENT_TABLE();
};

// Builds a Support dialog under the parent and runs it modally (the Help menu's Support
// command and the About dialog's button).
void RunSupportDialog(wxWindow* parent);
