#ifndef QVR_DIALOGRESOURCES_H
#define QVR_DIALOGRESOURCES_H

// The embedded dialog resources: registration at start-up and loading by the
// dialog classes. User-interface thread only.

#include <cstddef>
#include <initializer_list>
#include <wx/string.h>

class wxDialog;
class wxPanel;
class wxWindow;

// Registers every standard XRC handler, then registers the 22 embedded
// resources in the in-memory file system and loads them into the resource
// store, in the fixed order. Each failing resource is logged as an error;
// the result is false when any failed. Calling it again is harmless: what is
// already loaded is not loaded a second time.
bool QvrInitDialogResources();

// Builds `dlg` (default-constructed, not yet created) from the dialog
// resource `name` under `parent`. On failure - no such resource, a load that
// reported errors (a missing control class, a bad value) or a missing control
// among `required` - it logs an error naming the resource and returns false;
// the caller must then not show the dialog (a heap dialog is destroyed with
// Destroy()).
bool QvrLoadDialog(wxDialog* dlg, wxWindow* parent, const wxString& name,
                   std::initializer_list<const char*> required = {});

// The same for a panel resource (the global layers panel).
bool QvrLoadPanel(wxPanel* panel, wxWindow* parent, const wxString& name,
                  std::initializer_list<const char*> required = {});

// One registration step per resource, in registration order. Each makes sure
// the memory file system handler is installed, registers the document (and
// for About its bitmap) and loads it; failures go to the error log.
void InitXrcDlgAboutComp();
void InitXrcDlgHelpSupport();
void InitXrcDlgLayersSettings();
void InitXrcDlgLoadSelection();
void InitXrcDlgPatternsColors();
void InitXrcDlgScanSelection();
void InitXrcDlgStructures();
void InitXrcDlgSwitchStructures();
void InitXrcPreferences();
void InitXrcDlgGoToLoc();
void InitXrcDlgSelObjProps();
void InitXrcDlgGlobLayers();
void InitXrcDlgNewCell();
void InitXrcDlgInsertCell();
void InitXrcDlgExtractLayout();
void InitXrcDlgLayoutOptions();
void InitXrcDlgExportVertices();
void InitXrcDlgRulerOptions();
void InitXrcDlgOvlStructures();
void InitXrcDlgGridOptions();
void InitXrcDlg3DLayersSet();
void InitXrcDlgWarnTip();

// Description of one embedded resource.
struct QvrDialogResource
{
    const char* registration;  // name of the registration step, e.g. "InitXrcPreferences"
    const char* baseName;      // file base name, e.g. "preferences"
    const char* resourceName;  // name of the top-level object, e.g. "preferences_dlg"
    const char* rootClass;     // "wxDialog" or "wxPanel"
    const char* title;         // dialog title ("" for the panel)
    const char* extraFile;     // file registered beside the document (About bitmap), or nullptr
};

// The 22 resources in registration order.
const QvrDialogResource* QvrDialogResources(std::size_t* count);

// In-memory names of a resource file: "XRC_resource/init<base>$._<file>".
wxString QvrResourceMemoryPath(const char* baseName, const char* fileName);

namespace qvr_xrc_detail {
// Registers `data` under the memory name of (baseName, fileName), loads it
// and checks that it holds a top-level `rootClass` named `resourceName`.
// Logs and returns false on failure. Exposed for tests of the failure path.
bool RegisterDocument(const char* baseName, const char* fileName,
                      const void* data, std::size_t size,
                      const char* resourceName, const char* rootClass);
}

#endif
