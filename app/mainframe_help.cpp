// Help > Support, Help > Korvanex on the Web, Help > About and the Help tool.
#include "app/mainframe_help.h"

#include "app/commandids.h"
#include "app/mainframe.h"
#include "dialogs/wdlghelpabout.h"
#include "dialogs/wdlghelpsupport.h"

void BindHelpCommands(CWMainFrame* frame)
{
    auto about = [frame](wxCommandEvent&) {
        CWDlgHelpAbout dlg(frame);
        if (dlg.IsLoaded())
            dlg.ShowModal();
    };
    frame->Bind(wxEVT_MENU, about, ID_ABOUT);
    frame->Bind(wxEVT_MENU, about, ID_TOOL_HELP);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { RunSupportDialog(frame); }, ID_SUPPORT);
    frame->Bind(wxEVT_MENU, [](wxCommandEvent&) { CWDlgHelpSupport::OpenWebHome(); }, ID_WEB);
}
