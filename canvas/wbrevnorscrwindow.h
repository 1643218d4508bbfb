#pragma once
// The layout canvas of one view: draws the document's active (and overlay) top
// structure on a drawing thread into a picture of its own, shows a snapshot of
// that picture every second and at the end, and repaints from the last picture
// without drawing again until something invalidates it. Holds the fit and the
// zoom history.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "canvas/canvasdialogs.h"
#include "canvas/canvashost.h"
#include "canvas/cellplacement.h"
#include "canvas/selectcond.h"
#include "canvas/viewtransform.h"
#include "drawing/canvasservices.h"

class CWUlventThd;
class CCanvasDrawServices;
class CRulerAxis;
struct CanvasOverlays;
struct VertexDragEdges;
class wxMenu;

// The raster device's description of a wx font (10 points for an invalid font).
RasterFontSpec RasterFontOf(const wxFont& font);
// An image of 0xFFRRGGBB pixels, row after row.
wxImage ImageFromPixels(const std::uint32_t* pixels, int w, int h);

// Commands of the canvas's context menu.
enum CanvasMenuId {
    ID_CANVAS_PROPERTIES = 300,
    ID_CANVAS_DELETE = 306,
    ID_CANVAS_EXPORT_VERTICES = 309,
};

class CWBrevnorScrWindow : public wxScrolledWindow, public ISelectionCanvas {
public:
    // The axis band: room along the bottom and left edges for the axes, and the height
    // of a ruler's scale (pixels).
    static constexpr int kAxisBand = 10;

    CWBrevnorScrWindow(wxWindow* parent, ICanvasDocument* document, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0);
    ~CWBrevnorScrWindow() override;

    // --- document
    ICanvasDocument* GetDocument() const { return m_document; }
    // The view is closing: stops a drawing and forgets the document. The canvas
    // never closes or deletes its document itself.
    void DetachDocument();

    // --- redraw control
    // The picture is stale: the next paint draws anew. Skipped while drawing.
    void DiscardBackingDC();
    // DiscardBackingDC and a repaint.
    void Invalidate();
    bool IsDrawing() const { return m_drawing; }
    bool HasBacking() const { return m_backing.IsOk() && m_upToDate; }
    // Ends the drawing state (frame tools, timer, cursor) and repaints.
    void OnDrawingEnd();
    // F7 and F8. False when no drawing runs.
    bool TogglePauseDrawing();
    bool IsDrawingPaused() const;
    bool StopDrawing();
    // Draws now on the user-interface thread (the way without progressive painting).
    void DrawSynchronous();

    // --- display settings (each change redraws)
    void SetCanvasBgColour(const wxColour& c) { m_bgColour = c; }
    // The frame's display settings pushed to the canvas: background, ruler colour,
    // axes and progressive painting; the picture is drawn anew (after a drawing that
    // runs, which reads its own copy of the settings).
    void ApplyDisplaySettings(const wxColour& background, const wxColour& ruler, bool axes, bool progressive);
    // The frame pushes its background preference this way: a new colour makes
    // the picture stale (the next paint draws it anew).
    bool SetBackgroundColour(const wxColour& colour) override;
    wxColour GetCanvasBgColour() const { return m_bgColour; }
    void SetProgressive(bool on) { m_progressive = on; }
    bool IsProgressive() const { return m_progressive; }
    void SetShowAxes(bool on) { m_showAxes = on; }
    bool IsShowAxes() const { return m_showAxes; }
    void ToggleFillOutline();
    void ToggleText();
    void SetArrayModeFill();
    void SetArrayModeEdges();
    void SetArrayModeOutline();
    // The deepest hierarchy level this canvas draws (0: the frame's Depth control's).
    void SetDisplayDepth(int depth);
    int GetDisplayDepth() const { return m_displayDepth; }
    // Sets the depth without redrawing (for the next drawing).
    void SetDisplayDepthQuiet(int depth) { m_displayDepth = depth; }
    bool IsOutlineMode() const { return m_outlineMode; }
    bool IsShowText() const { return m_showText; }
    int GetArrayMode() const { return m_arrayMode; }
    void SetParentTitle(const wxString& title);

    // --- coordinates and zoom
    const CViewTransformer& GetCurrentTransformer() const { return m_history.Current(); }
    const CZoomHistory& GetZoomHistory() const { return m_history; }
    double GetFitScale() const { return m_fitScale; }
    // User-unit point (x, y) to client pixels; nulls are ignored.
    void WorldToDevice(const double* p, int* out) const override;
    // Client pixel to user units; output untouched without a document or extent.
    void DeviceToWorld(const int* q, double* out) const;
    // (xmin, ymin, xmax, ymax) of the user-unit area the client shows.
    void GetVisibleWorldRect(double* box) const;
    // Fits the active extent (with the overlay) into the client area. False when
    // there is no extent or no client area; nothing changes then.
    bool FitLayout();
    void FitIfShown();
    void FitToWindow();
    void PushZoom(const CViewTransformer& t);
    // Answers whether the zoom was accepted (within the document's limits).
    bool ZoomByFactor(double f);
    bool ZoomIn();
    bool ZoomOut();
    bool ZoomToArea(double x, double y, double w, double h);
    // Absolute scale clamped to 1e-5..1e9, no limits; the caller redraws.
    void ZoomToScale(double scale);
    void ZoomPrevious();
    void ZoomNext();
    void UpdateZoomButtons();
    void ClearHitsForView();

    // --- mouse gestures
    // Where the canvas reads the frame's mouse mode; without one the canvas
    // ignores the mouse (there is no frame to take a mode from).
    using MouseModeSource = int (*)();
    static void SetMouseModeSource(MouseModeSource source);
    bool IsGestureUnderWay() const { return m_buttonCount != 0; }
    bool IsRubberBandShown() const { return m_band != BandKind::kNone; }
    // The frame's mode of this event: Move Corner turns into 13 with Shift and 14
    // with Ctrl held.
    static int EffectiveMode(int frameMode, bool shift, bool ctrl);
    // The frame's mouse mode (browse without a source).
    static int CurrentFrameMode();
    // Extract: the frame enters the extract-region mode, remembering its mode, which
    // returns once the band has been dragged.
    void BeginExtractRegion();
    void ClearExtractBand();
    int GetSavedMouseMode() const { return m_savedMouseMode; }
    // Escape ends a polygon under way (and a cell placement).
    void OnKeyUp(wxKeyEvent& event);
    // The context menu at a client point (Select Objects and Move Corner modes).
    void ShowContextMenu(const wxPoint& at);
    // Tests: receives the context menu instead of showing it (empty: shown).
    static void SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook);
    wxPoint GetContextMenuPoint() const { return m_contextPoint; }
    // The precision the Export Vertices dialog starts with; kept for the run.
    static int GetExportPrecision();

    // --- selection (the document holds it; see canvas/selectcond.h)
    // A new selection from the press point and the last point: a window in Select
    // Objects mode, a point in Move Corner mode.
    void SelectFromGesture();
    // Move Corner: picks a vertex of the first selected element within 4 pixels of
    // the press point.
    bool PickVertex(const wxPoint& press);
    void MoveSelectedVertex(const wxPoint& release, CSelectCond* sel);
    void MoveSelection(const wxPoint& release, CSelectCond* sel);
    // "Selected %d objects" in status field 2.
    void ShowSelectionCount();
    // The context menu's Delete: the selected elements go, the extent is computed again.
    void DeleteSelection();
    // Hits of the last drawing (for tests and tools).
    std::size_t GetLastDrawingHits() const { return m_lastHits; }

    // --- dialogs of this canvas (see canvas/canvasdialogs.h)
    void ShowLayersDialog();
    void ShowGoToLocation();
    void ShowExtractDialog(const double* band);
    void ShowLayoutOptions();
    void ShowHierarchyDialog();
    void ShowStructureSelection();
    void ShowOverlayStructures();
    // The modeless dialog of a kind, while it exists.
    wxDialog* GetOpenDialog(CanvasDialogKind kind) const;

    // --- drawing tools (points collected in client pixels)
    const std::vector<wxPoint>& GetPointList() const { return m_points; }
    void AddPoint(const wxPoint& p, bool close);
    void ClearPointList() { m_points.clear(); }
    // Where the rubber edges of a polygon or path end (the pointer), (-1, -1) for none.
    wxPoint GetRubberEnd() const { return m_rubberEnd; }

    // --- placing a cell (canvas/wbrevnorscrwindow_edit.cpp)
    // Takes the placement and lets its outline follow the pointer in the place-cell mode:
    // each click places a reference until Escape. False, with nothing changed, without a
    // structure or a record, or ("Could not insert empty structure!") for a single
    // placement of a structure without elements.
    bool BeginCellPlacement(CGDSStructure* s, std::unique_ptr<CellPlacement> placement);
    const CellPlacement* GetCellPlacement() const { return m_placement.get(); }
    // The pointer's point (user units) the outline is shown at; false before the first move.
    bool GetCellPointer(double* w) const
    {
        if (m_havePointer && w) {
            w[0] = m_placePointer[0];
            w[1] = m_placePointer[1];
        }
        return m_havePointer;
    }

    // --- measuring rulers (canvas/wbrevnorscrwindow_rulers.cpp)
    // Ruler mode: the pixel a ruler end at p snaps to (p itself without a candidate); the
    // snapped point becomes the ruler's start at a press, its end at a drag step.
    wxPoint SnapRulerPoint(const wxPoint& p);
    // Delete every ruler, or the most recent one; the picture stays, only the overlays change.
    void ClearRulers();
    void RemoveLastRuler();
    // The main frame's ruler colour and ruler font on every ruler.
    void UpdateRulerColours();
    std::size_t GetRulerCount() const { return m_rulers.size(); }
    const CRulerAxis* GetRuler(std::size_t i) const;
    // The ruler being dragged, or null.
    const CRulerAxis* GetTemporaryRuler() const { return m_tempRuler.get(); }

    // --- export and printing (canvas/wbrevnorscrwindow_export.cpp)
    // File > Save > Save As Image: the picture as shown (rulers and selection box included)
    // as JPEG (a name ending in ".jpg", any case) or BMP. Nothing without a picture.
    void SaveAsImage();
    // File > Save > Save to File: the document's library as a GDS-II file. True once
    // written; false when cancelled or failed (after the message).
    bool SaveAsGds();
    // The picture as shown; a stale picture is drawn first, on this thread. Invalid when
    // nothing can be drawn.
    wxImage RenderShownImage();
    // While a print preview of this canvas is open the window shows no overlays (the page
    // and a saved image still have them).
    void SetPrintPreviewOpen(bool open);
    bool IsPrintPreviewOpen() const { return m_previewOpen; }
    // The preview window of this canvas: closed when the canvas or its document goes.
    void SetPreviewFrame(wxWindow* frame) { m_previewFrame = frame; }

    // --- the last picture, for tests and image export
    // The picture without overlays.
    wxImage GetPictureImage() const;
    // The picture with the overlays, as the window shows it.
    wxImage GetShownImage();
    int GetDrawingsStarted() const { return m_drawingsStarted; }
    int GetDrawingsFinished() const { return m_drawingsFinished; }
    // Called on the user-interface thread whenever a drawing of any canvas ends.
    static void SetDrawingEndHook(std::function<void(CWBrevnorScrWindow*)> hook);

    // The paint handler's last layer: the clicked points of the drawing tools with their
    // rubber edges, and the outline of a cell being placed.
    void PaintEditFeedback(wxDC& dc);

private:
    friend class CCanvasDrawServices;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouseEvent(wxMouseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}
    void OnLeftDown(const wxPoint& pos, int mode);
    void OnDrag(wxPoint pos, int mode);
    void OnLeftUp(wxPoint pos, int mode);
    void OnLeftDClick(const wxPoint& pos, int mode);
    // The cursor after an event: wait while drawing, the Move Corner cursors while Shift
    // or Ctrl is held, the inside cursor over the selection box in Select Objects mode.
    void SetFinalCursor(const wxPoint& pos, int frameMode, bool shift, bool ctrl);
    void OnContextCommand(wxCommandEvent& event);
    // Shows the band of the current gesture ending at (x, y), or hides it when
    // it is shown there already: drawing the same band twice removes it.
    void DrawRubberBand(int x, int y);
    void HideRubberBand();
    void PaintRubberBand(wxDC& dc);
    // The selection box's closed outline in pixels, shifted by offset; false without a box.
    bool SelectionBoxRing(wxPoint* ring, const wxPoint& offset) const;
    void FinishDrag();
    // Pushes b onto the current history entry without limits and redraws.
    void PushGestureZoom(const CViewTransformer& b);
    void EndGesture();
    void DrawMovingSelection(const wxPoint& to);
    void DragVertex(const wxPoint& to);
    // The selection, after the drawing that recorded its hits ended.
    void TakeSelectionHits(CCanvasDrawServices* services);
    // Structures whose elements changed: boxes again, then the document's extent.
    void AfterEdit(const std::vector<CGDSStructure*>& touched);
    CanvasDialogRequest DialogRequest(CanvasDialogKind kind, const char* titleFormat, int w, int h) const;
    // Shows a modeless dialog of this canvas: made at the first call, re-shown later.
    wxDialog* OpenModeless(const CanvasDialogRequest& request, bool hiddenFirst);
    void DestroyDialogs();
    void ApplyPendingDrop();
    // The drawing tools' points in user units (x, y pairs).
    std::vector<double> PointListInUserUnits() const;
    void CreateRectangle();
    void CreatePolygon();
    void CreatePath();
    void CreateText();
    void PlaceCell(const wxPoint& at);
    void MoveCellOutline(const wxPoint& to);
    void EndCellPlacement();
    void PaintCellOutline(wxDC& dc);
    // The rubber edges of the drawing tools follow the pointer.
    void DrawPolygonRubber(const wxPoint& to);
    void DrawPathRubber(const wxPoint& to);
    // The pen of the tools' feedback: the selected layer's, false when none is selected;
    // without a frame a 2-pixel pen of the fallback colour.
    bool EditFeedbackPen(wxPen& pen, const wxColour& fallback) const;
    // Before the canvas changes the layout: its drawing stops, and the document is told.
    void BeginEdit();
    // A client pixel in user units; false without a document or an extent.
    bool PixelToWorld(const wxPoint& p, double* w) const;
    void ShowProperties();
    void ShowExportVertices();

    bool CanStartDrawing() const;
    void PrepareDrawing();
    bool BuildParams(DrawParams& p);
    void StartProgressive();
    void StartBlitTimer(int ms);
    void AbandonStart();
    void TakeSnapshot();
    void SetPicture(std::vector<std::uint32_t> pixels, int w, int h);
    // The overlays of the picture as shown: the rulers, the selection box in Select
    // Objects mode and the edges of a vertex drag.
    CanvasOverlays CurrentOverlays() const;
    // The edges of the vertex being dragged, when one is.
    void VertexDragOverlay(VertexDragEdges& out) const;
    // The picture, or a copy of it with the overlays when there are any.
    const wxBitmap& ShownBitmap();
    // The ruler being dragged, over what the window shows under it.
    void PaintTemporaryRuler(wxDC& dc);
    // Ruler mode: press, drag step and release.
    void BeginRuler(const wxPoint& press);
    void DragRuler(const wxPoint& to);
    void EndRuler(const wxPoint& at);
    // A snapped ruler end in user units; false without a candidate.
    bool SnapRulerWorld(const wxPoint& p, double* out);
    void CloseDialogsAndPreview();
    void OnThreadEnd(unsigned generation);
    void BlitBacking(wxDC& dc);
    CCanvasMapping Mapping() const;
    void AfterZoom(bool clearHits);
    void StopBeforeChange();

    ICanvasDocument* m_document = nullptr;
    double m_minFeature = 1.0;
    bool m_outlineMode = true;
    bool m_showText = true;
    int m_arrayMode = 0;
    int m_displayDepth = 0;
    bool m_showAxes = true;
    bool m_progressive = true;
    bool m_firstPaint = true;
    bool m_axesDrawn = false;
    wxColour m_bgColour;

    // Fit.
    double m_fitScale = 1.0;
    bool m_haveFit = false;
    double m_fitExtent[4] = {0, 0, 0, 0};
    int m_layoutW = 0, m_layoutH = 0;
    int m_recordedW = 0, m_recordedH = 0;
    CZoomHistory m_history;

    // Picture. The picture holds no overlays: they are drawn over a copy when it is shown.
    wxBitmap m_backing;       // the last snapshot
    bool m_upToDate = false;  // the picture matches the settings (no redraw needed)
    int m_pictureW = 0, m_pictureH = 0;
    std::vector<std::uint32_t> m_picturePixels;  // the snapshot's pixels
    unsigned m_pictureGeneration = 0;            // changes with every snapshot
    double m_lastVisible[4] = {0, 0, 0, 0};      // visible box of the last drawing
    bool m_haveLastVisible = false;
    // The picture with the overlays, made again when what it shows changed.
    wxBitmap m_shown;
    std::vector<std::uint32_t> m_shownPixels;
    std::vector<double> m_shownKey;

    // Rulers.
    std::vector<std::unique_ptr<CRulerAxis>> m_rulers;
    std::unique_ptr<CRulerAxis> m_tempRuler;
    unsigned m_rulerVersion = 0;  // changes with every change of the rulers
    bool m_hasSnapStart = false, m_hasSnapEnd = false;
    double m_snapStart[2] = {0, 0}, m_snapEnd[2] = {0, 0};

    // The sign at the user-unit origin.
    wxColour m_originColour{128, 0, 0};

    // Printing.
    bool m_previewOpen = false;
    wxWeakRef<wxWindow> m_previewFrame;

    // Drawing thread.
    std::unique_ptr<CCanvasDrawServices> m_services;
    std::unique_ptr<CWUlventThd> m_thread;
    bool m_drawing = false;
    unsigned m_generation = 0;
    wxTimer m_blitTimer;
    int m_drawingsStarted = 0;
    int m_drawingsFinished = 0;

    // Gesture (client pixels).
    wxPoint m_pressPoint{0, 0};
    wxPoint m_lastPoint{-1, -1};
    int m_buttonCount = 0;  // 1 while a gesture is under way and the mouse captured
    int m_savedMouseMode = -1;  // the frame's mode before the extract-region mode
    wxPoint m_contextPoint{0, 0};
    // A press that missed the selection drops it only once the gesture goes on: the
    // second press of a double-click (GTK sends press, release, press, double-click,
    // release) must not undo what the first click made.
    bool m_dropPending = false;
    int m_stateAtPress = 0;
    bool m_warnedText = false;  // "Not implemented" shown for this vertex drag
    // The band is painted over the picture by the paint handler, so a repaint
    // without it removes it cleanly.
    enum class BandKind { kNone, kRect, kLine, kSelection, kVertexEdges };
    BandKind m_band = BandKind::kNone;
    wxPoint m_bandEnd{-1, -1};
    int m_edgeNeighbours[2] = {0, 0};  // vertex drag: the vertices the edges run to
    int m_edgeCount = 0;
    std::vector<wxPoint> m_points;  // drawing tools
    wxPoint m_rubberEnd{-1, -1};
    // Cell placement: the record, and the pointer in user units once it moved.
    std::unique_ptr<CellPlacement> m_placement;
    bool m_havePointer = false;
    double m_placePointer[2] = {0, 0};

    // Selection.
    std::size_t m_lastHits = 0;

    // Dialogs opened by this canvas, held weakly: a dialog the user destroyed is gone.
    wxWeakRef<wxDialog> m_dialogs[int(CanvasDialogKind::kCount)];

    wxDECLARE_EVENT_TABLE();
};
