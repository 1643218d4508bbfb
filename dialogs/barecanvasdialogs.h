#pragma once
// The bare dialogs of the canvas and frame openers: each kind of
// canvas/canvasdialogs.h shows its dialog resource as it stands, titled and
// sized as the request says, until a dialog class of its own replaces it.
// The resources must be registered first (QvrInitDialogResources).
void RegisterBareCanvasDialogs();
