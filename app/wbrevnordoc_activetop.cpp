// Switching the document's active top structure, and the depth its canvas draws to.
#include <algorithm>

#include <wx/log.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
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
    // The depth goes to this document's canvas, which draws to it whether it is
    // in front now or comes there later.
    SetCanvasDepth(DrawnDepth());
    if (CWMainFrame* frame = GetMainFrame())
        if (IsInFront())
            frame->UpdateModeTools(canvas);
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

int CWBrevnorDoc::DrawnDepth()
{
    CGDSStructure* s = GetActiveTopStructure();
    int depth = s ? std::max(1, int(s->GetDepth())) : 1;
    if (CGDSStructure* o = GetOverlayTopStructure())
        depth = std::max(depth, int(o->GetDepth()));
    return depth;
}

bool CWBrevnorDoc::IsInFront() const
{
    CWMainFrame* frame = GetMainFrame();
    return frame && (!frame->m_currentCanvas || frame->m_currentCanvas == GetCanvas());
}

void CWBrevnorDoc::SetCanvasDepth(int depth)
{
    if (CWBrevnorScrWindow* canvas = GetCanvas())
        canvas->SetDisplayDepthQuiet(depth);
    CWMainFrame* frame = GetMainFrame();
    if (!frame || !IsInFront())
        return;
    frame->SetDepthRange(std::max(depth, 2));
    frame->SetDepth(depth);
}

void CWBrevnorDoc::ShowInFrame()
{
    CWMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    CWBrevnorScrWindow* canvas = GetCanvas();
    frame->m_currentCanvas = canvas;
    if (!m_loaded || !GetActiveTopStructure())
        return;
    // The depth this document's canvas draws to, not the one of the tab left.
    const int full = DrawnDepth();
    const int depth = canvas && canvas->GetDisplayDepth() > 0 ? canvas->GetDisplayDepth() : full;
    frame->SetDepthRange(std::max({full, depth, 2}));
    frame->SetDepth(depth);
    if (canvas)
        wxGetApp().UpdateViewMenuChecks(canvas->GetArrayMode(), !canvas->IsOutlineMode(), canvas->IsShowText());
    ShowUnitsInStatus();
}
