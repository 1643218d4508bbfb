/*
 * Keeps one factory per dialog kind in a table indexed by the kind. Registering and looking up
 * both reject indices outside 0 to kCount - 1. The modal runner builds its dialog through the same
 * lookup, shows it modally, destroys it and answers the dialog's code.
 */
#include "canvas/canvasdialogs.h"

#include <wx/defs.h>
#include <wx/dialog.h>

namespace {
CanvasDialogFactory g_factories[int(CanvasDialogKind::kCount)];
}

bool IsModelessCanvasDialog(CanvasDialogKind kind)
{
    // Relies on the order of the enum: every kind declared at or before kExtractLayout counts as
    // modeless, so where a new kind is declared decides how it opens.
    return int(kind) <= int(CanvasDialogKind::kExtractLayout);
}

void SetCanvasDialogFactory(CanvasDialogKind kind, CanvasDialogFactory factory)
{
    const int i = int(kind);
    if (i >= 0 && i < int(CanvasDialogKind::kCount))
        g_factories[i] = std::move(factory);
}

wxDialog* MakeCanvasDialog(const CanvasDialogRequest& request)
{
    const int i = int(request.kind);
    if (i < 0 || i >= int(CanvasDialogKind::kCount) || !g_factories[i])
        return nullptr;
    return g_factories[i](request);
}

int RunModalCanvasDialog(const CanvasDialogRequest& request)
{
    wxDialog* dlg = MakeCanvasDialog(request);
    if (!dlg)
        return wxID_NONE;
    const int result = dlg->ShowModal();
    dlg->Destroy();
    return result;
}
