#pragma once
// What the layout canvas asks of its document and of the main frame. The
// application's document and an adapter over the main frame implement these;
// tests use doubles. All calls run on the user-interface thread.
#include <string>

#include <wx/colour.h>
#include <wx/cursor.h>

class CGDSStructure;
class CWBrevnorScrWindow;
class IShellDocument;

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
    // The canvas starts drawing: make it the frame's current canvas (reset: with
    // the full hierarchy depth).
    virtual void ActivateCanvas(CWBrevnorScrWindow* canvas, bool reset) = 0;
    // Recomputes the active structure's box (the Fit command).
    virtual void RefreshActiveStructureBBox() = 0;
    // Clears the selection's hits, when there is a selection.
    virtual void ClearSelectionHits() {}
    // A drawing starts: the window title names the structures drawn.
    virtual void UpdateTitleForDrawing() {}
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
};

ICanvasFrame* GetCanvasFrame();
// Null unregisters; returns the previous frame.
ICanvasFrame* SetCanvasFrame(ICanvasFrame* frame);
