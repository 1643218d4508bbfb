#include "app/messagelog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "dialogs/dlgmessagelist.h"

void CMessageLog::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    if (IsLongMessage(message)) {
        CDlgMessageList list(wxTheApp->GetTopWindow(), title, message, style);
        list.ShowModal();
        return;
    }
    wxMessageBox(message, title, wxOK | style);
}

void CMessageLog::DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                            const wxString& title, int style)
{
    // In the order they were logged, every one in sight.
    wxString text;
    for (const wxString& m : messages) {
        if (!text.empty())
            text += "\n";
        text += m;
    }
    DoShowSingleLogMessage(text, title, style);
}
