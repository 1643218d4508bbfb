// The document's 3D view: opening it through the 3D settings dialog, rerunning the dialog,
// what the view reads of the document, and the document's side of its window's life.
#include <wx/filename.h>

#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "dialogs/structlistctrl.h"
#include "view3d/dlg3dlayersset.h"
#include "view3d/w3dcanvas.h"
#include "view3d/wglframe.h"

CWGLFrame* CWBrevnorDoc::Get3DFrame() const
{
    return static_cast<CWGLFrame*>(m_3dFrame.get());
}

void CWBrevnorDoc::Open3DView()
{
    if (CWGLFrame* existing = Get3DFrame()) {
        existing->Show();
        existing->Raise();
        return;
    }
    I3DFrameHost* host = Get3DFrameHost();
    wxWindow* parent = host ? host->GetWindow() : nullptr;
    // The document may be closed while the dialog is open (remote control keeps running):
    // nothing of it is touched after the dialog unless it is still there.
    wxWeakRef<CWBrevnorDoc> alive(this);
    C3DViewOptions options;
    float depth = 1.0f;
    {
        CWDlg3DLayersSet dlg(parent);
        if (!dlg.IsLoaded())
            return;
        dlg.SetDocument(this);
        dlg.LoadLayers(m_layerMap);
        dlg.FillGrid();
        dlg.SetViewOptions(host ? host->Get3DDefaults() : C3DViewOptions());
        const int answer = dlg.ShowModal();
        if (!alive || answer != wxID_OK)
            return;
        options = dlg.GetViewOptions();
        depth = dlg.GetDepth();
    }
    const wxString file = m_filePath.empty() ? wxString() : wxFileName(wxString(m_filePath.c_str(), wxConvFile)).GetFullName();
    CGDSStructure* top = GetActiveTopStructure();
    const wxString title = file + ":" + (top ? StructureNameToUi(top->GetName()) : wxString()) + ":3D";
    auto* frame = new CWGLFrame(parent, title, this, options, depth);
    m_3dFrame = frame;
    frame->Show();
    // The keys act at once, without a click into the view first.
    frame->GetCanvas()->SetFocus();
}

void CWBrevnorDoc::Edit3DSettings()
{
    CWGLFrame* frame = Get3DFrame();
    CW3DCanvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    I3DFrameHost* host = Get3DFrameHost();
    wxWeakRef<CWBrevnorDoc> alive(this);
    wxWeakRef<wxFrame> window(frame);
    CWDlg3DLayersSet dlg(host ? host->GetWindow() : nullptr);
    if (!dlg.IsLoaded())
        return;
    dlg.SetDocument(this);
    dlg.LoadLayers(m_layerMap);
    dlg.FillGrid();
    dlg.SetViewOptions(canvas->GetOptions());
    const int answer = dlg.ShowModal();
    if (!alive || !window || answer != wxID_OK)
        return;
    // The projection stays as the fit made it.
    canvas->SetOptions(dlg.GetViewOptions(), dlg.GetDepth());
    frame->Show();
}

namespace {
void SendKey(CWGLFrame* frame, int code)
{
    if (CW3DCanvas* c = frame ? frame->GetCanvas() : nullptr)
        c->HandleKey(code);
}
}  // namespace

void CWBrevnorDoc::Send3DKeyZoomIn()
{
    SendKey(Get3DFrame(), 'Z');
}

void CWBrevnorDoc::Send3DKeyZoomOut()
{
    SendKey(Get3DFrame(), 'z');
}

void CWBrevnorDoc::Send3DKeyFit()
{
    SendKey(Get3DFrame(), 'f');
}

void CWBrevnorDoc::Send3DKeyReset()
{
    SendKey(Get3DFrame(), 'r');
}

void CWBrevnorDoc::NoteLayoutChange()
{
    if (CWGLFrame* f = Get3DFrame())
        if (CW3DCanvas* c = f->GetCanvas()) {
            c->LayoutWillChange();
            c->Refresh(false);
        }
    ++m_changeCount;
}

void CWBrevnorDoc::Create3DStyle(std::int32_t layer, std::int32_t datatype, float height)
{
    if (m_styles.Get(layer, datatype))
        return;
    LayerStatus* s = m_styles.GetOrCreate(layer, datatype);
    s->m_order3D = 0;
    s->m_height3D = height;
    s->m_zLevel3D = 0.0f;
}

void CWBrevnorDoc::Apply3DLayers(const LayerMap& layers)
{
    // A drawing reads the styles while it runs: it stops before they change, and every
    // view is drawn again with them (layers hidden here are hidden in 2D too).
    std::vector<CWBrevnorScrWindow*> canvases;
    for (wxView* v : GetViewsVector())
        if (auto* view = wxDynamicCast(v, CWBrevnorView))
            if (CWBrevnorScrWindow* c = view->GetCanvas()) {
                c->StopDrawing();
                canvases.push_back(c);
            }
    SetLayers(layers);
    for (CWBrevnorScrWindow* c : canvases)
        c->Invalidate();
    if (CWGLFrame* f = Get3DFrame())
        if (CW3DCanvas* c = f->GetCanvas())
            c->Refresh(false);
}

int CWBrevnorDoc::Get2DArrayMode()
{
    CWBrevnorScrWindow* c = GetCanvas();
    return c ? c->GetArrayMode() : 0;
}

void CWBrevnorDoc::On3DFrameGone()
{
    m_3dFrame = nullptr;
}

void CWBrevnorDoc::Close3DView()
{
    CWGLFrame* f = Get3DFrame();
    m_3dFrame = nullptr;
    if (!f)
        return;
    f->DetachDocument();
    f->Destroy();
}
