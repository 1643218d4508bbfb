/*
 * Implements the modeless Layers dialog bound to one canvas and its document. The dialog owns
 * working copies of the document's layer styles in m_working, shown through a grid whose table
 * rows point at those copies. It also keeps a backup set, retaken on every show. Clicks and the
 * all-rows boxes edit the working copies and mark rows pending. ApplyToView hands the whole
 * working map to the document and brings the canvas's outline mode in line, either at once in
 * instant view or on OK, Preview and a table read. Cancel after anything was applied restores the
 * backup, applies it and destroys the dialog, and so does the canvas's destruction.
 */
#include "dialogs/wdlglayerssettings.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/layertablefile.h"
#include "dialogs/layersdocument.h"
#include "dialogs/layersgridtable.h"
#include "dialogs/mygrdevthandler.h"
#include "dialogs/wdlgpatternscolors.h"
#include "platform/uichooser.h"

namespace {

// Every setting, the pattern included even when the source has none (Assign
// keeps ours then), so that a restore puts back exactly what was saved.
void CopyExactly(LayerStatus& dst, const LayerStatus& src)
{
    dst.Assign(src);
    dst.SetPatternIndex(src.GetPatternIndex());
}

bool SameSettings(const LayerStatus& a, const LayerStatus& b)
{
    // Plain equality is not enough for the refresh: the pattern index and the description are
    // compared too, so a difference in either causes a copy.
    return a == b && a.GetPatternIndex() == b.GetPatternIndex() && a.SameDescription(b);
}

void DeleteStyles(LayerMap& map)
{
    // The map owns its styles, so each is deleted before the map is cleared.
    for (auto& kv : map)
        delete kv.second;
    map.clear();
}

bool IsCheckColumn(int col)
{
    return CLayersGridTable::IsCheckColumn(col);
}

}  // namespace

CWDlgLayersSettings::CWDlgLayersSettings(wxWindow* parent, CWBrevnorScrWindow* canvas, ILayersDocument* document)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_layers_settings");
    if (!m_loaded)
        return;
    m_canvas = canvas;
    m_document = document;

    // The grid is made in code and put in the place of the resource's grid_placeholder. With the
    // second argument true, the grid owns the table. If the attach fails, the grid and its table
    // go and the dialog reports itself not loaded.
    m_grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), wxSize(50, 100), wxWANTS_CHARS, "grid");
    m_table = new CLayersGridTable;
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectCells);
    if (!wxXmlResource::Get()->AttachUnknownControl("grid_placeholder", m_grid, this)) {
        m_grid->Destroy();
        m_grid = nullptr;
        m_table = nullptr;
        m_loaded = false;
        return;
    }
    m_grid->SetRowLabelSize(20);
    // Fixed widths: sizing a column to its contents would read every row.
    for (int c = 0; c < CLayersGridTable::kColumnCount; ++c) {
        // Each column is its label's text width plus 16 pixels, at least 50, or at least 160 for
        // the description. For example, a label 40 pixels wide gives 56, and one 20 wide gives 50.
        const int text = m_grid->GetTextExtent(m_table->GetColLabelValue(c)).x + 16;
        m_grid->SetColSize(c, c == CLayersGridTable::kColDescription ? std::max(text, 160) : std::max(text, 50));
    }
    // ReleaseGrid pops and deletes this handler before the grid is destroyed.
    m_grid->PushEventHandler(new MyGrdEvtHandler(m_grid, this));
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWDlgLayersSettings::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CWDlgLayersSettings::OnCellLeftDClick, this);

    Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnPreview, this, wxID_PREVIEW);
    Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnReadLayers, this, XRCID("btn_read_layers"));
    Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnWriteLayers, this, XRCID("btn_write_layers"));
    Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnVisibleAll, this, XRCID("checkbox_select_all"));
    Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnFillSolidAll, this, XRCID("checkbox_fillsolid_all"));
    Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnDrawHatchAll, this, XRCID("checkbox_drawhatch_all"));
    Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnOutlineMode, this, XRCID("checkbox_outline_mode"));
    Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnInstantView, this, XRCID("checkbox_inst_clk_mode"));
    Bind(wxEVT_CLOSE_WINDOW, &CWDlgLayersSettings::OnClose, this);
    // The boxes show the dialog's own flags, both false until the first show reads the canvas's
    // outline mode.
    SyncFlagBoxes();

    // The canvas owns the dialog: it goes when the canvas goes.
    if (m_canvas)
        m_canvas->Bind(wxEVT_DESTROY, &CWDlgLayersSettings::OnCanvasDestroy, this);
    const char* path = m_document ? m_document->GetFilePath() : nullptr;
    // The title is "Layers:" followed by the document's file name, which is empty when there is no
    // document or no path.
    SetTitle(wxString::Format("Layers:%s", TextFromBytes(path ? GetFileNameFromPath(path) : "")));
}

CWDlgLayersSettings::~CWDlgLayersSettings()
{
    // Cleanup may already have run on Cancel or on the canvas's destruction. A second run finds
    // null pointers and empty maps and does nothing more.
    Cleanup();
}

// ------------------------------------------------------------------ showing

CWDlgLayersSettings* CWDlgLayersSettings::FindFor(const CWBrevnorScrWindow* canvas)
{
    // Looks through all top-level windows for a dialog bound to this canvas and not already being
    // deleted. OpenFor reuses such a dialog instead of building another.
    if (!canvas)
        return nullptr;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* d = dynamic_cast<CWDlgLayersSettings*>(w);
        if (d && d->m_canvas == canvas && !d->IsBeingDeleted())
            return d;
    }
    return nullptr;
}

CWDlgLayersSettings* CWDlgLayersSettings::OpenFor(wxWindow* parent, CWBrevnorScrWindow* canvas,
                                                  ILayersDocument* document)
{
    CWDlgLayersSettings* dlg = FindFor(canvas);
    if (!dlg) {
        dlg = new CWDlgLayersSettings(parent, canvas, document);
        if (!dlg->IsLoaded()) {
            dlg->Destroy();
            return nullptr;
        }
    }
    dlg->ShowForCanvas();
    return dlg;
}

void CWDlgLayersSettings::RegisterForCanvases()
{
    // The factory only builds the dialog. Showing is left to ShowForCanvas, which Present calls.
    SetCanvasDialogFactory(CanvasDialogKind::kLayers, [](const CanvasDialogRequest& r) -> wxDialog* {
        auto* document = dynamic_cast<ILayersDocument*>(r.document);
        if (!document)
            return nullptr;
        auto* dlg = new CWDlgLayersSettings(r.parent, r.canvas, document);
        if (!dlg->IsLoaded()) {
            dlg->Destroy();
            return nullptr;
        }
        return dlg;
    });
}

void CWDlgLayersSettings::Present(const CanvasDialogRequest&)
{
    ShowForCanvas();
}

void CWDlgLayersSettings::ShowForCanvas()
{
    if (!m_loaded)
        return;
    // The first show copies the document's styles and fills the grid. Later shows only refresh
    // rows with no pending edit, so edits not yet applied survive a hide and a show.
    const bool first = !m_filled;
    if (first) {
        if (m_document)
            LoadLayers(m_document->GetLayerMap());
        FillGrid();
        // Later shows keep the dialog's own flag, edited or not, as they keep its copies.
        if (m_canvas)
            SetOutlineMode(m_canvas->IsOutlineMode());
    } else {
        RefreshFromDocument();
    }
    // The backup is retaken on every show, so Cancel returns to the state at the latest show, not
    // the first.
    SaveBackup();
    if (first)
        SetSize(FromDIP(wxSize(720, 480)));
    Raise();
    Show();
    RefreshCellEditors();
}

// ------------------------------------------------------------------ copies

void CWDlgLayersSettings::LoadLayers(const LayerMap& layers)
{
    // Rows leave the table before the styles they point at are deleted.
    if (m_table)
        m_table->ClearRows();
    m_filled = false;
    DeleteStyles(m_working);
    for (const auto& kv : layers) {
        // Null entries in the document's map are skipped and get no row.
        if (!kv.second)
            continue;
        auto* s = new LayerStatus;
        CopyExactly(*s, *kv.second);
        m_working.emplace(kv.first, s);
    }
}

void CWDlgLayersSettings::FillGrid()
{
    if (!m_table)
        return;
    std::vector<LayerStatus*> rows;
    rows.reserve(m_working.size());
    for (const auto& kv : m_working)
        rows.push_back(kv.second);
    // One pending flag per row, all clear. The rows are handed to the table in the working map's
    // iteration order.
    m_pending.assign(rows.size(), false);
    m_anyPending = false;
    m_table->SetRows(std::move(rows));
    m_filled = true;
}

LayerStatus* CWDlgLayersSettings::FindLayer(int layer, int datatype) const
{
    const auto it = m_working.find(MakeLayerKey(layer, datatype));
    return it == m_working.end() ? nullptr : it->second;
}

void CWDlgLayersSettings::UpdateRow(int row, LayerStatus* status)
{
    if (!m_grid || !status || row < 0 || row >= GetRowCount())
        return;
    // The whole row is redrawn, from the first column to the last.
    m_grid->RefreshBlock(row, 0, row, CLayersGridTable::kColumnCount - 1);
}

int CWDlgLayersSettings::GetRowCount() const
{
    return m_table ? int(m_table->Rows().size()) : 0;
}

LayerStatus* CWDlgLayersSettings::GetRowStatus(int row) const
{
    return m_table ? m_table->GetRowStatus(row) : nullptr;
}

void CWDlgLayersSettings::SaveBackup()
{
    m_backupOutline = m_outline;
    m_backupInstant = m_instant;
    // Backups for keys gone from the working map are deleted. The others are overwritten in place
    // and missing ones created, so the backup ends with exactly the working keys.
    for (auto it = m_backup.begin(); it != m_backup.end();) {
        if (m_working.count(it->first)) {
            ++it;
        } else {
            delete it->second;
            it = m_backup.erase(it);
        }
    }
    for (const auto& kv : m_working) {
        LayerStatus*& b = m_backup[kv.first];
        if (!b)
            b = new LayerStatus;
        CopyExactly(*b, *kv.second);
    }
}

void CWDlgLayersSettings::RestoreBackup()
{
    m_outline = m_backupOutline;
    m_instant = m_backupInstant;
    SyncFlagBoxes();
    // In place: the grid's rows point at the working styles.
    for (auto& kv : m_working) {
        const auto b = m_backup.find(kv.first);
        // A key with no backup keeps its working value.
        if (b != m_backup.end() && b->second)
            CopyExactly(*kv.second, *b->second);
    }
}

void CWDlgLayersSettings::RefreshFromDocument()
{
    if (!m_document || !m_table)
        return;
    const LayerMap& doc = m_document->GetLayerMap();
    const std::vector<LayerStatus*>& rows = m_table->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row edited here and not yet applied is left as the user set it, even if the document
        // changed it meanwhile. Any other row takes the document's settings when they differ.
        if (i < m_pending.size() && m_pending[i])
            continue;
        const auto it = doc.find(rows[i]->GetKey());
        if (it != doc.end() && it->second && !SameSettings(*rows[i], *it->second))
            CopyExactly(*rows[i], *it->second);
    }
}

void CWDlgLayersSettings::MarkPending(int row)
{
    // An out-of-range row is ignored.
    if (row >= 0 && size_t(row) < m_pending.size()) {
        m_pending[size_t(row)] = true;
        m_anyPending = true;
    }
}

void CWDlgLayersSettings::MarkAllPending()
{
    m_pending.assign(m_pending.size(), true);
    // With no rows, nothing is pending.
    m_anyPending = !m_pending.empty();
}

void CWDlgLayersSettings::ApplyToView()
{
    wxBusyCursor busy;
    // The drawing reads the styles: it ends before they change.
    if (m_canvas)
        m_canvas->StopDrawing();
    if (m_document) {
        // The whole working map goes to the document, not only the pending rows, and then every
        // pending mark is cleared.
        m_document->SetLayers(m_working);
        if (m_anyPending)
            m_pending.assign(m_pending.size(), false);
        m_anyPending = false;
    }
    if (m_canvas) {
        // m_applied makes a later Cancel restore, apply and destroy. It is set only when there is
        // a canvas.
        m_applied = true;
        // The canvas offers only a toggle, so it is flipped only when its mode differs from the
        // dialog's flag.
        if (m_canvas->IsOutlineMode() != m_outline)
            m_canvas->ToggleFillOutline();
        m_canvas->Invalidate();
    }
}

void CWDlgLayersSettings::ApplyIfInstant()
{
    if (m_instant)
        ApplyToView();
}

void CWDlgLayersSettings::RefreshCellEditors()
{
    if (m_grid)
        m_grid->ForceRefresh();
}

void CWDlgLayersSettings::ReleaseGrid()
{
    if (!m_grid)
        return;
    // The pushed handler comes off the grid first. The rows are cleared before the grid, which
    // owns the table, is destroyed.
    delete m_grid->PopEventHandler();
    if (m_table)
        m_table->ClearRows();
    m_grid->Destroy();
    m_grid = nullptr;
    m_table = nullptr;
}

void CWDlgLayersSettings::Cleanup()
{
    ReleaseGrid();
    DeleteStyles(m_working);
    DeleteStyles(m_backup);
    m_pending.clear();
    m_anyPending = false;
    if (m_canvas)
        m_canvas->Unbind(wxEVT_DESTROY, &CWDlgLayersSettings::OnCanvasDestroy, this);
    m_canvas = nullptr;
    m_document = nullptr;
    m_filled = false;
}

void CWDlgLayersSettings::OnCanvasDestroy(wxWindowDestroyEvent& event)
{
    // The event is skipped so that the canvas's other handlers still see it. Only an event whose
    // object is the canvas ends the dialog.
    event.Skip();
    if (event.GetEventObject() != m_canvas)
        return;
    // The canvas is half gone: it is only forgotten, not asked anything.
    m_canvas = nullptr;
    Hide();
    Cleanup();
    Destroy();
}

// ------------------------------------------------------------------ flags

void CWDlgLayersSettings::SetOutlineMode(bool outline)
{
    m_outline = outline;
    SyncFlagBoxes();
}

void CWDlgLayersSettings::SetInstantViewMode(bool instant)
{
    m_instant = instant;
    SyncFlagBoxes();
}

void CWDlgLayersSettings::SyncFlagBoxes()
{
    if (auto* b = wxDynamicCast(FindWindow(XRCID("checkbox_outline_mode")), wxCheckBox))
        b->SetValue(m_outline);
    if (auto* b = wxDynamicCast(FindWindow(XRCID("checkbox_inst_clk_mode")), wxCheckBox))
        b->SetValue(m_instant);
}

// ------------------------------------------------------------------ cells

void CWDlgLayersSettings::ToggleCell(int row, int col)
{
    LayerStatus* s = GetRowStatus(row);
    if (!s || !IsCheckColumn(col))
        return;
    // Any check column other than visible and fill is the hatch column. Changing a fill or a hatch
    // takes the dialog out of outline mode, so the change can be seen.
    switch (col) {
    case CLayersGridTable::kColVisible:
        s->m_visible = !s->m_visible;
        break;
    case CLayersGridTable::kColFillSolid:
        SetOutlineMode(false);
        s->m_fillSolid = !s->m_fillSolid;
        break;
    default:
        SetOutlineMode(false);
        s->m_drawHatch = !s->m_drawHatch;
        break;
    }
    MarkPending(row);
    if (m_grid) {
        // The cursor follows the click only when the cell is at least partly on screen. The cell
        // is redrawn either way.
        if (m_grid->IsVisible(row, col, false))
            m_grid->SetGridCursor(row, col);
        m_grid->RefreshBlock(row, col, row, col);
    }
}

void CWDlgLayersSettings::OnCellLeftClick(wxGridEvent& event)
{
    // Clicks on other columns keep the grid's default handling. Clicks on check columns are
    // handled here and not passed on.
    if (!IsCheckColumn(event.GetCol())) {
        event.Skip();
        return;
    }
    // A click that arrives while m_busy is set is dropped.
    if (m_busy)
        return;
    m_busy = true;
    {
        wxBusyCursor busy;
        ToggleCell(event.GetRow(), event.GetCol());
        ApplyIfInstant();
    }
    m_busy = false;
}

void CWDlgLayersSettings::OnCellLeftDClick(wxGridEvent& event)
{
    // Double clicks on check columns go to the grid. Any other column opens the style editor for
    // that row.
    if (IsCheckColumn(event.GetCol())) {
        event.Skip();
        return;
    }
    if (m_busy)
        return;
    m_busy = true;
    EditLayerStyle(event.GetRow());
    m_busy = false;
}

void CWDlgLayersSettings::EditLayerStyle(int row)
{
    LayerStatus* s = GetRowStatus(row);
    if (!s)
        return;
    // When the style editor is already open, it is only shown again. m_patterns points at the
    // editor on the stack below and is cleared as soon as its modal run ends.
    if (m_patterns) {
        m_patterns->Show();
        return;
    }
    CWDlgPatternsColors dlg(this);
    if (!dlg.IsLoaded())
        return;
    m_patterns = &dlg;
    // The editor works on a copy, so Cancel leaves the row untouched. The copy is filled and given
    // to the editor only when there is a document.
    LayerStatus copy;
    if (m_document) {
        CopyExactly(copy, *s);
        dlg.SetLayer(&copy);
        dlg.InitControls();
        dlg.SetLineColorButton(copy.m_outlineColour);
    }
    // The edit counts only on OK and with a layer still set in the editor.
    const bool edited = dlg.ShowModal() == wxID_OK && dlg.GetLayer();
    m_patterns = nullptr;
    // Events run during the modal loop (a remote client may close the document
    // and with it this dialog's copies): the row is looked up again.
    s = GetRowStatus(row);
    if (edited && s) {
        ApplyEditedLayer(s, copy);
        MarkPending(row);
        UpdateRow(row, s);
        ApplyIfInstant();
    }
    // The dialog is raised again only when shown, because a canvas destroyed during the modal run
    // hides it.
    if (IsShown())
        Raise();
    RefreshCellEditors();
}

void CWDlgLayersSettings::ApplyEditedLayer(const LayerStatus* rowEntry, const LayerStatus& edited)
{
    if (!rowEntry)
        return;
    // The working entry is found again by key, and the edited copy is written into it in full.
    const auto it = m_working.find(rowEntry->GetKey());
    if (it != m_working.end() && it->second)
        CopyExactly(*it->second, edited);
}

// ------------------------------------------------------------------ buttons

void CWDlgLayersSettings::RaiseMainFrame()
{
    // The parent's top-level window is raised and focused, or the app's top window when there is
    // no parent.
    if (wxWindow* top = GetParent() ? wxGetTopLevelParent(GetParent()) : wxTheApp->GetTopWindow()) {
        top->Raise();
        top->SetFocus();
    }
}

void CWDlgLayersSettings::OnOK(wxCommandEvent&)
{
    // OK hides, then applies. The backup is left as it is until the next show retakes it.
    Hide();
    ApplyToView();
    RaiseMainFrame();
}

void CWDlgLayersSettings::OnCancel(wxCommandEvent&)
{
    Hide();
    // When nothing was applied, Cancel only hides, and the unapplied edits stay pending for the
    // next show.
    if (m_applied) {
        RestoreBackup();
        ApplyToView();
        RaiseMainFrame();
        // The next request builds a new dialog.
        Cleanup();
        Destroy();
        return;
    }
    RaiseMainFrame();
}

void CWDlgLayersSettings::OnClose(wxCloseEvent&)
{
    // Closing the window counts as Cancel. The close event is not skipped, so the default close
    // does not run.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    OnCancel(cancel);
}

void CWDlgLayersSettings::OnPreview(wxCommandEvent&)
{
    ApplyToView();
}

void CWDlgLayersSettings::SetAllRows(int col, bool value)
{
    if (!m_table)
        return;
    // Every row's column is set to the value, and any column other than visible and fill is hatch.
    // All rows are then marked pending.
    for (LayerStatus* s : m_table->Rows()) {
        switch (col) {
        case CLayersGridTable::kColVisible: s->m_visible = value; break;
        case CLayersGridTable::kColFillSolid: s->m_fillSolid = value; break;
        default: s->m_drawHatch = value; break;
        }
    }
    MarkAllPending();
    RefreshCellEditors();
}

void CWDlgLayersSettings::OnVisibleAll(wxCommandEvent& event)
{
    // A change arriving while m_busy is set is dropped, as for cell clicks.
    if (m_busy)
        return;
    m_busy = true;
    {
        wxBusyCursor busy;
        SetAllRows(CLayersGridTable::kColVisible, event.IsChecked());
        ApplyIfInstant();
    }
    m_busy = false;
}

void CWDlgLayersSettings::OnFillSolidAll(wxCommandEvent& event)
{
    // Fills asked for are shown: ticking always leaves outline mode.
    SetOutlineMode(!event.IsChecked());
    SetAllRows(CLayersGridTable::kColFillSolid, event.IsChecked());
    ApplyIfInstant();
}

void CWDlgLayersSettings::OnDrawHatchAll(wxCommandEvent& event)
{
    // As for fills: ticking all hatches leaves outline mode, and clearing them enters it.
    SetOutlineMode(!event.IsChecked());
    SetAllRows(CLayersGridTable::kColDrawHatch, event.IsChecked());
    ApplyIfInstant();
}

void CWDlgLayersSettings::OnOutlineMode(wxCommandEvent& event)
{
    // The flag is only sent to the canvas by ApplyToView, here or later.
    SetOutlineMode(event.IsChecked());
    ApplyIfInstant();
}

void CWDlgLayersSettings::OnInstantView(wxCommandEvent& event)
{
    SetInstantViewMode(event.IsChecked());
    // Switching instant view on applies at once. Switching it off applies nothing.
    if (m_instant)
        ApplyToView();
}

// ------------------------------------------------------------------ files

void CWDlgLayersSettings::ShowFileError(const std::string& message)
{
    wxMessageBox(TextFromBytes(message.c_str()), "Error", wxOK | wxICON_ERROR, this);
}

bool CWDlgLayersSettings::ChooseLayerFile(long style, std::string& path)
{
    QvrFileRequest rq;
    rq.parent = this;
    rq.message = "Choose output file";
    rq.wildcard = "csv files (*.csv)|*.csv|all files (*.*)|*.*";
    rq.style = style;
    QvrFileAnswer answer;
    // A cancelled chooser or an empty path gives false. The path is converted to the file-name
    // encoding.
    if (!QvrGetUiChooser().ChooseFile(rq, answer) || answer.path.empty())
        return false;
    path = std::string(answer.path.fn_str());
    return true;
}

void CWDlgLayersSettings::OnReadLayers(wxCommandEvent&)
{
    std::string path;
    if (ChooseLayerFile(wxFD_OPEN | wxFD_FILE_MUST_EXIST, path))
        ReadLayersFrom(path);
}

void CWDlgLayersSettings::ReadLayersFrom(const std::string& path)
{
    std::vector<LayerTableRow> rows;
    LayerTableError error;
    // The file is read in its 2D form. On an error, its message is shown and the working copies
    // are untouched.
    if (!ReadLayerTableFile(path, LayerTableForm::Form2D, rows, error)) {
        ShowFileError(error.message);
        return;
    }
    // The rows are written into the working copies in place, so the grid's rows see them. They are
    // not marked pending, but ApplyToView sends the whole map anyway.
    ApplyLayerTableRows(rows, m_working);
    RefreshCellEditors();
    // A table read is applied at once, instant view or not.
    ApplyToView();
}

void CWDlgLayersSettings::OnWriteLayers(wxCommandEvent&)
{
    std::string path;
    // With no layers there is nothing to write, and no chooser is shown.
    if (!m_working.empty() && ChooseLayerFile(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path))
        WriteLayersTo(path);
}

void CWDlgLayersSettings::WriteLayersTo(const std::string& path)
{
    LayerTableError error;
    // Like reading, the table is written in its 2D form. Only a failure is reported.
    if (!WriteLayerTableFile(path, m_working, LayerTableForm::Form2D, error))
        ShowFileError(error.message);
}
