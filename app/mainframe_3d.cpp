/*
 * Connects the main frame to the 3D view. Bind3DCommands registers one static host object, which
 * answers the 3D view's questions about mouse mode, cursor, depth, height step and default options
 * by reading whatever frame GetMainFrame returns at the time. It also routes the 3D View menu
 * command to On3DView, which first runs the OpenGL probe and then opens the current document's 3D
 * view. CheckOpenGL quietly loads a GL library, asks whether the display supports the canvas pixel
 * format, and shows a message box if either step fails. Tests can change the library it loads
 * through a shared name.
 */
#include "app/mainframe_3d.h"

#include <exception>

#include <wx/dynlib.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "view3d/view3dhost.h"
#include "view3d/w3dcanvas.h"

// The build stops if any of these command ids drift apart, because the popup sends these ids as
// they are.
static_assert(int(ID_3D_MODE_ROTATE) == int(ID_MODE_BROWSE) && int(ID_3D_MODE_ZOOM_IN) == int(ID_MODE_ZOOM_IN) &&
                  int(ID_3D_MODE_ZOOM_OUT) == int(ID_MODE_ZOOM_OUT) && int(ID_3D_MODE_PAN) == int(ID_MODE_PAN),
              "the 3D popup's navigation items are the frame's mouse-mode commands");

namespace {

// The library probed while no test name is set.
const char* const kOpenGLLibrary = "libGL.so.1";
// Set only by SetOpenGLProbeLibrary. While it is empty, CheckOpenGL loads kOpenGLLibrary.
wxString g_probeLibrary;

// The main frame as the 3D view sees it.
class CMainFrame3DHost : public I3DFrameHost {
public:
    // Each query looks up the frame again and works with none. In that case it answers not zoom or
    // pan, browse mode, an arrow cursor, depth 0 and a height step of 1.0.
    wxWindow* GetWindow() override { return GetMainFrame(); }
    bool IsZoomInMode() const override { return GetMainFrame() && GetMainFrame()->IsZoomInMode(); }
    bool IsZoomOutMode() const override { return GetMainFrame() && GetMainFrame()->IsZoomOutMode(); }
    bool IsPanMode() const override { return GetMainFrame() && GetMainFrame()->IsPanMode(); }
    // Browse is the mode reported when there is no frame, and it shares its id with the 3D rotate
    // item.
    bool IsBrowseMode() const override { return !GetMainFrame() || GetMainFrame()->IsBrowseMode(); }
    wxCursor GetModeCursor() const override
    {
        return GetMainFrame() ? GetMainFrame()->GetModeCursor() : wxCursor(wxCURSOR_ARROW);
    }
    int GetHierarchyDepth() const override { return GetMainFrame() ? GetMainFrame()->GetHierarchyDepth() : 0; }
    float Get3DHeightStep() const override { return GetMainFrame() ? GetMainFrame()->m_3dHeightStep : 1.0f; }
    C3DViewOptions Get3DDefaults() const override
    {
        C3DViewOptions o;
        const CWMainFrame* f = GetMainFrame();
        // With no frame the view gets default-constructed options.
        if (!f)
            return o;
        o.topBottomWire = f->m_3dTopBottomWire;
        o.sideWire = f->m_3dSideWire;
        o.rotateAboutOrigin = f->m_3dRotateAboutOrigin;
        // Copies each of the three light settings one by one.
        for (int i = 0; i < 3; ++i)
            o.light[i] = f->m_3dLight[i];
        o.background = f->Get3DBgColour();
        o.axis = f->Get3DAxisColour();
        o.showAxis = f->m_3dShowAxis;
        return o;
    }
    void SetStatusText(const wxString& text, int field) override
    {
        // Status text is dropped when there is no frame.
        if (CWMainFrame* f = GetMainFrame())
            f->SetStatusMessage(text, field);
    }
};

void On3DView(CWMainFrame* frame)
{
    // CheckOpenGL already reports the failure to the user, so this handler only stops.
    if (!CheckOpenGL(frame))
        return;
    wxDocManager* manager = frame->GetDocumentManager();
    // Only a current CWBrevnorDoc opens a view. Any other document, or none, does nothing.
    auto* doc = manager ? dynamic_cast<CWBrevnorDoc*>(manager->GetCurrentDocument()) : nullptr;
    if (!doc)
        return;
    // Errors from opening the view are logged, so the exception stops here and does not leave the
    // menu handler.
    try {
        doc->Open3DView();
    } catch (const std::exception& e) {
        wxLogError("Error:%s", e.what());
    }
}

}  // namespace

void SetOpenGLProbeLibrary(const wxString& name)
{
    g_probeLibrary = name;
}

bool CheckOpenGL(wxWindow* parent)
{
    const wxString library = g_probeLibrary.empty() ? wxString(kOpenGLLibrary) : g_probeLibrary;
    bool ok = false;
    {
        // Suppresses log output while loading, so the only report of a failure is the message box
        // below.
        wxLogNull quiet;
        wxDynamicLibrary gl;
        ok = gl.Load(library, wxDL_DEFAULT | wxDL_QUIET);
    }
    // A display without GLX or without a depth buffer cannot show the view either.
    if (ok)
        ok = wxGLCanvas::IsDisplaySupported(CW3DCanvas::PixelFormat());
    // The message names the library even when the library loaded and only the display check
    // failed.
    if (!ok)
        wxMessageBox(wxString::Format("Library %s is not loaded!", library), "Load error!", wxOK, parent);
    return ok;
}

void Bind3DCommands(CWMainFrame* frame)
{
    // Static, so the pointer passed to Set3DFrameHost stays valid for the whole program. A second
    // call registers the same object again.
    static CMainFrame3DHost host;
    Set3DFrameHost(&host);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { On3DView(frame); }, ID_3D_VIEW);
}
