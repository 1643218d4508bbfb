/*
 * Draws each cell's text as usual and, only in the selected cell, adds a small red triangle
 * pointing right, centred in the cell.
 */
#include "dialogs/mygridactivecellrenderer.h"

#include <wx/dc.h>

void MyGridActiveCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                    int col, bool isSelected)
{
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    if (!isSelected)
        return;
    const int cx = rect.x + rect.width / 2;
    const int cy = rect.y + rect.height / 2;
    // The fourth point repeats the first, closing the outline.
    const wxPoint triangle[4] = {{cx, cy - 3}, {cx + 3, cy}, {cx, cy + 3}, {cx, cy - 3}};
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawPolygon(4, triangle, 0, 0, wxODDEVEN_RULE);
}
