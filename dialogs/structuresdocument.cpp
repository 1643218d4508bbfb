/*
 * Tells the open Go to Location and Extract Layout dialogs of a canvas the name of the active top
 * structure.
 */
#include "dialogs/structuresdocument.h"

#include <wx/dialog.h>

#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"

void TellActiveStructureName(CWBrevnorScrWindow* canvas, IStructuresDocument* document)
{
    CGDSStructure* s = document ? document->GetActiveTopStructure() : nullptr;
    // With no canvas, no active structure or an unnamed one, every field keeps what it shows.
    if (!canvas || !s || !s->GetName())
        return;
    for (CanvasDialogKind kind : {CanvasDialogKind::kGoToLocation, CanvasDialogKind::kExtractLayout})
        if (auto* field = dynamic_cast<IStructureNameField*>(canvas->GetOpenDialog(kind)))
            field->SetStructureName(s->GetName());
}
