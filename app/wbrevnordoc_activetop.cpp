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
        // The structure by its name first, then the rule of this document's load,
        // which may add the other top structures (a structure already listed stays
        // once, and the one asked for stays active).
        std::vector<CGDSStructure*> classified;
        if (const char* name = s->GetName())
            ClassifyByRule(3, {std::string(name)}, classified);
        if (classified.empty()) {
            // No name to find it by: it heads the list as it is.
            classified.push_back(s);
            ShowWithEverythingBelow(s);
        }
        m_activeIndex = index;
        ClassifyStructures(classified);
        ReportTopStructures(m_filePath.c_str(), classified);
    } catch (const CGDSError& e) {
        wxLogError("%s", wxString::FromUTF8(e.GetMessage().c_str()));
        return;
    }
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
