/*
 * Edits copies of the document's layer styles in a grid and holds the view options of a 3D view.
 * LoadLayers deep-copies the styles into m_copies, which owns them. m_copyView maps each key to
 * its copy, and FillGrid lists those copies in key order in m_rows. C3DLayerTable reads and writes
 * the copies straight through that vector. The calls run in this order: constructor, SetDocument,
 * LoadLayers, FillGrid. OK, or Read Layers, then calls ReadGrid to stack the z-levels and passes
 * m_copyView to the document. The view-page accessors find their controls by resource name at each
 * call, so a missing control gives a fixed fallback.
 */
#include "view3d/dlg3dlayersset.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/dbutils.h"
#include "database/layertablefile.h"
#include "platform/uichooser.h"

namespace {

// Bound on the magnitude of any number the dialog accepts; "2e9" is refused while "-1e9" passes.
constexpr double kMaxNumber = 1e9;

// Column indices of the grid; their order matches kLabels and the count of 5 in GetNumberCols.
enum Column { kZOrder = 0, kVisible = 1, kLayer = 2, kDataType = 3, kHeight = 4 };

}  // namespace

// The grid's view of the layer copies: one row per copy, the cells read and written
// straight from and to the copy.
class C3DLayerTable : public wxGridTableBase {
public:
    // m_heightText gets one empty entry per row that exists now, so the rows must be listed before
    // the table is made, as FillGrid does.
    explicit C3DLayerTable(const std::vector<LayerStatus*>& rows) : m_rows(rows), m_heightText(rows.size()) {}

    int GetNumberRows() override { return int(m_rows.size()); }
    int GetNumberCols() override { return 5; }

    wxString GetColLabelValue(int col) override
    {
        static const char* const kLabels[] = {"Z-Order", "Visible", "Layer#", "DataType", "Height"};
        // A column outside 0..4 gets an empty label.
        return col >= 0 && col < 5 ? kLabels[col] : "";
    }

    wxString GetTypeName(int, int col) override
    {
        // Visible reports bool, Height float and the rest string.
        return col == kVisible ? wxGRID_VALUE_BOOL : col == kHeight ? wxGRID_VALUE_FLOAT : wxGRID_VALUE_STRING;
    }
    bool CanGetValueAs(int, int col, const wxString& type) override
    {
        // Every column, Height included, goes through text, so a typed height always passes
        // through SetValue and ParseNumber; Visible can also be read and written as bool.
        return type == wxGRID_VALUE_STRING || (col == kVisible && type == wxGRID_VALUE_BOOL);
    }
    bool CanSetValueAs(int row, int col, const wxString& type) override { return CanGetValueAs(row, col, type); }

    wxString GetValue(int row, int col) override
    {
        const LayerStatus* s = At(row);
        if (!s)
            return "";
        switch (col) {
        case kZOrder: return wxString::Format("%d", int(s->m_order3D));
        case kVisible: return s->m_visible ? "1" : "0";
        case kLayer: return wxString::Format("%d", int(s->m_layer));
        // A datatype of -1 shows as an empty cell.
        case kDataType: return s->m_datatype == -1 ? wxString() : wxString::Format("%d", int(s->m_datatype));
        case kHeight:
            // Once a height has been applied to all rows, the cell shows that text as typed until
            // the cell is edited or UpdateRow clears it. Otherwise it shows the number with "%f",
            // so 2.5 shows as "2.500000".
            return m_heightText[size_t(row)].empty() ? wxString::Format("%f", double(s->m_height3D))
                                                     : m_heightText[size_t(row)];
        default: return "";
        }
    }

    void SetValue(int row, int col, const wxString& value) override
    {
        LayerStatus* s = At(row);
        if (!s)
            return;
        long n = 0;
        double v = 0;
        switch (col) {
        case kZOrder:
            // Only z-orders in 0..rows-1 are kept; with 4 rows, "4" or "-1" leaves the old value,
            // the same range FillGrid gives the number editor.
            if (value.ToLong(&n, 10) && n >= 0 && n < long(m_rows.size()))
                s->m_order3D = std::int32_t(n);
            break;
        case kVisible:
            // Numeric text turns the layer on when it is nonzero; other text counts as on only
            // when it is "true" or "T", and anything else turns it off.
            if (value.ToLong(&n, 10))
                s->m_visible = n != 0;
            else
                s->m_visible = value == "true" || value == "T";
            break;
        case kHeight:
            // A height that is not a number, or is beyond 1e9, leaves the old value; an accepted
            // one drops the typed text so that the cell shows the new number.
            if (CWDlg3DLayersSet::ParseNumber(value, v)) {
                s->m_height3D = float(v);
                m_heightText[size_t(row)].clear();
            }
            break;
        default: break;  // layer and datatype are not edited here
        }
    }

    bool GetValueAsBool(int row, int col) override
    {
        const LayerStatus* s = At(row);
        // False for a row out of range or for any column but Visible.
        return s && col == kVisible && s->m_visible;
    }
    void SetValueAsBool(int row, int col, bool value) override
    {
        if (LayerStatus* s = At(row))
            if (col == kVisible)
                s->m_visible = value;
    }

    // The Height cell shows `text` (a height applied to every row, as it was typed).
    void SetHeightText(int row, const wxString& text)
    {
        // Rows beyond the size the table was made with are ignored.
        if (row >= 0 && size_t(row) < m_heightText.size())
            m_heightText[size_t(row)] = text;
    }

private:
    // Null for a row out of range, and every accessor returns early on null.
    LayerStatus* At(int row) const { return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr; }

    // Refers to the dialog's own row vector rather than a copy, so the table must not outlive the
    // dialog; the destructor removes the grid first.
    const std::vector<LayerStatus*>& m_rows;
    // One entry per row; an empty entry means the height is shown as a formatted number.
    std::vector<wxString> m_heightText;
};

// clang-format off
wxBEGIN_EVENT_TABLE(CWDlg3DLayersSet, wxDialog)
    EVT_BUTTON(XRCID("ctrl_3d_bkg_clr_btn"), CWDlg3DLayersSet::OnBackgroundColour)
    EVT_BUTTON(XRCID("ctrl_3d_axis_clr_btn"), CWDlg3DLayersSet::OnAxisColour)
    EVT_BUTTON(XRCID("ctrl_3d_height_all_layers_btn"), CWDlg3DLayersSet::OnHeightAllLayers)
    EVT_BUTTON(wxID_OK, CWDlg3DLayersSet::OnOK)
    EVT_BUTTON(wxID_CANCEL, CWDlg3DLayersSet::OnCancel)
    EVT_CHECKBOX(XRCID("ctrl_3d_select_all_checkbox"), CWDlg3DLayersSet::OnSelectAll)
    EVT_GRID_CELL_LEFT_CLICK(CWDlg3DLayersSet::OnGridCellLeftClick)
    EVT_BUTTON(XRCID("btn_3d_read_layers"), CWDlg3DLayersSet::OnReadLayers)
    EVT_BUTTON(XRCID("btn_3d_write_layers"), CWDlg3DLayersSet::OnWriteLayers)
wxEND_EVENT_TABLE()
// clang-format on

bool CWDlg3DLayersSet::ParseNumber(const wxString& text, double& value)
{
    double v = 0;
    // On failure `value` is left as it was: that happens when ParseFiniteNumber refuses the text
    // or the magnitude is above kMaxNumber.
    if (!ParseFiniteNumber(text, &v) || std::fabs(v) > kMaxNumber)
        return false;
    value = v;
    return true;
}

CWDlg3DLayersSet::CWDlg3DLayersSet(wxWindow* parent)
{
    // The controls are set up only when the resource loaded; otherwise m_grid stays null and every
    // grid method returns early.
    m_loaded = QvrLoadDialog(this, parent, "dlg3dlayersset");
    if (m_loaded)
        InitControls();
}

CWDlg3DLayersSet::~CWDlg3DLayersSet()
{
    // The grid's table points at the row table: the grid goes first.
    if (m_grid)
        m_grid->Destroy();
    m_grid = nullptr;
    m_document = nullptr;
}

void CWDlg3DLayersSet::InitControls()
{
    // Must equal the table's column count, since UpdateRow refreshes columns 0..m_columns-1.
    m_columns = 5;
    m_depth = 0;
    // The grid is made in code and takes the place of the resource placeholder
    // "grid_3dlayer_ctrl".
    m_grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxWANTS_CHARS, "grid");
    wxXmlResource::Get()->AttachUnknownControl("grid_3dlayer_ctrl", m_grid, this);
    const I3DFrameHost* host = Get3DFrameHost();
    // Without a host, the controls start from a default-built C3DViewOptions, and the height field
    // starts at 1.0.
    const C3DViewOptions defaults = host ? host->Get3DDefaults() : C3DViewOptions();
    SetTopBottomWireframe(defaults.topBottomWire);
    SetSideWireframe(defaults.sideWire);
    SetRotateAroundOrigin(defaults.rotateAboutOrigin);
    if (auto* t = wxDynamicCast(FindWindow(XRCID("text_ctrl_3dlayers_height")), wxTextCtrl))
        t->SetValue(wxString::Format("%f", double(host ? host->Get3DHeightStep() : 1.0f)));
    SetLightX(defaults.light[0]);
    SetLightY(defaults.light[1]);
    SetLightZ(defaults.light[2]);
    SetBackgroundColour3D(defaults.background);
    SetAxisColour(defaults.axis);
    // The axis starts shown and the spotlight box starts checked, whatever the defaults say.
    SetShowAxis(true);
    if (auto* c = wxDynamicCast(FindWindow(XRCID("ctrl_3d_use_spotlight_chkbox")), wxCheckBox))
        c->SetValue(true);
}

void CWDlg3DLayersSet::SetDocument(I3DDocument* document)
{
    m_document = document;
    // The weak reference goes null once the document's life object is destroyed, and Document()
    // reads that as a closed document.
    m_documentLife = document ? document->Get3DLife() : nullptr;
}

I3DDocument* CWDlg3DLayersSet::Document() const
{
    return m_documentLife ? m_document : nullptr;
}

void CWDlg3DLayersSet::LoadLayers(const LayerMap& layers)
{
    // Earlier copies are freed here, so FillGrid must follow before m_rows or the table are used
    // again.
    m_copies.clear();
    m_copyView.clear();
    for (const auto& kv : layers) {
        if (!kv.second)
            continue;
        auto copy = std::make_unique<LayerStatus>();
        // A deep copy: the document's own styles stay untouched until Commit or Read Layers
        // applies the copies.
        copy->Assign(*kv.second);
        // The key comes from the copy; if two styles give the same key, the later one replaces the
        // earlier in both maps.
        const LayerKey key = copy->GetKey();
        m_copyView[key] = copy.get();
        // m_copies owns the copy; m_copyView holds the same pointer under the same key for the
        // grid, the file and the document.
        m_copies[key] = std::move(copy);
    }
}

void CWDlg3DLayersSet::FillGrid()
{
    if (!m_grid)
        return;
    m_rows.clear();
    // Rows follow the key order of m_copyView.
    for (const auto& kv : m_copyView)
        m_rows.push_back(kv.second);
    const int n = int(m_rows.size());
    // A new table each time; the grid takes ownership of it, so m_table only observes it.
    m_table = new C3DLayerTable(m_rows);
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectCells);
    m_grid->SetRowLabelSize(20);
    m_grid->SetDefaultCellBackgroundColour(*wxLIGHT_GREY);
    auto* order = new wxGridCellAttr;
    // The z-order editor allows 0..n-1, the same range SetValue checks; std::max keeps the range
    // 0..0 when there are no rows.
    order->SetEditor(new wxGridCellNumberEditor(0, std::max(0, n - 1)));
    m_grid->SetColAttr(kZOrder, order);
    auto* visible = new wxGridCellAttr;
    visible->SetRenderer(new wxGridCellBoolRenderer);
    visible->SetEditor(new wxGridCellBoolEditor);
    m_grid->SetColAttr(kVisible, visible);
    for (int col : {int(kLayer), int(kDataType)}) {
        auto* ro = new wxGridCellAttr;
        ro->SetReadOnly(true);
        m_grid->SetColAttr(col, ro);
    }
    auto* height = new wxGridCellAttr;
    height->SetEditor(new wxGridCellFloatEditor);
    m_grid->SetColAttr(kHeight, height);
    const I3DFrameHost* host = Get3DFrameHost();
    if (host)
        for (const LayerStatus* s : m_rows)
            m_depth = std::max(m_depth, host->Get3DHeightStep() * float(s->m_order3D) + s->m_height3D);
    m_grid->ForceRefresh();
}

void CWDlg3DLayersSet::ReadGrid()
{
    // An open cell editor is committed first, so its value reaches the copy before the z-levels
    // are stacked.
    if (m_grid && m_grid->IsCellEditControlEnabled())
        m_grid->SaveEditControlValue();
    double field = 0;
    bool haveField = false;
    if (auto* t = wxDynamicCast(FindWindow(XRCID("text_ctrl_3dlayers_height")), wxTextCtrl))
        haveField = ParseNumber(t->GetValue(), field);
    // Every layer starts where the one before it (in key order) ends, shown or not.
    float sum = 0;
    for (LayerStatus* s : m_rows) {
        sum += s->m_height3D;
        // Heights 1, 2 and 3 give z-levels 0, 1 and 3.
        s->m_zLevel3D = sum - s->m_height3D;
    }
    // The depth changes only when the height field holds an accepted number.
    if (haveField)
        m_depth = float(field);
}

LayerStatus* CWDlg3DLayersSet::FindLayer(int layer, int datatype) const
{
    auto it = m_copyView.find(MakeLayerKey(layer, datatype));
    return it == m_copyView.end() ? nullptr : it->second;
}

void CWDlg3DLayersSet::UpdateRow(int row, LayerStatus* status)
{
    // A null status, a missing grid or a row out of range does nothing.
    if (!status || !m_grid || row < 0 || size_t(row) >= m_rows.size())
        return;
    LayerStatus* copy = m_rows[size_t(row)];
    // Another object lends only its z-order, visibility and height; when status is the row's own
    // copy, the row is only redisplayed.
    if (copy != status) {
        copy->m_order3D = status->m_order3D;
        copy->m_visible = status->m_visible;
        copy->m_height3D = status->m_height3D;
    }
    if (m_table)
        m_table->SetHeightText(row, "");
    m_grid->RefreshBlock(row, 0, row, m_columns - 1);
}

void CWDlg3DLayersSet::Commit()
{
    // With no document, or a closed one, nothing is read or applied.
    I3DDocument* doc = Document();
    if (!doc)
        return;
    ReadGrid();
    // The document is handed pointers to the dialog's copies, not copies of them.
    doc->Apply3DLayers(m_copyView);
}

void CWDlg3DLayersSet::RaiseMainFrame()
{
    if (I3DFrameHost* host = Get3DFrameHost())
        if (wxWindow* w = host->GetWindow()) {
            w->Raise();
            w->SetFocus();
        }
}

void CWDlg3DLayersSet::OnOK(wxCommandEvent&)
{
    Commit();
    RaiseMainFrame();
    EndModal(wxID_OK);
}

void CWDlg3DLayersSet::OnCancel(wxCommandEvent&)
{
    // Cancel skips Commit, so the document keeps its layers as they were.
    RaiseMainFrame();
    EndModal(wxID_CANCEL);
}

void CWDlg3DLayersSet::OnSelectAll(wxCommandEvent& event)
{
    for (LayerStatus* s : m_rows)
        s->m_visible = event.IsChecked();
    if (m_grid)
        m_grid->ForceRefresh();
}

void CWDlg3DLayersSet::OnHeightAllLayers(wxCommandEvent&)
{
    auto* t = wxDynamicCast(FindWindow(XRCID("text_ctrl_3dlayers_height")), wxTextCtrl);
    double v = 0;
    if (!t || !ParseNumber(t->GetValue(), v))
        return;
    // Each row gets the same height and the text as typed, so "2.5" shows as "2.5" rather than
    // "2.500000"; the depth becomes that height.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->m_height3D = float(v);
        if (m_table)
            m_table->SetHeightText(int(i), t->GetValue());
    }
    m_depth = float(v);
    if (m_grid)
        m_grid->ForceRefresh();
}

void CWDlg3DLayersSet::OnGridCellLeftClick(wxGridEvent& event)
{
    // Other columns keep the grid's own handling.
    if (event.GetCol() != kVisible) {
        event.Skip();
        return;
    }
    // The click goes no further: the grid's own handling would toggle the cell once more.
    ToggleVisible(event.GetRow(), event.GetCol());
}

void CWDlg3DLayersSet::ToggleVisible(int row, int column)
{
    if (column != kVisible || row < 0 || size_t(row) >= m_rows.size() || !m_grid)
        return;
    LayerStatus* s = m_rows[size_t(row)];
    s->m_visible = !s->m_visible;
    m_grid->RefreshBlock(row, column, row, column);
    // The cursor moves only when the cell is at least partly on screen.
    if (m_grid->IsVisible(row, column, false))
        m_grid->SetGridCursor(row, column);
}

void CWDlg3DLayersSet::PickColour(const char* name)
{
    auto* b = wxDynamicCast(FindWindow(XRCID(name)), wxButton);
    if (!b)
        return;
    wxColour chosen;
    // The colour lives only in the button's background, which the colour getters read back; a
    // cancelled chooser leaves it as it was.
    if (QvrGetUiChooser().ChooseColour(nullptr, b->GetBackgroundColour(), chosen, ""))
        b->SetBackgroundColour(chosen);
}

void CWDlg3DLayersSet::OnBackgroundColour(wxCommandEvent&)
{
    PickColour("ctrl_3d_bkg_clr_btn");
}

void CWDlg3DLayersSet::OnAxisColour(wxCommandEvent&)
{
    PickColour("ctrl_3d_axis_clr_btn");
}

bool CWDlg3DLayersSet::ChooseTableFile(long style, wxString& path)
{
    QvrFileRequest rq;
    rq.parent = this;
    rq.message = "Choose output file";
    rq.wildcard = "csv files (*.csv)|*.csv|all files (*.*)|*.*";
    rq.style = style;
    QvrFileAnswer answer;
    // A cancelled chooser, or an empty path, means no file.
    if (!QvrGetUiChooser().ChooseFile(rq, answer) || answer.path.empty())
        return false;
    path = answer.path;
    return true;
}

void CWDlg3DLayersSet::OnWriteLayers(wxCommandEvent&)
{
    // With no layers nothing is written; ReadGrid runs first so that the file carries the current
    // z-levels and heights.
    if (m_copyView.empty())
        return;
    ReadGrid();
    wxString path;
    if (!ChooseTableFile(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path))
        return;
    LayerTableError error;
    // An error message is shown in a box, and the dialog stays open.
    if (!WriteLayerTableFile(std::string(path.fn_str()), m_copyView, LayerTableForm::Form3D, error))
        wxMessageBox(TextFromBytes(error.message.c_str()), "Error", wxOK | wxICON_ERROR, this);
}

void CWDlg3DLayersSet::OnReadLayers(wxCommandEvent&)
{
    wxString path;
    if (!ChooseTableFile(wxFD_OPEN, path))
        return;
    std::vector<LayerTableRow> rows;
    LayerTableError error;
    if (!ReadLayerTableFile(std::string(path.fn_str()), LayerTableForm::Form3D, rows, error)) {
        wxMessageBox(TextFromBytes(error.message.c_str()), "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    std::vector<LayerKey> changed;
    // The rows of the file update the copies, and only the keys that changed are redisplayed, each
    // from its own copy.
    ApplyLayerTableRows(rows, m_copyView, &changed);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (std::find(changed.begin(), changed.end(), m_rows[i]->GetKey()) != changed.end())
            UpdateRow(int(i), m_rows[i]);
    // The z-levels stack again from the heights read; the document takes the layers now.
    if (I3DDocument* doc = Document()) {
        ReadGrid();
        doc->Apply3DLayers(m_copyView);
    }
}

// ------------------------------------------------------------------ view page

bool CWDlg3DLayersSet::RadioValue(const char* name) const
{
    auto* r = wxDynamicCast(FindWindow(XRCID(name)), wxRadioButton);
    // A missing button reads as off.
    return r && r->GetValue();
}

void CWDlg3DLayersSet::SetRadioPair(const char* on, const char* off, bool value)
{
    // The two buttons are set to opposite states; a missing one is skipped.
    auto* a = wxDynamicCast(FindWindow(XRCID(on)), wxRadioButton);
    auto* b = wxDynamicCast(FindWindow(XRCID(off)), wxRadioButton);
    if (a)
        a->SetValue(value);
    if (b)
        b->SetValue(!value);
}

bool CWDlg3DLayersSet::GetTopBottomWireframe() const
{
    return RadioValue("ctrl_3d_topb_wireframe_rdbtn");
}

void CWDlg3DLayersSet::SetTopBottomWireframe(bool on)
{
    SetRadioPair("ctrl_3d_topb_wireframe_rdbtn", "ctrl_3d_topb_solid_rdbtn", on);
}

bool CWDlg3DLayersSet::GetSideWireframe() const
{
    return RadioValue("ctrl_3d_side_wireframe_rdbtn");
}

void CWDlg3DLayersSet::SetSideWireframe(bool on)
{
    SetRadioPair("ctrl_3d_side_wireframe_rdbtn", "ctrl_3d_side_solid_rdbtn", on);
}

bool CWDlg3DLayersSet::GetRotateAroundOrigin() const
{
    return RadioValue("ctrl_3d_rot_coord_orig_rdbtn");
}

void CWDlg3DLayersSet::SetRotateAroundOrigin(bool on)
{
    SetRadioPair("ctrl_3d_rot_coord_orig_rdbtn", "ctrl_3d_rot_layt_center_rdbtn", on);
}

float CWDlg3DLayersSet::LightField(const char* name) const
{
    auto* t = wxDynamicCast(FindWindow(XRCID(name)), wxTextCtrl);
    double v = 0;
    return t && ParseNumber(t->GetValue(), v) ? float(v) : 1.0f;
}

void CWDlg3DLayersSet::SetLightField(const char* name, float v)
{
    if (auto* t = wxDynamicCast(FindWindow(XRCID(name)), wxTextCtrl))
        t->SetValue(wxString::Format("%f", double(v)));
}

float CWDlg3DLayersSet::GetLightX() const
{
    return LightField("text_ctrl_light_x");
}

float CWDlg3DLayersSet::GetLightY() const
{
    return LightField("text_ctrl_light_y");
}

float CWDlg3DLayersSet::GetLightZ() const
{
    return LightField("text_ctrl_light_z");
}

void CWDlg3DLayersSet::SetLightX(float v)
{
    SetLightField("text_ctrl_light_x", v);
}

void CWDlg3DLayersSet::SetLightY(float v)
{
    SetLightField("text_ctrl_light_y", v);
}

void CWDlg3DLayersSet::SetLightZ(float v)
{
    SetLightField("text_ctrl_light_z", v);
}

wxColour CWDlg3DLayersSet::GetBackgroundColour3D() const
{
    auto* b = wxDynamicCast(FindWindow(XRCID("ctrl_3d_bkg_clr_btn")), wxButton);
    // Black when the button is missing; the axis colour falls back to white.
    return b ? b->GetBackgroundColour() : *wxBLACK;
}

void CWDlg3DLayersSet::SetBackgroundColour3D(const wxColour& c)
{
    if (auto* b = wxDynamicCast(FindWindow(XRCID("ctrl_3d_bkg_clr_btn")), wxButton))
        b->SetBackgroundColour(c);
}

wxColour CWDlg3DLayersSet::GetAxisColour() const
{
    auto* b = wxDynamicCast(FindWindow(XRCID("ctrl_3d_axis_clr_btn")), wxButton);
    return b ? b->GetBackgroundColour() : *wxWHITE;
}

void CWDlg3DLayersSet::SetAxisColour(const wxColour& c)
{
    if (auto* b = wxDynamicCast(FindWindow(XRCID("ctrl_3d_axis_clr_btn")), wxButton))
        b->SetBackgroundColour(c);
}

bool CWDlg3DLayersSet::GetShowAxis() const
{
    auto* c = wxDynamicCast(FindWindow(XRCID("ctrl_3d_axis_show_chkbox")), wxCheckBox);
    return c && c->GetValue();
}

void CWDlg3DLayersSet::SetShowAxis(bool on)
{
    if (auto* c = wxDynamicCast(FindWindow(XRCID("ctrl_3d_axis_show_chkbox")), wxCheckBox))
        c->SetValue(on);
}

C3DViewOptions CWDlg3DLayersSet::GetViewOptions() const
{
    // Gathers every view control into one options value; SetViewOptions below sets them from one.
    C3DViewOptions o;
    o.topBottomWire = GetTopBottomWireframe();
    o.sideWire = GetSideWireframe();
    o.rotateAboutOrigin = GetRotateAroundOrigin();
    o.light[0] = GetLightX();
    o.light[1] = GetLightY();
    o.light[2] = GetLightZ();
    o.background = GetBackgroundColour3D();
    o.axis = GetAxisColour();
    o.showAxis = GetShowAxis();
    return o;
}

void CWDlg3DLayersSet::SetViewOptions(const C3DViewOptions& o)
{
    SetTopBottomWireframe(o.topBottomWire);
    SetSideWireframe(o.sideWire);
    SetRotateAroundOrigin(o.rotateAboutOrigin);
    SetLightX(o.light[0]);
    SetLightY(o.light[1]);
    SetLightZ(o.light[2]);
    SetBackgroundColour3D(o.background);
    SetAxisColour(o.axis);
    SetShowAxis(o.showAxis);
}
