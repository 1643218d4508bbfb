/*
 * Registers the embedded XRC dialog documents with the wxWidgets resource store and builds dialogs
 * and panels from them. Each row of the resource table is registered at most once successfully.
 * Its files are copied from the embedded-file list into the in-memory file system under names
 * built from its base name. The store then loads the document from that memory: URL, and a per-row
 * flag records the success. Every load runs under an error watcher, because XRC reports problems
 * only through the log. Building a window first checks that a top-level object of the right name
 * and class is registered, then checks the required controls.
 */
#include "XRC_resource/dialogresources.h"
#include "XRC_resource/xrc_embedded.h"

#include <wx/dialog.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <cstring>
#include <set>
#include <type_traits>

namespace {

// One row per registration step, in the order QvrDialogResources hands out. The registration field
// is the key RegisterByName matches on. Only the About row carries an extra file, and the panel
// row has an empty title.
const QvrDialogResource kResources[] = {
    {"InitXrcDlgAboutComp", "dlgaboutcomp", "dlg_about_comp", "wxDialog", "About", "about_ap.bmp"},
    {"InitXrcDlgHelpSupport", "dlghelpsupport", "dlg_help_support", "wxDialog", "Support", nullptr},
    {"InitXrcDlgLayersSettings", "dlglayerssettings", "dlg_layers_settings", "wxDialog", "Layers", nullptr},
    {"InitXrcDlgLoadSelection", "dlgloadselection", "dlgloadselection", "wxDialog", "Load Selection", nullptr},
    {"InitXrcDlgPatternsColors", "dlgpatternscolors", "dlg_patterns_colors", "wxDialog", "Layer Patterns and Colors", nullptr},
    {"InitXrcDlgScanSelection", "dlgscanselection", "dlgscanselection", "wxDialog", "Scan Selection", nullptr},
    {"InitXrcDlgStructures", "dlgstructures", "dlgstructures", "wxDialog", "Structure Hierarchy", nullptr},
    {"InitXrcDlgSwitchStructures", "dlgswitchstructures", "dlgswitchstructures", "wxDialog", "Structure Selection", nullptr},
    {"InitXrcPreferences", "preferences", "preferences_dlg", "wxDialog", "Preferences", nullptr},
    {"InitXrcDlgGoToLoc", "dlggotoloc", "dlg_goto_location", "wxDialog", "Go to Location", nullptr},
    {"InitXrcDlgSelObjProps", "dlgselobjprops", "dlg_selobjproperties", "wxDialog", "Object Properties", nullptr},
    {"InitXrcDlgGlobLayers", "dlggloblayers", "dlg_glob_layers", "wxPanel", "", nullptr},
    {"InitXrcDlgNewCell", "dlgnewcell", "dlg_new_cell", "wxDialog", "New Cell", nullptr},
    {"InitXrcDlgInsertCell", "dlginsertcell", "dlg_insert_cell", "wxDialog", "Insert Cell/Structure", nullptr},
    {"InitXrcDlgExtractLayout", "dlgextractlayout", "dlg_extract_layout", "wxDialog", "Extract Layout", nullptr},
    {"InitXrcDlgLayoutOptions", "dlglayoutoptions", "dlg_layout_options", "wxDialog", "Layout Options", nullptr},
    {"InitXrcDlgExportVertices", "dlgexportvertices", "dlg_export_vertices", "wxDialog", "Export to Text", nullptr},
    {"InitXrcDlgRulerOptions", "dlgruleroptions", "dlg_ruler_options", "wxDialog", "Ruler Options", nullptr},
    {"InitXrcDlgOvlStructures", "dlgovlstructures", "dlgovlstructures", "wxDialog", "Overlay Structures Selection", nullptr},
    {"InitXrcDlgGridOptions", "dlggridoptions", "dlg_grid_options", "wxDialog", "Grid Options", nullptr},
    {"InitXrcDlg3DLayersSet", "dlg3dlayersset", "dlg3dlayersset", "wxDialog", "3D Settings", nullptr},
    {"InitXrcDlgWarnTip", "dlgwarntip", "dlg_warn_tip", "wxDialog", "Tip of the Day", nullptr},
};
constexpr std::size_t kResourceCount = sizeof(kResources) / sizeof(kResources[0]);
// Breaks the build if a row is added or removed without the count of 22 given in the header being
// updated too.
static_assert(kResourceCount == 22, "one entry per embedded dialog resource");

// Indexed like kResources: true once that row registered without error. A failed row stays false
// and is tried again by the next call that reaches it.
bool g_loaded[kResourceCount] = {};
// Keeps InitAllHandlers to the first QvrInitDialogResources call.
bool g_handlersDone = false;
// Lets AddMemoryFile and RegisterDocument tell whether a path must be removed or unloaded before
// it is added again.
std::set<wxString> g_memoryFiles;  // names this module put into the memory file system

// Watches the log while a resource is parsed or built: XRC reports problems
// (bad XML, unknown classes, bad values) only as log errors and still returns
// a result. Every message is passed on to the previous target unchanged.
class ErrorWatch : public wxLog
{
public:
    // Installs itself as the active log target and keeps the previous one, so watches nest. The
    // destructor puts the previous target back, which ties the watch to its scope.
    ErrorWatch() : m_prev(wxLog::SetActiveTarget(this)) {}
    ~ErrorWatch() override { wxLog::SetActiveTarget(m_prev); }
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;

    bool SawError() const { return m_error; }

protected:
    // Only wxLOG_FatalError and wxLOG_Error are at or below wxLOG_Error, so warnings and
    // informational messages do not count as failures.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level <= wxLOG_Error)
            m_error = true;
        // With no previous target, messages are only counted, not shown anywhere.
        if (m_prev)
            m_prev->LogRecord(level, msg, info);
    }

private:
    wxLog* m_prev;
    bool m_error = false;
};

// Runs load() while watching the log: true when it succeeded without logging an error.
template <class Load>
bool LoadsCleanly(Load&& load)
{
    // Created before load() runs, so that errors logged during the load reach it.
    ErrorWatch watch;
    const bool ok = load();
    // Both checks are needed: XRC can return true and still log an error, and a false return fails
    // even when nothing was logged.
    return ok && !watch.SawError();
}

// For example, "preferences" gives "initpreferences", the prefix of every memory name of that
// resource.
wxString UnitName(const char* baseName)
{
    return wxString("init") + wxString::FromUTF8(baseName);
}

// Installs the memory file system handler unless one already answers.
void EnsureMemoryHandler()
{
    // A probe file is added and opened through a fresh wxFileSystem by its memory: URL. A null
    // result means no installed handler answers that protocol.
    static const char* const kProbe = "XRC_resource/dummy_file";
    wxMemoryFSHandler::AddFile(kProbe, wxString("dummy one"));
    wxFileSystem fsys;
    wxFSFile* f = fsys.OpenFile(wxString("memory:") + kProbe);
    const bool present = f != nullptr;
    delete f;  // close before the data behind the stream goes away
    // Removed in both cases, so the probe leaves nothing behind in the memory file system.
    wxMemoryFSHandler::RemoveFile(kProbe);
    if (!present)
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
}

// A path this module added earlier is removed before it is added again, so registering again
// replaces the contents instead of adding the same name twice.
void AddMemoryFile(const wxString& path, const void* data, std::size_t size, const char* mime)
{
    if (g_memoryFiles.count(path)) {
        wxMemoryFSHandler::RemoveFile(path);
        g_memoryFiles.erase(path);
    }
    wxMemoryFSHandler::AddFileWithMimeType(path, data, size, mime);
    g_memoryFiles.insert(path);
}

// Only a case-sensitive ".bmp" suffix gives image/bmp. Every other name, including one shorter
// than four characters, is treated as XML. For example, "about_ap.bmp" matches on its last four
// characters.
const char* MimeOf(const char* fileName)
{
    const std::size_t n = std::strlen(fileName);
    if (n >= 4 && std::strcmp(fileName + n - 4, ".bmp") == 0)
        return "image/bmp";
    return "text/xml";
}

// The embedded file of a resource; logs an error when it is missing.
const QvrEmbeddedFile* EmbeddedFileOf(const QvrDialogResource& r, const char* fileName)
{
    const QvrEmbeddedFile* f = QvrFindEmbeddedFile(fileName);
    if (!f)
        wxLogError("Dialog resource %s: embedded file %s is missing", r.resourceName, fileName);
    return f;
}

// The extra file goes into memory before the document, so the document can refer to it. A missing
// embedded file returns false before the store is asked to load anything.
bool RegisterResource(std::size_t i)
{
    const QvrDialogResource& r = kResources[i];
    // Checked on every registration rather than once, so each registration step also works when
    // called alone.
    EnsureMemoryHandler();
    if (r.extraFile) {
        const QvrEmbeddedFile* extra = EmbeddedFileOf(r, r.extraFile);
        if (!extra)
            return false;
        // Referred to from the document as "init<base>$<file>", relative to it.
        AddMemoryFile("XRC_resource/" + UnitName(r.baseName) + "$" + r.extraFile, extra->data,
                      extra->size, MimeOf(r.extraFile));
    }
    // For example, base name "preferences" looks up the embedded file "preferences.xrc".
    const wxString fileName = wxString::FromUTF8(r.baseName) + ".xrc";
    const QvrEmbeddedFile* doc = EmbeddedFileOf(r, fileName.utf8_str());
    if (!doc)
        return false;
    // The memory path becomes, for example, "XRC_resource/initpreferences$._preferences.xrc".
    return qvr_xrc_detail::RegisterDocument(r.baseName, fileName.utf8_str(), doc->data, doc->size,
                                            r.resourceName, r.rootClass);
}

// Linear search by registration name. A row that is already loaded is left alone, and an unknown
// name does nothing at all.
void RegisterByName(const char* registration)
{
    for (std::size_t i = 0; i < kResourceCount; ++i) {
        if (std::strcmp(kResources[i].registration, registration) == 0) {
            if (!g_loaded[i])
                g_loaded[i] = RegisterResource(i);
            return;
        }
    }
}

// The top-level object `name` of class `rootClass` in the resource store.
bool HasResource(const wxString& name, const char* rootClass)
{
    // GetResourceNode finds a top-level object by name among the loaded documents. Comparing its
    // class attribute rejects, for example, a panel that is asked for as a dialog.
    const wxXmlNode* node = wxXmlResource::Get()->GetResourceNode(name);
    return node && node->GetAttribute("class") == rootClass;
}

// Stops at the first missing control, so only that control is logged. An empty list always passes.
bool CheckRequired(wxWindow* win, const wxString& name, std::initializer_list<const char*> required)
{
    for (const char* ctrl : required) {
        if (!win->FindWindow(XRCID(ctrl))) {
            wxLogError("Dialog resource %s: control %s is missing", name, ctrl);
            return false;
        }
    }
    return true;
}

// The checks run in order: a window to build, a registered resource of the expected class, an
// error-free build, then the required controls. Each failure logs and returns false.
template <class W>
bool LoadWindow(W* win, wxWindow* parent, const wxString& name, const char* rootClass,
                std::initializer_list<const char*> required)
{
    if (!win) {
        wxLogError("Cannot load dialog resource %s: no window to build", name);
        return false;
    }
    if (!HasResource(name, rootClass)) {
        wxLogError("Cannot load dialog resource %s: no %s of that name is registered", name, rootClass);
        return false;
    }
    // if constexpr picks LoadDialog for wxDialog and LoadPanel for any other type, so each
    // instantiation compiles only the call that fits its pointer type.
    const bool clean = LoadsCleanly([&] {
        if constexpr (std::is_same<W, wxDialog>::value)
            return wxXmlResource::Get()->LoadDialog(win, parent, name);
        else
            return wxXmlResource::Get()->LoadPanel(win, parent, name);
    });
    if (!clean) {
        wxLogError("Cannot load dialog resource %s", name);
        return false;
    }
    return CheckRequired(win, name, required);
}

} // namespace

// Exact, case-sensitive name match over the generated table; null when no name matches.
const QvrEmbeddedFile* QvrFindEmbeddedFile(const char* name)
{
    for (std::size_t i = 0; i < g_qvrEmbeddedFileCount; ++i)
        if (std::strcmp(g_qvrEmbeddedFiles[i].name, name) == 0)
            return &g_qvrEmbeddedFiles[i];
    return nullptr;
}

// count may be null when the caller only needs the array.
const QvrDialogResource* QvrDialogResources(std::size_t* count)
{
    if (count)
        *count = kResourceCount;
    return kResources;
}

wxString QvrResourceMemoryPath(const char* baseName, const char* fileName)
{
    // The "$._" separator gives document names a different form from extra-file names, which use
    // "$" alone, e.g. "initdlgaboutcomp$about_ap.bmp".
    return "XRC_resource/" + UnitName(baseName) + "$._" + wxString::FromUTF8(fileName);
}

bool qvr_xrc_detail::RegisterDocument(const char* baseName, const char* fileName,
                                      const void* data, std::size_t size,
                                      const char* resourceName, const char* rootClass)
{
    const wxString path = QvrResourceMemoryPath(baseName, fileName);
    const wxString url = "memory:" + path;
    wxXmlResource* store = wxXmlResource::Get();
    // The store drops the old document before its memory file is replaced, so it does not keep
    // content parsed from the previous data.
    if (g_memoryFiles.count(path))
        store->Unload(url);
    AddMemoryFile(path, data, size, "text/xml");

    // Success needs an error-free load and also the expected top-level object. A document that
    // parses but names a different object or class fails here.
    if (LoadsCleanly([&] { return store->Load(url); }) && HasResource(resourceName, rootClass))
        return true;
    // Drop a broken document so that later look-ups do not try to parse it again.
    store->Unload(url);
    // The error names the embedded file, not the memory path.
    wxLogError("Cannot load dialog resource %s from %s", resourceName, fileName);
    return false;
}

bool QvrInitDialogResources()
{
    wxXmlResource* store = wxXmlResource::Get();
    if (!g_handlersDone) {
        store->InitAllHandlers();
        g_handlersDone = true;
    }
    // Resource paths are ours alone: "init<base>$about_ap.bmp" must never be
    // read as an environment variable reference. The embedded documents never
    // change, so the store need not look for newer copies at every dialog.
    store->SetFlags((store->GetFlags() & ~wxXRC_USE_ENVVARS) | wxXRC_NO_RELOADING);
    // A failed row does not stop the loop: every remaining row is still tried. The result is false
    // if any row is not loaded, including rows that failed on earlier calls and fail again now.
    bool all = true;
    for (std::size_t i = 0; i < kResourceCount; ++i) {
        if (!g_loaded[i])
            g_loaded[i] = RegisterResource(i);
        all = all && g_loaded[i];
    }
    return all;
}

bool QvrLoadDialog(wxDialog* dlg, wxWindow* parent, const wxString& name,
                   std::initializer_list<const char*> required)
{
    // This class string must equal the class attribute of the resource's top-level node, or
    // HasResource rejects the resource.
    return LoadWindow(dlg, parent, name, "wxDialog", required);
}

bool QvrLoadPanel(wxPanel* panel, wxWindow* parent, const wxString& name,
                  std::initializer_list<const char*> required)
{
    return LoadWindow(panel, parent, name, "wxPanel", required);
}

// Each step registers the single table row whose registration field is its own name. Repeating a
// step after it succeeded does nothing.
void InitXrcDlgAboutComp() { RegisterByName("InitXrcDlgAboutComp"); }
void InitXrcDlgHelpSupport() { RegisterByName("InitXrcDlgHelpSupport"); }
void InitXrcDlgLayersSettings() { RegisterByName("InitXrcDlgLayersSettings"); }
void InitXrcDlgLoadSelection() { RegisterByName("InitXrcDlgLoadSelection"); }
void InitXrcDlgPatternsColors() { RegisterByName("InitXrcDlgPatternsColors"); }
void InitXrcDlgScanSelection() { RegisterByName("InitXrcDlgScanSelection"); }
void InitXrcDlgStructures() { RegisterByName("InitXrcDlgStructures"); }
void InitXrcDlgSwitchStructures() { RegisterByName("InitXrcDlgSwitchStructures"); }
void InitXrcPreferences() { RegisterByName("InitXrcPreferences"); }
void InitXrcDlgGoToLoc() { RegisterByName("InitXrcDlgGoToLoc"); }
void InitXrcDlgSelObjProps() { RegisterByName("InitXrcDlgSelObjProps"); }
void InitXrcDlgGlobLayers() { RegisterByName("InitXrcDlgGlobLayers"); }
void InitXrcDlgNewCell() { RegisterByName("InitXrcDlgNewCell"); }
void InitXrcDlgInsertCell() { RegisterByName("InitXrcDlgInsertCell"); }
void InitXrcDlgExtractLayout() { RegisterByName("InitXrcDlgExtractLayout"); }
void InitXrcDlgLayoutOptions() { RegisterByName("InitXrcDlgLayoutOptions"); }
void InitXrcDlgExportVertices() { RegisterByName("InitXrcDlgExportVertices"); }
void InitXrcDlgRulerOptions() { RegisterByName("InitXrcDlgRulerOptions"); }
void InitXrcDlgOvlStructures() { RegisterByName("InitXrcDlgOvlStructures"); }
void InitXrcDlgGridOptions() { RegisterByName("InitXrcDlgGridOptions"); }
void InitXrcDlg3DLayersSet() { RegisterByName("InitXrcDlg3DLayersSet"); }
void InitXrcDlgWarnTip() { RegisterByName("InitXrcDlgWarnTip"); }
