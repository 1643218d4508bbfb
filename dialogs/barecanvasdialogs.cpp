/*
 * Registers one factory per canvas dialog kind. Each factory builds a plain wxDialog from the
 * kind's named resource and applies the request's title and size when they are given.
 */
#include "dialogs/barecanvasdialogs.h"

#include <wx/dialog.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/canvasdialogs.h"

namespace {

// The resource of each kind, in the order of CanvasDialogKind.
const char* const kResources[] = {
    "dlg_layers_settings", "dlgstructures",        "dlgswitchstructures",  "dlgovlstructures",
    "dlg_goto_location",   "dlg_extract_layout",   "dlg_layout_options",   "dlg_selobjproperties",
    "dlg_export_vertices", "dlg_insert_cell",      "dlg_grid_options",     "dlg_ruler_options",
};
// Adding a kind without a resource name, or a name without a kind, stops compilation here, so the
// indices of kResources and CanvasDialogKind stay aligned.
static_assert(sizeof(kResources) / sizeof(kResources[0]) == size_t(CanvasDialogKind::kCount), "one per kind");

wxDialog* MakeBare(const char* resource, const CanvasDialogRequest& request)
{
    auto* dlg = new wxDialog;
    // When the resource cannot be loaded, the dialog object is destroyed and the factory answers
    // null.
    if (!QvrLoadDialog(dlg, request.parent, resource)) {
        dlg->Destroy();
        return nullptr;
    }
    if (!request.title.empty())
        dlg->SetTitle(request.title);
    if (request.size != wxDefaultSize) {
        // Keeps the position the resource gave and changes only the width and height.
        const wxPoint at = dlg->GetPosition();
        dlg->SetSize(at.x, at.y, request.size.x, request.size.y);
    }
    return dlg;
}

}  // namespace

void RegisterBareCanvasDialogs()
{
    for (int i = 0; i < int(CanvasDialogKind::kCount); ++i) {
        const char* resource = kResources[i];
        // Each lambda captures the resource pointer by value; it points into the static table, so
        // it outlives the loop.
        SetCanvasDialogFactory(CanvasDialogKind(i),
                               [resource](const CanvasDialogRequest& r) { return MakeBare(resource, r); });
    }
}
