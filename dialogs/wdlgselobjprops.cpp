/*
 * Shows and edits the properties of the selected layout elements one at a time: boundaries and
 * boxes, single and array references, paths and texts, each on its own notebook page. Prepare
 * gathers the distinct selected elements with their owning structures and starts at the one under
 * the starting point; Step moves through them and ShowElement fills the page. Each field remembers
 * the text it was given and the stored value behind it (m_shown, and m_cells for the coordinate
 * grids), so Apply takes an unchanged text as the stored value and parses only what was typed.
 * Every Apply method reads and checks all its fields before BeginElementEdit, so a refused field
 * changes nothing.
 */
#include "dialogs/wdlgselobjprops.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvashost.h"
#include "canvas/selectcond.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"
#include "database/layoutedit.h"
#include "dialogs/dialogend.h"
#include "dialogs/editdocument.h"
#include "dialogs/layersdocument.h"
#include "dialogs/numbertext.h"

namespace {

// Grid 0 holds a boundary's points and grid 1 a path's; the same index picks the grid in m_grids
// and its remembered cells in m_cells.
const char* const kGridNames[2] = {"dlg_sop_boundary_coords_gridctrl", "dlg_sop_path_coords_gridctrl"};

wxTextEntry* EntryOf(wxWindow* w)
{
    return dynamic_cast<wxTextEntry*>(w);
}

// A database-unit value as the nearest 32-bit integer; false outside the range.
bool ToDbInt(double db, std::int32_t& out)
{
    // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
    // gives 4; NaN, infinities and values beyond the 32-bit range are refused.
    const double r = std::nearbyint(db);
    if (!std::isfinite(r) || r < double(INT32_MIN) || r > double(INT32_MAX))
        return false;
    out = std::int32_t(r);
    return true;
}

std::vector<std::int32_t> PointsOf(const CGDSElement* e)
{
    const int n = e->GetNumPoints();
    // The result holds x, y pairs; an element with no points, or whose point array is null, gives
    // an empty vector.
    const std::int32_t* xy = n > 0 ? e->GetXY() : nullptr;
    return xy ? std::vector<std::int32_t>(xy, xy + 2 * n) : std::vector<std::int32_t>();
}

bool IsValidUtf8(const char* s)
{
    // The conversion gives nothing for bytes that are not UTF-8.
    return s && (*s == '\0' || !wxString::FromUTF8(s).empty());
}

// The text a user typed as the bytes of a string kept in the layout: UTF-8, except that
// a string that was Latin-1 stays Latin-1 while every character fits.
std::string BytesOf(const wxString& text, bool latin1)
{
    // Latin-1 is kept only when the text converts and converts back unchanged; a single character
    // outside Latin-1 fails that test and the whole string goes out as UTF-8.
    if (latin1) {
        const wxScopedCharBuffer b = text.mb_str(wxConvISO8859_1);
        if (b.data() && wxString(b.data(), wxConvISO8859_1) == text)
            return std::string(b.data(), b.length());
    }
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

}  // namespace

void CWDlgSelObjProps::RegisterForCanvases()
{
    SetCanvasDialogFactory(CanvasDialogKind::kProperties, [](const CanvasDialogRequest& r) -> wxDialog* {
        // The request's document must also be an IEditDocument; it then serves both as the
        // selection document and as the document that is edited. Prepare runs only for a dialog
        // that loaded.
        auto* document = dynamic_cast<IEditDocument*>(r.document);
        if (!document || !r.document)
            return nullptr;
        auto* dlg = new CWDlgSelObjProps(r.parent, r.point, r.document, document, r.canvas);
        if (!dlg->IsLoaded()) {
            dlg->Destroy();
            return nullptr;
        }
        dlg->Prepare();
        return dlg;
    });
}

CWDlgSelObjProps::CWDlgSelObjProps(wxWindow* parent, const wxPoint& start, ICanvasDocument* selectionDocument,
                                   IEditDocument* document, CWBrevnorScrWindow* canvas)
    : m_start(start), m_selectionDocument(selectionDocument), m_document(document), m_canvas(canvas)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_selobjproperties");
    if (!m_loaded)
        return;
    for (int i = 0; i < 2; ++i) {
        // Each grid has three columns (row number, x, y) and no labels; a grid whose placeholder
        // is not found is destroyed and its slot stays null, which every grid user checks.
        auto* grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), wxBORDER_NONE);
        grid->CreateGrid(0, 3, wxGrid::wxGridSelectCells);
        grid->SetRowLabelSize(0);
        grid->SetColLabelSize(0);
        grid->SetColSize(1, 100);
        grid->SetColSize(2, 100);
        if (!wxXmlResource::Get()->AttachUnknownControl(kGridNames[i], grid, this)) {
            grid->Destroy();
            continue;
        }
        m_grids[i] = grid;
    }
    // The units switch starts from the value the box has in the resource.
    if (auto* cb = wxDynamicCast(FindWindow(XRCID("dlg_sop_use_dbunits_chkbox")), wxCheckBox))
        m_dbUnits = cb->GetValue();
    // Fields that a text keeps but cannot use (its path width and type) are shown only.
    for (const char* name : {"elem_text_path_width_text", "elem_text_path_type_text"})
        if (wxTextCtrl* t = Text(name))
            t->SetEditable(false);
    Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnApply, this, XRCID("dlg_selobjprops_apply_btn"));
    Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnPrev, this, XRCID("dlg_selobjprops_prev_btn"));
    Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnNext, this, XRCID("dlg_selobjprops_next_btn"));
    Bind(wxEVT_CHECKBOX, &CWDlgSelObjProps::OnUseDbUnits, this, XRCID("dlg_sop_use_dbunits_chkbox"));
}

CWDlgSelObjProps::~CWDlgSelObjProps()
{
    m_set.clear();
}

// ------------------------------------------------------------------ the set and stepping

void CWDlgSelObjProps::Prepare()
{
    // Without an edit document or a selection, m_pos stays -1, and Step does nothing.
    m_set.clear();
    m_pos = -1;
    CSelectCond* sel = m_selectionDocument ? m_selectionDocument->GetSelectCond() : nullptr;
    if (!m_document || !sel)
        return;
    for (const CSelectCond::Owned& o : sel->Distinct())
        m_set.push_back({o.element, o.owner});
    if (m_set.empty())
        return;
    // The element GetNextSelected finds at the start point opens the dialog; when it is not in the
    // set, the first element is shown.
    const int px[2] = {m_start.x, m_start.y};
    const CGDSElement* first = sel->GetNextSelected(px, true);
    m_pos = 0;
    for (size_t i = 0; i < m_set.size(); ++i)
        if (m_set[i].element == first)
            m_pos = int(i);
    Step(0);
}

void CWDlgSelObjProps::Step(int direction)
{
    // A step of 0 only shows the current element again.
    if (m_set.empty() || m_pos < 0)
        return;
    // Typed values not applied are dropped with the page.
    m_pos = std::min(std::max(m_pos + direction, 0), int(m_set.size()) - 1);
    UpdateButtons();
    ShowElement();
}

void CWDlgSelObjProps::UpdateButtons()
{
    auto* prev = wxDynamicCast(FindWindow(XRCID("dlg_selobjprops_prev_btn")), wxButton);
    auto* next = wxDynamicCast(FindWindow(XRCID("dlg_selobjprops_next_btn")), wxButton);
    const bool atFirst = m_pos <= 0, atLast = m_pos + 1 >= int(m_set.size());
    if (prev)
        prev->Enable(!atFirst);
    if (next)
        next->Enable(!atLast);
    // The default button moves to whichever step is still possible at an end; with a single
    // element both are disabled and the default is left alone.
    if (atFirst && next && !atLast)
        next->SetDefault();
    else if (atLast && prev && !atFirst)
        prev->SetDefault();
    if (auto* t = wxDynamicCast(FindWindow(XRCID("dlg_selobjprops_elem_count_text")), wxStaticText))
        t->SetLabel(wxString::Format(" #%ld/%ld Elements", long(m_pos + 1), long(m_set.size())));
}

void CWDlgSelObjProps::ShowElement()
{
    CGDSElement* e = GetElement();
    if (!e)
        return;
    // Clearing what was shown first makes every field the new page does not fill count as
    // untouched when Apply reads it.
    m_shown.clear();
    m_cells[0].clear();
    m_cells[1].clear();
    // The element's unit is what every length of the page is converted with.
    m_unit = e->GetUnit();
    const ElemKind kind = e->GetKind();
    const char* name = "Unknown";
    int page = 0;
    switch (kind) {
    case ELEM_BOUNDARY:
    case ELEM_BOX:
        name = "Boundary";
        FillBoundary(e);
        break;
    case ELEM_SREF:
        name = "Single Reference";
        page = 1;
        FillSRef(e);
        break;
    case ELEM_AREF:
        name = "Array Reference";
        page = 2;
        FillARef(e);
        break;
    case ELEM_PATH:
        name = "Path";
        page = 3;
        FillPath(e);
        break;
    case ELEM_TEXT:
        name = "Text";
        page = 4;
        FillText(e);
        break;
    default:
        break;
    }
    if (auto* t = wxDynamicCast(FindWindow(XRCID("elem_type_stat_text")), wxStaticText))
        t->SetLabel(name);
    // The page index follows the kind; an unknown kind shows page 0 labelled "Unknown", with
    // nothing filled.
    if (auto* nb = wxDynamicCast(FindWindow(XRCID("dlg_sop_notebook")), wxNotebook))
        if (size_t(page) < nb->GetPageCount())
            nb->SetSelection(size_t(page));
}

// ------------------------------------------------------------------ fields

wxTextCtrl* CWDlgSelObjProps::Text(const char* name) const
{
    return wxDynamicCast(FindWindow(XRCID(name)), wxTextCtrl);
}

wxString CWDlgSelObjProps::LengthText(double db) const
{
    return LengthText(db, m_dbUnits);
}

wxString CWDlgSelObjProps::LengthText(double db, bool dbUnits) const
{
    // In database units, or when the element has no positive unit, a whole value under 1e18 prints
    // as an integer and any other value through FormatFieldDouble; otherwise FormatFieldLength
    // shows it with the unit.
    if (dbUnits || !(m_unit > 0))
        return db == std::nearbyint(db) && std::fabs(db) < 1e18 ? wxString::Format("%lld", (long long)db)
                                                               : FormatFieldDouble(db);
    return FormatFieldLength(db, m_unit);
}

void CWDlgSelObjProps::SetLength(const char* name, double db)
{
    wxWindow* w = FindWindow(XRCID(name));
    if (wxTextEntry* t = EntryOf(w)) {
        const wxString text = LengthText(db);
        // ChangeValue sets the text without a change event, and the text and database value are
        // remembered so Apply can tell whether the field was retyped.
        t->ChangeValue(text);
        m_shown[w] = Shown{text, db};
    }
}

void CWDlgSelObjProps::SetNumber(const char* name, double v, const wxString& text)
{
    wxWindow* w = FindWindow(XRCID(name));
    if (wxTextEntry* t = EntryOf(w)) {
        t->ChangeValue(text);
        m_shown[w] = Shown{text, v};
    }
}

void CWDlgSelObjProps::Refuse(const wxString& text)
{
    ShowFieldMessage(this, text);
}

bool CWDlgSelObjProps::ShownField(const char* name, wxString& text, const Shown*& shown) const
{
    // Fails when the window is absent, is not a text entry, or was not filled for the current
    // element.
    wxWindow* w = FindWindow(XRCID(name));
    wxTextEntry* t = EntryOf(w);
    auto it = m_shown.find(w);
    if (!t || it == m_shown.end())
        return false;
    text = t->GetValue();
    shown = &it->second;
    return true;
}

bool CWDlgSelObjProps::ReadLength(const char* name, double& db, bool& edited)
{
    if (!ReadNumber(name, db, edited))
        return false;
    // Only a typed value is divided, and only when fields show user units: with unit 0.001 a typed
    // 1.5 becomes 1500 database units, while an untouched field already gives the stored value.
    if (edited && !(m_dbUnits || !(m_unit > 0)))
        db /= m_unit;
    return true;
}

bool CWDlgSelObjProps::ReadNumber(const char* name, double& v, bool& edited)
{
    edited = false;
    wxString text;
    const Shown* shown = nullptr;
    // A field that is absent or was not filled counts as success and leaves v as the caller set
    // it, which is why callers preset v to the stored value.
    if (!ShownField(name, text, shown))
        return true;
    // Comparing texts rather than values keeps a stored value exactly, even when it is shown
    // rounded, until the user retypes it.
    if (text == shown->text) {
        v = shown->value;
        return true;
    }
    if (!ParseFieldDouble(text, v)) {
        Refuse(wxString::Format("Enter a number for %s", name));
        return false;
    }
    edited = true;
    return true;
}

bool CWDlgSelObjProps::ReadInteger(const char* name, long long lo, long long hi, const wxString& message,
                                   long long& v, bool& edited)
{
    edited = false;
    wxString text;
    const Shown* shown = nullptr;
    if (!ShownField(name, text, shown))
        return true;
    if (text == shown->text) {
        v = (long long)shown->value;
        return true;
    }
    // The range lo to hi is inclusive; a refusal shows the caller's message.
    if (!ParseFieldInteger(text, v) || v < lo || v > hi) {
        Refuse(message);
        return false;
    }
    edited = true;
    return true;
}

// ------------------------------------------------------------------ units

void CWDlgSelObjProps::SetUseDbUnits(bool on)
{
    // The five pages' boxes stand for one switch.
    if (auto* nb = wxDynamicCast(FindWindow(XRCID("dlg_sop_notebook")), wxNotebook))
        for (size_t i = 0; i < nb->GetPageCount(); ++i)
            if (auto* cb = wxDynamicCast(nb->GetPage(i)->FindWindow(XRCID("dlg_sop_use_dbunits_chkbox")), wxCheckBox))
                cb->SetValue(on);
    const bool wasDb = m_dbUnits;
    m_dbUnits = on;
    // Nothing is converted when the switch did not change or the element has no positive unit.
    if (on == wasDb || !(m_unit > 0))
        return;
    // A field as shown is shown again from the stored value; a typed number is converted
    // and still counts as typed.
    auto convert = [&](const wxString& text, Shown& shown) {
        // With unit 0.001, switching to database units shows an untouched field afresh, while a
        // typed "1.5" is read in the old units and shown as 1500; the remembered text becomes the
        // fresh one, so the typed field still differs and counts as typed.
        const wxString fresh = LengthText(shown.value, on);
        wxString out = text;
        double v = 0;
        if (text == shown.text)
            out = fresh;
        else if (ParseFieldDouble(text, v))
            out = LengthText(wasDb ? v : v / m_unit, on);
        shown.text = fresh;
        return out;
    };
    const char* const lengths[] = {"elem_sref_locx_text",       "elem_sref_locy_text",       "elem_aref_locx_text",
                                   "elem_aref_locy_text",       "elem_arr_col_vectorx_text", "elem_arr_col_vectory_text",
                                   "elem_arr_row_vectorx_text", "elem_arr_row_vectory_text", "elem_text_locx_text",
                                   "elem_text_locy_text",       "elem_path_width_text",      "elem_path_bgn_ext_text",
                                   "elem_path_end_ext_text"};
    for (const char* name : lengths) {
        wxWindow* w = FindWindow(XRCID(name));
        wxTextEntry* t = EntryOf(w);
        auto it = m_shown.find(w);
        if (t && it != m_shown.end())
            t->ChangeValue(convert(t->GetValue(), it->second));
    }
    for (int g = 0; g < 2; ++g) {
        wxGrid* grid = m_grids[g];
        if (!grid)
            continue;
        // An open cell editor is closed first, so its typed text is in the cell before it is
        // converted.
        if (grid->IsCellEditControlEnabled())
            grid->DisableCellEditControl();
        // Row r keeps its x and y at cells 2r and 2r+1; the loop stops when either the rows or the
        // remembered cells run out.
        for (int r = 0; r < grid->GetNumberRows() && size_t(2 * r + 1) < m_cells[g].size(); ++r)
            for (int c = 0; c < 2; ++c)
                grid->SetCellValue(r, c + 1, convert(grid->GetCellValue(r, c + 1), m_cells[g][size_t(2 * r + c)]));
    }
}

void CWDlgSelObjProps::OnUseDbUnits(wxCommandEvent& event)
{
    SetUseDbUnits(event.IsChecked());
}

// ------------------------------------------------------------------ pages: filling

void CWDlgSelObjProps::FillGrid(wxGrid* grid, CGDSElement* e)
{
    if (!grid)
        return;
    // Any grid other than m_grids[0] is taken as the path grid.
    const int g = grid == m_grids[0] ? 0 : 1;
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    const std::vector<std::int32_t> xy = PointsOf(e);
    const int n = int(xy.size() / 2);
    grid->AppendRows(n);
    m_cells[g].assign(size_t(2 * n), Shown());
    for (int r = 0; r < n; ++r) {
        // The first column shows the point's number from 1 and cannot be edited.
        grid->SetCellValue(r, 0, wxString::Format("%d", r + 1));
        grid->SetReadOnly(r, 0);
        for (int c = 0; c < 2; ++c) {
            const double v = xy[size_t(2 * r + c)];
            const wxString text = LengthText(v);
            grid->SetCellValue(r, c + 1, text);
            m_cells[g][size_t(2 * r + c)] = Shown{text, v};
        }
    }
}

void CWDlgSelObjProps::FillBoundary(CGDSElement* e)
{
    // The layers and data types of the document, and always the element's own.
    std::set<long> layers, types;
    // The choices come only from a selection document that is an ILayersDocument, skipping null
    // entries; the sets sort them and merge duplicates.
    if (auto* ld = dynamic_cast<ILayersDocument*>(m_selectionDocument))
        for (const auto& kv : ld->GetLayerMap())
            if (kv.second) {
                layers.insert(kv.second->m_layer);
                types.insert(kv.second->m_datatype);
            }
    const long layer = e->GetLayer(), type = e->GetDataType();
    layers.insert(layer);
    types.insert(type);
    auto fill = [&](const char* name, const std::set<long>& values, long value) {
        auto* cb = wxDynamicCast(FindWindow(XRCID(name)), wxComboBox);
        if (!cb)
            return;
        cb->Clear();
        for (long v : values)
            cb->Append(wxString::Format("%ld", v));
        // The value is set through SetNumber after the list is filled, so Apply can tell whether
        // it was changed.
        SetNumber(name, double(value), wxString::Format("%ld", value));
    };
    fill("elem_layer_num_cmb_box", layers, layer);
    fill("elem_data_type_cmb_box", types, type);
    FillGrid(m_grids[0], e);
}

void CWDlgSelObjProps::FillTransform(const char* page, CGDSElement* e)
{
    // Field names are built as "elem_" + page + suffix, so the three transform pages share this
    // code.
    const std::string p(page);
    SetNumber(("elem_" + p + "_mag_text").c_str(), e->GetMag(), FormatFieldDouble(e->GetMag()));
    SetNumber(("elem_" + p + "_angle_text").c_str(), e->GetAngle(), FormatFieldDouble(e->GetAngle()));
    const bool flags[3] = {e->IsReflected(), e->IsAbsMag(), e->IsAbsAngle()};
    const char* const boxes[3] = {"_xreflect_checkbox", "_absmag_checkbox", "_absangle_checkbox"};
    for (int i = 0; i < 3; ++i)
        if (auto* cb = wxDynamicCast(FindWindow(XRCID(("elem_" + p + boxes[i]).c_str())), wxCheckBox))
            cb->SetValue(flags[i]);
}

void CWDlgSelObjProps::FillSRef(CGDSElement* e)
{
    const char* name = e->GetSName();
    // Without a structure name the page stays unfilled, and Apply then treats its fields as
    // untouched.
    if (!name)
        return;
    if (wxTextCtrl* t = Text("elem_sref_sname_text"))
        t->ChangeValue(TextFromBytes(name));
    const std::vector<std::int32_t> xy = PointsOf(e);
    if (xy.size() >= 2) {
        SetLength("elem_sref_locx_text", xy[0]);
        SetLength("elem_sref_locy_text", xy[1]);
    }
    FillTransform("sref", e);
}

void CWDlgSelObjProps::FillARef(CGDSElement* e)
{
    const char* name = e->GetSName();
    if (!name)
        return;
    if (wxTextCtrl* t = Text("elem_aref_sname_text"))
        t->ChangeValue(TextFromBytes(name));
    const std::vector<std::int32_t> xy = PointsOf(e);
    // An array reference needs exactly three points: the origin, the point past all columns and
    // the point past all rows.
    if (xy.size() != 6) {
        Refuse(wxString::Format("Inconsistent number of coordianet pairs:%d, but expect 3", int(xy.size() / 2)));
        return;
    }
    const int cols = e->GetColumns(), rows = e->GetRows();
    SetLength("elem_aref_locx_text", xy[0]);
    SetLength("elem_aref_locy_text", xy[1]);
    SetNumber("elem_arr_col_text", cols, wxString::Format("%d", cols));
    SetNumber("elem_arr_row_text", rows, wxString::Format("%d", rows));
    // The steps as exact quotients; an array of no columns or rows (a damaged file) has none.
    auto step = [](std::int32_t to, std::int32_t from, int count) {
        // An origin x of 0 and a column point x of 300 with 3 columns give a column step of 100.
        return count != 0 ? (double(to) - double(from)) / count : 0.0;
    };
    SetLength("elem_arr_col_vectorx_text", step(xy[2], xy[0], cols));
    SetLength("elem_arr_col_vectory_text", step(xy[3], xy[1], cols));
    SetLength("elem_arr_row_vectorx_text", step(xy[4], xy[0], rows));
    SetLength("elem_arr_row_vectory_text", step(xy[5], xy[1], rows));
    FillTransform("aref", e);
}

void CWDlgSelObjProps::FillPath(CGDSElement* e)
{
    FillGrid(m_grids[1], e);
    SetNumber("elem_path_type_text", e->GetPathType(), wxString::Format("%d", e->GetPathType()));
    SetLength("elem_path_width_text", e->GetPathWidth());
    SetLength("elem_path_bgn_ext_text", e->GetRawBgnExtn());
    SetLength("elem_path_end_ext_text", e->GetRawEndExtn());
}

void CWDlgSelObjProps::FillText(CGDSElement* e)
{
    const char* s = e->GetString();
    if (!s)
        return;
    // The string is remembered with a value of 0; ApplyText compares only its text.
    SetNumber("elem_text_string_text", 0, TextFromBytes(s));
    const std::vector<std::int32_t> xy = PointsOf(e);
    if (xy.size() >= 2) {
        SetLength("elem_text_locx_text", xy[0]);
        SetLength("elem_text_locy_text", xy[1]);
    }
    SetNumber("elem_text_type_text", e->GetTextType(), wxString::Format("%d", e->GetTextType()));
    // These fixed texts are not remembered, so Apply never reads them.
    if (wxTextCtrl* t = Text("elem_text_path_width_text"))
        t->ChangeValue("1");
    if (wxTextCtrl* t = Text("elem_text_path_type_text"))
        t->ChangeValue("0");
    SetNumber("elem_text_font_text", e->GetFont(), wxString::Format("%d", e->GetFont()));
    // Each justification is held within 0 to 2, the three radio choices.
    if (auto* rb = wxDynamicCast(FindWindow(XRCID("elem_text_vorient_rdbox")), wxRadioBox))
        rb->SetSelection(std::min(std::max(e->GetVertJustification(), 0), 2));
    if (auto* rb = wxDynamicCast(FindWindow(XRCID("elem_text_horient_rdbox")), wxRadioBox))
        rb->SetSelection(std::min(std::max(e->GetHorzJustification(), 0), 2));
    FillTransform("text", e);
}

// ------------------------------------------------------------------ pages: applying

bool CWDlgSelObjProps::Apply()
{
    CGDSElement* e = GetElement();
    // With no document or element, Apply reports success having done nothing.
    if (!m_document || !e)
        return true;
    // The owning structure goes along so the document's edit calls and layer moves have the
    // structure that holds the element.
    CGDSStructure* owner = m_set[size_t(m_pos)].owner;
    bool ok = true;
    switch (e->GetKind()) {
    case ELEM_BOUNDARY:
    case ELEM_BOX:
        ok = ApplyBoundary(e, owner);
        break;
    case ELEM_PATH:
        ok = ApplyPath(e, owner);
        break;
    case ELEM_TEXT:
        ok = ApplyText(e, owner);
        break;
    case ELEM_SREF:
        ok = ApplySRef(e, owner);
        break;
    case ELEM_AREF:
        ok = ApplyARef(e, owner);
        break;
    default:
        break;
    }
    // What is shown is what is stored now.
    if (ok)
        ShowElement();
    return ok;
}

bool CWDlgSelObjProps::ReadGrid(wxGrid* grid, CGDSElement* e, std::vector<std::int32_t>& xy, bool& changed)
{
    changed = false;
    xy = PointsOf(e);
    // xy starts as the stored points; without a positive unit nothing is read and nothing counts
    // as changed.
    if (!grid || !(m_unit > 0))
        return true;
    if (grid->IsCellEditControlEnabled())
        grid->DisableCellEditControl();
    const int g = grid == m_grids[0] ? 0 : 1;
    const int n = std::min(grid->GetNumberRows(), int(xy.size() / 2));
    bool firstEdited = false, lastEdited = false;
    for (int r = 0; r < n && size_t(2 * r + 1) < m_cells[g].size(); ++r)
        for (int c = 0; c < 2; ++c) {
            const Shown& shown = m_cells[g][size_t(2 * r + c)];
            const wxString text = grid->GetCellValue(r, c + 1);
            if (text == shown.text)
                continue;
            double v = 0;
            std::int32_t stored = 0;
            // A typed user value is divided by the unit: with unit 0.001, 2.5 becomes 2500; one
            // bad cell refuses the whole page.
            if (!ParseFieldDouble(text, v) || !ToDbInt(m_dbUnits ? v : v / m_unit, stored)) {
                Refuse(wxString::Format("Point %d: enter a number within the layout's coordinate range.", r + 1));
                return false;
            }
            // A cell retyped to the stored value is not a change.
            if (stored != xy[size_t(2 * r + c)]) {
                xy[size_t(2 * r + c)] = stored;
                changed = true;
                if (r == 0)
                    firstEdited = true;
                else if (r == n - 1)
                    lastEdited = true;
            }
        }
    // A closed ring stays closed: its first and last points are one.
    const std::vector<std::int32_t> before = PointsOf(e);
    // The ring counts as closed when its first point equals the last of the first n points, judged
    // on the stored points.
    const bool closed = n >= 2 && before[0] == before[size_t(2 * n - 2)] && before[1] == before[size_t(2 * n - 1)];
    // Paths are never closed this way. For the ring (0,0),(10,0),(10,10),(0,0), moving the first
    // point to (1,1) also moves the last to (1,1); when both ends were edited, the first one wins.
    if (changed && closed && e->GetKind() != ELEM_PATH) {
        if (firstEdited) {
            xy[size_t(2 * n - 2)] = xy[0];
            xy[size_t(2 * n - 1)] = xy[1];
        } else if (lastEdited) {
            xy[0] = xy[size_t(2 * n - 2)];
            xy[1] = xy[size_t(2 * n - 1)];
        }
    }
    return true;
}

bool CWDlgSelObjProps::ApplyBoundary(CGDSElement* e, CGDSStructure* owner)
{
    long long layer = e->GetLayer(), type = e->GetDataType();
    bool layerEdited = false, typeEdited = false;
    // Both values are limited to 0 through CLayoutEditor::kMaxLayer.
    if (!ReadInteger("elem_layer_num_cmb_box", 0, CLayoutEditor::kMaxLayer,
                     "Enter a layer number between 0 and 65535.", layer, layerEdited) ||
        !ReadInteger("elem_data_type_cmb_box", 0, CLayoutEditor::kMaxLayer,
                     "Enter a data type between 0 and 65535.", type, typeEdited))
        return false;
    std::vector<std::int32_t> xy;
    bool pointsChanged = false;
    if (!ReadGrid(m_grids[0], e, xy, pointsChanged))
        return false;
    // A layer move happens only when an edited value differs from what is stored.
    const bool layerChanged = (layerEdited || typeEdited) && (layer != e->GetLayer() || type != e->GetDataType());
    if (!layerChanged && !pointsChanged)
        return true;
    m_document->BeginElementEdit();
    if (layerChanged)
        m_document->MoveElementToLayer(e, owner, int(layer), int(type));
    if (pointsChanged) {
        // Only vertices that differ are moved, and the bounding box is recomputed after them.
        const std::vector<std::int32_t> old = PointsOf(e);
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            if (xy[i] != old[i] || xy[i + 1] != old[i + 1])
                e->MoveVertex(int(i / 2), xy[i], xy[i + 1]);
        e->RecalcBBox();
    }
    m_document->EndElementEdit(e, owner);
    return true;
}

bool CWDlgSelObjProps::ApplyPath(CGDSElement* e, CGDSStructure* owner)
{
    std::vector<std::int32_t> xy;
    bool pointsChanged = false;
    if (!ReadGrid(m_grids[1], e, xy, pointsChanged))
        return false;
    long long type = e->GetPathType();
    bool typeEdited = false;
    // Path type 3 passes the range check but is refused on the next line, so 0, 1, 2 and 4 are the
    // values accepted.
    if (!ReadInteger("elem_path_type_text", 0, 4, "Enter a path type of 0, 1, 2 or 4.", type, typeEdited))
        return false;
    if (type == 3) {
        Refuse("Enter a path type of 0, 1, 2 or 4.");
        return false;
    }
    double width = 0, bgn = 0, end = 0;
    bool wEdited = false, bEdited = false, eEdited = false;
    if (!ReadLength("elem_path_width_text", width, wEdited) || !ReadLength("elem_path_bgn_ext_text", bgn, bEdited) ||
        !ReadLength("elem_path_end_ext_text", end, eEdited))
        return false;
    std::int32_t w = 0, b = 0, x = 0;
    // The width must not be negative, and the extensions may be any 32-bit value; untouched fields
    // pass through this check with their stored values.
    if (!ToDbInt(width, w) || w < 0 || !ToDbInt(bgn, b) || !ToDbInt(end, x)) {
        Refuse("Enter a width of 0 or more and extensions within the layout's coordinate range.");
        return false;
    }
    const bool typeChanged = typeEdited && type != e->GetPathType();
    const bool widthChanged = wEdited && e->GetKind() == ELEM_PATH && w != e->GetPathWidth();
    const bool extChanged = (bEdited && b != e->GetRawBgnExtn()) || (eEdited && x != e->GetRawEndExtn());
    if (!pointsChanged && !typeChanged && !widthChanged && !extChanged)
        return true;
    m_document->BeginElementEdit();
    if (pointsChanged) {
        const std::vector<std::int32_t> old = PointsOf(e);
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            if (xy[i] != old[i] || xy[i + 1] != old[i + 1])
                e->MoveVertex(int(i / 2), xy[i], xy[i + 1]);
    }
    if (typeChanged)
        e->SetPathType(int(type));
    if (widthChanged)
        e->SetWidth(w);
    // Both extensions are written when either changed; the unedited one is written back with its
    // stored value.
    if (extChanged) {
        e->SetBgnExtn(b);
        e->SetEndExtn(x);
    }
    e->RecalcBBox();
    m_document->EndElementEdit(e, owner);
    return true;
}

bool CWDlgSelObjProps::ReadTransform(const char* page, CGDSElement* e, Transform& t)
{
    const std::string p(page);
    bool magEdited = false, angleEdited = false;
    // Magnification and angle start from the stored values; the check boxes are read as they
    // stand, and an absent box keeps the stored flag.
    t.mag = e->GetMag();
    t.angle = e->GetAngle();
    if (!ReadNumber(("elem_" + p + "_mag_text").c_str(), t.mag, magEdited) ||
        !ReadNumber(("elem_" + p + "_angle_text").c_str(), t.angle, angleEdited))
        return false;
    // Only a typed magnification is checked to be greater than 0.
    if (magEdited && !(t.mag > 0)) {
        Refuse("Enter a magnification greater than 0.");
        return false;
    }
    auto box = [&](const char* suffix, bool stored) {
        auto* cb = wxDynamicCast(FindWindow(XRCID(("elem_" + p + suffix).c_str())), wxCheckBox);
        return cb ? cb->GetValue() : stored;
    };
    t.reflected = box("_xreflect_checkbox", e->IsReflected());
    t.absMag = box("_absmag_checkbox", e->IsAbsMag());
    t.absAngle = box("_absangle_checkbox", e->IsAbsAngle());
    t.changed = (magEdited && t.mag != e->GetMag()) || (angleEdited && t.angle != e->GetAngle()) ||
                t.reflected != e->IsReflected() || t.absMag != e->IsAbsMag() || t.absAngle != e->IsAbsAngle();
    return true;
}

void CWDlgSelObjProps::WriteTransform(CGDSElement* e, const Transform& t)
{
    // The flag bits need a transform to live in; a new one starts as magnification 1,
    // angle 0, which is what an element without one had.
    if (!(e->GetFlags() & ELEM_FLAG_STRANS)) {
        const unsigned char none[2] = {0, 0};
        e->SetStrans(none, 2);
    }
    // The values are written only when they differ, while the three flags are always written.
    if (t.mag != e->GetMag())
        e->SetMag(t.mag);
    if (t.angle != e->GetAngle())
        e->SetAngle(t.angle);
    e->SetReflected(t.reflected);
    e->SetAbsMag(t.absMag);
    e->SetAbsAngle(t.absAngle);
}

bool CWDlgSelObjProps::ApplyText(CGDSElement* e, CGDSStructure* owner)
{
    // A text without a string is left alone, as FillText left its page unfilled.
    if (!e->GetString())
        return true;
    wxWindow* sw = FindWindow(XRCID("elem_text_string_text"));
    wxTextEntry* st = EntryOf(sw);
    auto shown = m_shown.find(sw);
    std::string bytes;
    bool stringChanged = false;
    if (st && shown != m_shown.end() && st->GetValue() != shown->second.text) {
        // The stored string decides the encoding: bytes that are not UTF-8 mark it as Latin-1.
        const bool latin1 = !IsValidUtf8(e->GetString());
        bytes = BytesOf(st->GetValue(), latin1);
        std::string why;
        // The typed string must pass CLayoutEditor::CheckText, whose reason becomes the refusal's
        // message.
        if (!CLayoutEditor::CheckText(bytes, &why)) {
            Refuse(wxString::FromUTF8(why.c_str()));
            return false;
        }
        stringChanged = bytes != e->GetString();
    }
    const std::vector<std::int32_t> xy = PointsOf(e);
    // A text without a location reads as (0,0), and pointChanged stays false for it.
    double x = xy.size() >= 2 ? xy[0] : 0, y = xy.size() >= 2 ? xy[1] : 0;
    bool xEdited = false, yEdited = false;
    if (!ReadLength("elem_text_locx_text", x, xEdited) || !ReadLength("elem_text_locy_text", y, yEdited))
        return false;
    std::int32_t nx = 0, ny = 0;
    if (!ToDbInt(x, nx) || !ToDbInt(y, ny)) {
        Refuse("The location lies outside the layout's coordinate range.");
        return false;
    }
    long long type = e->GetTextType(), font = e->GetFont();
    bool typeEdited = false, fontEdited = false;
    if (!ReadInteger("elem_text_type_text", 0, 255, "Enter a text type between 0 and 255.", type, typeEdited) ||
        !ReadInteger("elem_text_font_text", 0, 3, "Enter a font between 0 and 3.", font, fontEdited))
        return false;
    Transform t;
    if (!ReadTransform("text", e, t))
        return false;
    auto* vr = wxDynamicCast(FindWindow(XRCID("elem_text_vorient_rdbox")), wxRadioBox);
    auto* hr = wxDynamicCast(FindWindow(XRCID("elem_text_horient_rdbox")), wxRadioBox);
    const int vj = vr ? vr->GetSelection() : e->GetVertJustification();
    const int hj = hr ? hr->GetSelection() : e->GetHorzJustification();
    const bool pointChanged = xy.size() >= 2 && (nx != xy[0] || ny != xy[1]);
    const bool typeChanged = typeEdited && type != e->GetTextType();
    const bool fontChanged = fontEdited && font != e->GetFont();
    const bool justChanged = (vr && vj != e->GetVertJustification()) || (hr && hj != e->GetHorzJustification());
    if (!stringChanged && !pointChanged && !typeChanged && !fontChanged && !justChanged && !t.changed)
        return true;
    m_document->BeginElementEdit();
    if (stringChanged)
        e->SetString(bytes.data(), bytes.size());
    if (pointChanged) {
        e->MoveVertex(0, nx, ny);
        e->RecalcBBox();
    }
    // A new text type goes through MoveElementToLayer with the element's own layer, as a
    // boundary's data type does.
    if (typeChanged)
        m_document->MoveElementToLayer(e, owner, e->GetLayer(), int(type));
    if (fontChanged)
        e->SetFont(int(font));
    if (justChanged) {
        e->SetVertJustification(vj);
        e->SetHorzJustification(hj);
    }
    if (t.changed)
        WriteTransform(e, t);
    m_document->EndElementEdit(e, owner);
    return true;
}

bool CWDlgSelObjProps::ApplySRef(CGDSElement* e, CGDSStructure* owner)
{
    const std::vector<std::int32_t> xy = PointsOf(e);
    // A reference without a location is left unchanged.
    if (xy.size() < 2)
        return true;
    double x = xy[0], y = xy[1];
    bool xEdited = false, yEdited = false;
    if (!ReadLength("elem_sref_locx_text", x, xEdited) || !ReadLength("elem_sref_locy_text", y, yEdited))
        return false;
    std::int32_t nx = 0, ny = 0;
    if (!ToDbInt(x, nx) || !ToDbInt(y, ny)) {
        Refuse("The location lies outside the layout's coordinate range.");
        return false;
    }
    Transform t;
    if (!ReadTransform("sref", e, t))
        return false;
    const bool pointChanged = nx != xy[0] || ny != xy[1];
    if (!pointChanged && !t.changed)
        return true;
    m_document->BeginElementEdit();
    if (pointChanged)
        e->MoveVertex(0, nx, ny);
    if (t.changed)
        WriteTransform(e, t);
    m_document->EndElementEdit(e, owner);
    return true;
}

bool CWDlgSelObjProps::ApplyARef(CGDSElement* e, CGDSStructure* owner)
{
    const std::vector<std::int32_t> xy = PointsOf(e);
    if (xy.size() != 6) {
        Refuse(wxString::Format("Inconsistent number of coordianet pairs:%d, but expect 3", int(xy.size() / 2)));
        return false;
    }
    long long cols = e->GetColumns(), rows = e->GetRows();
    bool colsEdited = false, rowsEdited = false;
    const wxString countMessage = "Enter a number of columns and rows between 1 and 32767.";
    // Counts are limited to 1 through CLayoutEditor::kMaxArrayCount; an untouched count keeps its
    // stored value, even 0.
    if (!ReadInteger("elem_arr_col_text", 1, CLayoutEditor::kMaxArrayCount, countMessage, cols, colsEdited) ||
        !ReadInteger("elem_arr_row_text", 1, CLayoutEditor::kMaxArrayCount, countMessage, rows, rowsEdited))
        return false;
    double l[2] = {double(xy[0]), double(xy[1])}, c[2] = {0, 0}, r[2] = {0, 0};
    bool le[2] = {false, false}, ce[2] = {false, false}, re[2] = {false, false};
    if (!ReadLength("elem_aref_locx_text", l[0], le[0]) || !ReadLength("elem_aref_locy_text", l[1], le[1]) ||
        !ReadLength("elem_arr_col_vectorx_text", c[0], ce[0]) || !ReadLength("elem_arr_col_vectory_text", c[1], ce[1]) ||
        !ReadLength("elem_arr_row_vectorx_text", r[0], re[0]) || !ReadLength("elem_arr_row_vectory_text", r[1], re[1]))
        return false;
    Transform t;
    if (!ReadTransform("aref", e, t))
        return false;
    // Each point is computed again only when what it is made of was edited; in doubles,
    // rounded to the nearest unit and refused outside the 32-bit range.
    std::int32_t p[6] = {xy[0], xy[1], xy[2], xy[3], xy[4], xy[5]};
    // With origin (0,0), 3 columns and column step (100,0), the column point is (300,0); typing 50
    // for the origin's x moves it to (350,0), and the row point is computed the same way.
    const bool origin = le[0] || le[1];
    const bool second = origin || colsEdited || ce[0] || ce[1];
    const bool third = origin || rowsEdited || re[0] || re[1];
    bool inRange = ToDbInt(l[0], p[0]) && ToDbInt(l[1], p[1]);
    // Without columns (or rows) there is no step: that point moves with the origin.
    const double dx = l[0] - xy[0], dy = l[1] - xy[1];
    if (second && cols > 0)
        inRange = inRange && ToDbInt(l[0] + cols * c[0], p[2]) && ToDbInt(l[1] + cols * c[1], p[3]);
    else if (second)
        inRange = inRange && ToDbInt(xy[2] + dx, p[2]) && ToDbInt(xy[3] + dy, p[3]);
    if (third && rows > 0)
        inRange = inRange && ToDbInt(l[0] + rows * r[0], p[4]) && ToDbInt(l[1] + rows * r[1], p[5]);
    else if (third)
        inRange = inRange && ToDbInt(xy[4] + dx, p[4]) && ToDbInt(xy[5] + dy, p[5]);
    if (!inRange) {
        Refuse("The array would reach outside the layout's coordinate range.");
        return false;
    }
    // Counts are compared as stored, so an unedited count never counts as a change.
    const bool countsChanged = cols != e->GetColumns() || rows != e->GetRows();
    bool pointsChanged = false;
    for (int i = 0; i < 6; ++i)
        pointsChanged = pointsChanged || p[i] != xy[size_t(i)];
    if (!countsChanged && !pointsChanged && !t.changed)
        return true;
    m_document->BeginElementEdit();
    if (countsChanged)
        e->SetColRow(int(cols), int(rows));
    // Only the array points that differ are moved.
    for (int i = 0; i < 3; ++i)
        if (p[2 * i] != xy[size_t(2 * i)] || p[2 * i + 1] != xy[size_t(2 * i + 1)])
            e->MoveVertex(i, p[2 * i], p[2 * i + 1]);
    if (t.changed)
        WriteTransform(e, t);
    m_document->EndElementEdit(e, owner);
    return true;
}

// ------------------------------------------------------------------ buttons

void CWDlgSelObjProps::OnOK(wxCommandEvent&)
{
    // A refused field keeps the dialog open, as typed.
    if (Apply())
        EndDialogToFrame(this, wxID_OK);
}

void CWDlgSelObjProps::OnCancel(wxCommandEvent&)
{
    // Cancel leaves in place what Apply already wrote.
    EndDialogToFrame(this, wxID_CANCEL);
}

void CWDlgSelObjProps::OnApply(wxCommandEvent&)
{
    // Its result is not needed: a refusal has shown its message, and the page stays as typed.
    Apply();
}

void CWDlgSelObjProps::OnPrev(wxCommandEvent&)
{
    // Stepping drops what was typed and not applied.
    if (m_document && GetElement())
        Step(-1);
}

void CWDlgSelObjProps::OnNext(wxCommandEvent&)
{
    if (m_document && GetElement())
        Step(+1);
}
