/*
 * Ends a dialog whether or not it runs modally, then hands focus back to the top-level window, and
 * shows the box for a refused field.
 */
#include "dialogs/dialogend.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

void EndDialogToFrame(wxDialog* dlg, int code)
{
    if (!dlg)
        return;
    if (dlg->IsModal()) {
        dlg->EndModal(code);
    } else {
        dlg->SetReturnCode(code);
        dlg->Hide();
    }
    wxWindow* parent = dlg->GetParent();
    // Without a parent, the application's top window is raised and focused instead.
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : wxTheApp->GetTopWindow()) {
        top->Raise();
        top->SetFocus();
    }
}

void ShowFieldMessage(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, "Message", wxOK | wxCENTRE | wxICON_INFORMATION, parent);
}
