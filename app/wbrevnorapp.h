#pragma once
// The application object: owns what lives as long as the program (document
// manager and templates, configuration store with the recent-file list,
// menus and accelerators, print settings, the list of running drawing
// threads with its lock) and creates the one main frame.
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/thread.h>

class wxConfigBase;
class wxDocManager;
class wxDocument;
class wxPageSetupDialogData;
class wxPrintData;
class wxView;
class CWBrDocMDIChildFrame;
class CWMainFrame;
class CWUlventThd;

// The program's menu bar: the toolkit's, under a name of its own.
class CWMenuBar : public wxMenuBar {
public:
    CWMenuBar() = default;
};

class CWBrevnorApp : public wxApp {
public:
    CWBrevnorApp();
    ~CWBrevnorApp() override;

    bool OnInit() override;
    int OnExit() override;
    // Writes the signal's text to stderr and ends the process with code 3;
    // runs inside a signal handler, so it opens no dialog.
    void OnFatalException() override;
    // The toolkit's traits, whose default log is the program's message log.
    wxAppTraits* CreateTraits() override;

    wxDocManager* GetDocManager() const { return m_docManager; }
    wxConfigBase* GetConfig() const { return m_config; }
    // Replaces the configuration store and loads the recent-file list from it.
    bool CreateConfig();
    // Writes the recent-file list into the configuration store.
    void SaveRecentFiles();

    // The child window of a new view, titled "Child Frame", with icon "CHRT_ICN".
    CWBrDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view);

    // Reads "-svr [port]" from the command line and gives a valid port to the main frame.
    void ParseServerOption();
    void ParseServerOption(const std::vector<wxString>& args);

    // --- Menus and accelerators ---
    // Builds the five menus and attaches the bar to the main frame. With
    // `firstBuild` false the existing bar is refilled and attached again.
    void CreateMenus(bool firstBuild);
    // Deletes the File, Edit, View, Settings and Help menus; does nothing
    // unless both the document manager and the main frame exist.
    void DeleteMenus();
    void SetAccelerators(CWMainFrame* frame);
    const std::vector<wxAcceleratorEntry>& GetAcceleratorEntries() const { return m_accelEntries; }
    // Items that need an open document; with a frame also the Navigation
    // radio item of its mouse mode (0-4).
    void EnableDocumentMenus(bool enable, CWMainFrame* frame);
    // Ticks of the array-mode radio items (0 fill, 1 edges, 2 outline) and of
    // Fill/Outline and Text On/Off, as a canvas reports them.
    void UpdateViewMenuChecks(int arrayMode, bool fillOutline, bool drawText);
    // Pause/Resume and Stop on while a drawing runs, the items that change the
    // view or the document off; the reverse when it ends.
    void EnableMenusWhileDrawing(bool drawing);

    CWMenuBar* GetMenuBar() const { return m_menuBar; }
    wxMenu* GetFileMenu() const { return m_fileMenu; }
    wxMenu* GetEditMenu() const { return m_editMenu; }
    wxMenu* GetSaveMenu() const { return m_saveMenu; }
    wxMenu* GetPrintingMenu() const { return m_printingMenu; }
    wxMenu* GetViewMenu() const { return m_viewMenu; }
    wxMenu* GetSettingsMenu() const { return m_settingsMenu; }
    wxMenu* GetToolbarsMenu() const { return m_toolbarsMenu; }
    wxMenu* GetNavigationMenu() const { return m_navigationMenu; }
    wxMenu* GetDrawingMenu() const { return m_drawingMenu; }
    wxMenu* GetZoomingMenu() const { return m_zoomingMenu; }
    wxMenu* GetArrayModeMenu() const { return m_arrayModeMenu; }
    wxMenu* GetRulersMenu() const { return m_rulersMenu; }
    wxMenu* GetHelpMenu() const { return m_helpMenu; }

    wxPrintData* GetPrintData() const { return m_printData; }
    wxPageSetupDialogData* GetPageSetupData() const { return m_pageSetupData; }

    // --- Drawing threads ---
    // Guards the list of running drawing threads, a thread's end and Pause/Resume.
    wxCriticalSection& GetThreadLock() { return m_threadLock; }
    // Callers hold the thread lock.
    std::vector<CWUlventThd*>& GetDrawingThreads() { return m_drawThreads; }

    // Structure names chosen for the load in progress (bytes, as in the files).
    std::vector<std::string>& GetChosenNames() { return m_chosenNames; }

private:
    void LoadFillPatternTables();
    void FreeFillPatternTables();
    void RegisterDocTemplates();
    void EnableItem(wxMenu* menu, int id, bool enable);

    std::vector<CWUlventThd*> m_drawThreads;
    wxCriticalSection m_threadLock;
    wxDocManager* m_docManager = nullptr;
    std::vector<wxAcceleratorEntry> m_accelEntries;
    std::vector<std::string> m_chosenNames;
    wxConfigBase* m_config = nullptr;
    wxMenu* m_fileMenu = nullptr;
    wxMenu* m_editMenu = nullptr;
    wxMenu* m_saveMenu = nullptr;
    wxMenu* m_printingMenu = nullptr;
    wxMenu* m_viewMenu = nullptr;
    wxMenu* m_settingsMenu = nullptr;
    wxMenu* m_toolbarsMenu = nullptr;
    wxMenu* m_navigationMenu = nullptr;
    wxMenu* m_drawingMenu = nullptr;
    wxMenu* m_zoomingMenu = nullptr;
    wxMenu* m_arrayModeMenu = nullptr;
    wxMenu* m_rulersMenu = nullptr;
    wxMenu* m_helpMenu = nullptr;
    wxBitmap* m_aboutBitmap = nullptr;
    CWMenuBar* m_menuBar = nullptr;
    wxPrintData* m_printData = nullptr;
    wxPageSetupDialogData* m_pageSetupData = nullptr;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CWBrevnorApp);
