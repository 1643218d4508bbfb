#pragma once
// "Grid Options": the main frame's draw-grid switch and grid spacing, edited modally.
// The spacing must be a positive number that a float holds: anything else is refused
// with a message and the dialog stays open, because a grid of spacing 0, a negative or
// a NaN spacing cannot be drawn or snapped to.
#include <wx/dialog.h>

struct CanvasDialogRequest;

class CWDlgGridOptions : public wxDialog {
public:
    // Built from "dlg_grid_options" and filled with the switch and the spacing.
    CWDlgGridOptions(wxWindow* parent, bool showGrid, float spacing);
    bool IsLoaded() const { return m_loaded; }

    // The check box's state; the switch it was opened with when the box is missing.
    bool GetShowGrid() const;
    // The typed spacing; the one it was opened with when the text is missing or no
    // positive number.
    float GetGridSpacing() const;
    // Where OK writes the two values (the frame's command reads them after the run).
    void SetOutputs(bool* showGrid, float* spacing)
    {
        m_outShow = showGrid;
        m_outSpacing = spacing;
    }

    // "%f" of the spacing when that reads back as the same float, else the shortest "%g"
    // that does (a spacing below 5e-7 would show "0.000000" and read back as 0).
    static wxString SpacingText(float spacing);
    // A typed spacing: a finite number that stays positive and finite as a float.
    static bool ParseSpacing(const wxString& text, float* spacing);
    // Plugs the class into the canvas dialog hook (CanvasDialogKind::kGridOptions).
    static void RegisterForCanvases();

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    bool m_loaded = false;
    bool m_initialShow = false;
    float m_initialSpacing = 10.0f;
    bool* m_outShow = nullptr;
    float* m_outSpacing = nullptr;
};
