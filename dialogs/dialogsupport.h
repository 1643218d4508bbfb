#pragma once
// Small steps the dialogs of this folder share.
#include <wx/string.h>

class wxWindow;

// A save-file choice with overwrite prompt (window name "filedlg"), through the
// replaceable chooser; false when cancelled.
bool ChooseSaveFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                    const wxString& wildcard, wxString& path);

// "Choose output file": the chosen path goes into the dialog's text field of that name.
void ChooseOutputFile(wxWindow* dialog, const char* field, const wxString& wildcard);

// The dialog's parent (the main frame) raised and given the keyboard focus.
void RaiseMainFrame(wxWindow* dialog);
