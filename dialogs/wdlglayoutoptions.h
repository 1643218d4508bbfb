#pragma once
// The modal "Layout Options" dialog: the two UNITS values of the open document's library
// (the size of a database unit in user units and in metres). OK changes them when both
// are finite numbers greater than 0 and either differs; the stored coordinates stay, so
// the layout is measured in the new units. The canvas draws anew when they changed.
// User-interface thread only.
#include <wx/dialog.h>
#include <wx/string.h>

#include "canvas/canvasdialogs.h"

class CWBrevnorScrWindow;
class IEditDocument;

class CWDlgLayoutOptions : public wxDialog {
public:
    // Makes this the canvases' Layout Options dialog (canvas/canvasdialogs.h).
    static void RegisterForCanvases();

    // changedOut, when given, is set when OK changed the units (valid while the dialog runs).
    CWDlgLayoutOptions(wxWindow* parent, IEditDocument* document, CWBrevnorScrWindow* canvas,
                       bool* changedOut = nullptr);
    bool IsLoaded() const { return m_loaded; }
    // The library's values into the two fields.
    void ShowUnits();
    // OK's work: false (after a message per bad field) when the dialog stays open.
    bool ApplyUnits();
    bool IsChanged() const { return m_changed; }

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    IEditDocument* m_document = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;
    bool* m_changedOut = nullptr;
    bool m_changed = false;
    bool m_loaded = false;
    // The texts shown: a field left as it was keeps the library's exact value.
    wxString m_shown[2];
};
