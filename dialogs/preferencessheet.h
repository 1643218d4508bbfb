#pragma once
// The Preferences sheet in the least form loading needs: the "Skip scanning" box of its
// Loading page. The box edits the sheet's own flag; OK writes it into the main frame's
// switch, Cancel (and the close box) shows the frame's switch again. The sheet is
// modeless: the frame keeps one, hidden between showings.
#include <wx/dialog.h>

class CPreferencesSheet : public wxDialog {
public:
    // `skipScan` is the main frame's switch; it outlives the sheet.
    CPreferencesSheet(wxWindow* parent, bool& skipScan);
    // False when the resource could not be loaded (the sheet must not be shown).
    bool IsLoaded() const { return m_loaded; }

    bool GetSkipScan() const { return m_skipScan; }
    // What OK and Cancel do (both hide the sheet).
    void Apply();
    void Revert();

private:
    // The frame's switch into the flag and the box.
    void ReadFromFrame();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSkipScan(wxCommandEvent& event);

    bool m_loaded = false;
    bool& m_frameSkipScan;
    bool m_skipScan = true;

    wxDECLARE_EVENT_TABLE();
};
