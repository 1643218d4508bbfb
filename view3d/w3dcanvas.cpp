/*
 * A wxGLCanvas that draws a 3D scene built on a worker thread. Each paint makes the context
 * current, runs InitGL and the fit when they are due, then calls UpdateScene. UpdateScene compares
 * the document's current inputs with the last request and restarts the worker only when they
 * differ. The worker's result returns through CallAfter to OnSceneBuilt, which drops results of
 * superseded generations, stores the scene and refreshes. Render expands outlines, rectangles and
 * walls into a float chunk that is flushed with glDrawArrays. After each render the frame is read
 * back, so that PaintBand can redraw it with an inverted zoom or pan band until EndBand applies
 * the band.
 */
#include "view3d/w3dcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include <GL/gl.h>

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "database/dbutils.h"
#include "database/gdsstructure.h"

namespace {

// Heights and z-levels beyond this come from no real layer table; they would blank the view.
constexpr float kMaxZ = 1e9f;
// Expanded vertices handed to GL at a time.
constexpr std::size_t kChunkFloats = std::size_t(1) << 18;

// NaN and infinity become 0, and finite values are clamped to plus or minus 1e9.
float SaneZ(float v)
{
    return std::isfinite(v) ? std::clamp(v, -kMaxZ, kMaxZ) : 0.0f;
}

// A key missing from the map counts as visible.
bool VisibleIn(const C3DVisibility& v, LayerKey key)
{
    auto it = v.find(key);
    return it == v.end() || it->second;
}

// Visibility maps alike, a pair without a style being shown as a new style would be.
bool SameVisibility(const C3DVisibility& a, const C3DVisibility& b)
{
    // Both directions are checked: {k: true} matches {}, but {k: false} does not.
    for (const auto& kv : a)
        if (kv.second != VisibleIn(b, kv.first))
            return false;
    for (const auto& kv : b)
        if (kv.second != VisibleIn(a, kv.first))
            return false;
    return true;
}

wxColour DefaultColour(std::int32_t layer)
{
    // The double modulo keeps negative layers in range: layer -1 picks the table's last entry.
    const NamedColour& c = NamedColourTable[((layer % kNamedColourCount) + kNamedColourCount) % kNamedColourCount];
    return wxColour(c.red, c.green, c.blue);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CW3DCanvas, wxGLCanvas)
    EVT_SIZE(CW3DCanvas::OnSize)
    EVT_PAINT(CW3DCanvas::OnPaint)
    EVT_CHAR(CW3DCanvas::OnChar)
    EVT_MOUSE_EVENTS(CW3DCanvas::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(CW3DCanvas::OnCaptureLost)
    EVT_ERASE_BACKGROUND(CW3DCanvas::OnEraseBackground)
    EVT_MENU(ID_3D_REFRESH, CW3DCanvas::OnRefresh)
wxEND_EVENT_TABLE()
// clang-format on

bool CW3DCanvas::Inputs::Same(const Inputs& o) const
{
    // The structure is compared by pointer; a layout edit shows up only through the change count.
    return top == o.top && depth == o.depth && arrayMode == o.arrayMode && solid == o.solid && changes == o.changes &&
           SameVisibility(visibility, o.visibility);
}

wxGLAttributes CW3DCanvas::PixelFormat()
{
    wxGLAttributes attrs;
    // The 24-bit depth buffer serves the depth test that ApplyDrawingState enables.
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    return attrs;
}

CW3DCanvas::CW3DCanvas(wxWindow* parent, I3DDocument* document, const C3DViewOptions& options, float depth)
    : wxGLCanvas(parent, PixelFormat(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
                 "CW3DCanvas"),
      m_document(document),
      m_options(options),
      m_depth(depth),
      m_worker([this](std::shared_ptr<C3DScene> scene, unsigned generation) {
          // From the worker thread: the scene reaches the canvas on the user-interface thread.
          CallAfter([this, scene, generation] { OnSceneBuilt(scene, generation); });
      })
{
    // Without a usable context, MakeCurrent fails and nothing is ever painted.
    m_context = std::make_unique<wxGLContext>(this);
    if (!m_context->IsOK())
        m_context.reset();
    m_view.rotateAboutOrigin = options.rotateAboutOrigin;
    m_chunk.resize(kChunkFloats);
}

CW3DCanvas::~CW3DCanvas()
{
    // The build reads the layout and reports to this canvas: it ends first.
    m_worker.Stop();
    delete m_popup;
}

void CW3DCanvas::DetachDocument()
{
    // The worker stops before the document is dropped, because the build reads it. Clearing
    // m_haveRequest lets a later document start a build.
    m_worker.Stop();
    m_document = nullptr;
    m_scene.reset();
    m_haveRequest = false;
    Refresh(false);
}

void CW3DCanvas::LayoutWillChange()
{
    // Clearing the request forces a rebuild at the next paint, even if the inputs compare equal.
    m_worker.Stop();
    m_haveRequest = false;
}

void CW3DCanvas::SetOptions(const C3DViewOptions& options, float depth)
{
    m_options = options;
    m_depth = depth;
    m_view.rotateAboutOrigin = options.rotateAboutOrigin;
    // The clear colour is set only in InitGL, so that step is marked to run again at the next
    // paint.
    m_needInitGL = true;
    Refresh(true);
}

void CW3DCanvas::SetLightPosition(float value, int index)
{
    if (index < 0 || index > 2)
        return;
    m_options.light[index] = value;
    // No repaint is started here; the light takes effect at the next paint.
    m_needInitGL = true;
}

bool CW3DCanvas::HandleKey(int code)
{
    if (!m_view.Key(code))
        return false;
    Refresh(false);
    return true;
}

wxSize CW3DCanvas::PixelSize() const
{
    const wxSize s = GetClientSize();
    // Logical size times the content scale gives pixels: 400 x 300 at factor 2 gives 800 x 600.
    const double f = GetContentScaleFactor();
    return wxSize(int(s.x * f), int(s.y * f));
}

bool CW3DCanvas::MakeCurrent()
{
    return m_context && IsShownOnScreen() && SetCurrent(*m_context);
}

void CW3DCanvas::InitGL()
{
    m_needInitGL = false;
    const wxColour& bg = m_options.background;
    glClearColor(bg.Red() / 255.0f, bg.Green() / 255.0f, bg.Blue() / 255.0f, 0.0f);
    const GLfloat diffuse[4] = {1, 1, 1, 1}, ambient[4] = {0, 0, 0, 1}, specular[4] = {0.1f, 0.1f, 0.1f, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // Colours add up where surfaces overlap.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_SMOOTH);
    // Enabled once per context for DrawLayer and FlushChunk, which only set pointers.
    glEnableClientState(GL_VERTEX_ARRAY);
    // Tightly packed rows, matching m_lastFrame's width * 4 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void CW3DCanvas::ApplyDrawingState()
{
    // Shading and lighting follow the L and S keys at each frame.
    glShadeModel(m_view.smooth ? GL_SMOOTH : GL_FLAT);
    if (m_view.lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    // These are turned back on after PaintBand turns them off.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glLineWidth(1.0f);
    // A directional light (w = 0) fixed to the eye.
    glMatrixMode(GL_MODELVIEW);
    // The light position is transformed by the current model-view, so it is set while that is the
    // identity.
    glLoadIdentity();
    GLfloat position[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        position[i] = SaneZ(m_options.light[i]);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void CW3DCanvas::FitView()
{
    // The document's extent comes first, then the top structure's box unless box[0] equals
    // kUnsetBox, and otherwise the default square.
    const double* extent = nullptr;
    double box[4];
    if (m_document) {
        extent = m_document->Get3DExtent();
        CGDSStructure* top = m_document->Get3DTopStructure();
        if (!extent && top && top->GetBBox(&box[0], &box[1], &box[2], &box[3]) && box[0] != kUnsetBox)
            extent = box;
    }
    m_view.depth = m_depth;
    const wxSize s = PixelSize();
    m_view.Fit(extent, s.x, s.y);
}

void CW3DCanvas::OnSize(wxSizeEvent& event)
{
    const wxSize s = PixelSize();
    // Only the viewport follows the new size; the fit is kept and a pan is dropped.
    m_view.Resize(s.x, s.y);
    Refresh(false);
    event.Skip();
}

void CW3DCanvas::OnPaint(wxPaintEvent&)
{
    // wxWidgets requires a wxPaintDC in a paint handler, even though GL does the drawing.
    wxPaintDC dc(this);
    // Exceptions thrown while painting are logged instead of leaving the event handler.
    try {
        PaintNow();
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
    }
}

void CW3DCanvas::PaintNow()
{
    if (!MakeCurrent())
        return;
    if (m_needInitGL)
        InitGL();
    // The fit runs once, at the first paint with a current context.
    if (!m_view.fitted)
        FitView();
    // Until a requested scene arrives, the scene already held is drawn.
    UpdateScene();
    // While a band is active, a paint shows the kept frame and the band rather than the scene.
    if (m_banding) {
        PaintBand();
        return;
    }
    Render();
    // The picture is kept: a band is drawn over it without drawing the scene again.
    const wxSize s = PixelSize();
    m_frameW = std::max(0, s.x);
    m_frameH = std::max(0, s.y);
    // RGBA bytes: an 800 x 600 frame takes 1,920,000.
    m_lastFrame.resize(std::size_t(m_frameW) * std::size_t(m_frameH) * 4);
    if (!m_lastFrame.empty()) {
        // The back buffer is read before SwapBuffers, since its contents afterwards are undefined
        // in GL.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, m_frameW, m_frameH, GL_RGBA, GL_UNSIGNED_BYTE, m_lastFrame.data());
    }
    SwapBuffers();
}

wxImage CW3DCanvas::CaptureFrame()
{
    if (!MakeCurrent())
        return wxImage();
    // The band is cancelled so that PaintNow renders the scene and refreshes m_lastFrame.
    m_banding = false;
    PaintNow();
    if (m_frameW <= 0 || m_frameH <= 0)
        return wxImage();
    wxImage img(m_frameW, m_frameH);
    unsigned char* out = img.GetData();
    for (int y = 0; y < m_frameH; ++y) {
        // GL rows run bottom-up and image rows top-down, so image row y comes from frame row h - 1
        // - y. Alpha is dropped.
        const unsigned char* row = m_lastFrame.data() + std::size_t(m_frameH - 1 - y) * std::size_t(m_frameW) * 4;
        for (int x = 0; x < m_frameW; ++x, out += 3) {
            out[0] = row[4 * x];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x + 2];
        }
    }
    return img;
}

CW3DCanvas::Inputs CW3DCanvas::CurrentInputs()
{
    Inputs in;
    if (!m_document)
        return in;
    in.top = m_document->Get3DTopStructure();
    const I3DFrameHost* host = Get3DFrameHost();
    // A negative depth becomes 0, which the host defines as showing every level.
    in.depth = host ? std::max(0, host->GetHierarchyDepth()) : 0;
    in.arrayMode = m_document->Get2DArrayMode();
    in.solid = !m_options.topBottomWire;
    in.changes = m_document->GetChangeCount();
    for (const LayerStatus* st : m_document->Get3DStyles())
        if (st)
            in.visibility[st->GetKey()] = st->m_visible;
    return in;
}

void CW3DCanvas::UpdateScene()
{
    if (!m_document)
        return;
    Inputs in = CurrentInputs();
    // Without this check, the repaint that each finished scene triggers would start yet another
    // build.
    if (m_haveRequest && in.Same(m_requested))
        return;
    C3DSceneParams p;
    p.top = in.top;
    p.depth = in.depth;
    p.arrayMode = in.arrayMode;
    p.solidFaces = in.solid;
    p.visibility = in.visibility;
    // The request is recorded before the start, and older results are filtered by generation.
    m_requested = std::move(in);
    m_haveRequest = true;
    m_worker.Start(std::move(p));
    if (I3DFrameHost* host = Get3DFrameHost())
        host->SetStatusText("3D: building the scene...", 0);
}

void CW3DCanvas::OnSceneBuilt(std::shared_ptr<C3DScene> scene, unsigned generation)
{
    // A result from a build that has been restarted or stopped since is dropped, and so is a
    // result that arrives after the document is detached.
    if (!scene || !m_document || generation != m_worker.Generation())
        return;
    m_scene = std::move(scene);
    for (const std::string& m : m_scene->messages) {
        // Texts carry structure names: no byte of them may be lost.
        wxString text = TextFromBytes(m.c_str());
        text.Trim();
        // A message starting with "Error:" goes to the error log; any other goes to the message
        // log.
        if (m.compare(0, 6, "Error:") == 0)
            wxLogError("%s", text);
        else
            wxLogMessage("%s", text);
    }
    I3DFrameHost* host = Get3DFrameHost();
    // Pairs met without a style get one now, silently, with the values the scene used.
    const float height = host ? host->Get3DHeightStep() : 1.0f;
    for (const C3DPairUsed& pr : m_scene->pairs)
        if (!pr.hadStyle) {
            std::int32_t layer = 0, datatype = 0;
            SplitLayerKey(pr.key, layer, datatype);
            // The scene's key is split back into layer and datatype for the document.
            m_document->Create3DStyle(layer, datatype, height);
        }
    if (host)
        host->SetStatusText(TextFromBytes(SceneStatusText(*m_scene).c_str()), 0);
    // This repaint draws the new scene.
    Refresh(false);
}

void CW3DCanvas::Render()
{
    ApplyDrawingState();
    // The viewport origin carries the pan.
    glViewport(m_view.vpX, m_view.vpY, m_view.vpW, m_view.vpH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double m[16];
    glMatrixMode(GL_PROJECTION);
    m_view.Projection(m);
    glLoadMatrixd(m);
    // DrawLayer loads its own model-view matrix for each face and wall pass.
    glMatrixMode(GL_MODELVIEW);
    DrawScene();
    // The axis is drawn only when the document's first view has a layout canvas.
    if (m_document && m_options.showAxis && m_document->Has2DCanvas())
        DrawAxis();
    glFlush();
}

void CW3DCanvas::DrawScene()
{
    if (!m_scene || !m_document)
        return;
    for (const C3DLayerArrays& layer : m_scene->layers)
        DrawLayer(layer);
}

float* CW3DCanvas::Room(std::size_t floats, int mode, int components)
{
    // The chunk is flushed when the mode or component count changes, or when it lacks room. With
    // 262,140 floats used, a request for 8 flushes first and starts again at 0.
    if (m_chunkUsed > 0 && (m_chunkMode != mode || m_chunkComponents != components || m_chunkUsed + floats > m_chunk.size()))
        FlushChunk();
    m_chunkMode = mode;
    m_chunkComponents = components;
    // Growth happens only with an empty chunk, because the check above has flushed, so no pending
    // vertices are lost. The returned pointer must be filled before the next Room call.
    if (floats > m_chunk.size())
        m_chunk.resize(floats);
    float* p = m_chunk.data() + m_chunkUsed;
    m_chunkUsed += floats;
    return p;
}

void CW3DCanvas::FlushChunk()
{
    if (m_chunkUsed > 0) {
        glVertexPointer(m_chunkComponents, GL_FLOAT, 0, m_chunk.data());
        // Vertices are floats over components: 16 two-component floats give 8 vertices, which is 4
        // lines.
        glDrawArrays(GLenum(m_chunkMode), 0, GLsizei(m_chunkUsed / std::size_t(m_chunkComponents)));
    }
    m_chunkUsed = 0;
}

void CW3DCanvas::DrawLayer(const C3DLayerArrays& l)
{
    const LayerStatus* st = m_document->Get3DStyle(l.layer, l.datatype);
    // A style that is hidden now is skipped even though the scene still holds it.
    if (st && !st->m_visible)
        return;  // a new scene is on its way
    const I3DFrameHost* host = Get3DFrameHost();
    // Without a style or a valid fill colour, the colour comes from the table by layer.
    const wxColour colour = st && st->m_fillColour.IsOk() ? st->m_fillColour : DefaultColour(l.layer);
    const float height = SaneZ(st ? st->m_height3D : (host ? host->Get3DHeightStep() : 1.0f));
    // z0 is the base and z1 the top: z-level 2 with height 3 gives 2 and 5.
    const float z0 = SaneZ(st ? st->m_zLevel3D : 0.0f), z1 = SaneZ(z0 + height);
    glColor3ub(colour.Red(), colour.Green(), colour.Blue());
    const double ox = m_scene->originX, oy = m_scene->originY;
    const bool solid = !m_options.topBottomWire;
    double m[16];
    const std::size_t outlines = l.OutlineCount(), rects = l.RectCount();
    const float* pts = l.points.data();
    const float* r = l.rects.data();

    // Bottom faces, then top faces (one face when the layer is flat).
    for (int f = 0; f < (z1 == z0 ? 1 : 2); ++f) {
        m_view.ModelView(m, ox, oy, f ? z1 : z0);
        glLoadMatrixd(m);
        if (solid) {
            if (!l.triangles.empty()) {
                // The triangles index the layer's points (two floats each) and are drawn straight
                // from the scene's arrays.
                glVertexPointer(2, GL_FLOAT, 0, pts);
                glDrawElements(GL_TRIANGLES, GLsizei(l.triangles.size()), GL_UNSIGNED_INT, l.triangles.data());
            }
            for (std::size_t k = 0; k < rects; ++k) {
                const float* b = r + 4 * k;
                float* q = Room(8, GL_QUADS, 2);
                // A rectangle is stored as two opposite corners (x0, y0, x1, y1) and expands into
                // four corners.
                const float v[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
                std::memcpy(q, v, sizeof v);
            }
        } else {
            for (std::size_t k = 0; k < outlines; ++k) {
                // Outlines are stored as pairs of (first point, count).
                const std::uint32_t first = l.outlines[2 * k], n = l.outlines[2 * k + 1];
                // Each edge takes 4 floats. A triangle outline with n 3 takes 12 floats for edges
                // 0-1, 1-2 and 2-0; the modulo closes the loop.
                float* q = Room(std::size_t(n) * 4, GL_LINES, 2);
                for (std::uint32_t i = 0; i < n; ++i) {
                    const float* a = pts + 2 * std::size_t(first + i);
                    const float* b = pts + 2 * std::size_t(first + (i + 1) % n);
                    q[4 * i] = a[0];
                    q[4 * i + 1] = a[1];
                    q[4 * i + 2] = b[0];
                    q[4 * i + 3] = b[1];
                }
            }
            for (std::size_t k = 0; k < rects; ++k) {
                const float* b = r + 4 * k;
                float* q = Room(16, GL_LINES, 2);
                const float v[16] = {b[0], b[1], b[2], b[1], b[2], b[1], b[2], b[3],
                                     b[2], b[3], b[0], b[3], b[0], b[3], b[0], b[1]};
                std::memcpy(q, v, sizeof v);
            }
        }
        // Flushed before the next pass loads another matrix, which would otherwise apply to these
        // vertices.
        FlushChunk();
    }
    if (z1 == z0)
        return;  // walls without height show nothing

    // Side walls: one quadrilateral per edge, or one vertical edge per corner.
    m_view.ModelView(m, ox, oy, 0);
    glLoadMatrixd(m);
    const bool wire = m_options.sideWire;
    auto wall = [&](const float* a, const float* b) {
        // In wire mode there is one vertical edge at each edge's start point, and b is unused.
        if (wire) {
            float* q = Room(6, GL_LINES, 3);
            const float v[6] = {a[0], a[1], z0, a[0], a[1], z1};
            std::memcpy(q, v, sizeof v);
        } else {
            float* q = Room(12, GL_QUADS, 3);
            const float v[12] = {a[0], a[1], z0, b[0], b[1], z0, b[0], b[1], z1, a[0], a[1], z1};
            std::memcpy(q, v, sizeof v);
        }
    };
    for (std::size_t k = 0; k < outlines; ++k) {
        const std::uint32_t first = l.outlines[2 * k], n = l.outlines[2 * k + 1];
        for (std::uint32_t i = 0; i < n; ++i)
            wall(pts + 2 * std::size_t(first + i), pts + 2 * std::size_t(first + (i + 1) % n));
    }
    for (std::size_t k = 0; k < rects; ++k) {
        const float* b = r + 4 * k;
        const float c[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
        for (int i = 0; i < 4; ++i)
            wall(c + 2 * i, c + 2 * ((i + 1) % 4));
    }
    FlushChunk();
}

void CW3DCanvas::DrawAxis()
{
    double m[16];
    m_view.ModelView(m);
    glLoadMatrixd(m);
    const wxColour& c = m_options.axis;
    glColor3ub(c.Red(), c.Green(), c.Blue());
    // Each axis is 100 model units from the origin, scaled like the scene.
    const float ends[3][3] = {{0, 100, 0}, {100, 0, 0}, {0, 0, 100}};
    for (const auto& e : ends) {
        glBegin(GL_LINE_STRIP);
        glVertex3f(0, 0, 0);
        glVertex3f(e[0], e[1], e[2]);
        glEnd();
    }
}

// ------------------------------------------------------------------ keys and mouse

void CW3DCanvas::OnChar(wxKeyEvent& event)
{
    // Keys the view does not use are skipped on, so other handlers see them.
    if (!HandleKey(event.GetKeyCode()))
        event.Skip();
}

void CW3DCanvas::OnRefresh(wxCommandEvent&)
{
    if (!MakeCurrent())
        return;
    // The window shows the cleared background before the full repaint.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers();
    PaintNow();
}

void CW3DCanvas::OnMouse(wxMouseEvent& event)
{
    I3DFrameHost* host = Get3DFrameHost();
    // Without a host there are no modes and no rotation, so the event goes on unhandled.
    if (!host) {
        event.Skip();
        return;
    }
    // During a band, the wait cursor set at its start is kept.
    if (!m_banding)
        SetCursor(host->GetModeCursor());
    if (event.RightDown()) {
        Refresh(false);
        ShowPopupMenu(event.GetPosition());
        return;
    }
    if (event.LeftDown())
        SetFocus();
    // A band in progress, or a zoom or pan mode, routes the mouse to the band; otherwise a left
    // drag rotates the view.
    if (m_banding || host->IsZoomInMode() || host->IsZoomOutMode() || host->IsPanMode())
        OnBandMouse(event);
    else if (m_view.Drag(event.LeftIsDown(), event.GetX(), event.GetY()))
        Refresh(false);
    event.Skip();
}

void CW3DCanvas::OnBandMouse(wxMouseEvent& event)
{
    const double f = GetContentScaleFactor();
    const wxSize s = PixelSize();
    // Logical to pixel coordinates, clamped to the client: factor 2 turns x 150 into 300.
    wxPoint at(int(event.GetX() * f), int(event.GetY() * f));
    at.x = std::clamp(at.x, 0, std::max(0, s.x));
    at.y = std::clamp(at.y, 0, std::max(0, s.y));
    // A band starts on a left press when the mouse is not already captured.
    if (event.LeftDown() && !HasCapture()) {
        m_bandStart = m_bandEnd = at;
        CaptureMouse();
        SetCursor(wxCursor(wxCURSOR_WAIT));
        m_banding = true;
        PaintBand();
        return;
    }
    // Other events count only while a band holds the capture.
    if (!m_banding || !HasCapture())
        return;
    if (event.LeftUp()) {
        ReleaseMouse();
        if (I3DFrameHost* host = Get3DFrameHost())
            SetCursor(host->GetModeCursor());
        m_bandEnd = at;
        EndBand(true);
        return;
    }
    // Repaints only when the end point moved.
    if (event.Dragging() && at != m_bandEnd) {
        m_bandEnd = at;
        PaintBand();
    }
}

void CW3DCanvas::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse: the band is dropped, nothing is applied.
    EndBand(false);
}

void CW3DCanvas::EndBand(bool apply)
{
    // The guard makes a capture-lost event after the button's release do nothing.
    if (!m_banding)
        return;
    m_banding = false;
    const I3DFrameHost* host = Get3DFrameHost();
    if (apply && host) {
        // Zoom-in applies the box and pan applies the shift; in any other mode, ending the band
        // only repaints.
        if (host->IsZoomInMode())
            m_view.ZoomBox(m_bandStart.x, m_bandStart.y, m_bandEnd.x, m_bandEnd.y);
        else if (host->IsPanMode())
            m_view.Pan(m_bandStart.x, m_bandStart.y, m_bandEnd.x, m_bandEnd.y);
    }
    Refresh(true);
}

void CW3DCanvas::PaintBand()
{
    if (!MakeCurrent())
        return;
    if (m_needInitGL)
        InitGL();
    const wxSize s = PixelSize();
    glViewport(0, 0, s.x, s.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, s.x, 0, s.y, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The kept picture, then the band inverted over it.
    if (m_frameW == s.x && m_frameH == s.y && !m_lastFrame.empty()) {
        glRasterPos2i(0, 0);
        glDrawPixels(m_frameW, m_frameH, GL_RGBA, GL_UNSIGNED_BYTE, m_lastFrame.data());
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const I3DFrameHost* host = Get3DFrameHost();
    const bool zoom = !host || !host->IsPanMode();
    // Window y grows downward and the orthographic y upward: with s.y 600, a start at y 100 is
    // drawn at 500.
    const float x0 = float(m_bandStart.x), y0 = float(s.y - m_bandStart.y);
    const float x1 = float(m_bandEnd.x), y1 = float(s.y - m_bandEnd.y);
    glEnable(GL_COLOR_LOGIC_OP);
    // Inverting the pixels keeps the band visible on any colour.
    glLogicOp(GL_INVERT);
    glLineWidth(2.0f);
    if (zoom) {
        glBegin(GL_LINE_LOOP);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    } else {
        glBegin(GL_LINES);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        glEnd();
    }
    // PaintBand restores these itself; ApplyDrawingState restores the other states at the next
    // render.
    glDisable(GL_COLOR_LOGIC_OP);
    glLineWidth(1.0f);
    glFlush();
    SwapBuffers();
}

// ------------------------------------------------------------------ popup menu

void CW3DCanvas::BuildPopupMenu()
{
    // Built at the first right-click. The submenus are appended to it and are reached through
    // m_navigation and m_zoomings.
    m_popup = new wxMenu("3D View Settings");
    m_popup->Append(ID_3D_OPTIONS, "Options");
    m_popup->AppendSeparator();
    m_popup->Append(ID_3D_REFRESH, "Refresh");
    m_navigation = new wxMenu;
    m_navigation->AppendRadioItem(ID_3D_MODE_ROTATE, "Rotate");
    m_navigation->AppendRadioItem(ID_3D_MODE_ZOOM_IN, "Zoom in");
    m_navigation->AppendRadioItem(ID_3D_MODE_ZOOM_OUT, "Zoom out");
    m_navigation->AppendRadioItem(ID_3D_MODE_PAN, "Pan");
    m_popup->Append(ID_3D_NAVIGATIONS, "Navigations", m_navigation);
    m_zoomings = new wxMenu;
    // The text after the tab shows the matching key as the accelerator.
    m_zoomings->Append(ID_3D_ZOOM_IN, "Zoom In\tZ");
    m_zoomings->Append(ID_3D_ZOOM_OUT, "zoom Out\tz");
    m_zoomings->Append(ID_3D_FIT, "fit\tf");
    m_zoomings->Append(ID_3D_RESET, "reset\tr");
    m_popup->Append(ID_3D_ZOOMINGS, "Zoomings", m_zoomings);
}

void CW3DCanvas::ShowPopupMenu(const wxPoint& at)
{
    if (!m_popup)
        BuildPopupMenu();
    if (const I3DFrameHost* host = Get3DFrameHost()) {
        // The radio item mirrors the host's current mode, and browse mode shows as Rotate.
        if (host->IsBrowseMode())
            m_navigation->Check(ID_3D_MODE_ROTATE, true);
        else if (host->IsZoomInMode())
            m_navigation->Check(ID_3D_MODE_ZOOM_IN, true);
        else if (host->IsZoomOutMode())
            m_navigation->Check(ID_3D_MODE_ZOOM_OUT, true);
        else if (host->IsPanMode())
            m_navigation->Check(ID_3D_MODE_PAN, true);
    }
    PopupMenu(m_popup, at);
}
