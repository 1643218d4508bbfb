/*
 * Serves the layers grid directly from LayerStatus pointers. The three check columns read and
 * write flags through Flag, the other columns are text that can only be read, and one shared
 * attribute per column is handed out with a reference added each time. SetRows and ClearRows
 * change the row vector first and then post the matching table message, so an attached grid
 * resizes to match. Writes reach only the check flags; the other columns ignore them.
 */
#include "dialogs/layersgridtable.h"

#include <utility>

#include <wx/settings.h>

#include "database/dbutils.h"
#include "database/layerstatus.h"

CLayersGridTable::CLayersGridTable()
{
    for (int c = 0; c < kColumnCount; ++c) {
        // Each attribute is created with one reference, held in m_colAttr until the destructor.
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        switch (c) {
        case kColVisible:
        case kColFillSolid:
        case kColDrawHatch:
            // Clicks toggle these cells (the dialog's click handler); no editor opens.
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetEditor(new wxGridCellBoolEditor);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
            break;
        case kColFillColour:
            // The colour columns are drawn by the renderer, which reads its row's style back
            // through this table.
            attr->SetRenderer(new CWOutlineGridCellStrRenderer(this, kSampleFill));
            break;
        case kColOutlineColour:
            attr->SetRenderer(new CWOutlineGridCellStrRenderer(this, kSampleOutlineColour));
            break;
        default:
            // Grey marks the layer, datatype and description columns, which can only be read.
            attr->SetBackgroundColour(*wxLIGHT_GREY);
            break;
        }
        m_colAttr[c] = attr;
    }
}

CLayersGridTable::~CLayersGridTable()
{
    for (wxGridCellAttr*& a : m_colAttr) {
        // Drops only the table's reference; a grid that still holds one keeps the attribute alive.
        a->DecRef();
        a = nullptr;
    }
}

void CLayersGridTable::Notify(int message, int count)
{
    if (wxGrid* grid = GetView()) {
        // Appending takes the count first, deleting the position and then the count.
        wxGridTableMessage msg(this, message, message == wxGRIDTABLE_NOTIFY_ROWS_APPENDED ? count : 0,
                               message == wxGRIDTABLE_NOTIFY_ROWS_APPENDED ? 0 : count);
        grid->ProcessTableMessage(msg);
    }
}

void CLayersGridTable::SetRows(std::vector<LayerStatus*> rows)
{
    // Runs first, so the grid drops to zero rows before the new ones are appended rather than
    // adding to stale ones.
    ClearRows();
    m_rows = std::move(rows);
    if (!m_rows.empty())
        Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, int(m_rows.size()));
}

void CLayersGridTable::ClearRows()
{
    const int n = int(m_rows.size());
    m_rows.clear();
    if (n > 0)
        Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, n);
}

LayerStatus* CLayersGridTable::GetRowStatus(int row) const
{
    // Rows out of range, negatives included, give null, which every accessor treats as an empty
    // cell.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr;
}

bool* CLayersGridTable::Flag(int row, int col)
{
    LayerStatus* s = GetRowStatus(row);
    if (!s)
        return nullptr;
    switch (col) {
    case kColVisible: return &s->m_visible;
    case kColFillSolid: return &s->m_fillSolid;
    case kColDrawHatch: return &s->m_drawHatch;
    default: return nullptr;
    }
}

wxString CLayersGridTable::GetValue(int row, int col)
{
    if (bool* flag = Flag(row, col))
        return *flag ? "1" : "";
    const LayerStatus* s = GetRowStatus(row);
    if (!s)
        return wxString();
    switch (col) {
    case kColLayer: return wxString::Format("%d", s->m_layer);
    // A datatype of -1 is shown as a blank cell.
    case kColDatatype: return s->m_datatype == -1 ? wxString() : wxString::Format("%d", s->m_datatype);
    case kColDescription: return TextFromBytes(s->GetDescription());
    default: return wxString();
    }
}

void CLayersGridTable::SetValue(int row, int col, const wxString& value)
{
    if (bool* flag = Flag(row, col))
        *flag = IsSetText(value);
}

wxString CLayersGridTable::GetTypeName(int, int col)
{
    return IsCheckColumn(col) ? wxString(wxGRID_VALUE_BOOL) : wxString(wxGRID_VALUE_STRING);
}

bool CLayersGridTable::CanGetValueAs(int, int col, const wxString& typeName)
{
    if (typeName == wxGRID_VALUE_STRING)
        return true;
    // Every column can be read as a string; only the check columns can be read as a bool.
    return typeName == wxGRID_VALUE_BOOL && IsCheckColumn(col);
}

bool CLayersGridTable::CanSetValueAs(int row, int col, const wxString& typeName)
{
    return CanGetValueAs(row, col, typeName);
}

bool CLayersGridTable::GetValueAsBool(int row, int col)
{
    const bool* flag = Flag(row, col);
    return flag && *flag;
}

void CLayersGridTable::SetValueAsBool(int row, int col, bool value)
{
    if (bool* flag = Flag(row, col))
        *flag = value;
}

wxString CLayersGridTable::GetColLabelValue(int col)
{
    static const char* const kLabels[kColumnCount] = {"Visible",    "Layer#",        "DataType",
                                                      "Fill Solid Color", "Draw Hatch", "Fill Color",
                                                      "Outline Color", "Description"};
    return col >= 0 && col < kColumnCount ? wxString(kLabels[col]) : wxString();
}

wxGridCellAttr* CLayersGridTable::GetAttr(int, int col, wxGridCellAttr::wxAttrKind)
{
    if (col < 0 || col >= kColumnCount)
        return nullptr;
    // wxGrid releases each attribute GetAttr returns, so every call adds a reference.
    m_colAttr[col]->IncRef();
    return m_colAttr[col];
}
