#include "app/messagelog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "dialogs/dlgmessagelist.h"

void CMessageLog::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    // A batch that holds an error (a file that cannot be read) is an error box,
    // captioned as the program's other error boxes are.
    const wxString caption = (style & wxICON_ERROR) ? wxString("Error") : title;
    if (IsLongMessage(message)) {
        CDlgMessageList list(wxTheApp->GetTopWindow(), caption, message, style);
        list.ShowModal();
        return;
    }
    wxMessageBox(message, caption, wxOK | style);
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
