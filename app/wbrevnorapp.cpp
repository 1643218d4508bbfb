/*
 * Application object. OnInit sets things up in this order: heap thresholds, fatal-signal handling,
 * the dialog registrations, the fill patterns, then the document manager with the settings store
 * and recent files, and the document templates. After that it builds the main frame, sized to 80%
 * of the screen, with its menus, status bar and key table, and finally starts the command-line
 * server. OnExit saves the recent files and then frees what OnInit made. Traits installed here
 * route the toolkit's logging through CMessageLog. Optional parts are compiled in only when their
 * headers exist.
 */
#include "app/wbrevnorapp.h"

#include <wx/apptrait.h>
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/settings.h>

#include "app/appresources.h"
#include "app/configstore.h"
#include "app/documentdialogs.h"
#include "app/fatalsignal.h"
#include "app/mainframe.h"
#include "app/messagelog.h"
#include "app/serveroption.h"
#include "app/wbrdocmdichildframe.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "app/wdocmanager.h"
#include "dialogs/barecanvasdialogs.h"
#include "dialogs/wdlggotolocation.h"
#include "dialogs/wdlggridoptions.h"
#include "dialogs/wdlginsertcell.h"
#include "dialogs/wdlglayerssettings.h"
#include "dialogs/wdlglayoutoptions.h"
#include "dialogs/wdlgruleroptions.h"
#include "dialogs/wdlgselobjprops.h"
#include "platform/heapreturn.h"

#if __has_include("XRC_resource/dialogresources.h")
#include "XRC_resource/dialogresources.h"
// Set only when the dialog-resource header is present, so OnInit loads those resources only in
// that build.
#define QVR_HAVE_DIALOG_RESOURCES 1
#endif
#if __has_include("database/gdselement.h")
#include "database/gdselement.h"
// Set with the coordinate-scratch header, so OnExit frees that scratch only when it exists.
#define QVR_HAVE_COORD_SCRATCH 1
#endif
#if __has_include("database/fillpatterns.h")
#include "database/fillpatterns.h"
// Set with the fill-pattern header; without it, loading and freeing the patterns do nothing.
#define QVR_HAVE_FILL_PATTERNS 1
#endif

wxBEGIN_EVENT_TABLE(CWBrevnorApp, wxApp)
wxEND_EVENT_TABLE()

namespace {

// The toolkit asks the application traits for its log target; these traits return a CMessageLog,
// so logged messages are shown in its combined box.
class CAppTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override { return new CMessageLog; }
};

}  // namespace

CWBrevnorApp::CWBrevnorApp()
{
    // Message boxes take their title from the display name; the settings file is
    // named apart from it and stays where it is.
    SetAppName(kQvrAppName);
    SetAppDisplayName(kQvrAppName);
}

CWBrevnorApp::~CWBrevnorApp() = default;

bool CWBrevnorApp::OnInit()
{
    // Before the loader and drawing threads allocate: what a closed document frees can go back.
    qvr::FixHeapThresholds();
    // Fatal signals end in OnFatalException.
    wxHandleFatalExceptions(true);
    // Called after the toolkit's fatal-exception handling is switched on, which routes fatal
    // signals to OnFatalException.
    QvrRememberFatalSignals();

    // Dialog resources: a resource that fails to load is logged by the loader
    // and only its dialog stays unavailable, so start-up goes on.
#ifdef QVR_HAVE_DIALOG_RESOURCES
    QvrInitDialogResources();
#endif
    // Each dialog the canvas and the frame open is its bare resource until its class
    // is registered in its place.
    RegisterBareCanvasDialogs();
    CWDlgLayersSettings::RegisterForCanvases();
    CWDlgLayoutOptions::RegisterForCanvases();
    CWDlgInsertCell::RegisterForCanvases();
    CWDlgSelObjProps::RegisterForCanvases();
    RegisterDocumentDialogs();
    CWDlgGridOptions::RegisterForCanvases();
    CWDlgRulerOptions::RegisterForCanvases();
    CWDlgGoToLocation::RegisterForCanvases();

    LoadFillPatternTables();

    // Made before the settings store, because CreateConfig loads the recent-file list only into an
    // existing document manager.
    m_docManager = new CWDocManager;
    CreateConfig();
    // The templates register with the document manager, so they must come after it.
    RegisterDocTemplates();

    const int screenW = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int screenH = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    // Example: a 1920 x 1080 screen gives a 1536 x 864 frame.
    const wxSize size(static_cast<int>(0.8 * screenW), static_cast<int>(0.8 * screenH));
    auto* frame = new CWMainFrame(m_docManager, nullptr, wxID_ANY, "QVREdit", wxDefaultPosition,
                                  size, wxDEFAULT_FRAME_STYLE);
    frame->SetIcon(QvrLoadIconResource("MDI_ICN"));

    // Built after the frame and the document manager exist, since CreateMenus returns early
    // without either.
    CreateMenus(true);

    frame->CreateStatusBar(CWMainFrame::kStatusFields, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    // Negative widths are proportional shares, 3:1:2; on a 600-pixel bar the fields get 300, 100
    // and 200 pixels.
    const int widths[CWMainFrame::kStatusFields] = {-3, -1, -2};
    frame->SetStatusWidths(CWMainFrame::kStatusFields, widths);

    SetAccelerators(frame);

    frame->Centre(wxBOTH);
    frame->Show(true);
    SetTopWindow(frame);

    // The server starts last, once the frame that runs it is shown.
    ParseServerOption();
    return true;
}

int CWBrevnorApp::OnExit()
{
    // Saved first, because saving needs both the document manager and the settings store, and both
    // are deleted just below.
    SaveRecentFiles();
    delete m_config;  // flushes the per-user file
    m_config = nullptr;
    FreeFillPatternTables();
    delete m_docManager;  // and the templates and any documents still open
    m_docManager = nullptr;
    delete m_aboutBitmap;
    m_aboutBitmap = nullptr;
#ifdef QVR_HAVE_COORD_SCRATCH
    FreeCoordScratch();
#endif
    delete m_printData;
    m_printData = nullptr;
    delete m_pageSetupData;
    m_pageSetupData = nullptr;
    m_accelEntries.clear();
    wxApp::OnExit();
    return 0;
}

wxAppTraits* CWBrevnorApp::CreateTraits()
{
    return new CAppTraits;
}

void CWBrevnorApp::OnFatalException()
{
    QvrReportFatalSignalAndExit();
}

// Replaces the settings store and loads the recent-file list from it. Returns false, with nothing
// loaded, when no store can be created.
bool CWBrevnorApp::CreateConfig()
{
    delete m_config;
    m_config = QvrCreateConfigStore();
    if (!m_config)
        return false;
    if (m_docManager)
        m_docManager->FileHistoryLoad(*m_config);
    return true;
}

void CWBrevnorApp::SaveRecentFiles()
{
    if (m_docManager && m_config) {
        m_docManager->FileHistorySave(*m_config);
        m_config->Flush();
    }
}

// Five templates share one document class and one view class and differ only in filter and default
// extension; the two "*.*" entries default to gds and oas.
void CWBrevnorApp::RegisterDocTemplates()
{
    struct Entry {
        const char* description;
        const char* filter;
        const char* extension;
    };
    static const Entry kTemplates[] = {
        {"GDSII/OASIS/Layout", "*.gds", "gds"},
        {"GDSII/OASIS/Layout", "*.oas", "oas"},
        {"GZipped GDSII/OASIS/Layout", "*.gz", "gz"},
        {"GDSII/Layout", "*.*", "gds"},
        {"OASIS/Layout", "*.*", "oas"},
    };
    for (const Entry& t : kTemplates)
        new wxDocTemplate(m_docManager, t.description, t.filter, "", t.extension, "Drawing Doc",
                          "Drawing View", CLASSINFO(CWBrevnorDoc), CLASSINFO(CWBrevnorView),
                          wxTEMPLATE_VISIBLE);
}

// Returns null when there is no main frame to parent the child; otherwise the child is parented to
// it and given the chart icon.
CWBrDocMDIChildFrame* CWBrevnorApp::CreateChildFrame(wxDocument* doc, wxView* view)
{
    CWMainFrame* main = GetMainFrame();
    if (!main)
        return nullptr;
    auto* child = new CWBrDocMDIChildFrame(doc, view, main, wxID_ANY, "Child Frame",
                                           wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                                           "frame");
    child->SetIcon(QvrLoadIconResource("CHRT_ICN"));
    return child;
}

// Starts at argv[1], because QvrParseServerPort expects the arguments without the program name.
void CWBrevnorApp::ParseServerOption()
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    ParseServerOption(args);
}

void CWBrevnorApp::ParseServerOption(const std::vector<wxString>& args)
{
    const int port = QvrParseServerPort(args);
    CWMainFrame* frame = GetMainFrame();
    // A port of 0 means no valid "-svr" option was given, and no server starts; nothing starts
    // without a main frame either.
    if (frame && port > 0)
        frame->StartServer(port);
}

void CWBrevnorApp::LoadFillPatternTables()
{
#ifdef QVR_HAVE_FILL_PATTERNS
    LoadFillPatterns();
#endif
}

void CWBrevnorApp::FreeFillPatternTables()
{
#ifdef QVR_HAVE_FILL_PATTERNS
    FreeFillPatterns();
#endif
}
