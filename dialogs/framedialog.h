#pragma once
// What the main frame's dialog classes share: handing the keyboard back to the frame
// when they end, and the factory step that drops a dialog whose resource did not load.
#include <wx/dialog.h>

// Raises the dialog's parent (the main frame) and gives it the focus; nothing without one.
inline void RaiseOwnerFrame(wxWindow* dialog)
{
    if (wxWindow* frame = dialog ? dialog->GetParent() : nullptr) {
        frame->Raise();
        frame->SetFocus();
    }
}

// The dialog when its resource loaded; otherwise it is destroyed and null is answered
// (the canvas dialog hook then shows nothing and tries again at the next request).
template <class Dialog>
wxDialog* LoadedOrNull(Dialog* dlg)
{
    if (dlg && dlg->IsLoaded())
        return dlg;
    if (dlg)
        dlg->Destroy();
    return nullptr;
}
