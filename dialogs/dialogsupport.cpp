/*
 * Turns a save request into a call to the replaceable file chooser. Small helpers put the chosen
 * path into a named text field of a dialog, or raise the dialog's parent.
 */
#include "dialogs/dialogsupport.h"

#include <wx/textctrl.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "platform/uichooser.h"

bool ChooseSaveFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                    const wxString& wildcard, wxString& path)
{
    QvrFileRequest rq;
    rq.parent = parent;
    rq.message = message;
    rq.defaultFile = defaultFile;
    rq.wildcard = wildcard;
    rq.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    rq.name = "filedlg";
    QvrFileAnswer answer;
    // A cancelled choice answers false and leaves path untouched.
    if (!QvrGetUiChooser().ChooseFile(rq, answer))
        return false;
    path = answer.path;
    return true;
}

void ChooseOutputFile(wxWindow* dialog, const char* field, const wxString& wildcard)
{
    wxString path;
    if (!ChooseSaveFile(dialog, "Choose output file", "", wildcard, path))
        return;
    // If no window has that name, or it is not a text control, the chosen path is dropped without
    // notice.
    if (auto* text = wxDynamicCast(dialog->FindWindow(XRCID(field)), wxTextCtrl))
        text->SetValue(path);
}

void RaiseMainFrame(wxWindow* dialog)
{
    if (wxWindow* frame = dialog ? dialog->GetParent() : nullptr) {
        frame->Raise();
        frame->SetFocus();
    }
}
