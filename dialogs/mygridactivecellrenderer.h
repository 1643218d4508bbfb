#pragma once
// Marks the selected cell of the global layers grid with a small red triangle
// pointing right, 3 pixels each way from the cell's centre.
#include <wx/grid.h>

class MyGridActiveCellRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MyGridActiveCellRenderer; }
};
