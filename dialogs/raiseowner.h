#pragma once
// Dialogs of the main frame hand the keyboard back to it when they end.
#include <wx/window.h>

// Raises the dialog's parent (the main frame) and gives it the focus; nothing without one.
inline void RaiseOwnerFrame(wxWindow* dialog)
{
    if (wxWindow* frame = dialog ? dialog->GetParent() : nullptr) {
        frame->Raise();
        frame->SetFocus();
    }
}
