#pragma once
// Pushed onto a dialog's grid: repaints the dialog at once around key and
// scroll activity (the dialogs redraw their grid's selection then), and turns
// a check-box click of a cell editor into a cell click of the layers dialog.
// The dialog pops and deletes it before the grid goes.
#include <wx/event.h>

class wxGrid;
class wxWindow;

class MyGrdEvtHandler : public wxEvtHandler {
public:
    MyGrdEvtHandler(wxGrid* grid, wxWindow* owner);
    bool ProcessEvent(wxEvent& event) override;

private:
    wxWindow* m_owner = nullptr;
    wxGrid* m_grid = nullptr;
};
