#pragma once
// What the layout canvas asks of its document and of the main frame. The
// application's document and an adapter over the main frame implement these;
// tests use doubles. All calls run on the user-interface thread.
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/pen.h>

class CGDSStructure;
class CSelectCond;
struct CellPlacement;
class CWBrevnorScrWindow;
class IShellDocument;
class wxWindow;

class ICanvasDocument {
public:
    virtual ~ICanvasDocument() = default;

    // The canvas paints only a loaded document.
    virtual bool IsLoaded() const = 0;
    // Box (xmin, ymin, xmax, ymax; user units) of the active top structure; null
    // when none is active.
    virtual const double* GetActiveExtent() = 0;
    // Unites the overlay structure's box into box (when there is an overlay).
    virtual void AddOverlayExtent(double* box) = 0;
    virtual CGDSStructure* GetActiveTopStructure() = 0;
    virtual CGDSStructure* GetOverlayTopStructure() = 0;
    // Zoom limits (scale of a zoom-history entry, relative to the fit).
    virtual double GetMinZoomScale() const = 0;
    virtual double GetMaxZoomScale() const = 0;
    // The layer styles and units the drawing reads.
    virtual IShellDocument* GetShellDocument() = 0;
    // The canvas starts drawing; reset: its first drawing, which goes down the
    // whole hierarchy.
    virtual void ActivateCanvas(CWBrevnorScrWindow* canvas, bool reset) = 0;
    // Recomputes the active structure's box (the Fit command).
    virtual void RefreshActiveStructureBBox() = 0;
    // Clears the selection's hits, when there is a selection.
    virtual void ClearSelectionHits() {}
    // A drawing starts: the window title names the structures drawn.
    virtual void UpdateTitleForDrawing() {}
    // Path of the layout file (dialog titles show its name); null when unknown.
    virtual const char* GetFilePath() const { return nullptr; }
    // "[µm]" or "[%g m]" in status field 1.
    virtual void ShowUnitsInStatus() {}

    // --- the selection, owned by the document
    virtual CSelectCond* GetSelectCond() { return nullptr; }
    // A new selection for the mouse mode (5 window, 6 point) in place of the old one;
    // w2 and d2 may be null for a point.
    virtual void CreateSelectCond(CWBrevnorScrWindow* canvas, int mouseMode, const double* w1, const double* w2,
                                  const int* d1, const int* d2)
    {
        (void)canvas, (void)mouseMode, (void)w1, (void)w2, (void)d1, (void)d2;
    }
    virtual void DeleteSelectCond() {}
    // The selection's pixel rectangle from its user-unit rectangle, after the view changed.
    virtual void UpdateSelectCondDevice(CWBrevnorScrWindow* canvas) { (void)canvas; }

    // --- the extraction band: x0, y0, x1, y1 in user units; null when there is none
    virtual const double* GetExtractBand() { return nullptr; }
    virtual void SetExtractBand(const double* band) { (void)band; }
    virtual void ClearExtractBand() {}

    // --- editing
    // Hierarchy depth and box of a structure computed again after its elements changed.
    virtual void RecalcStructureExtent(CGDSStructure* s) { (void)s; }
    // New elements on the drawing layer of the active structure (user units; point
    // lists as x, y pairs).
    virtual void AddBox(const double* p0, const double* p1) { (void)p0, (void)p1; }
    virtual void AddBoundary(const std::vector<double>& pts) { (void)pts; }
    virtual void AddPath(const std::vector<double>& pts) { (void)pts; }
    virtual void AddText(const std::vector<double>& pts) { (void)pts; }
    // Called before anything of the layout changes (the canvas has stopped its drawing):
    // whatever else reads the layout stops too.
    virtual void NoteLayoutChange() {}
    // A reference of the placement's structure at point (user units) in the active
    // structure; false when nothing was placed (the reason went to the log).
    virtual bool InsertSRef(const CellPlacement& placement, const double* point)
    {
        (void)placement, (void)point;
        return false;
    }
    virtual bool InsertARef(const CellPlacement& placement, const double* point)
    {
        (void)placement, (void)point;
        return false;
    }
    // A structure about to be placed: its box, computed when nobody asked for it yet.
    virtual void PrepareToPlace(CGDSStructure* s) { (void)s; }
};

// The main frame as the canvas sees it. Without a registered frame the canvas
// uses the defaults of the preferences and skips the frame's tools.
class ICanvasFrame {
public:
    virtual ~ICanvasFrame() = default;

    virtual wxColour GetBgColour() const = 0;
    virtual wxColour GetAxisColour() const = 0;
    virtual bool IsProgressivePaint() const = 0;
    virtual bool IsOnlyLoad() const = 0;
    virtual bool IsDrawGrid() const = 0;
    virtual bool IsDrawOrigin() const = 0;
    virtual bool IsDrawAxis() const = 0;
    virtual int GetMinFeatureSize() const = 0;
    // The Depth control: the deepest hierarchy level drawn (0: none set).
    virtual int GetHierarchyDepth() const = 0;
    virtual int GetTextFontPointSize() const = 0;
    virtual wxCursor GetModeCursor() const = 0;
    // Drawing state: only the drawing-control commands stay enabled.
    virtual void SetDrawingState(bool drawing) = 0;
    virtual void SetStatusMessage(const std::string& text, int field) = 0;
    virtual void SetZoomPercent(double percent) = 0;
    virtual void EnableViewHistoryTools(bool previous, bool next) = 0;

    // --- mouse modes and cursors
    // The cursor of an effective mode: 13 and 14 (Move Corner with Shift or Ctrl held)
    // included.
    virtual wxCursor GetCursorForMode(int mode) const { (void)mode; return GetModeCursor(); }
    // Select Objects mode, pointer inside the selection box.
    virtual wxCursor GetInsideSelectionCursor() const { return GetModeCursor(); }
    // A remembered mode back (0-12), with cursor and tools.
    virtual void SetMouseMode(int mode) { (void)mode; }
    // The extract-region mode (12) and the place-cell mode (11).
    virtual void SetExtractBandMode() {}
    virtual void SetInsertCellMode() {}
    // Tool states for the mode and the canvas's view style.
    virtual void UpdateModeTools(CWBrevnorScrWindow* canvas) { (void)canvas; }

    // --- overlays and dialogs
    virtual wxColour GetRulerColour() const { return wxColour(255, 0, 0); }
    // Grid spacing in user units (the draw-grid switch is IsDrawGrid).
    virtual double GetGridSpacing() const { return 10.0; }
    // Fonts of the axes' and the rulers' labels (an invalid font: the canvas's default).
    virtual wxFont GetAxisFont() const { return wxNullFont; }
    virtual wxFont GetRulerFont() const { return wxNullFont; }
    // Pen of the layer selected in the layers panel; false when none is selected.
    virtual bool GetSelectedLayerPen(wxPen& pen) const { (void)pen; return false; }
    // Parent of the canvas's dialogs: the main frame (null: the canvas's own top window).
    virtual wxWindow* GetDialogParent() const { return nullptr; }
};

ICanvasFrame* GetCanvasFrame();
// Null unregisters; returns the previous frame.
ICanvasFrame* SetCanvasFrame(ICanvasFrame* frame);
