/*
 * Builds the application's single MDI parent frame and keeps a global pointer to it for
 * GetMainFrame. The constructor records that pointer first, fills defaults through InitState,
 * gives the frame to the AUI manager, then builds the tool bars and binds the command groups. The
 * destructor undoes this and clears the pointer only if it still points here. Status texts and
 * cursors may be requested from any thread; off the main thread the work is queued with CallAfter
 * and runs on the user-interface thread.
 */
#include "app/mainframe.h"

#include <wx/settings.h>
#include <wx/statusbr.h>

#include "app/appresources.h"
#include "app/mainframe_3d.h"
#include "app/mainframe_help.h"
#include "app/mainframe_filecmds.h"
#include "app/mainframe_preferences.h"
#include "database/dbutils.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"

namespace {
CWMainFrame* g_mainFrame = nullptr;
}

CWMainFrame* GetMainFrame() { return g_mainFrame; }

wxIMPLEMENT_CLASS(CWMainFrame, wxDocMDIParentFrame);

CWMainFrame::CWMainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id,
                         const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxDocMDIParentFrame(manager, parent, id, title, pos, size, style, "myFrame"),
      m_auiManager(nullptr, wxAUI_MGR_DEFAULT)
{
    // Set first, so any code reached from the steps below that calls GetMainFrame already finds
    // this frame.
    g_mainFrame = this;
    InitState();
    m_auiManager.SetManagedWindow(this);
    BuildToolBars();
    Bind3DCommands(this);
    BindPreferencesCommand(this);
    BindHelpCommands(this);
    BindFileCommands(this);
    Bind(wxEVT_MENU, &CWMainFrame::OnWindowMenu, this, wxID_MDI_WINDOW_FIRST, wxID_MDI_WINDOW_LAST);
}

CWMainFrame::~CWMainFrame()
{
    // Remote control, the progress dialog and the global layers are torn down while the frame
    // still exists. UnInit then detaches the AUI manager before the window goes.
    TearDownRemote();
    DestroyProgressDialog();
    ClearGlobalLayers();
    m_auiManager.UnInit();
    // The menus remote control took out of the hidden bar belong to no bar:
    // they would outlive the frame.
    if (m_menuBarHidden)
        wxGetApp().DeleteMenus();
    // Cleared only when it still points here, so a newer frame that registered itself is not lost.
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

void CWMainFrame::InitState()
{
    // Twelve slots, matching kCursorCount. GetCursorForMode picks among them per mode and never
    // returns slots 4 and 9.
    m_modeCursors[0] = wxCursor(wxCURSOR_HAND);
    m_modeCursors[1] = QvrLoadCursorResource("WXCURSOR_MAGNIFIER");
    m_modeCursors[2] = wxCursor(wxCURSOR_PENCIL);
    m_modeCursors[3] = QvrLoadCursorResource("CURSOR_SELOBJECT");
    m_modeCursors[4] = QvrLoadCursorResource("CURSOR_SEL_OBJ_INSIDE_STAGE");
    m_modeCursors[5] = QvrLoadCursorResource("CURSOR_MOVECORNER");
    m_modeCursors[6] = QvrLoadCursorResource("CURSOR_DRAWPOLY");
    m_modeCursors[7] = QvrLoadCursorResource("CURSOR_MYCROSS");
    m_modeCursors[8] = wxCursor(wxCURSOR_IBEAM);
    m_modeCursors[9] = wxCursor(wxCURSOR_SIZING);
    m_modeCursors[10] = QvrLoadCursorResource("CURSOR_MOVECORNER_PLUS");
    m_modeCursors[11] = QvrLoadCursorResource("CURSOR_MOVECORNER_MINUS");

    // Axis and ruler start with the same system GUI font as the text.
    m_textFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_axisFont = m_textFont;
    m_rulerFont = m_textFont;
    m_currentCanvas = nullptr;
    m_livePrefs = nullptr;
    m_topStructureChoice = 1;
    m_bgColour = wxColour(192, 192, 192);
    m_axisColour = wxColour(0, 0, 128);
    m_rulerColour = wxColour(255, 0, 0);
    m_interactiveLoadSelection = true;
    m_onlyLoad = false;
    m_drawOrigin = true;
    m_drawAxis = true;
    m_skipScan = true;
    m_progressivePaint = true;
    m_drawGrid = false;
    m_gridSpacing = 10.0f;
    m_minFeatureSize = 10;
    m_mouseMode = MM_BROWSE;
    m_hierarchyDepth = 0;
    m_selectedLayerRow = -1;
    m_3dLight[0] = 0.0f;
    m_3dLight[1] = 1.0f;
    m_3dLight[2] = 0.0f;
    m_3dHeightStep = 1.0f;
    m_3dTopBottomWire = true;
    m_3dSideWire = true;
    m_3dRotateAboutOrigin = false;
    m_3dShowAxis = true;
    m_3dAxisColour = wxColour(255, 255, 255);
    m_3dBgColour = wxColour(0, 0, 0);
    m_serverPort = -1;
    m_xmlDebug = false;
}

int CWMainFrame::GetTopStructureChoice() const
{
    // The sheet is consulted only while SetLivePreferences holds one. Once it is reset to null,
    // the frame's own fields answer again.
    return m_livePrefs ? m_livePrefs->GetTopStructureChoice() : m_topStructureChoice;
}

bool CWMainFrame::IsOnlyLoad() const
{
    return m_livePrefs ? m_livePrefs->IsOnlyLoad() : m_onlyLoad;
}

wxCursor CWMainFrame::GetCursorForMode(int mode) const
{
    // Several modes share a cursor: both zooms get the magnifier, ruler and region extraction the
    // cross, rectangle and polygon the polygon cursor, and path and cell placement the pencil.
    switch (mode) {
    case MM_ZOOM_IN:
    case MM_ZOOM_OUT: return m_modeCursors[1];
    case MM_PAN: return m_modeCursors[0];
    case MM_RULER:
    case MM_EXTRACT_REGION: return m_modeCursors[7];
    case MM_SELECT_OBJECTS: return m_modeCursors[3];
    case MM_MOVE_CORNER: return m_modeCursors[5];
    case MM_DRAW_RECTANGLE:
    case MM_DRAW_POLYGON: return m_modeCursors[6];
    case MM_DRAW_PATH:
    case MM_PLACE_CELL: return m_modeCursors[2];
    case MM_DRAW_TEXT: return m_modeCursors[8];
    case MM_MOVE_CORNER_SHIFT: return m_modeCursors[10];
    case MM_MOVE_CORNER_CTRL: return m_modeCursors[11];
    default: return wxCursor(wxCURSOR_ARROW);
    }
}

void CWMainFrame::ApplyDisplaySettingsToViews()
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    // Only each document's first view is checked, and only a CWBrevnorView with a canvas receives
    // the settings.
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        auto* view = dynamic_cast<CWBrevnorView*>(doc->GetFirstView());
        CWBrevnorScrWindow* canvas = view ? view->GetCanvas() : nullptr;
        if (canvas)
            canvas->ApplyDisplaySettings(m_bgColour, m_rulerColour, m_drawAxis, m_progressivePaint);
    }
}

void CWMainFrame::SetCursorOnAllViews(const wxCursor& cursor)
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        auto* view = dynamic_cast<CWBrevnorView*>(doc->GetFirstView());
        if (wxWindow* canvas = view ? view->GetCanvasWindow() : nullptr)
            canvas->SetCursor(cursor);
    }
}

void CWMainFrame::SetStatusMessage(const char* text, int field)
{
    if (!text)
        return;
    // Texts carry names from the files: no byte of them may be lost.
    SetStatusMessage(TextFromBytes(text), field);
}

void CWMainFrame::SetStatusMessage(const std::string& text, int field)
{
    // Goes through the const char* overload, so an embedded null byte ends the text there.
    SetStatusMessage(text.c_str(), field);
}

void CWMainFrame::SetStatusMessage(const wxString& text, int field)
{
    // Fields outside 0..2 are dropped before any thread check.
    if (field < 0 || field >= kStatusFields)
        return;
    if (wxThread::IsMain()) {
        ShowStatusText(text, field);
        return;
    }
    // From a worker: the copy travels through the frame's event queue, which
    // keeps the order of the calls.
    const std::string copy(text.utf8_str());
    CallAfter([this, copy, field] { ShowStatusText(wxString::FromUTF8(copy.c_str()), field); });
}

void CWMainFrame::ShowStatusText(const wxString& text, int field)
{
    wxStatusBar* bar = GetStatusBar();
    // The bar may have fewer fields than kStatusFields; such fields are skipped.
    if (bar && field < bar->GetFieldsCount())
        bar->SetStatusText(text, field);
}

void CWMainFrame::PostCursor(wxWindow* window, wxStockCursor cursor)
{
    // Captures the stock cursor id rather than a wxCursor object.
    auto apply = [this, window, cursor] {
        // Cursor objects are made here, on the user-interface thread.
        if (!window) {
            SetCursorOnAllViews(wxCursor(cursor));
        } else if (IsLiveWindow(window)) {
            window->SetCursor(wxCursor(cursor));
        }
    };
    if (wxThread::IsMain())
        apply();
    else
        CallAfter(apply);
}

bool CWMainFrame::IsLiveWindow(const wxWindow* window) const
{
    // Compares addresses only: the window may have been destroyed meanwhile.
    std::vector<const wxWindow*> todo{this};
    // Walks depth first over the frame and all its descendants with an explicit stack. The result
    // is true only if the address matches one of them.
    while (!todo.empty()) {
        const wxWindow* w = todo.back();
        todo.pop_back();
        if (w == window)
            return true;
        for (const wxWindow* child : w->GetChildren())
            todo.push_back(child);
    }
    return false;
}
