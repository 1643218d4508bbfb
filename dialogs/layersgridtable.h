#pragma once
// The rows of the layers dialog's grid as a virtual table over the dialog's
// working styles: a cell reads and writes the LayerStatus itself, so the grid
// holds no copy of its own, and every column shares one set of cell
// attributes. Tens of thousands of layers cost a pointer a row.
#include <vector>

#include <wx/grid.h>

#include "dialogs/woutlinegridcellstrrenderer.h"

class LayerStatus;

class CLayersGridTable : public wxGridTableBase, public ILayerRowSource {
public:
    enum Column {
        kColVisible, kColLayer, kColDatatype, kColFillSolid, kColDrawHatch, kColFillColour, kColOutlineColour,
        kColDescription, kColumnCount
    };

    CLayersGridTable();
    ~CLayersGridTable() override;

    // The styles shown, one a row (not owned). Tells an attached grid.
    void SetRows(std::vector<LayerStatus*> rows);
    const std::vector<LayerStatus*>& Rows() const { return m_rows; }
    // Forgets every row (the styles are about to go). Tells an attached grid.
    void ClearRows();
    // Whether a check cell's text means "set": anything but "" and "0".
    static bool IsSetText(const wxString& text) { return !text.empty() && text != "0"; }
    static bool IsCheckColumn(int col) { return col == kColVisible || col == kColFillSolid || col == kColDrawHatch; }

    // ILayerRowSource
    LayerStatus* GetRowStatus(int row) const override;

    // wxGridTableBase
    int GetNumberRows() override { return int(m_rows.size()); }
    int GetNumberCols() override { return kColumnCount; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsBool(int row, int col, bool value) override;
    wxString GetColLabelValue(int col) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
    bool CanHaveAttributes() override { return true; }

private:
    bool* Flag(int row, int col);
    void Notify(int message, int count);

    std::vector<LayerStatus*> m_rows;
    wxGridCellAttr* m_colAttr[kColumnCount] = {};
};
