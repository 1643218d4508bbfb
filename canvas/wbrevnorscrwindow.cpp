/*
 * Displays a loaded document in a window, with its picture rendered into an off-screen RGB raster
 * and copied to the screen. A paint starts a drawing whenever the picture is out of date: either
 * progressively, on a CWUlventThd thread whose picture a one-second timer copies in, or
 * synchronously on the interface thread. BuildParams captures the fit, the current zoom entry, the
 * display options and the selection condition. The thread's calls come back through
 * CCanvasDrawServices, which queues them with CallAfter and tags them with a generation so that a
 * replaced drawing's calls are ignored. At the end, OnThreadEnd takes the last picture and hands
 * the buffered hits to the selection. View and setting changes first stop the drawing
 * (StopBeforeChange), then mark the picture out of date. Rulers, the selection box and vertex
 * dragging are composited onto a cached copy of the picture.
 */
#include "canvas/wbrevnorscrwindow.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <new>
#include <thread>

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "canvas/axis.h"
#include "canvas/overlays.h"
#include "database/dbutils.h"
#include "database/shellservices.h"
#include "drawing/drawthread.h"
#include "drawing/drawwalk.h"
#include "platform/rasterdevice.h"

namespace {
// The frame is shared by every canvas; SetCanvasFrame swaps it.
ICanvasFrame* g_frame = nullptr;
// Called after each completed or stopped drawing of any canvas.
std::function<void(CWBrevnorScrWindow*)> g_endHook;

RasterColour ToRaster(const wxColour& c)
{
    // An invalid colour falls back to light grey.
    return c.IsOk() ? RasterRGB(c.Red(), c.Green(), c.Blue()) : RasterRGB(192, 192, 192);
}
}  // namespace

RasterFontSpec RasterFontOf(const wxFont& font)
{
    RasterFontSpec face;
    face.pixelSize = 13;  // 10 points
    if (!font.IsOk())
        return face;
    const int pt = font.GetPointSize();
    // Points converted to pixels at 4/3, rounded and clamped to 1..512: 10 pt gives 41/3 = 13, and
    // 12 pt gives 16.
    if (pt > 0)
        face.pixelSize = std::min(std::max((pt * 4 + 1) / 3, 1), 512);
    face.bold = font.GetWeight() >= wxFONTWEIGHT_BOLD;
    face.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    return face;
}

wxImage ImageFromPixels(const std::uint32_t* pixels, int w, int h)
{
    if (!pixels || w <= 0 || h <= 0)
        return wxImage();
    // The image is created uncleared; the loop below writes every byte.
    wxImage img(w, h, false);
    unsigned char* d = img.GetData();
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
        // Each pixel is unpacked to three bytes, R, G and B, and any other channel is dropped.
        const RasterColour c = pixels[i];
        *d++ = (unsigned char)RasterRed(c);
        *d++ = (unsigned char)RasterGreen(c);
        *d++ = (unsigned char)RasterBlue(c);
    }
    return img;
}

ICanvasFrame* GetCanvasFrame()
{
    return g_frame;
}

ICanvasFrame* SetCanvasFrame(ICanvasFrame* frame)
{
    // Answers the previous frame, so a caller can put it back.
    ICanvasFrame* old = g_frame;
    g_frame = frame;
    return old;
}

// The canvas side of one drawing. Calls from the drawing thread that act on the
// user interface are queued to the canvas (in order); a drawing that has been
// replaced or stopped is recognised by its generation and ignored. Synchronous
// drawings run everything at once.
class CCanvasDrawServices : public ICanvasServices {
public:
    CCanvasDrawServices(CWBrevnorScrWindow* canvas, unsigned generation, bool sync)
        : m_canvas(canvas), m_generation(generation), m_sync(sync)
    {
    }

    void SetStatusText(const std::string& text, int field) override
    {
        // The text is captured by value, so the queued copy outlives the caller's string.
        Post([text, field] {
            if (ICanvasFrame* f = GetCanvasFrame())
                f->SetStatusMessage(text, field);
        });
    }
    void SetWaitCursor() override
    {
        CWBrevnorScrWindow* c = m_canvas;
        Post([c] { c->SetCursor(wxCursor(wxCURSOR_WAIT)); });
    }
    void RestoreModeCursor() override
    {
        CWBrevnorScrWindow* c = m_canvas;
        Post([c] {
            if (ICanvasFrame* f = GetCanvasFrame())
                c->SetCursor(f->GetModeCursor());
            else
                c->SetCursor(wxNullCursor);
        });
    }
    void LogMessage(const std::string& text, int level) override
    {
        Post([text, level] {
            if (level == 0)
                wxLogError("%s", wxString::FromUTF8(text.c_str()));
            else
                wxLogMessage("%s", wxString::FromUTF8(text.c_str()));
        });
    }
    void OnDrawingEnd() override
    {
        // DrawSynchronous runs its own end steps after the drawing returns.
        if (m_sync)
            return;  // the synchronous drawing ends itself
        CWBrevnorScrWindow* c = m_canvas;
        const unsigned gen = m_generation;
        // The generation lets OnThreadEnd recognise a drawing that was stopped or replaced before
        // this call ran.
        c->CallAfter([c, gen] { c->OnThreadEnd(gen); });
    }
    void CreateMissingLayerStyle(std::int32_t layer, std::int32_t datatype) override
    {
        // The table is only ever changed on the user-interface thread.
        CWBrevnorScrWindow* c = m_canvas;
        // Queued like the other calls, so the layer style is created on the interface thread.
        Post([c, layer, datatype] {
            if (ICanvasDocument* d = c->GetDocument())
                if (IShellDocument* s = d->GetShellDocument())
                    s->GetOrCreateLayerStyle(layer, datatype);
        });
    }
    // Drawing thread: the hits stay in this drawing's buffer until the canvas takes them
    // after the end.
    void RecordSelectionHit(const SelectionHit& hit) override { hits.push_back(hit); }
    void ShowPictureSoFar() override
    {
        if (m_sync)
            return;
        CWBrevnorScrWindow* c = m_canvas;
        const unsigned gen = m_generation;
        c->CallAfter([c, gen] {
            // A snapshot request from an outdated or finished drawing does nothing.
            if (gen == c->m_generation && c->m_drawing) {
                c->TakeSnapshot();
                c->Refresh(false);
            }
        });
    }
    std::vector<SelectionHit> hits;

    void DrawBackground(CRasterDevice& dev, const DrawParams& p) override { dev.Clear(p.background); }
    void DrawGrid(CRasterDevice& dev, const DrawParams& p) override { DrawGridCrosses(dev, p); }
    void DrawAxes(CRasterDevice& dev, const DrawParams& p) override { DrawCanvasAxes(dev, p); }
    void DrawOrigin(CRasterDevice& dev, const DrawParams& p) override { DrawOriginSign(dev, p); }
    void DrawExtractBand(CRasterDevice& dev, const DrawParams& p) override { DrawExtractBandOutline(dev, p); }

private:
    template <class F>
    void Post(F f)
    {
        // Synchronous drawings run on the interface thread already, so the call runs at once.
        if (m_sync)
            f();
        else
            m_canvas->CallAfter(f);
    }

    CWBrevnorScrWindow* m_canvas;
    unsigned m_generation;
    bool m_sync;
};

wxBEGIN_EVENT_TABLE(CWBrevnorScrWindow, wxScrolledWindow)
    EVT_PAINT(CWBrevnorScrWindow::OnPaint)
    EVT_SIZE(CWBrevnorScrWindow::OnSize)
    EVT_ERASE_BACKGROUND(CWBrevnorScrWindow::OnEraseBackground)
    EVT_MOUSE_EVENTS(CWBrevnorScrWindow::OnMouseEvent)
    EVT_MOUSE_CAPTURE_LOST(CWBrevnorScrWindow::OnMouseCaptureLost)
    EVT_KEY_UP(CWBrevnorScrWindow::OnKeyUp)
    EVT_MENU_RANGE(ID_CANVAS_PROPERTIES, ID_CANVAS_EXPORT_VERTICES, CWBrevnorScrWindow::OnContextCommand)
wxEND_EVENT_TABLE()

CWBrevnorScrWindow::CWBrevnorScrWindow(wxWindow* parent, ICanvasDocument* document, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxScrolledWindow(parent, wxID_ANY, pos, size, style, "panel"), m_document(document), m_blitTimer(this, wxNewId())
{
    // Without a frame, defaults stand in: grey background, progressive drawing and axes shown.
    ICanvasFrame* f = GetCanvasFrame();
    m_bgColour = f ? f->GetBgColour() : wxColour(192, 192, 192);
    m_progressive = f ? f->IsProgressivePaint() : true;
    m_showAxes = f ? f->IsDrawAxis() : true;
    // The paint handler covers the whole client area itself, so no erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_PENCIL));
    Bind(wxEVT_TIMER, &CWBrevnorScrWindow::OnTimer, this, m_blitTimer.GetId());
}

CWBrevnorScrWindow::~CWBrevnorScrWindow()
{
    // Order matters: dialogs first, then the timer and mouse capture, then the thread is stopped
    // and destroyed before the services it was handed.
    CloseDialogsAndPreview();
    // Nothing the drawing reads may go before the thread has ended.
    m_blitTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    if (m_thread)
        m_thread->Stop();
    if (m_drawing) {
        m_drawing = false;
        if (ICanvasFrame* f = GetCanvasFrame())
            f->SetDrawingState(false);
    }
    m_thread.reset();
    m_services.reset();
    m_document = nullptr;
}

void CWBrevnorScrWindow::DetachDocument()
{
    StopDrawing();
    // Stops the thread too when no drawing is flagged, since StopDrawing does nothing then.
    if (m_thread)
        m_thread->Stop();
    // The dialogs and a print preview act on the document: they go before it.
    CloseDialogsAndPreview();
    m_document = nullptr;
    // A later document is drawn anew on its first paint.
    m_upToDate = false;
}

void CWBrevnorScrWindow::CloseDialogsAndPreview()
{
    DestroyDialogs();
    // The flag first: the preview's closing reports back to a canvas that may be going.
    m_previewOpen = false;
    if (wxWindow* preview = m_previewFrame.get()) {
        m_previewFrame = nullptr;
        preview->Close(true);
    }
}

void CWBrevnorScrWindow::SetDrawingEndHook(std::function<void(CWBrevnorScrWindow*)> hook)
{
    g_endHook = std::move(hook);
}

// ------------------------------------------------------------------ redraw

void CWBrevnorScrWindow::DiscardBackingDC()
{
    // Only marks the picture out of date; the old bitmap stays shown until a new picture replaces
    // it.
    m_upToDate = false;
}

void CWBrevnorScrWindow::Invalidate()
{
    DiscardBackingDC();
    Refresh();
}

void CWBrevnorScrWindow::StopBeforeChange()
{
    // A change of what is drawn ends the drawing that reads it first.
    if (m_drawing)
        StopDrawing();
}

bool CWBrevnorScrWindow::CanStartDrawing() const
{
    ICanvasFrame* f = GetCanvasFrame();
    // In load-only mode nothing is drawn.
    return m_document && m_document->IsLoaded() && !(f && f->IsOnlyLoad());
}

void CWBrevnorScrWindow::PrepareDrawing()
{
    ICanvasFrame* f = GetCanvasFrame();
    // The smallest feature size is at least 1.
    m_minFeature = std::max(f ? double(f->GetMinFeatureSize()) : 1.0, 1.0);
    // Only the first paint activates the canvas with the flag set and fits at once.
    if (m_firstPaint) {
        m_document->ActivateCanvas(this, true);
        FitIfShown();
        m_firstPaint = false;
    } else {
        m_document->ActivateCanvas(this, false);
    }
    // A fit that failed earlier, for example at a zero client size, is tried again.
    if (!m_haveFit)
        FitIfShown();
    m_document->UpdateTitleForDrawing();
    m_document->UpdateSelectCondDevice(this);
    // A new drawing draws the axes again.
    m_axesDrawn = false;
}

bool CWBrevnorScrWindow::BuildParams(DrawParams& p)
{
    if (!m_document || !m_haveFit)
        return false;
    const wxSize cs = GetClientSize();
    // A zero-sized client area gives no drawing.
    if (cs.x <= 0 || cs.y <= 0)
        return false;
    ICanvasFrame* f = GetCanvasFrame();
    p.width = cs.x;
    p.height = cs.y;
    p.scale = m_fitScale;
    p.originX = m_fitExtent[0];
    p.originY = m_fitExtent[1];
    p.flipHeight = m_layoutH;
    p.view = m_history.Current();
    ComputeVisibleWorldBox(p);
    p.minFeature = m_minFeature;
    p.arrayMode = m_arrayMode;
    p.showText = m_showText;
    p.outlineOnly = m_outlineMode;
    // This canvas's own depth: the Depth control shows the canvas in front only.
    const int depth = m_displayDepth > 0 ? m_displayDepth : f ? f->GetHierarchyDepth() : 0;
    // 0 in both this canvas and the frame means no depth limit (1 << 30).
    p.hierarchyDepth = depth > 0 ? depth : (1 << 30);
    // The text font follows the zoom; a far zoom must not overflow the size.
    const double pt = f ? f->GetTextFontPointSize() : 10;
    // Example: 10 pt at view scale 3 gives 30 px; at scale 1000 it clamps to 2048; a non-finite
    // size gives 1.
    const double px = std::trunc(pt * p.view.sx);
    p.textFont.pixelSize = std::isfinite(px) ? int(std::min(std::max(px, 1.0), 2048.0)) : 1;
    p.axisColour = f ? ToRaster(f->GetAxisColour()) : RasterRGB(0, 0, 128);
    p.background = ToRaster(m_bgColour);
    p.drawGrid = f && f->IsDrawGrid();
    // Once a drawing has completed the axes, later drawings leave them out until PrepareDrawing
    // resets the flag.
    p.drawAxes = m_showAxes && !m_axesDrawn;
    p.drawOrigin = f && f->IsDrawOrigin();
    p.gridSpacing = f ? f->GetGridSpacing() : 10.0;
    p.axisBand = kAxisBand;
    p.axisFont = RasterFontOf(f ? f->GetAxisFont() : wxNullFont);
    p.originColour = ToRaster(m_originColour);
    p.rulerColour = ToRaster(f ? f->GetRulerColour() : wxColour(255, 0, 0));
    if (const double* band = m_document->GetExtractBand()) {
        p.hasExtractBand = true;
        std::copy(band, band + 4, p.extractBand);
    }
    // The visible box of this drawing is kept as m_lastVisible.
    std::copy(p.visible, p.visible + 4, m_lastVisible);
    m_haveLastVisible = true;
    p.selection = SelectionQuery();
    if (const CSelectCond* sel = m_document->GetSelectCond()) {
        // The condition is copied into the parameters. The tested set is passed by pointer, so the
        // drawing reads it live and it must not change while a drawing runs.
        if (sel->mode == CSelectCond::kModeWindow || sel->mode == CSelectCond::kModePoint) {
            p.selection.mode = sel->mode == CSelectCond::kModeWindow ? SelectionQuery::kWindow : SelectionQuery::kPoint;
            p.selection.minX = sel->world[0];
            p.selection.minY = sel->world[1];
            p.selection.maxX = sel->world[2];
            p.selection.maxY = sel->world[3];
            p.selection.only = &sel->Tested();
        }
    }
    // The active top structure comes first, then the overlay.
    p.tops.clear();
    if (CGDSStructure* a = m_document->GetActiveTopStructure())
        p.tops.push_back(a);
    if (CGDSStructure* o = m_document->GetOverlayTopStructure())
        p.tops.push_back(o);
    p.document = m_document->GetShellDocument();
    return true;
}

void CWBrevnorScrWindow::StartBlitTimer(int ms)
{
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetDrawingState(true);
    m_blitTimer.Start(ms, wxTIMER_CONTINUOUS);
}

void CWBrevnorScrWindow::StartProgressive()
{
    PrepareDrawing();
    DrawParams p;
    if (!BuildParams(p))
        return;
    // A previous drawing has reported its end; it is at most a few steps from done.
    if (m_thread) {
        // The old thread must be finished before its services are replaced, because it holds a
        // pointer to them.
        m_thread->Wait();
        m_thread.reset();
    }
    // A new generation makes any still-queued calls of the previous drawing stale.
    ++m_generation;
    m_services.reset(new CCanvasDrawServices(this, m_generation, false));
    m_drawing = true;
    ++m_drawingsStarted;
    // The old bitmap goes; snapshots from the new thread fill it in.
    m_backing = wxBitmap();
    m_pictureW = p.width;
    m_pictureH = p.height;
    m_upToDate = true;  // the picture being drawn is the current one
    // Every 1000 ms OnTimer copies in the picture drawn so far.
    StartBlitTimer(1000);
    try {
        m_thread.reset(new CWUlventThd(m_services.get(), p));
    } catch (const std::bad_alloc&) {
        wxLogError("Can't create draw!");
        m_thread.reset();
        AbandonStart();
        return;
    }
    // A thread that fails to start leaves the canvas out of the drawing state, and the next paint
    // tries again.
    if (!m_thread->Run()) {
        wxLogError("Can't start drawing!");
        m_thread.reset();
        AbandonStart();
    }
}

void CWBrevnorScrWindow::AbandonStart()
{
    // Leave the drawing state without a repaint: the next paint (not this one) tries again.
    m_drawing = false;
    // Left out of date, so a later paint starts over.
    m_upToDate = false;
    m_blitTimer.Stop();
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetDrawingState(false);
    UpdateZoomButtons();
}

void CWBrevnorScrWindow::DrawSynchronous()
{
    if (!CanStartDrawing())
        return;
    // A progressive drawing under way ends before this one draws.
    StopBeforeChange();
    wxBusyCursor busy;
    PrepareDrawing();
    DrawParams p;
    if (!BuildParams(p))
        return;
    ICanvasFrame* f = GetCanvasFrame();
    m_recordedW = p.width;
    m_recordedH = p.height;
    const std::time_t start = std::time(nullptr);
    if (f)
        f->SetStatusMessage("drawing...", 2);
    // The synchronous services carry the current generation, and their queued calls run inline.
    CCanvasDrawServices services(this, m_generation, true);
    CRasterDevice dev;
    try {
        // A raster that cannot be sized is handled like a failed allocation.
        if (!dev.Resize(p.width, p.height))
            throw std::bad_alloc();
        DrawCanvasPicture(dev, p, &services, nullptr);
        if (p.drawAxes)
            m_axesDrawn = true;
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    }
    if (f)
        f->SetStatusMessage(FormatRefreshText(std::int64_t(std::time(nullptr) - start)), 2);
    // The hits are handed over before the picture is shown, so the count and the highlight agree.
    TakeSelectionHits(&services);
    SetPicture(std::vector<std::uint32_t>(dev.GetPixels(), dev.GetPixels() + size_t(dev.GetWidth()) * dev.GetHeight()),
               dev.GetWidth(), dev.GetHeight());
    m_upToDate = true;
    ++m_drawingsStarted;
    // Counted as both started and finished, since it ends within this call.
    ++m_drawingsFinished;
    if (f)
        SetCursor(f->GetModeCursor());
    Refresh(false);
    if (g_endHook)
        g_endHook(this);
}

void CWBrevnorScrWindow::SetPicture(std::vector<std::uint32_t> pixels, int w, int h)
{
    // A pixel buffer smaller than w by h is ignored, and the old picture stays.
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h))
        return;
    m_backing = wxBitmap(ImageFromPixels(pixels.data(), w, h));
    m_picturePixels = std::move(pixels);
    m_pictureW = w;
    m_pictureH = h;
    // A new picture generation changes the overlay cache key, so the overlays are composited
    // again.
    ++m_pictureGeneration;
}

void CWBrevnorScrWindow::TakeSnapshot()
{
    if (!m_thread)
        return;
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    // An unsuccessful copy keeps the previous picture.
    if (m_thread->CopyPicture(pixels, w, h))
        SetPicture(std::move(pixels), w, h);
}

void CWBrevnorScrWindow::OnTimer(wxTimerEvent&)
{
    if (!m_drawing || !m_thread)
        return;
    TakeSnapshot();
    Refresh(false);
}

void CWBrevnorScrWindow::OnThreadEnd(unsigned generation)
{
    if (generation != m_generation || !m_drawing)
        return;  // stopped or replaced meanwhile
    // Waiting ensures the thread no longer writes the hit buffer or the picture before they are
    // read.
    if (m_thread)
        m_thread->Wait();
    TakeSnapshot();
    // A drawing that was stopped may not have finished the axes, so they stay due.
    if (m_thread && !m_thread->WasStopped() && m_showAxes)
        m_axesDrawn = true;
    TakeSelectionHits(m_services.get());
    OnDrawingEnd();
}

void CWBrevnorScrWindow::TakeSelectionHits(CCanvasDrawServices* services)
{
    CSelectCond* sel = m_document ? m_document->GetSelectCond() : nullptr;
    // m_lastHits keeps the batch size even when there is no selection to receive it.
    m_lastHits = services ? services->hits.size() : 0;
    if (!services)
        return;
    if (sel) {
        // Every drawing records its own hits: pixels of an earlier view mean nothing now. The
        // selection box keeps what earlier drawings found (a zoom onto part of the selection
        // still moves all of it).
        sel->ClearHits();
        sel->RecordHits(services->hits);
        ShowSelectionCount();
    }
    // Swapping with an empty vector frees the buffer's memory, not just its contents.
    std::vector<SelectionHit>().swap(services->hits);
}

void CWBrevnorScrWindow::OnDrawingEnd()
{
    // Counters and the end hook run only when a drawing was actually running, so a second call for
    // the same drawing adds nothing.
    const bool wasDrawing = m_drawing;
    m_drawing = false;
    ICanvasFrame* f = GetCanvasFrame();
    if (f)
        f->SetDrawingState(false);
    UpdateZoomButtons();
    // Only a progressive drawing runs the timer, so only it restores the cursor and repaints here.
    if (m_blitTimer.IsRunning()) {
        m_blitTimer.Stop();
        if (f)
            SetCursor(f->GetModeCursor());
        Refresh(false);
    }
    if (wasDrawing) {
        ++m_drawingsFinished;
        if (g_endHook)
            g_endHook(this);
    }
}

bool CWBrevnorScrWindow::TogglePauseDrawing()
{
    if (!m_drawing || !m_thread)
        return false;
    ICanvasFrame* f = GetCanvasFrame();
    // The same key both pauses and resumes the drawing; the status line says which happened.
    if (m_thread->IsPaused()) {
        m_thread->Resume();
        if (f)
            f->SetStatusMessage("drawing resumed..use (F7) to pause again", 2);
    } else {
        m_thread->Pause();
        if (f)
            f->SetStatusMessage("drawing paused..use (F7) to resume", 2);
    }
    return true;
}

bool CWBrevnorScrWindow::IsDrawingPaused() const
{
    return m_drawing && m_thread && m_thread->IsPaused();
}

bool CWBrevnorScrWindow::StopDrawing()
{
    if (!m_drawing || !m_thread)
        return false;
    m_thread->Stop();  // resumes a paused thread, then waits for it
    TakeSnapshot();    // the part drawn so far stays, with its hits
    TakeSelectionHits(m_services.get());
    OnDrawingEnd();
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetStatusMessage("drawing stopped", 2);
    return true;
}

// ------------------------------------------------------------------ paint

void CWBrevnorScrWindow::BlitBacking(wxDC& dc)
{
    const wxSize cs = GetClientSize();
    // While a print preview is open the window shows the picture alone.
    const wxBitmap& shown = m_previewOpen ? m_backing : ShownBitmap();
    if (shown.IsOk())
        dc.DrawBitmap(shown, 0, 0, false);
    // Whatever the picture does not cover shows the background.
    const int bw = shown.IsOk() ? shown.GetWidth() : 0;
    const int bh = shown.IsOk() ? shown.GetHeight() : 0;
    // A client area of 900x700 over an 800x600 picture fills (800, 0, 100, 700) and (0, 600, 800,
    // 100). The bottom strip stops at the bitmap width, so the corner is not painted twice.
    if (cs.x > bw || cs.y > bh) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_bgColour));
        if (cs.x > bw)
            dc.DrawRectangle(bw, 0, cs.x - bw, cs.y);
        if (cs.y > bh)
            dc.DrawRectangle(0, bh, std::min(bw, cs.x), cs.y - bh);
    }
}

CanvasOverlays CWBrevnorScrWindow::CurrentOverlays() const
{
    CanvasOverlays o;
    if (!m_document)
        return o;
    o.mapping = Mapping();
    o.band = kAxisBand;
    for (const auto& r : m_rulers)
        o.rulers.push_back(r.get());
    wxPoint ring[5];
    if (CurrentFrameMode() == 5 && SelectionBoxRing(ring, wxPoint(0, 0))) {  // Select Objects
        o.hasSelectionBox = true;
        for (int i = 0; i < 5; ++i) {
            o.selectionRing[2 * i] = ring[i].x;
            o.selectionRing[2 * i + 1] = ring[i].y;
        }
    }
    VertexDragOverlay(o.vertexDrag);
    return o;
}

const wxBitmap& CWBrevnorScrWindow::ShownBitmap()
{
    const CanvasOverlays o = CurrentOverlays();
    // With no overlays the plain picture is shown, and the cache is dropped.
    if (o.Empty() || !m_backing.IsOk() || m_picturePixels.empty()) {
        m_shownPixels.clear();
        m_shownKey.clear();
        m_shown = wxBitmap();
        return m_backing;
    }
    // What the overlays show: made again only when one of these changed.
    std::vector<double> key{double(m_pictureGeneration), double(m_rulerVersion), o.mapping.fitScale,
                            o.mapping.view.sx, o.mapping.view.tx, o.mapping.view.ty, double(o.hasSelectionBox)};
    key.insert(key.end(), o.selectionRing, o.selectionRing + 10);
    o.vertexDrag.AppendKey(key);
    if (key == m_shownKey && m_shown.IsOk())
        return m_shown;
    CRasterDevice dev;
    // A raster that cannot be sized falls back to the plain picture.
    if (!dev.Resize(m_pictureW, m_pictureH))
        return m_backing;
    // The overlays are drawn on a copy, so m_picturePixels stays the clean picture.
    std::copy(m_picturePixels.begin(), m_picturePixels.begin() + size_t(m_pictureW) * m_pictureH, dev.GetPixels());
    DrawCanvasOverlays(dev, o);
    m_shownPixels.assign(dev.GetPixels(), dev.GetPixels() + size_t(m_pictureW) * m_pictureH);
    m_shown = wxBitmap(ImageFromPixels(m_shownPixels.data(), m_pictureW, m_pictureH));
    m_shownKey = std::move(key);
    return m_shown;
}

void CWBrevnorScrWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_document || !m_document->IsLoaded()) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    // A paint starts a drawing only when the picture is out of date, none is running and drawing
    // is allowed.
    if (!m_upToDate && !m_drawing && CanStartDrawing()) {
        if (m_progressive)
            StartProgressive();
        else
            DrawSynchronous();
    }
    // The transient ruler, rubber band and edit feedback are painted over the picture on the
    // device context, not into it.
    BlitBacking(dc);
    PaintTemporaryRuler(dc);
    PaintRubberBand(dc);
    PaintEditFeedback(dc);
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetZoomPercent(m_history.Current().sx * 100.0);
}

void CWBrevnorScrWindow::OnSize(wxSizeEvent& event)
{
    // A larger window needs a larger picture, also when one is being drawn: that
    // drawing ends here. A smaller window shows part of its picture.
    const wxSize cs = GetClientSize();
    // An 800x600 picture in a window grown to 820x600 is stopped and discarded; a shrunk window
    // keeps it.
    if (m_upToDate && (cs.x > m_pictureW || cs.y > m_pictureH)) {
        StopBeforeChange();
        DiscardBackingDC();
    }
    Refresh(false);
    // Skip lets the base scrolled window handle the size change too.
    event.Skip();
}

// ------------------------------------------------------------------ settings

void CWBrevnorScrWindow::ToggleFillOutline()
{
    StopBeforeChange();
    m_outlineMode = !m_outlineMode;
    Invalidate();
}

void CWBrevnorScrWindow::ToggleText()
{
    StopBeforeChange();
    m_showText = !m_showText;
    Invalidate();
}

void CWBrevnorScrWindow::SetArrayModeFill()
{
    StopBeforeChange();
    m_arrayMode = 0;
    Invalidate();
}

void CWBrevnorScrWindow::SetArrayModeEdges()
{
    StopBeforeChange();
    m_arrayMode = 1;
    Invalidate();
}

void CWBrevnorScrWindow::SetArrayModeOutline()
{
    StopBeforeChange();
    m_arrayMode = 2;
    Invalidate();
}

void CWBrevnorScrWindow::SetDisplayDepth(int depth)
{
    StopBeforeChange();
    m_displayDepth = depth;
    Invalidate();
}

bool CWBrevnorScrWindow::SetBackgroundColour(const wxColour& colour)
{
    const bool changed = wxScrolledWindow::SetBackgroundColour(colour);
    if (colour.IsOk() && colour != m_bgColour) {
        m_bgColour = colour;
        // During a drawing the picture keeps the old background until the next drawing.
        if (!m_drawing)
            DiscardBackingDC();
    }
    return changed;
}

void CWBrevnorScrWindow::ApplyDisplaySettings(const wxColour& background, const wxColour& ruler, bool axes,
                                              bool progressive)
{
    // A drawing under way keeps the old look: it ends here, and the repaint draws anew.
    StopBeforeChange();
    ICanvasFrame* f = GetCanvasFrame();
    for (auto& r : m_rulers) {
        // Rulers take the colour only when it is valid; the font is refreshed for every ruler.
        if (ruler.IsOk())
            r->tickColour = r->labelColour = ToRaster(ruler);
        r->labelFont = RasterFontOf(f ? f->GetRulerFont() : wxNullFont);
    }
    // The new ruler version makes the overlay cache composite again.
    ++m_rulerVersion;
    if (background.IsOk()) {
        m_bgColour = background;
        wxScrolledWindow::SetBackgroundColour(background);
    }
    m_showAxes = axes;
    m_progressive = progressive;
    m_upToDate = false;
    // Refresh(true) also erases, and the out-of-date picture makes the paint redraw.
    Refresh(true);
}

void CWBrevnorScrWindow::SetParentTitle(const wxString& title)
{
    if (wxWindow* p = GetParent())
        p->SetLabel(title);
}

wxImage CWBrevnorScrWindow::GetPictureImage() const
{
    return m_picturePixels.empty() ? wxImage() : ImageFromPixels(m_picturePixels.data(), m_pictureW, m_pictureH);
}

wxImage CWBrevnorScrWindow::GetShownImage()
{
    const wxBitmap& shown = ShownBitmap();
    // The address tells whether overlays were composited; otherwise the plain picture is answered.
    if (!m_shownPixels.empty() && &shown == &m_shown)
        return ImageFromPixels(m_shownPixels.data(), m_pictureW, m_pictureH);
    return GetPictureImage();
}

// ------------------------------------------------------------------ coordinates

CCanvasMapping CWBrevnorScrWindow::Mapping() const
{
    CCanvasMapping m;
    m.fitScale = m_fitScale;
    m.layoutHeight = m_layoutH;
    m.view = m_history.Current();
    // Before any fit, the active extent's lower-left corner serves as origin, with the default
    // scale.
    if (m_haveFit) {
        m.originX = m_fitExtent[0];
        m.originY = m_fitExtent[1];
    } else if (m_document) {
        if (const double* e = m_document->GetActiveExtent()) {
            m.originX = e[0];
            m.originY = e[1];
        }
    }
    return m;
}

void CWBrevnorScrWindow::WorldToDevice(const double* p, int* out) const
{
    if (!p || !out || !m_document)
        return;
    Mapping().WorldToDeviceInt(p[0], p[1], out[0], out[1]);
}

void CWBrevnorScrWindow::DeviceToWorld(const int* q, double* out) const
{
    // Without an active extent, or when the mapping is undefined, out stays untouched.
    if (!q || !out || !m_document || !m_document->GetActiveExtent())
        return;
    Mapping().DeviceToWorld(q[0], q[1], out[0], out[1]);
}

void CWBrevnorScrWindow::GetVisibleWorldRect(double* box) const
{
    if (!box || !m_document)
        return;
    const wxSize cs = GetClientSize();
    const int a[2] = {0, 0};
    // The last pixel of the client is at size - 1 on each axis.
    const int b[2] = {cs.x - 1, cs.y - 1};
    double wa[2] = {0, 0}, wb[2] = {0, 0};
    DeviceToWorld(a, wa);
    DeviceToWorld(b, wb);
    box[0] = std::min(wa[0], wb[0]);
    box[1] = std::min(wa[1], wb[1]);
    box[2] = std::max(wa[0], wb[0]);
    box[3] = std::max(wa[1], wb[1]);
}

bool CWBrevnorScrWindow::FitLayout()
{
    if (!m_document)
        return false;
    const double* e = m_document->GetActiveExtent();
    if (!e)
        return false;
    // The document's box stays in user units; the fit works on a copy.
    double box[4] = {e[0], e[1], e[2], e[3]};
    // The overlay structure's extent widens the copy, so both tops fit.
    m_document->AddOverlayExtent(box);
    const wxSize cs = GetClientSize();
    FitResult r;
    if (!ComputeFit(box, cs.x, cs.y, m_showAxes, r))
        return false;
    m_fitScale = r.fitScale;
    std::copy(r.extent, r.extent + 4, m_fitExtent);
    m_layoutW = r.layoutWidth;
    m_layoutH = r.layoutHeight;
    // The fit replaces only the current history entry; other entries stay.
    m_history.Current() = r.entry;
    m_recordedW = cs.x;
    m_recordedH = cs.y;
    m_haveFit = true;
    return true;
}

void CWBrevnorScrWindow::FitIfShown()
{
    ICanvasFrame* f = GetCanvasFrame();
    if (f && f->IsOnlyLoad())
        return;
    FitLayout();
}

void CWBrevnorScrWindow::FitToWindow()
{
    StopBeforeChange();
    // The history is reset to a single identity entry, which the fit then overwrites.
    m_history.Reset();
    // The active structure's box is refreshed before FitIfShown reads the extent.
    if (m_document)
        m_document->RefreshActiveStructureBBox();
    FitIfShown();
    DiscardBackingDC();
    // Pixels change with the view, so the recorded hits are dropped.
    ClearHitsForView();
    Refresh();
    UpdateZoomButtons();
}

void CWBrevnorScrWindow::PushZoom(const CViewTransformer& t)
{
    m_history.Push(t);
}

bool CWBrevnorScrWindow::ZoomByFactor(double f)
{
    StopBeforeChange();
    const wxSize cs = GetClientSize();
    CViewTransformer t;
    bool accepted = false;
    // The zoom limits come from the document; a refused zoom leaves the history as it was.
    if (m_document && MakeZoomByFactor(cs.x, cs.y, f, t) &&
        m_history.Accepts(t, m_document->GetMinZoomScale(), m_document->GetMaxZoomScale())) {
        PushZoom(t);
        accepted = true;
    }
    // Hits go even when the zoom was refused. There is no repaint here: ZoomIn and ZoomOut repaint
    // themselves.
    ClearHitsForView();
    DiscardBackingDC();
    return accepted;
}

void CWBrevnorScrWindow::AfterZoom(bool clearHits)
{
    if (clearHits)
        ClearHitsForView();
    DiscardBackingDC();
    Refresh();
    UpdateZoomButtons();
}

bool CWBrevnorScrWindow::ZoomIn()
{
    // Factor 0.5 shows half the area, which doubles the scale.
    const bool ok = ZoomByFactor(0.5);
    Refresh();
    UpdateZoomButtons();
    return ok;
}

bool CWBrevnorScrWindow::ZoomOut()
{
    const bool ok = ZoomByFactor(2.0);
    Refresh();
    UpdateZoomButtons();
    return ok;
}

bool CWBrevnorScrWindow::ZoomToArea(double x, double y, double w, double h)
{
    StopBeforeChange();
    const wxSize cs = GetClientSize();
    CViewTransformer t;
    bool accepted = false;
    if (m_document && m_document->GetActiveExtent() && MakeZoomToArea(Mapping(), cs.x, cs.y, x, y, w, h, t) &&
        m_history.Accepts(t, m_document->GetMinZoomScale(), m_document->GetMaxZoomScale())) {
        PushZoom(t);
        accepted = true;
    }
    // The hits are kept here, unlike the other zoom paths.
    AfterZoom(false);
    return accepted;
}

void CWBrevnorScrWindow::ZoomToScale(double scale)
{
    StopBeforeChange();
    // Only the history changes; this method neither discards the picture nor repaints.
    m_history.InsertScale(scale);
}

void CWBrevnorScrWindow::ZoomPrevious()
{
    StopBeforeChange();
    // A step repaints and clears the hits; at the end of the history only the buttons are updated.
    if (m_history.Previous()) {
        AfterZoom(true);
        return;
    }
    UpdateZoomButtons();
}

void CWBrevnorScrWindow::ZoomNext()
{
    StopBeforeChange();
    if (m_history.Next()) {
        AfterZoom(true);
        return;
    }
    UpdateZoomButtons();
}

void CWBrevnorScrWindow::UpdateZoomButtons()
{
    if (ICanvasFrame* f = GetCanvasFrame())
        f->EnableViewHistoryTools(m_history.CanPrevious(), m_history.CanNext());
}

void CWBrevnorScrWindow::ClearHitsForView()
{
    if (m_document)
        m_document->ClearSelectionHits();
}

