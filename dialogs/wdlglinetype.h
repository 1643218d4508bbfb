#pragma once
// The line-type picker of the patterns dialog: five rows, each the layer's
// outline drawn in one pen style (solid, dotted, short dashes, long dashes,
// dot-dash); a double click chooses the style and ends the dialog with OK.
// Built in code, without a resource.
#include <memory>
#include <vector>

#include <wx/dialog.h>

class LayerStatus;
class wxGrid;
class wxGridEvent;

class CWDlgLineType : public wxDialog {
public:
    static constexpr int kRowCount = 5;
    // The pen style each row shows: short dashes (103) come before long ones (102).
    static const int kRowStyles[kRowCount];

    // An empty picker; the caller creates its window with Create().
    CWDlgLineType();
    ~CWDlgLineType() override;

    // The style whose outline colour and width the samples take (not owned).
    void SetLayerStatus(LayerStatus* layer) { m_layer = layer; }
    // Builds the grid over the client area; after SetLayerStatus, before showing.
    void BuildGrid();
    // The chosen style: the layer's until a row is double-clicked.
    int GetLineType() const { return m_chosen; }
    wxGrid* GetGrid() const { return m_grid; }
    // The immediate repaint, then the grid's.
    void Update() override;

private:
    void OnCellLeftDClick(wxGridEvent& event);

    LayerStatus* m_layer = nullptr;
    std::vector<std::unique_ptr<LayerStatus>> m_samples;
    int m_chosen = 100;
    wxGrid* m_grid = nullptr;
};
