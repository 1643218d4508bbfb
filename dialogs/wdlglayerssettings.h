#pragma once
// The modeless "Layers" dialog of one canvas: every layer of the canvas's
// document in a grid (visible, layer, datatype, fill solid, hatch, fill and
// outline samples, description), switches per layer and for all layers, the
// patterns and colours dialog on a double click, layer table files, and
// Preview, OK and Cancel.
//
// It never edits the document's styles: it works on copies (the working map),
// which the grid shows and changes directly, and pushes them to the document
// on demand (ILayersDocument::SetLayers) after stopping the canvas's drawing,
// then redraws the canvas. A backup taken at every show lets Cancel undo what
// was applied since. The dialog belongs to its canvas: it is destroyed with
// it (it watches the canvas's destruction), and Cancel after an application
// destroys it, so that the next request builds a new one.
// User-interface thread only.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "database/layerstatus.h"

class CLayersGridTable;
class CWBrevnorScrWindow;
class CWDlgPatternsColors;
class ILayersDocument;
class wxGrid;
class wxGridEvent;
class wxWindowDestroyEvent;

class CWDlgLayersSettings : public wxDialog, public ICanvasDialog {
public:
    // Makes this the canvas's layers dialog (canvas/canvasdialogs.h): Settings > Layers
    // then opens it through the current canvas.
    static void RegisterForCanvases();
    // The canvas's opener: shown for the canvas (ShowForCanvas); released before the
    // canvas destroys it.
    void Present(const CanvasDialogRequest& request) override;
    void Release() override { Cleanup(); }

    // Builds the dialog, hidden, for `canvas` and its `document` (either may be
    // null) under `parent` (the main frame); fills nothing yet.
    CWDlgLayersSettings(wxWindow* parent, CWBrevnorScrWindow* canvas, ILayersDocument* document);
    ~CWDlgLayersSettings() override;
    // False when the resource could not be loaded (the dialog must not be shown).
    bool IsLoaded() const { return m_loaded; }

    // The dialog of a canvas, or null.
    static CWDlgLayersSettings* FindFor(const CWBrevnorScrWindow* canvas);
    // What Settings > Layers does: the canvas's dialog (built the first time)
    // shown with a fresh backup. Null when it cannot be built.
    static CWDlgLayersSettings* OpenFor(wxWindow* parent, CWBrevnorScrWindow* canvas, ILayersDocument* document);
    // Shows the dialog: the first time it loads the document's layers, fills
    // the grid and takes the canvas's outline flag; later it refreshes the
    // layers without unapplied edits from the document and keeps its own flag;
    // every time it takes the backup, raises and shows itself.
    void ShowForCanvas();

    // --- the working copies
    void LoadLayers(const LayerMap& layers);
    void FillGrid();
    // The working style of a pair, or null.
    LayerStatus* FindLayer(int layer, int datatype) const;
    // Rewrites the grid row from its style (the grid reads the style itself).
    void UpdateRow(int row, LayerStatus* status);
    void SaveBackup();
    // Puts the backup's settings back into the working styles, in place.
    void RestoreBackup();
    // Pushes the working styles to the document and redraws the canvas.
    void ApplyToView();
    void RefreshCellEditors();
    // Forgets canvas and document and frees the copies and the grid's rows.
    void Cleanup();

    // --- flags
    void SetOutlineMode(bool outline);
    void SetInstantViewMode(bool instant);
    bool IsOutlineMode() const { return m_outline; }
    bool IsInstantViewMode() const { return m_instant; }
    bool HasApplied() const { return m_applied; }

    // --- what the grid and the handlers act on
    wxGrid* GetGrid() const { return m_grid; }
    int GetRowCount() const;
    LayerStatus* GetRowStatus(int row) const;
    const LayerMap& GetWorkingMap() const { return m_working; }
    CWBrevnorScrWindow* GetCanvas() const { return m_canvas; }
    CWDlgPatternsColors* GetPatternsDialog() const { return m_patterns; }

    void ToggleCell(int row, int col);
    void EditLayerStyle(int row);
    void ApplyEditedLayer(const LayerStatus* rowEntry, const LayerStatus& edited);
    // Reads a layer table file into the working styles and applies them; a bad
    // file changes nothing and says why.
    void ReadLayersFrom(const std::string& path);
    void WriteLayersTo(const std::string& path);

    // Handlers (public: the grid's event handler passes check-box clicks on).
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDClick(wxGridEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnReadLayers(wxCommandEvent& event);
    void OnWriteLayers(wxCommandEvent& event);
    void OnVisibleAll(wxCommandEvent& event);
    void OnFillSolidAll(wxCommandEvent& event);
    void OnDrawHatchAll(wxCommandEvent& event);
    void OnOutlineMode(wxCommandEvent& event);
    void OnInstantView(wxCommandEvent& event);

private:
    void OnClose(wxCloseEvent& event);
    void OnCanvasDestroy(wxWindowDestroyEvent& event);
    void ApplyIfInstant();
    void SetAllRows(int col, bool value);
    void MarkPending(int row);
    void MarkAllPending();
    void RefreshFromDocument();
    void SyncFlagBoxes();
    void RaiseMainFrame();
    void ShowFileError(const std::string& message);
    // A layer table path from the file chooser; false when the user cancels.
    bool ChooseLayerFile(long style, std::string& path);
    void ReleaseGrid();

    bool m_loaded = false;
    bool m_filled = false;
    wxGrid* m_grid = nullptr;
    CLayersGridTable* m_table = nullptr;  // owned by the grid
    LayerMap m_working;                   // styles owned
    LayerMap m_backup;                    // styles owned
    bool m_backupOutline = true;
    bool m_backupInstant = true;
    bool m_applied = false;
    ILayersDocument* m_document = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;
    CWDlgPatternsColors* m_patterns = nullptr;
    bool m_outline = true;
    bool m_instant = true;
    bool m_busy = false;
    // Rows edited since the last application: a show leaves these alone when
    // it takes the document's current settings for the others.
    std::vector<bool> m_pending;
    bool m_anyPending = false;
};
