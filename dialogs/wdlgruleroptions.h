#pragma once
// "Ruler Options": the two snapping switches of the measuring ruler (canvas/rulersnap.h),
// edited modally; OK writes them, Cancel leaves them.
#include <wx/dialog.h>

class CWDlgRulerOptions : public wxDialog {
public:
    // Built from "dlg_ruler_options", its boxes set from the switches.
    explicit CWDlgRulerOptions(wxWindow* parent);
    bool IsLoaded() const { return m_loaded; }
    // Plugs the class into the canvas dialog hook (CanvasDialogKind::kRulerOptions).
    static void RegisterForCanvases();

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    bool m_loaded = false;
};
