// Settings > Preferences: the frame's one Preferences sheet.
#include "app/mainframe_preferences.h"

#include "app/commandids.h"
#include "app/mainframe.h"
#include "dialogs/preferencessheet.h"

void BindPreferencesCommand(CWMainFrame* frame)
{
    frame->Bind(
        wxEVT_MENU,
        [frame](wxCommandEvent&) {
            // Created hidden on the first command and kept, as a child of the frame, until
            // the frame goes.
            static wxWeakRef<CPreferencesSheet> sheet;
            if (!sheet) {
                auto* created = new CPreferencesSheet(frame, frame->m_skipScan);
                if (!created->IsLoaded()) {
                    created->Destroy();
                    return;
                }
                sheet = created;
            }
            sheet->Show();
            sheet->Raise();
        },
        ID_PREFERENCES);
}
