#pragma once
// How the canvas and the main frame open the dialogs of a document without
// knowing the dialog classes (dialogs/ builds on canvas/, never the reverse).
//
// Contract:
// - The application registers one factory per dialog kind at start-up
//   (SetCanvasDialogFactory). A factory builds the dialog for a request and
//   answers it unshown, or null when it cannot be made (nothing is shown then,
//   and the next request tries again). Registering a kind again replaces its
//   factory: a dialog class plugs itself in that way. Until a class of its own
//   is registered, a kind shows its bare dialog from its resource
//   (RegisterBareCanvasDialogs in dialogs/).
// - Modeless kinds (IsModelessCanvasDialog) belong to the canvas that opened
//   them: made at the first request, held weakly by the canvas, shown again by
//   every request (ICanvasDialog::Present first, when the dialog implements it,
//   the first request included), made anew when one was destroyed meanwhile,
//   and destroyed with the canvas or when its document closes
//   (ICanvasDialog::Release first). OK and Cancel only hide them.
// - Modal kinds are made, run with ShowModal and destroyed by the opener at
//   every request. Their in and out values are the pointers of the request,
//   valid during that run only; a modeless dialog must copy what it keeps.
// - The document and canvas pointers of a request stay valid as long as the
//   dialog can be shown: the canvas destroys its dialogs before it goes.
// Everything here runs on the user-interface thread.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class CWBrevnorScrWindow;
class ICanvasDocument;
class wxDialog;
class wxWindow;

enum class CanvasDialogKind {
    // Modeless, one per canvas.
    kLayers,              // layers settings: "Layers:%s"
    kHierarchy,           // structure hierarchy: "Structure Hierarchy:%s"
    kStructureSelection,  // switch structures: "Structure Selection:%s"
    kOverlay,             // overlay structures: "Structure Selection:%s"
    kGoToLocation,        // "Go to Location in:%s"
    kExtractLayout,       // "Extract Layout in:%s"
    // Modal.
    kLayoutOptions,       // out: layoutChanged
    kProperties,          // the selected elements, starting at point
    kExportVertices,      // in and out: precision
    kInsertCell,          // the structures of the document
    kGridOptions,         // in and out: gridSpacing, drawGrid
    kRulerOptions,
    kCount
};

bool IsModelessCanvasDialog(CanvasDialogKind kind);

struct CanvasDialogRequest {
    CanvasDialogRequest() = default;
    CanvasDialogRequest(CanvasDialogKind k, wxWindow* p, CWBrevnorScrWindow* c, ICanvasDocument* d)
        : kind(k), parent(p), canvas(c), document(d)
    {
    }
    CanvasDialogKind kind = CanvasDialogKind::kLayers;
    wxWindow* parent = nullptr;              // the main frame, else the canvas's top window
    CWBrevnorScrWindow* canvas = nullptr;    // null for the frame's dialogs without a canvas
    ICanvasDocument* document = nullptr;
    wxString title;                          // empty: the resource's own
    wxSize size = wxDefaultSize;             // in pixels at the dialog's position; default: its own
    double band[4] = {0, 0, 0, 0};           // extract layout: x0, y0, x1, y1 in user units
    wxPoint point = wxDefaultPosition;       // properties: the context-menu point (client pixels)
    int* precision = nullptr;                // export vertices: start value, written back on OK
    float* gridSpacing = nullptr;            // grid options: written on OK
    bool* drawGrid = nullptr;
    bool* layoutChanged = nullptr;           // layout options: set when the canvas must redraw
};

// What a dialog class may add for its opener (found with dynamic_cast).
class ICanvasDialog {
public:
    virtual ~ICanvasDialog() = default;
    // Modeless: every request for the dialog (the one that made it included), before
    // the opener raises and shows it: take the request's values, refresh, show.
    virtual void Present(const CanvasDialogRequest& request) { (void)request; }
    // Modeless: its canvas is going; the dialog is destroyed right after.
    virtual void Release() {}
};

using CanvasDialogFactory = std::function<wxDialog*(const CanvasDialogRequest&)>;

// Replaces the factory of a kind (an empty one: the kind opens nothing).
void SetCanvasDialogFactory(CanvasDialogKind kind, CanvasDialogFactory factory);
// The dialog for a request, unshown; null without a factory or when it failed.
wxDialog* MakeCanvasDialog(const CanvasDialogRequest& request);
// Runs a modal kind: made, shown modally, destroyed. Answers the dialog's return
// code, or wxID_NONE when no dialog could be made.
int RunModalCanvasDialog(const CanvasDialogRequest& request);
