#pragma once
// CW3DCanvas: the OpenGL canvas of a document's 3D window. It shows the scene of the
// document's active top structure (view3d/scene3d.h) as lit prisms, and turns, zooms and
// pans it with the keys, the mouse and its popup menu (view3d/viewstate3d.h).
//
// The scene is built on a worker thread whenever what it depends on changed (the top
// structure, the Depth control, the 2D canvas's array mode, the faces' fill, the layers'
// visibility or the layout itself); paints draw the last scene in the meantime, with each
// layer's current colour, z-level and height. The first paint makes the GL context current,
// sets up the GL state and fits the view (the context cannot be made current before the
// window is shown).
//
// Threads: user-interface thread, except the worker's build.
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/image.h>

#include "view3d/sceneworker.h"
#include "view3d/view3dhost.h"
#include "view3d/viewstate3d.h"

class wxMenu;

class CW3DCanvas : public wxGLCanvas {
public:
    CW3DCanvas(wxWindow* parent, I3DDocument* document, const C3DViewOptions& options, float depth);
    ~CW3DCanvas() override;

    // RGBA, double buffering and a 24-bit depth buffer (the default pixel format has no
    // depth buffer on every display).
    static wxGLAttributes PixelFormat();

    // The document is going: the build stops and the canvas shows nothing more.
    void DetachDocument();
    I3DDocument* GetDocument() const { return m_document; }
    // The layout is about to change: a build under way stops now (the next paint builds anew).
    void LayoutWillChange();

    // The view page's settings; the GL state is set up again at the next paint and the
    // view repainted. The projection is not fitted again.
    void SetOptions(const C3DViewOptions& options, float depth);
    const C3DViewOptions& GetOptions() const { return m_options; }
    float GetDepth() const { return m_depth; }
    void SetLightPosition(float value, int index);
    float GetLightX() const { return m_options.light[0]; }
    float GetLightY() const { return m_options.light[1]; }
    float GetLightZ() const { return m_options.light[2]; }

    // A key as typed in the canvas (the popup's zoom items come this way too). False when
    // the canvas has no use for it.
    bool HandleKey(int code);
    C3DViewState& View() { return m_view; }

    void InitGL();
    void FitView();

    // --- the scene
    bool IsBuilding() const { return m_worker.IsBuilding(); }
    const C3DScene* GetScene() const { return m_scene.get(); }
    // Starts a build now when the scene's inputs changed (a paint does the same).
    void UpdateScene();

    // Paints at once and answers the picture as it was in the back buffer before the swap
    // (an invalid image when the canvas cannot paint yet).
    wxImage CaptureFrame();

private:
    struct Inputs {
        CGDSStructure* top = nullptr;
        int depth = 0;
        int arrayMode = 0;
        bool solid = false;
        std::uint64_t changes = 0;
        C3DVisibility visibility;
        bool Same(const Inputs& o) const;
    };

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnRefresh(wxCommandEvent& event);

    bool MakeCurrent();
    // Renders, keeps the picture and swaps.
    void PaintNow();
    void Render();
    void DrawScene();
    void DrawLayer(const C3DLayerArrays& layer);
    void DrawAxis();
    void ApplyDrawingState();
    Inputs CurrentInputs();
    void OnSceneBuilt(std::shared_ptr<C3DScene> scene, unsigned generation);
    void BuildPopupMenu();
    void ShowPopupMenu(const wxPoint& at);
    void OnBandMouse(wxMouseEvent& event);
    void PaintBand();
    void EndBand(bool apply);
    wxSize PixelSize() const;
    // The buffer of chunks of expanded vertices: handed to GL whenever `floats` more do not fit.
    float* Room(std::size_t floats, int mode, int components);
    void FlushChunk();

    I3DDocument* m_document = nullptr;
    std::unique_ptr<wxGLContext> m_context;
    C3DViewOptions m_options;
    float m_depth = 1.0f;
    C3DViewState m_view;
    bool m_needInitGL = true;

    C3DSceneWorker m_worker;
    std::shared_ptr<C3DScene> m_scene;
    Inputs m_requested;
    bool m_haveRequest = false;

    // The last picture (RGBA rows, bottom row first, as GL reads them), over which a band
    // is drawn while the mouse drags it.
    std::vector<unsigned char> m_lastFrame;
    int m_frameW = 0, m_frameH = 0;
    bool m_banding = false;
    wxPoint m_bandStart, m_bandEnd;

    std::vector<float> m_chunk;
    std::size_t m_chunkUsed = 0;
    int m_chunkMode = 0;
    int m_chunkComponents = 2;

    wxMenu* m_popup = nullptr;  // owned, with its submenus
    wxMenu* m_navigation = nullptr;
    wxMenu* m_zoomings = nullptr;

    wxDECLARE_EVENT_TABLE();
};
