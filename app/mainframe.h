#pragma once
// The one main window: the MDI parent frame with the menus, the dockable tool
// bars, the layers panel pane, the status bar, the progress dialog, the mouse
// mode with its cursors and every display preference of the run.
#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/cursor.h>
#include <wx/docmdi.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

#include "app/commandids.h"
#include "database/layerstatus.h"

class CWBrevnorScrWindow;
class LayerStatus;
class wxComboBox;
class wxGrid;
class wxGridEvent;
class wxSlider;
class wxSocketEvent;
class wxStaticText;
class wxView;
class CDlgRemoteNotice;
class CRemoteServer;
class CWBrevnorDoc;
class CWXmlObj;
struct CRemotePreferences;
struct CRemoteReply;
struct CRemoteRequest;

// What the frame reads from an open Preferences sheet: its current, not yet
// applied choices win over the frame's own values.
class CLivePreferences {
public:
    virtual ~CLivePreferences() = default;
    virtual int GetTopStructureChoice() const = 0;
    virtual bool IsOnlyLoad() const = 0;
};

// Style of the load progress dialogs: everything but the skip button.
constexpr long kQvrProgressStyle = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE |
                                   wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                                   wxPD_REMAINING_TIME | wxPD_SMOOTH;

class CWMainFrame : public wxDocMDIParentFrame {
public:
    enum { kToolBarCount = 10, kCursorCount = 12, kStatusFields = 3, kDepthRangeAtStart = 20 };
    // Indexes of the tool bars.
    enum ToolBarIndex {
        TB_FILE, TB_NAVIG, TB_DISPLAY, TB_DRAWPRC, TB_VIEWSTY, TB_ARRVIEW, TB_GRID, TB_RULER,
        TB_HELP, TB_EDIT
    };

    CWMainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);
    ~CWMainFrame() override;

    // --- Display preferences (user-interface thread) ---
    void SetBgColour(const wxColour& c) { m_bgColour = c; }
    wxColour GetBgColour() const { return m_bgColour; }
    void SetAxisColour(const wxColour& c) { m_axisColour = c; }
    wxColour GetAxisColour() const { return m_axisColour; }
    void SetRulerColour(const wxColour& c) { m_rulerColour = c; }
    wxColour GetRulerColour() const { return m_rulerColour; }
    wxColour Get3DBgColour() const { return m_3dBgColour; }
    wxColour Get3DAxisColour() const { return m_3dAxisColour; }
    int GetTopStructureChoice() const;
    bool IsOnlyLoad() const;
    int GetMouseMode() const { return m_mouseMode; }
    bool IsBrowseMode() const { return m_mouseMode == MM_BROWSE; }
    bool IsZoomInMode() const { return m_mouseMode == MM_ZOOM_IN; }
    bool IsZoomOutMode() const { return m_mouseMode == MM_ZOOM_OUT; }
    bool IsZoomMode() const { return IsZoomInMode() || IsZoomOutMode(); }
    bool IsPanMode() const { return m_mouseMode == MM_PAN; }
    bool IsRulerMode() const { return m_mouseMode == MM_RULER; }
    // The cursor of the current mouse mode; the standard arrow for browse and
    // for any value without a cursor of its own.
    wxCursor GetModeCursor() const { return GetCursorForMode(m_mouseMode); }
    // The same for any mode, the canvas's effective modes 13 and 14 included.
    wxCursor GetCursorForMode(int mode) const;
    const wxCursor& GetCursorSlot(int index) const { return m_modeCursors[index]; }
    int GetHierarchyDepth() const { return m_hierarchyDepth; }
    // Pushes the background, ruler, axis and paint switches to every open canvas.
    void ApplyDisplaySettingsToViews();
    void SetCursorOnAllViews(const wxCursor& cursor);
    // A mode 0-12 with its cursor on every canvas, its tools and its Navigation
    // radio item; any other value sets browse. It also brings back the mode that an
    // extraction or a cell placement remembered.
    void SetMouseMode(int mode);
    // Modes 11 (place a cell) and 12 (extract region).
    void SetInsertCellMode() { SetMouseMode(MM_PLACE_CELL); }
    void SetExtractBandMode() { SetMouseMode(MM_EXTRACT_REGION); }
    // Navigation tools 1005-1009 and edit tools 1032-1037: exactly the current mode's
    // tool is pressed. With a canvas, the view-style tools follow its switches.
    void UpdateModeTools(CWBrevnorScrWindow* canvas = nullptr);
    // True when no element can be drawn now: no view ("Please load layout or start a
    // new."), no document, or no drawing layer.
    bool CannotDraw();
    // The text of the next text element, set by the Draw Text tool.
    const std::string& GetNextText() const { return m_nextText; }

    // --- Drawing state and the controls of the bars
    // While a drawing runs only Pause/Resume, Stop and the commands that change
    // neither the view nor the document stay available.
    void SetDrawingState(bool drawing);
    // After a document came or went (`going`: one that is being deleted). The
    // Pause and Stop tools are released; while another document still draws,
    // the tools and menus stay as its drawing has them.
    void UpdateToolsForDocuments(const wxDocument* going = nullptr);
    // Whether the canvas of an open document (other than `except`) draws.
    bool IsAnyDocumentDrawing(const wxDocument* except = nullptr) const;
    // The zoom as "%d%%" in the scale box, whose list keeps the last 16 (the first stays).
    void SetZoomPercent(double percent);
    void ClearZoomPercents();
    // Depth slider: range 1..n (n != 0), value and hierarchy depth, the depth text.
    void SetDepthRange(int n);
    void SetDepth(int n);
    void SetDepthValue(int n);
    int GetDepthValue() const;
    // The Depth control as at start, when no document is left to show.
    void ResetDepth();
    // The canvas of the current view, or null.
    CWBrevnorScrWindow* GetCurrentViewCanvas() const;
    // The open Preferences sheet (not owned; null when closed or never opened).
    void SetLivePreferences(CLivePreferences* sheet) { m_livePrefs = sheet; }

    // Fields the Preferences sheet, the grid commands and remote control
    // read and write directly.
    wxFont m_textFont;
    wxFont m_axisFont;
    wxFont m_rulerFont;
    wxWindow* m_currentCanvas = nullptr;  // of the view in front; not owned
    int m_topStructureChoice = 1;
    bool m_interactiveLoadSelection = true;
    bool m_onlyLoad = false;
    bool m_drawOrigin = true;
    bool m_drawAxis = true;
    bool m_skipScan = true;
    bool m_progressivePaint = true;
    bool m_drawGrid = false;
    float m_gridSpacing = 10.0f;
    int m_minFeatureSize = 10;
    float m_3dLight[3] = {0.0f, 1.0f, 0.0f};
    float m_3dHeightStep = 1.0f;
    bool m_3dTopBottomWire = true;
    bool m_3dSideWire = true;
    bool m_3dRotateAboutOrigin = false;
    bool m_3dShowAxis = true;
    bool m_xmlDebug = false;

    // --- Tool bars ---
    wxAuiManager& GetAuiManager() { return m_auiManager; }
    wxAuiToolBar* GetToolBar(ToolBarIndex i) const { return m_toolBars[i]; }
    // The bar holding tool `id`, null when no bar has it.
    wxAuiToolBar* FindToolBarOf(int id) const;
    wxComboBox* GetScaleCombo() const { return m_scaleCombo; }
    wxSlider* GetDepthSlider() const { return m_depthSlider; }
    wxStaticText* GetDepthText() const { return m_depthText; }
    wxPanel* GetLayersPanel() const { return m_layersPanel; }
    // Enables or disables the tools that need a document (never New, Open,
    // Help or the edit bar; Previous and Next only ever get disabled here).
    void EnableTools(bool enable);
    // Every document tool, Pause and Stop, the scale combo and the Depth slider off.
    void DisableAllTools();

    // --- Global layers panel (app/mainframe_layers.cpp) ---
    // Adds a default entry for the pair unless the panel has it; select: it
    // becomes the selected row.
    void AddGlobalLayer(int layer, int datatype, bool select);
    // The entry of the selected row, or null.
    LayerStatus* GetSelectedGlobalLayer() const;
    // The entry's settings (null: every entry's) go to the matching layers of
    // every open document; the canvases that changed redraw.
    void MergeGlobalLayers(const LayerStatus* entry);
    void ClearGlobalLayers();
    const LayerMap& GetGlobalLayers() const { return m_globalLayers; }
    wxGrid* GetGlobalLayersGrid() const { return m_layersGrid; }
    int GetSelectedGlobalLayerRow() const { return m_selectedLayerRow; }
    void ToggleGlobalLayerVisible(int row);
    void OnAddGlobalLayer(wxCommandEvent& event);
    void OnDeleteGlobalLayer(wxCommandEvent& event);
    void OnAllGlobalLayersVisible(wxCommandEvent& event);
    void OnAllGlobalLayersInvisible(wxCommandEvent& event);

    // --- Remote control (app/mainframe_remote.cpp) ---
    int GetServerPort() const { return m_serverPort; }
    // Listens for remote-control clients on `port` (0: a free port, as tests
    // use), replacing the listener there was.
    void StartServer(int port);
    // The port listened on; 0 when the server does not listen.
    int GetRemoteListenPort() const;
    CRemoteServer* GetRemoteServer() const { return m_remoteServer; }
    // The remote control's notice, null before the first one.
    CDlgRemoteNotice* GetRemoteNotice() const;
    // The newest fully opened document whose path is `name`, byte for byte.
    CWBrevnorDoc* FindDocByFileName(const std::string& name) const;
    // The first view of the newest such document that has one.
    wxView* FindViewByFileName(const std::string& name) const;
    // Closes the view's document with all its views.
    void CloseView(wxView* view);
    // Closes every document, the newest first.
    void OnCloseAll(wxCommandEvent& event);
    // Empties and hides the menu bar, or rebuilds and shows it.
    void ToggleMenuBar();
    bool IsMenuBarShown() const { return GetMenuBar() && !m_menuBarHidden; }

    // --- Menu bar and Window menu (app/mainframe_windowcmds.cpp) ---
    // Attaches the bar; unless the style suppresses it, the bar also takes the
    // frame's Window menu in front of Help where the toolkit shows none of its own.
    void SetMenuBar(wxMenuBar* bar) override;
    // The Window menu this frame put into its bar (which owns it), or null.
    wxMenu* GetTabWindowMenu() const { return m_tabWindowMenu; }
    // Keeps a menu bar that remote control hid hidden (the toolkit's tabbed
    // frame shows its bar again at every idle time).
    void OnInternalIdle() override;

    // --- Progress dialog (user-interface thread) ---
    void CreateProgressDialog(const wxString& title, const wxString& message, wxWindow* parent,
                              int maximum, long style = kQvrProgressStyle);
    void ShowProgressDialog(bool show);
    // True without a dialog; false exactly when the user pressed Cancel.
    bool UpdateProgress(int value);
    // After a Cancel: asks whether to go on. Yes resumes the dialog (true); No
    // destroys it (false). False without a dialog.
    bool AskResumeProgress();
    void DestroyProgressDialog();
    wxProgressDialog* GetProgressDialog() const { return m_progressDlg.get(); }

    // --- Status bar ---
    // Shows a copy of `text` in status field 0..2; nothing for a null text, a
    // field out of range or a frame without status bar. Safe from any thread:
    // off the user-interface thread the text is queued and shown there, in
    // the order the calls were made.
    void SetStatusMessage(const char* text, int field);
    void SetStatusMessage(const std::string& text, int field);
    void SetStatusMessage(const wxString& text, int field);
    // Sets a stock cursor on `window` (null: on every canvas); safe from any
    // thread in the same way. A window that is gone by then is skipped.
    void PostCursor(wxWindow* window, wxStockCursor cursor);

private:
    void InitState();
    void BuildToolBars();
    void BuildLayersPanel();
    void ShowStatusText(const wxString& text, int field);
    bool IsLiveWindow(const wxWindow* window) const;

    // Command handlers; those whose targets do not exist yet do nothing.
    void OnCommandStub(wxCommandEvent& event);
    void OnToolbarsMenu(wxCommandEvent& event);
    void OnStatusBar(wxCommandEvent& event);
    void OnDepth(wxScrollEvent& event);
    void SetBrowseMode(wxCommandEvent& event);
    void SetZoomInMode(wxCommandEvent& event);
    void SetZoomOutMode(wxCommandEvent& event);
    void SetPanMode(wxCommandEvent& event);
    void SetRulerMode(wxCommandEvent& event);
    void OnEditMode(wxCommandEvent& event);
    void OnInsertCell(wxCommandEvent& event);
    // Asks for the text of the next text element; false when it stays empty.
    bool AskText();
    void OnGridSetup(wxCommandEvent& event);
    void OnCoarseGrid(wxCommandEvent& event);
    void OnFinerGrid(wxCommandEvent& event);
    void OnGridOnOff(wxCommandEvent& event);
    // Commands that act on the current view's canvas (extract, dialogs, rulers).
    void OnCanvasCommand(wxCommandEvent& event);
    void OnRulerOptions(wxCommandEvent& event);
    // Sets a grid spacing; false (nothing changes) for one that is not a positive number.
    bool SetGridSpacing(double spacing);
    void OnGlobalLayerSelect(wxGridEvent& event);
    void OnGlobalLayerClick(wxGridEvent& event);
    void OnGlobalLayerProperties(wxCommandEvent& event);
    void SetAllGlobalLayersVisible(bool visible);
    // Window menu: cascade, tile, arrange, next, previous, as the toolkit does them.
    void OnWindowMenu(wxCommandEvent& event);
    // Takes the frame's own Window menu out of the bar and deletes it.
    void DropTabWindowMenu();
    // Each open canvas draws anew at its next size change (the menu bar came back).
    void RedrawCanvasesWhenResized();
    void OnCanvasResizedByBar(wxSizeEvent& event);

    // Remote control: socket events (ids 286, 287), one handler per command.
    void OnServerEvent(wxSocketEvent& event);
    void OnSocketEvent(wxSocketEvent& event);
    void RunRemoteRequest(const CRemoteRequest& request, CRemoteReply& reply);
    void TearDownRemote();
    void OnSockTest1(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockTest2(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockTest3(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockLoadFile(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetToolBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetToolBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetStatusBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetStatusBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetMenuBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetMenuBar(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockCloseView(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetPreferences(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetPreferences(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetLayers(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetLayers(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetStructures(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetZoomArea(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetZoomArea(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetActiveTopStructure(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetAppFrame(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetAppFrame(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockExitQVRV(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetHierarchy(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockGetXMLDebug(const CRemoteRequest& request, CRemoteReply& reply);
    void OnSockSetXMLDebug(const CRemoteRequest& request, CRemoteReply& reply);
    // The file name of a named request (27, 30-35, 40); empty after the
    // length-0 and no-name cases, which it answers itself.
    std::string ReadRequestFileName(const CRemoteRequest& request, CRemoteReply& reply, bool answers,
                                    const char* attention);
    // The common course of the named requests that answer a document (30,
    // 32-34, 40): `build` writes it for the document the name finds.
    using RemoteBuilder = std::function<void(const std::string& name, CWBrevnorDoc* doc, std::string& out)>;
    void AnswerNamed(const CRemoteRequest& request, CRemoteReply& reply, const char* attention,
                     const RemoteBuilder& build);
    void ShowRemoteNotice(const wxString& caption, const wxString& text);
    CRemotePreferences GetRemotePreferences() const;
    void SetRemotePreferences(const CRemotePreferences& prefs);
    void StopAllDrawings();

    wxCursor m_modeCursors[kCursorCount];
    CLivePreferences* m_livePrefs = nullptr;
    wxColour m_bgColour;
    wxColour m_axisColour;
    wxColour m_rulerColour;
    int m_mouseMode = MM_BROWSE;
    int m_hierarchyDepth = 0;
    wxAuiManager m_auiManager;
    wxAuiToolBar* m_toolBars[kToolBarCount] = {};
    wxPanel* m_layersPanel = nullptr;  // owned by the window tree
    wxGrid* m_layersGrid = nullptr;
    int m_selectedLayerRow = -1;
    LayerMap m_globalLayers;  // styles owned
    wxColour m_3dAxisColour;
    wxColour m_3dBgColour;
    std::string m_nextText;
    wxComboBox* m_scaleCombo = nullptr;
    wxStaticText* m_depthText = nullptr;
    wxSlider* m_depthSlider = nullptr;
    // Weak: a dialog parented to another window goes with that window.
    wxWeakRef<wxProgressDialog> m_progressDlg;
    int m_serverPort = -1;
    CRemoteServer* m_remoteServer = nullptr;  // owned
    CWXmlObj* m_xmlObj = nullptr;             // owned; made when the server listens
    wxWeakRef<wxWindow> m_remoteNotice;       // a child of the frame
    bool m_menuBarHidden = false;             // emptied and hidden by remote control
    wxMenu* m_tabWindowMenu = nullptr;        // owned by the menu bar holding it

    wxDECLARE_CLASS(CWMainFrame);
    wxDECLARE_EVENT_TABLE();
};

// The one main frame; null before the application created it and after it is gone.
CWMainFrame* GetMainFrame();
