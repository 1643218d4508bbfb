#pragma once
// The modal "Layer Patterns and Colors" dialog: gives one layer style its fill
// colour (40 palette colours), fill pattern (22 patterns) and outline (line
// type, width 0-100, colour), with a preview. It edits only the style it is
// given, a copy the caller owns and takes back on OK.
#include <memory>
#include <vector>

#include <wx/dialog.h>

class LayerStatus;
class wxBitmapButton;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;
class wxSpinEvent;

class CWDlgPatternsColors : public wxDialog {
public:
    explicit CWDlgPatternsColors(wxWindow* parent = nullptr);
    ~CWDlgPatternsColors() override;
    // False when the resource could not be loaded (the dialog must not be shown).
    bool IsLoaded() const { return m_loaded; }

    // Before showing: the style to edit (not owned), then InitControls and
    // SetLineColorButton with its outline colour. Without a style the grids
    // stay empty and the buttons are not made.
    void SetLayer(LayerStatus* layer) { m_layer = layer; }
    LayerStatus* GetLayer() const { return m_layer; }
    void InitControls();
    void SetLineColorButton(const wxColour& colour);
    // Redraws the line-type button and the preview from the style.
    void UpdatePreview();
    // The immediate repaint, then the pattern grid's.
    void Update() override;
    void RefreshPatternGrid();

    // For the caller's checks and tests.
    wxGrid* GetColourGrid() const { return m_colourGrid; }
    wxGrid* GetPatternGrid() const { return m_patternGrid; }
    int GetSelectedPattern() const { return m_selectedPattern; }
    wxBitmapButton* GetLineTypeButton() const { return m_lineTypeButton; }
    wxBitmapButton* GetPreviewButton() const { return m_previewButton; }

    void OnCellLeftClick(wxGridEvent& event);
    void OnLineTypeButton(wxCommandEvent& event);
    void OnLineColorButton(wxCommandEvent& event);

private:
    bool FillColorGrid();
    bool FillPatternGrid();
    void CreateLineTypeButton();
    void CreatePreviewButton();
    wxSize LineColourButtonSize() const;
    void OnCellLeftDClick(wxGridEvent& event);
    void OnLineWidthSpin(wxSpinEvent& event);
    void ClearControls();

    bool m_loaded = false;
    LayerStatus* m_layer = nullptr;
    wxGrid* m_colourGrid = nullptr;
    wxGrid* m_patternGrid = nullptr;
    std::vector<std::unique_ptr<LayerStatus>> m_patternSamples;
    wxBitmapButton* m_lineTypeButton = nullptr;
    wxBitmapButton* m_previewButton = nullptr;
    int m_selectedPattern = -1;
};
