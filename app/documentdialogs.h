#pragma once
// Plugs the dialog classes of a document's canvas into the canvas's dialog hook
// (canvas/canvasdialogs.h): Structure Hierarchy, Structure Selection, Overlay
// Structures, Extract Layout and Export to Text, each given the document through the
// interface the dialogs ask of it. Called once at start-up, after the bare dialogs.
void RegisterDocumentDialogs();
