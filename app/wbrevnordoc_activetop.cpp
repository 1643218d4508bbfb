// Switching the document's active top structure.
#include <algorithm>

#include <wx/log.h>

#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdserror.h"
#include "database/gdsstructure.h"
#include "formats/loader.h"

void CWBrevnorDoc::SetActiveTopStructure(int index, bool resetView)
{
    if (index < 0 || size_t(index) >= m_tops.size())
        return;
    CGDSStructure* s = m_tops[size_t(index)]->structure;
    if (!s || !s->GetLibrary())
        return;
    CWBrevnorScrWindow* canvas = GetCanvas();
    // The drawing and the 3D scene read the active structure and the boxes computed here.
    BeginLayoutChange();
    m_activeIndex = index;
    try {
        // Its depth as its references now stand (a structure edited or new since).
        int height = 1;
        s->CalcDepth(s, &height);
        s->UpdateDepth(height);
        m_loader->CalcStructureBBoxes(this, m_filePath.c_str(), s);
    } catch (const CGDSError& e) {
        wxLogError("%s", wxString::FromUTF8(e.GetMessage().c_str()));
        return;
    }
    std::vector<CGDSStructure*> shown{s};
    s->SetShow(1);
    s->CollectChildren(shown);
    for (CGDSStructure* c : shown)
        c->SetShow(1);
    ReportTopStructures(m_filePath.c_str(), {s});
    if (CWMainFrame* frame = GetMainFrame()) {
        int depth = std::max(1, int(s->GetDepth()));
        if (CGDSStructure* o = GetOverlayTopStructure())
            depth = std::max(depth, int(o->GetDepth()));
        frame->SetDepthRange(std::max(depth, 2));
        frame->SetDepth(depth);
        frame->UpdateModeTools(canvas);
    }
    UpdateViewTitle(s);
    ComputeZoomLimits();
    if (!canvas)
        return;
    if (resetView) {
        canvas->FitToWindow();
    } else {
        canvas->DiscardBackingDC();
        canvas->Refresh();
    }
}
