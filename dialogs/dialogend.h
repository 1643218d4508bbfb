#pragma once
// How the small modal dialogs end and complain: they hide, end their modal run with a
// code and hand the keyboard back to the main frame; a bad field is reported in a box
// titled "Message" while the dialog stays open with what was typed.
#include <wx/string.h>

class wxDialog;
class wxWindow;

// Hides the dialog and ends its modal run with `code` (outside a modal run the code
// becomes its return code); then raises the main frame and gives it the focus.
void EndDialogToFrame(wxDialog* dlg, int code);
// The message box of an input the dialog refuses.
void ShowFieldMessage(wxWindow* parent, const wxString& text);
