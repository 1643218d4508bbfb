// The canvas's mouse and key gestures: one dispatcher for every mouse mode, the
// rubber band and other feedback painted over the picture, the context menu and
// the extract-region band.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/menu.h>

#include "canvas/wbrevnorscrwindow.h"

namespace {

// A function pointer shared by every canvas that reports the frame's mouse mode. While it is null,
// OnMouseEvent skips every event and FrameMode reports Browse.
CWBrevnorScrWindow::MouseModeSource g_modeSource = nullptr;
// When set, ShowContextMenu hands the menu it built to this hook instead of popping the menu up
// itself.
std::function<void(wxMenu&, const wxPoint&)> g_menuHook;

// The frame's mouse modes (app/commandids.h holds the same values).
enum {
    // These numbers are compared directly with what the mode source returns, so they must stay
    // equal to the frame's mode values.
    kBrowse = 0, kZoomIn = 1, kZoomOut = 2, kPan = 3, kRuler = 4, kSelect = 5, kMoveCorner = 6,
    kDrawRect = 7, kDrawPolygon = 8, kDrawPath = 9, kDrawText = 10, kPlaceCell = 11, kExtract = 12,
    kMoveCornerShift = 13, kMoveCornerCtrl = 14,
};

bool IsFinite(const CViewTransformer& t)
{
    // A NaN or an infinity in any of the four entries makes the transform count as not finite.
    return std::isfinite(t.sx) && std::isfinite(t.sy) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

int FrameMode()
{
    return g_modeSource ? g_modeSource() : kBrowse;
}

}  // namespace

void CWBrevnorScrWindow::SetMouseModeSource(MouseModeSource source)
{
    g_modeSource = source;
}

void CWBrevnorScrWindow::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    g_menuHook = std::move(hook);
}

int CWBrevnorScrWindow::CurrentFrameMode()
{
    return FrameMode();
}

int CWBrevnorScrWindow::EffectiveMode(int frameMode, bool shift, bool ctrl)
{
    // Only Move Corner is split by the modifier keys, and Shift wins over Ctrl. For example,
    // Shift+Ctrl in mode 6 gives 13; every other mode is returned unchanged.
    if (frameMode != kMoveCorner)
        return frameMode;
    return shift ? kMoveCornerShift : ctrl ? kMoveCornerCtrl : kMoveCorner;
}

// ------------------------------------------------------------------ dispatcher

void CWBrevnorScrWindow::OnMouseEvent(wxMouseEvent& event)
{
    ICanvasFrame* f = GetCanvasFrame();
    // Without a document, a frame or a mode source, the event goes on to default handling
    // untouched.
    if (!m_document || !f || !g_modeSource) {
        event.Skip();
        return;
    }
    const int frameMode = FrameMode();
    SetCursor(m_drawing ? wxCursor(wxCURSOR_WAIT) : f->GetCursorForMode(frameMode));

    wxPoint pos = event.GetPosition();
    double w[2];
    // The status bar shows world coordinates only when there is an active extent and the mapping
    // accepts the pixel.
    if (m_document->GetActiveExtent() && Mapping().DeviceToWorld(pos.x, pos.y, w[0], w[1]))
        f->SetStatusMessage(wxString::Format("(%g, %g)", w[0], w[1]).ToStdString(), 0);
    m_document->ShowUnitsInStatus();

    const bool shift = event.ShiftDown(), ctrl = event.ControlDown();
    const int mode = EffectiveMode(frameMode, shift, ctrl);
    if (mode != frameMode && !m_drawing)
        SetCursor(f->GetCursorForMode(mode));

    if (event.LeftDown()) {
        // Browse ignores presses, and nothing starts while the picture is being drawn.
        if (mode != kBrowse && !m_drawing) {
            // Each click in Place Cell inserts a reference straight away and starts no gesture, so
            // m_buttonCount stays 0.
            if (mode == kPlaceCell) {
                PlaceCell(pos);
                Invalidate();
                SetFocus();
            } else if (m_buttonCount == 0) {
                OnLeftDown(pos, mode);
                // Returning here skips SetFinalCursor, so the wait cursor set by OnLeftDown stays
                // for the press.
                return;
            }
        }
    } else if (event.Dragging() && m_buttonCount != 0) {
        OnDrag(pos, mode);
        return;
    } else if (event.LeftUp() && m_buttonCount != 0) {
        OnLeftUp(pos, mode);
    } else if (event.LeftDClick() && m_buttonCount != 0) {
        // The double-click arrives in place of the second press, and it ends polygon and path
        // drawing.
        OnLeftDClick(pos, mode);
        return;
    } else if (event.RightUp()) {
        // A menu that deletes elements must not open while a drawing reads them.
        if ((mode == kSelect || mode == kMoveCorner) && !m_drawing)
            ShowContextMenu(pos);
    }
    // This runs for every event that did not return above, putting the mode's cursor back.
    SetFinalCursor(pos, frameMode, shift, ctrl);
    // Moving means motion with no button held, so in Place Cell the outline follows the bare
    // pointer.
    if (frameMode == kPlaceCell && event.Moving())
        MoveCellOutline(pos);
    // Between clicks the rubber edges follow the pointer too.
    else if (event.Moving() && m_buttonCount != 0 && mode == kDrawPolygon)
        DrawPolygonRubber(pos);
    else if (event.Moving() && m_buttonCount != 0 && mode == kDrawPath)
        DrawPathRubber(pos);
}

void CWBrevnorScrWindow::SetFinalCursor(const wxPoint& pos, int frameMode, bool shift, bool ctrl)
{
    ICanvasFrame* f = GetCanvasFrame();
    if (!f)
        return;
    if (m_drawing) {
        SetCursor(wxCursor(wxCURSOR_WAIT));
        return;
    }
    SetCursor(f->GetCursorForMode(shift ? kMoveCornerShift : ctrl ? kMoveCornerCtrl : frameMode));
    // In Select mode, a pointer inside the selection box gets the inside-selection cursor, hinting
    // that a drag will move the selection.
    if (frameMode == kSelect) {
        const CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
        double w[2];
        const int q[2] = {pos.x, pos.y};
        if (sel && m_document->GetActiveExtent()) {
            DeviceToWorld(q, w);
            if (sel->BoxContains(w))
                SetCursor(f->GetInsideSelectionCursor());
        }
    }
}

// Records the press as both ends of the gesture and captures the mouse, so drag and release still
// arrive when they happen outside the window. The drop flag and the text-warning flag start fresh
// for each press.
void CWBrevnorScrWindow::OnLeftDown(const wxPoint& pos, int mode)
{
    m_pressPoint = pos;
    m_lastPoint = pos;
    m_buttonCount = 1;
    if (!HasCapture())
        CaptureMouse();
    SetCursor(wxCursor(wxCURSOR_WAIT));
    m_dropPending = false;
    m_warnedText = false;
    CSelectCond* sel = m_document->GetSelectCond();
    switch (mode) {
    case kDrawPolygon:
    case kDrawPath:
        m_points.clear();
        m_points.push_back(pos);
        m_rubberEnd = wxPoint(-1, -1);
        SetFocus();
        break;
    case kDrawText:
        m_points.clear();
        SetFocus();
        break;
    case kRuler:
        BeginRuler(pos);
        break;
    case kSelect: {
        double w[2];
        const int q[2] = {pos.x, pos.y};
        DeviceToWorld(q, w);
        // A press inside the box remembers the prior state, so a double-click can restore it, then
        // marks the selection as pressed inside; the first drag step turns that into a move. A
        // press outside only marks the selection for deletion, which happens at the first drag
        // step or at the release.
        if (sel && sel->BoxContains(w)) {
            if (ICanvasFrame* f = GetCanvasFrame())
                SetCursor(f->GetInsideSelectionCursor());
            SetFocus();
            m_stateAtPress = sel->state;
            sel->state = CSelectCond::kStatePressedInside;
        } else {
            m_dropPending = sel != nullptr;
        }
        break;
    }
    case kMoveCorner:
    case kMoveCornerShift:
    case kMoveCornerCtrl:
        // When no vertex is hit, the selection is marked for deletion as in Select mode.
        if (!PickVertex(pos) && sel) {
            m_stateAtPress = sel->state;
            m_dropPending = true;
        }
        SetFocus();
        break;
    default:
        break;
    }
}

// This acts at most once per press, since the flag is cleared before the selection is deleted.
// StopBeforeChange comes before the document changes.
void CWBrevnorScrWindow::ApplyPendingDrop()
{
    if (!m_dropPending)
        return;
    m_dropPending = false;
    StopBeforeChange();
    m_document->DeleteSelectCond();
}

void CWBrevnorScrWindow::OnDrag(wxPoint pos, int mode)
{
    // A repeated position causes no redraw, and it also leaves a pending drop unapplied.
    if (pos == m_lastPoint)
        return;
    // The drop goes first, so the selection read next already reflects the deletion.
    ApplyPendingDrop();
    CSelectCond* sel = m_document->GetSelectCond();
    // Erase what the last step showed.
    if (mode == kSelect) {
        if (sel && sel->state == CSelectCond::kStatePressedInside)
            sel->state = CSelectCond::kStateMoving;
        else if (!sel)
            DrawRubberBand(m_lastPoint.x, m_lastPoint.y);
    } else if (mode != kMoveCorner && mode != kDrawPolygon && mode != kDrawPath && mode != kDrawText &&
               mode != kRuler) {
        DrawRubberBand(m_lastPoint.x, m_lastPoint.y);
    }
    // The band stays inside the client area.
    const wxSize cs = GetClientSize();
    // Clamping keeps the point within 0 to the client size; for example, with a width of 800, x =
    // -5 becomes 0 and x = 900 becomes 800.
    pos.x = std::min(std::max(pos.x, 0), std::max(cs.x, 0));
    pos.y = std::min(std::max(pos.y, 0), std::max(cs.y, 0));
    switch (mode) {
    case kDrawPolygon:
        DrawPolygonRubber(pos);
        break;
    case kDrawPath:
        DrawPathRubber(pos);
        break;
    case kDrawText:
        break;
    case kSelect:
        if (sel && sel->state == CSelectCond::kStateMoving)
            DrawMovingSelection(pos);
        else
            DrawRubberBand(pos.x, pos.y);
        break;
    // Only plain Move Corner drags a vertex. The Shift and Ctrl variants fall to the default
    // branch, where DrawRubberBand finds no band kind for the Move Corner frame mode and draws
    // nothing.
    case kMoveCorner:
        DragVertex(pos);
        break;
    case kRuler:
        DragRuler(pos);
        break;
    default:
        DrawRubberBand(pos.x, pos.y);
        break;
    }
    m_lastPoint = pos;
}

void CWBrevnorScrWindow::OnLeftUp(wxPoint pos, int mode)
{
    ApplyPendingDrop();
    CSelectCond* sel = m_document->GetSelectCond();
    // When ends stays false, the button count and the mouse capture survive the release, so
    // further clicks keep adding points.
    bool ends = true;
    switch (mode) {
    case kDrawPolygon:
    case kDrawPath:
        // Points are collected over several clicks: the gesture goes on.
        AddPoint(pos, false);
        Refresh(false);
        ends = false;
        break;
    case kDrawText:
        m_points.clear();
        AddPoint(pos, false);
        // A text element takes a single point: the release position.
        CreateText();
        Invalidate();
        break;
    case kSelect:
        if (sel && sel->state == CSelectCond::kStateMoving)
            MoveSelection(pos, sel);
        break;
    case kRuler: {
        // The end stays inside the client area, as the drag steps do.
        const wxSize cs = GetClientSize();
        EndRuler(wxPoint(std::min(std::max(pos.x, 0), std::max(cs.x, 0)),
                         std::min(std::max(pos.y, 0), std::max(cs.y, 0))));
        break;
    }
    case kMoveCorner:
    case kMoveCornerShift:
    case kMoveCornerCtrl:
        // Only a press that picked a vertex moves it. Otherwise the release selects from the
        // gesture.
        if (sel && sel->state == CSelectCond::kStateDragVertex)
            MoveSelectedVertex(pos, sel);
        else
            SelectFromGesture();
        break;
    default:
        break;
    }
    if (ends) {
        m_buttonCount = 0;
        if (HasCapture())
            ReleaseMouse();
    }
    if (ICanvasFrame* f = GetCanvasFrame())
        SetCursor(f->GetCursorForMode(FrameMode()));
    // Clamped like the drag steps, so FinishDrag works with a last point inside the client area.
    const wxSize cs = GetClientSize();
    pos.x = std::min(std::max(pos.x, 0), std::max(cs.x, 0));
    pos.y = std::min(std::max(pos.y, 0), std::max(cs.y, 0));
    // The release may come without a motion to its point: the band goes in any case.
    HideRubberBand();
    m_lastPoint = pos;
    // FinishDrag acts on m_pressPoint and m_lastPoint as they stand after this release.
    FinishDrag();
}

void CWBrevnorScrWindow::OnLeftDClick(const wxPoint& pos, int mode)
{
    // The second press of a double-click changes nothing the first click made.
    if (m_dropPending) {
        m_dropPending = false;
    } else if (mode == kSelect) {
        // This undoes the pressed-inside mark the first click of the pair left behind.
        if (CSelectCond* sel = m_document->GetSelectCond())
            if (sel->state == CSelectCond::kStatePressedInside)
                sel->state = m_stateAtPress;
    }
    if (mode == kDrawPolygon) {
        // Closing appends the first point again, so the boundary comes back to its start; a path
        // stays open.
        AddPoint(pos, true);
        CreatePolygon();
        Invalidate();
    } else if (mode == kDrawPath) {
        AddPoint(pos, false);
        CreatePath();
        Invalidate();
    }
    // Drops the button count, the capture and the band whatever the mode.
    EndGesture();
}

void CWBrevnorScrWindow::EndGesture()
{
    m_buttonCount = 0;
    if (HasCapture())
        ReleaseMouse();
    HideRubberBand();
}

void CWBrevnorScrWindow::OnKeyUp(wxKeyEvent& event)
{
    // Escape is the only key handled here; every other key goes on to default handling.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    const int mode = FrameMode();
    // Cancelling a polygon throws away its collected points. Refresh runs only when there were
    // points to clear.
    if (mode == kDrawPolygon && m_buttonCount != 0) {
        EndGesture();
        m_rubberEnd = wxPoint(-1, -1);
        if (!m_points.empty()) {
            m_points.clear();
            Refresh(false);
        }
    } else if (mode == kPlaceCell) {
        if (m_buttonCount != 0)
            EndGesture();
        // The placement ends even with no gesture running, and this restores the mouse mode saved
        // when it began.
        EndCellPlacement();
    }
    // Escape while a path is drawn does not cancel it.
}

// ------------------------------------------------------------------ feedback

void CWBrevnorScrWindow::DrawRubberBand(int x, int y)
{
    // (-1, -1) is the unset position, so it draws nothing. A point with only one coordinate
    // negative is still used.
    if (x < 0 && y < 0)
        return;
    const wxPoint end(x, y);
    // Asking again for the end already shown removes the band. OnDrag relies on this to erase the
    // previous step.
    if (m_band != BandKind::kNone && end == m_bandEnd) {
        HideRubberBand();
        return;
    }
    BandKind kind = BandKind::kNone;
    // The band's kind follows the frame's mode. In Select mode a recorded selection gets no band;
    // modes listed nowhere here get none either.
    switch (FrameMode()) {
    case kZoomIn:
    case kZoomOut:
    case kDrawRect:
    case kExtract:
        kind = BandKind::kRect;
        break;
    case kSelect: {
        const CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
        if (!(sel && sel->state == CSelectCond::kStateRecorded))
            kind = BandKind::kRect;
        break;
    }
    case kPan:
        kind = BandKind::kLine;
        break;
    default:
        break;
    }
    if (kind == BandKind::kNone)
        return;
    m_band = kind;
    m_bandEnd = end;
    Refresh(false);
}

void CWBrevnorScrWindow::HideRubberBand()
{
    // Does nothing when no band is showing, which saves a repaint.
    if (m_band == BandKind::kNone)
        return;
    m_band = BandKind::kNone;
    m_bandEnd = wxPoint(-1, -1);
    Refresh(false);
}

void CWBrevnorScrWindow::PaintRubberBand(wxDC& dc)
{
    if (m_band == BandKind::kNone)
        return;
    const wxSize cs = GetClientSize();
    // The far corner never leaves the client area.
    const wxPoint far(std::min(m_bandEnd.x, cs.x), std::min(m_bandEnd.y, cs.y));
    // A colour that stands out against the background, as an inverting pen would.
    const wxColour bg = m_bgColour.IsOk() ? m_bgColour : wxColour(192, 192, 192);
    // Each channel is inverted; for example, the default grey (192, 192, 192) gives (63, 63, 63).
    dc.SetPen(wxPen(wxColour(255 - bg.Red(), 255 - bg.Green(), 255 - bg.Blue()), 2, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (m_band) {
    case BandKind::kLine:
        dc.DrawLine(m_pressPoint, far);
        break;
    case BandKind::kRect: {
        // Both corners inside the client rectangle that starts at (1, 1).
        auto inside = [&cs](wxPoint p) {
            // Coordinates are clamped to 1 through the client size, so a corner at -3 is drawn at
            // 1.
            return wxPoint(std::min(std::max(p.x, 1), std::max(cs.x, 1)), std::min(std::max(p.y, 1), std::max(cs.y, 1)));
        };
        const wxPoint a = inside(m_pressPoint), b = inside(far);
        // Ordering the corners draws the same rectangle whichever way the drag went.
        const wxPoint lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        const wxPoint corners[5] = {lo, wxPoint(hi.x, lo.y), hi, wxPoint(lo.x, hi.y), lo};
        dc.DrawLines(5, corners);
        break;
    }
    case BandKind::kSelection: {
        // The selection box, shifted by the drag so far.
        wxPoint ring[5];
        // The offset is the pointer's travel since the press, in pixels.
        if (SelectionBoxRing(ring, m_bandEnd - m_pressPoint))
            dc.DrawLines(5, ring);
        break;
    }
    case BandKind::kVertexEdges:  // an overlay of the picture (VertexDragOverlay)
    default:
        break;
    }
}

// Maps the selection box's four world corners to pixels and closes the ring with the first corner
// again. It returns false, leaving the ring unset, when there is no selection or its box is empty.
bool CWBrevnorScrWindow::SelectionBoxRing(wxPoint* ring, const wxPoint& offset) const
{
    const CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    if (!sel || sel->IsBoxEmpty())
        return false;
    const double corners[4][2] = {
        {sel->box[0], sel->box[1]}, {sel->box[2], sel->box[1]}, {sel->box[2], sel->box[3]}, {sel->box[0], sel->box[3]}};
    for (int i = 0; i < 4; ++i) {
        int d[2];
        WorldToDevice(corners[i], d);
        ring[i] = wxPoint(d[0], d[1]) + offset;
    }
    ring[4] = ring[0];
    return true;
}

// ------------------------------------------------------------------ end of a drag

void CWBrevnorScrWindow::FinishDrag()
{
    const wxSize cs = GetClientSize();
    const int w = cs.x, h = cs.y;
    const int mode = FrameMode();
    // The fit maps a pixel rectangle onto the whole client area with the aspect ratio kept.
    // Compute fills b and reports whether a view change should be pushed.
    CViewFit fit;
    fit.keepAspect = true;
    const CanvasRect device{0, 0, double(w), double(h)};
    fit.SetDeviceRect(&device);
    CViewTransformer b;
    bool push = false;
    switch (mode) {
    case kZoomIn: {
        if (m_lastPoint == m_pressPoint) {
            // A click zooms by about two about its point.
            m_pressPoint.x = std::max(m_pressPoint.x - w / 4, 0);
            m_pressPoint.y = std::max(m_pressPoint.y - h / 4, 0);
            m_lastPoint.x += w / 4;
            m_lastPoint.y += h / 4;
        }
        const double x0 = std::min(m_pressPoint.x, m_lastPoint.x), y0 = std::min(m_pressPoint.y, m_lastPoint.y);
        // The +1 keeps the width and height positive even for a zero-length drag.
        const CanvasRect world{x0, y0, double(std::abs(m_lastPoint.x - m_pressPoint.x)) + 1,
                               double(std::abs(m_lastPoint.y - m_pressPoint.y)) + 1};
        const double ref[2] = {x0, y0};
        fit.SetWorldRect(&world, ref);
        push = fit.Compute(b);
        break;
    }
    case kZoomOut: {
        // The amount follows the press point alone.
        const double px = m_pressPoint.x, py = m_pressPoint.y;
        // For example, a press at (100, 50) in an 800 by 600 client fits a 1001 by 701 region into
        // the client, which shrinks the view to about 0.8. A press near (0, 0) hardly zooms out.
        const CanvasRect world{-px, -py, w + 2 * px + 1, h + 2 * py + 1};
        const double ref[2] = {-px, -py};
        fit.SetWorldRect(&world, ref);
        push = fit.Compute(b);
        break;
    }
    case kPan:
        // A pan is just the drag's pixel offset, with the scale left as b's default.
        b.tx = m_lastPoint.x - m_pressPoint.x;
        b.ty = m_lastPoint.y - m_pressPoint.y;
        push = true;
        break;
    case kRuler:
        // The ruler went into the list at the release; the picture stays.
        Refresh(false);
        return;
    case kSelect: {
        const CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
        // A recorded selection was already handled during the drag; otherwise the release selects
        // from the band.
        if (!(sel && sel->state == CSelectCond::kStateRecorded))
            SelectFromGesture();
        Invalidate();
        return;
    }
    case kDrawRect:
        CreateRectangle();
        Invalidate();
        return;
    case kDrawPolygon:
    case kDrawPath:
        Refresh(false);
        return;
    case kExtract: {
        // The band in user units, its corners ordered.
        const int p[2] = {std::min(m_pressPoint.x, m_lastPoint.x), std::min(m_pressPoint.y, m_lastPoint.y)};
        const int q[2] = {std::max(m_pressPoint.x, m_lastPoint.x), std::max(m_pressPoint.y, m_lastPoint.y)};
        double a[2] = {0, 0}, c[2] = {0, 0};
        DeviceToWorld(p, a);
        DeviceToWorld(q, c);
        const double band[4] = {std::min(a[0], c[0]), std::min(a[1], c[1]), std::max(a[0], c[0]),
                                std::max(a[1], c[1])};
        if (m_document)
            m_document->SetExtractBand(band);
        Invalidate();
        ShowExtractDialog(band);
        if (ICanvasFrame* f = GetCanvasFrame())
            f->SetMouseMode(m_savedMouseMode);
        return;
    }
    default:
        Invalidate();
        return;
    }
    if (push) {
        // Hits found for the old view are cleared before the view changes.
        ClearHitsForView();
        PushGestureZoom(b);
        return;
    }
    Invalidate();
}

void CWBrevnorScrWindow::PushGestureZoom(const CViewTransformer& b)
{
    StopBeforeChange();
    // No scale limits here, but an entry that is no longer a number would
    // leave nothing drawable: such a push is dropped.
    const CViewTransformer& c = m_history.Current();
    // Only this check uses n, which is b applied after the current entry; PushZoom is given b
    // itself. For example, with c.sx = 2, c.tx = 10, b.sx = 0.5 and b.tx = 4, n.sx = 1 and n.tx =
    // 0.5 * 10 + 4 = 9.
    const CViewTransformer n{b.sx * c.sx, b.sy * c.sy, b.sx * c.tx + b.tx, b.sy * c.ty + b.ty};
    if (IsFinite(n) && n.sx > 0 && n.sy > 0)
        PushZoom(b);
    // The backing is dropped and the buttons updated even when the push was refused.
    DiscardBackingDC();
    Refresh();
    UpdateZoomButtons();
}

// ------------------------------------------------------------------ extraction

void CWBrevnorScrWindow::BeginExtractRegion()
{
    ICanvasFrame* f = GetCanvasFrame();
    if (!f || !m_document)
        return;
    // Asked again while the band is awaited, the mode to return to stays the first one.
    const int mode = FrameMode();
    // The saved mode is overwritten only when leaving a mode other than Extract.
    if (mode != kExtract)
        m_savedMouseMode = mode;
    f->SetExtractBandMode();
    SetFocus();
}

void CWBrevnorScrWindow::ClearExtractBand()
{
    // Without an extract band there is nothing to clear and no redraw.
    if (!m_document || !m_document->GetExtractBand())
        return;
    m_document->ClearExtractBand();
    Invalidate();
}

// ------------------------------------------------------------------ context menu

void CWBrevnorScrWindow::ShowContextMenu(const wxPoint& at)
{
    // ShowProperties later reads this point.
    m_contextPoint = at;
    wxMenu menu;
    menu.Append(ID_CANVAS_PROPERTIES, "&Properties");
    menu.AppendSeparator();
    menu.Append(ID_CANVAS_DELETE, "&Delete");
    menu.AppendSeparator();
    menu.AppendSeparator();
    menu.Append(ID_CANVAS_EXPORT_VERTICES, "Export to Text...");
    if (g_menuHook) {
        // The hook receives the menu, which is a local object, and takes the place of PopupMenu.
        g_menuHook(menu, at);
        return;
    }
    PopupMenu(&menu, at);
}

void CWBrevnorScrWindow::OnContextCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_CANVAS_PROPERTIES:
        ShowProperties();
        break;
    case ID_CANVAS_DELETE:
        DeleteSelection();
        break;
    case ID_CANVAS_EXPORT_VERTICES:
        ShowExportVertices();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ drawing tools

void CWBrevnorScrWindow::AddPoint(const wxPoint& p, bool close)
{
    // The press point follows each added click.
    m_pressPoint = p;
    // A click on the last point is not added twice. For example, [A, B] closed at B gives [A, B,
    // A].
    if (m_points.empty() || m_points.back() != p)
        m_points.push_back(p);
    if (close && !m_points.empty())
        m_points.push_back(m_points.front());
}

std::vector<double> CWBrevnorScrWindow::PointListInUserUnits() const
{
    // The result is flat pairs: x0, y0, x1, y1, and so on, in world units.
    std::vector<double> out;
    out.reserve(m_points.size() * 2);
    for (const wxPoint& p : m_points) {
        const int q[2] = {p.x, p.y};
        double w[2] = {0, 0};
        DeviceToWorld(q, w);
        out.push_back(w[0]);
        out.push_back(w[1]);
    }
    return out;
}

void CWBrevnorScrWindow::CreateRectangle()
{
    if (!m_document)
        return;
    // The corners are passed as the press and release points, unordered.
    const int a[2] = {m_pressPoint.x, m_pressPoint.y}, b[2] = {m_lastPoint.x, m_lastPoint.y};
    double wa[2] = {0, 0}, wb[2] = {0, 0};
    DeviceToWorld(a, wa);
    DeviceToWorld(b, wb);
    m_document->AddBox(wa, wb);
}

void CWBrevnorScrWindow::CreatePolygon()
{
    if (m_document)
        m_document->AddBoundary(PointListInUserUnits());
    // The points are cleared even without a document, so the next gesture starts empty.
    m_points.clear();
}

void CWBrevnorScrWindow::CreatePath()
{
    if (m_document)
        m_document->AddPath(PointListInUserUnits());
    m_points.clear();
}

void CWBrevnorScrWindow::CreateText()
{
    if (m_document)
        m_document->AddText(PointListInUserUnits());
    m_points.clear();
}
