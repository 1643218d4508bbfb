// Switching the document's active top structure.
#include <algorithm>

#include <wx/slider.h>

#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"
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
    // The drawing reads the active structure and its boxes.
    if (canvas)
        canvas->StopDrawing();
    m_activeIndex = index;
    m_loader->CalcStructureBBoxes(this, m_filePath.c_str(), s);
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
        if (wxSlider* slider = frame->GetDepthSlider()) {
            slider->SetRange(1, std::max(depth, 2));
            slider->SetValue(depth);
        }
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
