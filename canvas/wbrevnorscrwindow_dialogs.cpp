// The dialogs a canvas opens for its document (see canvas/canvasdialogs.h).
#include <cstring>

#include <wx/toplevel.h>

#include "canvas/wbrevnorscrwindow.h"

namespace {
// The Export Vertices dialog starts where it was left, for the whole run.
int g_exportPrecision = 6;

// The file name after the last '/', or the whole path.
wxString FileNameOf(const char* path)
{
    // A null path yields an empty name, so the formatted title simply ends after its label.
    if (!path)
        return wxString();
    // Only '/' separates folders here, so "/work/chip.gds" gives "chip.gds", and a path with no
    // '/' is returned whole.
    const char* slash = std::strrchr(path, '/');
    return wxString::FromUTF8(slash ? slash + 1 : path);
}
}  // namespace

// The value lives in a file-level static, so every canvas reads the same one. It starts at 6 and
// changes only when Export Vertices ends with OK.
int CWBrevnorScrWindow::GetExportPrecision()
{
    return g_exportPrecision;
}

// The parent is the frame's dialog parent, or else the canvas's top-level window. The title is
// titleFormat filled with the document's file name; for example "Layers:%s" with "/a/b.gds" gives
// "Layers:b.gds". The size is set only when both w and h are positive, so the modal callers' 0, 0
// leaves the request's own default.
CanvasDialogRequest CWBrevnorScrWindow::DialogRequest(CanvasDialogKind kind, const char* titleFormat, int w,
                                                      int h) const
{
    ICanvasFrame* f = GetCanvasFrame();
    wxWindow* parent = f ? f->GetDialogParent() : nullptr;
    // The request carries a non-const canvas pointer, while this builder is const.
    auto* self = const_cast<CWBrevnorScrWindow*>(this);
    CanvasDialogRequest r(kind, parent ? parent : wxGetTopLevelParent(self), self, m_document);
    if (titleFormat)
        r.title = wxString::Format(titleFormat, FileNameOf(m_document ? m_document->GetFilePath() : nullptr));
    if (w > 0 && h > 0)
        r.size = wxSize(w, h);
    return r;
}

// A kind outside [0, kCount) gives null. A wxWeakRef empties itself when its dialog is destroyed,
// so a dialog the user closed reads as not open.
wxDialog* CWBrevnorScrWindow::GetOpenDialog(CanvasDialogKind kind) const
{
    const int i = int(kind);
    return i >= 0 && i < int(CanvasDialogKind::kCount) ? m_dialogs[i].get() : nullptr;
}

// Each kind has at most one modeless dialog, and it is reused on later requests. Nothing opens
// without a frame and a loaded document. When creation fails, the slot stays empty.
wxDialog* CWBrevnorScrWindow::OpenModeless(const CanvasDialogRequest& request, bool hiddenFirst)
{
    if (!GetCanvasFrame() || !m_document || !m_document->IsLoaded())
        return nullptr;
    wxWeakRef<wxDialog>& slot = m_dialogs[int(request.kind)];
    wxDialog* dlg = slot.get();
    if (!dlg) {
        dlg = MakeCanvasDialog(request);
        if (!dlg)
            return nullptr;  // the next request tries again
        slot = dlg;
    }
    // A reused dialog is hidden before Present refills it from the request, and is then raised and
    // shown again.
    if (hiddenFirst)
        dlg->Hide();
    // A dialog without the ICanvasDialog hooks is raised and shown with whatever it already
    // displays.
    if (auto* hooks = dynamic_cast<ICanvasDialog*>(dlg))
        hooks->Present(request);
    dlg->Raise();
    dlg->Show();
    return dlg;
}

// Each slot is emptied before its dialog goes, so GetOpenDialog reports nothing open from here on.
// Release runs before Destroy, and wxWidgets deletes a top-level window only after pending events.
void CWBrevnorScrWindow::DestroyDialogs()
{
    for (wxWeakRef<wxDialog>& slot : m_dialogs) {
        wxDialog* dlg = slot.get();
        slot = nullptr;
        if (!dlg)
            continue;
        if (auto* hooks = dynamic_cast<ICanvasDialog*>(dlg))
            hooks->Release();
        dlg->Destroy();
    }
}

void CWBrevnorScrWindow::ShowLayersDialog()
{
    OpenModeless(DialogRequest(CanvasDialogKind::kLayers, "Layers:%s", 100, 100), false);
}

void CWBrevnorScrWindow::ShowGoToLocation()
{
    OpenModeless(DialogRequest(CanvasDialogKind::kGoToLocation, "Go to Location in:%s", 300, 300), false);
}

void CWBrevnorScrWindow::ShowExtractDialog(const double* band)
{
    CanvasDialogRequest r = DialogRequest(CanvasDialogKind::kExtractLayout, "Extract Layout in:%s", 300, 300);
    // The band is four doubles ordered min x, min y, max x, max y, as FinishDrag builds it. A null
    // band leaves the request's own band.
    if (band)
        std::copy(band, band + 4, r.band);
    // This is the one modeless dialog that is hidden before being presented.
    OpenModeless(r, true);
}

void CWBrevnorScrWindow::ShowHierarchyDialog()
{
    OpenModeless(DialogRequest(CanvasDialogKind::kHierarchy, "Structure Hierarchy:%s", 400, 400), false);
}

void CWBrevnorScrWindow::ShowStructureSelection()
{
    OpenModeless(DialogRequest(CanvasDialogKind::kStructureSelection, "Structure Selection:%s", 400, 400), false);
}

void CWBrevnorScrWindow::ShowOverlayStructures()
{
    OpenModeless(DialogRequest(CanvasDialogKind::kOverlay, "Structure Selection:%s", 400, 400), false);
}

void CWBrevnorScrWindow::ShowLayoutOptions()
{
    // Unlike the modeless dialogs, the modal ones need only a document, not a loaded one.
    if (!GetCanvasFrame() || !m_document)
        return;
    bool changed = false;
    CanvasDialogRequest r = DialogRequest(CanvasDialogKind::kLayoutOptions, nullptr, 0, 0);
    r.layoutChanged = &changed;
    RunModalCanvasDialog(r);
    // The dialog sets the flag through the pointer; the canvas redraws only when the layout was
    // changed.
    if (changed)
        Invalidate();
}

void CWBrevnorScrWindow::ShowProperties()
{
    if (!GetCanvasFrame() || !m_document)
        return;
    CanvasDialogRequest r = DialogRequest(CanvasDialogKind::kProperties, nullptr, 0, 0);
    // m_contextPoint is the pixel where the context menu was last opened.
    r.point = m_contextPoint;
    RunModalCanvasDialog(r);
}

void CWBrevnorScrWindow::ShowExportVertices()
{
    if (!GetCanvasFrame() || !m_document)
        return;
    // The dialog edits a local copy, so Cancel leaves the shared value as it was.
    int precision = g_exportPrecision;
    CanvasDialogRequest r = DialogRequest(CanvasDialogKind::kExportVertices, nullptr, 0, 0);
    r.precision = &precision;
    if (RunModalCanvasDialog(r) == wxID_OK)
        g_exportPrecision = precision;
}
