// Settings > Layers (Ctrl+L): the layers dialog of the current canvas.
#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "dialogs/wdlglayerssettings.h"

void CWMainFrame::BindLayersDialogCommand()
{
    // Bound handlers are searched before the static table and its stub ranges.
    Bind(wxEVT_MENU, &CWMainFrame::OnLayersDialog, this, ID_LAYERS);
}

void CWMainFrame::OnLayersDialog(wxCommandEvent&)
{
    wxDocManager* manager = GetDocumentManager();
    auto* view = manager ? wxDynamicCast(manager->GetCurrentView(), CWBrevnorView) : nullptr;
    auto* doc = view ? wxDynamicCast(view->GetDocument(), CWBrevnorDoc) : nullptr;
    CWBrevnorScrWindow* canvas = view ? view->GetCanvas() : nullptr;
    if (!canvas || !doc || !doc->IsLoaded())
        return;
    CWDlgLayersSettings::OpenFor(this, canvas, doc);
}
