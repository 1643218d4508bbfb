// The application's menus, their enabling and the accelerator table.
#include <wx/cmndata.h>
#include <wx/docview.h>

#include "app/appresources.h"
#include "app/commandids.h"
#include "app/configstore.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"

// Builds the five top menus and attaches them to the main frame. On the first build, or when no
// bar exists, it also makes the bar, the About bitmap and fresh print and page-setup data,
// replacing any earlier ones. A rebuild keeps the existing bar: DeleteMenus takes the old menus
// off it, and the new menus are appended to the same bar. The method ends with all document items
// disabled and the recent-file list set on the new File menu. It does nothing until both the
// document manager and the main frame exist.
void CWBrevnorApp::CreateMenus(bool firstBuild)
{
    CWMainFrame* frame = GetMainFrame();
    if (!m_docManager || !frame)
        return;

    // Only this branch allocates the bar and the print objects; a later rebuild reuses them, so
    // the page setup chosen by the user survives a menu rebuild.
    if (firstBuild || !m_menuBar) {
        m_menuBar = new CWMenuBar;
        delete m_aboutBitmap;
        m_aboutBitmap = new wxBitmap(QvrLoadBitmapResource("IDB_ABOUT_APP"));
        delete m_printData;
        m_printData = new wxPrintData;
        delete m_pageSetupData;
        m_pageSetupData = new wxPageSetupDialogData;
    } else {
        // A rebuild over menus that are still there would leave two of each.
        if (m_fileMenu)
            DeleteMenus();
        // Detaches the bar while its menus are replaced; it is attached again, with its new menus,
        // once they are appended.
        frame->SetMenuBar(nullptr);
    }

    m_fileMenu = new wxMenu;
    m_fileMenu->Append(wxID_NEW, "&New...", "New");
    m_fileMenu->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open");
    m_fileMenu->Append(ID_ADD_FILE, "&Add file...", "Add file");
    m_fileMenu->Append(ID_CLOSE_DOC, "&Close...", "Close");
    m_fileMenu->Append(ID_CLOSE_ALL, "Clo&se All...", "Close All");
    m_fileMenu->AppendSeparator();
    m_saveMenu = new wxMenu;
    m_saveMenu->Append(ID_SAVE_IMAGE, "Save As &Image...", "Save as Image");
    m_saveMenu->Append(ID_SAVE_FILE, "Save to File...", "Save to File");
    m_fileMenu->Append(ID_SAVE_MENU, "Save...", m_saveMenu, "Save");
    m_fileMenu->AppendSeparator();
    m_printingMenu = new wxMenu;
    m_printingMenu->Append(ID_PRINT_PREVIEW, "Pre&view", "Preview");
    m_printingMenu->Append(ID_PRINTER_SETUP, "Printer &Setup...", "Setup printer properties");
    m_printingMenu->Append(ID_PAGE_SETUP, "Page Set&up...", "Page setup");
    m_printingMenu->Append(ID_PRINT, "&Print...", "Print");
    m_fileMenu->Append(ID_PRINTING_MENU, "Printing...", m_printingMenu, "Printing");
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(wxID_EXIT, "E&xit", "Quit the program");

    m_editMenu = new wxMenu;
    m_editMenu->AppendSeparator();
    m_editMenu->Append(ID_EXTRACT_REGION, "E&xtract/Clip Region...", "Extract");
    m_editMenu->Append(ID_CLEAR_EXTRACT, "Clear E&xtract Band", "Clear Extract");
    m_editMenu->AppendSeparator();
    m_editMenu->AppendSeparator();
    m_editMenu->Append(ID_LAYOUT_OPTIONS, "&Layout Options...", "Layout Options");
    m_editMenu->AppendSeparator();

    m_viewMenu = new wxMenu;
    m_toolbarsMenu = new wxMenu;
    static const char* const kToolbarItems[] = {"File",          "Navigation", "Display", "Layers",
                                                "Drawing",       "Element Style", "Array View",
                                                "Grid",          "Ruler",      "Help"};
    // Ten names for ten consecutive ids from ID_TB_FILE; each starts checked, so adding a name
    // means growing the loop bound and the id range together.
    for (int i = 0; i < 10; ++i) {
        m_toolbarsMenu->AppendCheckItem(ID_TB_FILE + i, kToolbarItems[i], kToolbarItems[i]);
        m_toolbarsMenu->Check(ID_TB_FILE + i, true);
    }
    m_viewMenu->Append(ID_TOOLBARS_MENU, "Toolbars", m_toolbarsMenu, "Toolbars");
    m_viewMenu->AppendCheckItem(ID_STATUS_BAR, "Status bar", "");
    m_viewMenu->Check(ID_STATUS_BAR, true);
    m_viewMenu->AppendSeparator();
    m_viewMenu->Append(ID_REFRESH, "Refresh\tF5", "Refresh");
    m_viewMenu->AppendSeparator();
    m_drawingMenu = new wxMenu;
    m_drawingMenu->Append(ID_PAUSE_RESUME, "Pause/Resume\tF7", "Pause/Resume");
    m_drawingMenu->Append(ID_STOP_DRAWING, "Stop\tF8", "Stop");
    m_viewMenu->Append(ID_DRAWING_MENU, "Drawing", m_drawingMenu, "Drawing");
    m_viewMenu->AppendSeparator();
    m_navigationMenu = new wxMenu;
    // The radio order matters: EnableDocumentMenus walks ID_MODE_BROWSE through ID_MODE_RULER as a
    // range and uses the frame's mouse mode as an offset from ID_MODE_BROWSE.
    m_navigationMenu->AppendRadioItem(ID_MODE_BROWSE, "Browse", "Browse");
    m_navigationMenu->AppendRadioItem(ID_MODE_ZOOM_IN, "Zoom in", "Zoom in");
    m_navigationMenu->AppendRadioItem(ID_MODE_ZOOM_OUT, "Zoom out", "Zoom out");
    m_navigationMenu->AppendRadioItem(ID_MODE_PAN, "Pan", "Pan");
    m_navigationMenu->AppendRadioItem(ID_MODE_RULER, "Ruler", "Ruler");
    m_viewMenu->Append(ID_NAVIGATION_MENU, "Navigation", m_navigationMenu, "Navigation");
    m_viewMenu->Append(ID_GOTO, "Go To...", "Go To...");
    m_viewMenu->Append(ID_OVERLAY, "Overlay Structures", "Overlay Structures");
    m_viewMenu->AppendSeparator();
    m_zoomingMenu = new wxMenu;
    // The keys after the tab are only shown in the labels; the keys that act are set in
    // SetAccelerators and must be kept in step with them.
    m_zoomingMenu->Append(ID_ZOOM_IN, "Zoom In x2\tShift+z", "Zoom In");
    m_zoomingMenu->Append(ID_ZOOM_OUT, "Zoom Out x1/2\tz", "Zoom Out");
    m_zoomingMenu->Append(ID_FIT, "Fit to window\tf", "Fit to window");
    m_viewMenu->Append(ID_ZOOMING_MENU, "Zooming", m_zoomingMenu, "Zooming");
    m_viewMenu->AppendSeparator();
    m_viewMenu->AppendCheckItem(ID_FILL_OUTLINE, "Fill/Outline", "Fill/Outline");
    m_viewMenu->AppendCheckItem(ID_TEXT_ONOFF, "Text On/Off", "Text On/Off");
    m_viewMenu->Check(ID_TEXT_ONOFF, true);
    m_arrayModeMenu = new wxMenu;
    // Fill, Edges, Outline is the order UpdateViewMenuChecks maps from the array mode values 0, 1
    // and 2.
    m_arrayModeMenu->AppendRadioItem(ID_ARRAY_FILL, "Fill", "Fill");
    m_arrayModeMenu->AppendRadioItem(ID_ARRAY_EDGES, "Edges", "Edges");
    m_arrayModeMenu->AppendRadioItem(ID_ARRAY_OUTLINE, "Outline", "Outline");
    m_viewMenu->Append(ID_ARRAY_MODE_MENU, "Array mode", m_arrayModeMenu, "Array mode");
    m_viewMenu->AppendSeparator();
    m_rulersMenu = new wxMenu;
    m_rulersMenu->Append(ID_CLEAR_RULERS, "Clear All", "Clear All");
    m_rulersMenu->Append(ID_REMOVE_LAST_RULER, "Remove Last", "Remove Last");
    m_rulersMenu->Append(ID_RULER_OPTIONS, "Ruler Options", "Ruler Options");
    m_viewMenu->Append(ID_RULERS_MENU, "Rulers", m_rulersMenu, "Rulers");

    m_settingsMenu = new wxMenu;
    m_settingsMenu->Append(ID_LAYERS, "&Layers...\tCtrl+L", "Layers");
    m_settingsMenu->Append(ID_HIERARCHY, "&Hierarchy...\tCtrl+H", "Hierarchy");
    m_settingsMenu->Append(ID_STRUCTURES, "St&ructures...\tCtrl+R", "Structures");
    m_settingsMenu->AppendSeparator();
    m_settingsMenu->Append(ID_PREFERENCES, "Preferences", "Preferences");
    m_settingsMenu->Append(ID_3D_VIEW, "3D View.\tCtrl+3", "3D View");

    m_helpMenu = new wxMenu;
    m_helpMenu->Append(ID_SUPPORT, "Support...", "Support...");
    m_helpMenu->Append(ID_CHECK_UPGRADE, "Check for Upgrade", "Check for Upgrade");
    const wxString web = wxString::Format("%s on the Web", kQvrVendorName);
    m_helpMenu->Append(ID_WEB, web, web);
    m_helpMenu->AppendSeparator();
    const wxString about = wxString::Format("About   %s", kQvrAppName);
    // Made as an item rather than appended by id so the bitmap can be set before the item goes
    // into the menu; without a loaded bitmap the item has no image.
    auto* aboutItem = new wxMenuItem(m_helpMenu, ID_ABOUT, about, about);
    if (m_aboutBitmap && m_aboutBitmap->IsOk())
        aboutItem->SetBitmap(*m_aboutBitmap);
    m_helpMenu->Append(aboutItem);

    m_menuBar->Append(m_fileMenu, "&File");
    m_menuBar->Append(m_editMenu, "&Edit");
    m_menuBar->Append(m_viewMenu, "&View");
    m_menuBar->Append(m_settingsMenu, "Se&ttings");
    m_menuBar->Append(m_helpMenu, "&Help");

    frame->SetMenuBar(m_menuBar);

    // No document is open right after a build, so every document item starts disabled, whatever
    // state the old menus had.
    EnableDocumentMenus(false, frame);
    // The File menu is registered with the recent-file list first; the stored entries are then
    // added to it, below Exit.
    m_docManager->FileHistoryUseMenu(m_fileMenu);
    m_docManager->FileHistoryAddFilesToMenu(m_fileMenu);
}

// Undoes CreateMenus' menus. For each top menu still set, it finds the menu in the bar by pointer,
// removes it from the bar and deletes it. It then clears every menu pointer. Submenus are deleted
// along with the menu that holds them, so only their pointers are cleared here. The bar itself is
// kept. The method does nothing when the document manager or the main frame is missing.
void CWBrevnorApp::DeleteMenus()
{
    CWMainFrame* frame = GetMainFrame();
    if (!m_docManager || !frame)
        return;
    // The recent-file list keeps a pointer to the File menu: drop it before
    // the menu goes, or the next opened file is written into freed memory.
    if (m_fileMenu)
        m_docManager->FileHistoryRemoveMenu(m_fileMenu);
    wxMenu* const tops[] = {m_fileMenu, m_editMenu, m_viewMenu, m_settingsMenu, m_helpMenu};
    for (wxMenu* menu : tops) {
        if (!menu)
            continue;
        if (m_menuBar) {
            // Found by pointer, not by a fixed position, so a bar whose order or count differs
            // still loses the right menu; each menu sits in the bar at most once, hence the break.
            for (size_t i = 0; i < m_menuBar->GetMenuCount(); ++i) {
                if (m_menuBar->GetMenu(i) == menu) {
                    m_menuBar->Remove(i);
                    break;
                }
            }
        }
        delete menu;
    }
    // Nulls let EnableItem and the enabling methods skip menus that are gone instead of touching
    // freed ones.
    m_fileMenu = m_editMenu = m_saveMenu = m_printingMenu = m_viewMenu = m_settingsMenu = nullptr;
    m_toolbarsMenu = m_navigationMenu = m_drawingMenu = m_zoomingMenu = nullptr;
    m_arrayModeMenu = m_rulersMenu = m_helpMenu = nullptr;
}

// Builds the frame's key table from m_accelEntries, which is refilled on each call, so a second
// call replaces the table rather than adding to it.
void CWBrevnorApp::SetAccelerators(CWMainFrame* frame)
{
    if (!frame)
        return;
    // This toolkit matches accelerators against key presses (upper-case key
    // code plus modifiers), not typed characters: the typed "Z" is Shift+Z,
    // the typed "z" and "f" are Z and F without modifier.
    m_accelEntries = {
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'L', ID_LAYERS},
        {wxACCEL_CTRL, 'H', ID_HIERARCHY},
        {wxACCEL_CTRL, 'R', ID_STRUCTURES},
        {wxACCEL_NORMAL, WXK_F5, ID_REFRESH},
        {wxACCEL_NORMAL, 'F', ID_FIT},
        {wxACCEL_SHIFT, 'Z', ID_ZOOM_IN},
        {wxACCEL_NORMAL, 'Z', ID_ZOOM_OUT},
        {wxACCEL_NORMAL, WXK_F7, ID_PAUSE_RESUME},
        {wxACCEL_NORMAL, WXK_F8, ID_STOP_DRAWING},
        {wxACCEL_CTRL, '3', ID_3D_VIEW},
        {wxACCEL_SHIFT, 'T', ID_UNUSED_SHIFT_T},
    };
    // The table takes an int count, so the vector's size is narrowed here.
    wxAcceleratorTable table(static_cast<int>(m_accelEntries.size()), m_accelEntries.data());
    frame->SetAcceleratorTable(table);
}

// Enables or disables one item, and does nothing when the menu is null or has no item with this
// id; that lets callers run before the menus are built or after they are deleted.
void CWBrevnorApp::EnableItem(wxMenu* menu, int id, bool enable)
{
    if (menu && menu->FindItem(id))
        menu->Enable(id, enable);
}

// Switches every document-dependent item to one state. Items that work without a document stay as
// they are: New, Open, Exit, the toolbar and status-bar checks, and Preferences. Even when
// disabling, the method also checks the navigation radio item that matches the frame's current
// mouse mode.
void CWBrevnorApp::EnableDocumentMenus(bool enable, CWMainFrame* frame)
{
    for (int id : {ID_ADD_FILE, ID_CLOSE_DOC, ID_CLOSE_ALL, ID_SAVE_MENU, ID_PRINTING_MENU})
        EnableItem(m_fileMenu, id, enable);
    for (int id : {ID_SAVE_IMAGE, ID_SAVE_FILE})
        EnableItem(m_saveMenu, id, enable);
    for (int id : {ID_PRINT_PREVIEW, ID_PRINTER_SETUP, ID_PAGE_SETUP, ID_PRINT})
        EnableItem(m_printingMenu, id, enable);
    for (int id : {ID_LAYERS, ID_HIERARCHY, ID_STRUCTURES, ID_3D_VIEW})
        EnableItem(m_settingsMenu, id, enable);
    for (int id : {ID_REFRESH, ID_DRAWING_MENU, ID_NAVIGATION_MENU, ID_GOTO, ID_OVERLAY,
                   ID_ZOOMING_MENU, ID_FILL_OUTLINE, ID_TEXT_ONOFF, ID_ARRAY_MODE_MENU,
                   ID_RULERS_MENU})
        EnableItem(m_viewMenu, id, enable);
    for (int id : {ID_PAUSE_RESUME, ID_STOP_DRAWING})
        EnableItem(m_drawingMenu, id, enable);
    // Walks the five mode ids as a range, so they must stay consecutive.
    for (int id = ID_MODE_BROWSE; id <= ID_MODE_RULER; ++id)
        EnableItem(m_navigationMenu, id, enable);
    if (frame && m_navigationMenu) {
        const int mode = frame->GetMouseMode();
        // A mode outside the range leaves the radio selection unchanged. A mode inside it checks
        // the item at that offset from ID_MODE_BROWSE.
        if (mode >= MM_BROWSE && mode <= MM_RULER)
            m_navigationMenu->Check(ID_MODE_BROWSE + mode, true);
    }
    for (int id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT})
        EnableItem(m_zoomingMenu, id, enable);
    for (int id : {ID_ARRAY_FILL, ID_ARRAY_EDGES, ID_ARRAY_OUTLINE})
        EnableItem(m_arrayModeMenu, id, enable);
    for (int id : {ID_CLEAR_RULERS, ID_REMOVE_LAST_RULER, ID_RULER_OPTIONS})
        EnableItem(m_rulersMenu, id, enable);
    for (int id : {ID_EXTRACT_REGION, ID_CLEAR_EXTRACT, ID_LAYOUT_OPTIONS})
        EnableItem(m_editMenu, id, enable);
}

// Syncs the view menu's checks with the given drawing state. arrayMode 1 checks Edges and 2 checks
// Outline; any other value, including 0, negatives or 3, checks Fill.
void CWBrevnorApp::UpdateViewMenuChecks(int arrayMode, bool fillOutline, bool drawText)
{
    if (m_arrayModeMenu) {
        const int id = arrayMode == 1 ? ID_ARRAY_EDGES
                       : arrayMode == 2 ? ID_ARRAY_OUTLINE
                                        : ID_ARRAY_FILL;
        m_arrayModeMenu->Check(id, true);
    }
    if (m_viewMenu) {
        m_viewMenu->Check(ID_FILL_OUTLINE, fillOutline);
        m_viewMenu->Check(ID_TEXT_ONOFF, drawText);
    }
}

// While a drawing runs, Pause/Resume, Stop and their submenu entry are enabled, and the items that
// would change the document or the view are disabled. With drawing false, the reverse happens. Add
// file, New and Exit are left alone. Each submenu entry in View is switched only when its submenu
// exists, and nothing happens without a View menu.
void CWBrevnorApp::EnableMenusWhileDrawing(bool drawing)
{
    if (!m_viewMenu)
        return;
    if (m_drawingMenu) {
        EnableItem(m_drawingMenu, ID_PAUSE_RESUME, drawing);
        EnableItem(m_drawingMenu, ID_STOP_DRAWING, drawing);
        EnableItem(m_viewMenu, ID_DRAWING_MENU, drawing);
    }
    const bool idle = !drawing;
    // wxID_OPEN and the ID_ constants are different enum types, so they are cast to int to give
    // the braced list a single element type.
    for (int id : {static_cast<int>(wxID_OPEN), static_cast<int>(ID_CLOSE_DOC),
                   static_cast<int>(ID_CLOSE_ALL), static_cast<int>(ID_SAVE_MENU),
                   static_cast<int>(ID_PRINTING_MENU)})
        EnableItem(m_fileMenu, id, idle);
    for (int id : {ID_REFRESH, ID_FILL_OUTLINE, ID_TEXT_ONOFF})
        EnableItem(m_viewMenu, id, idle);
    if (m_navigationMenu)
        for (int id : {ID_NAVIGATION_MENU, ID_GOTO, ID_OVERLAY})
            EnableItem(m_viewMenu, id, idle);
    if (m_zoomingMenu)
        EnableItem(m_viewMenu, ID_ZOOMING_MENU, idle);
    if (m_arrayModeMenu)
        EnableItem(m_viewMenu, ID_ARRAY_MODE_MENU, idle);
    if (m_rulersMenu)
        EnableItem(m_viewMenu, ID_RULERS_MENU, idle);
    for (int id : {ID_LAYERS, ID_HIERARCHY, ID_STRUCTURES, ID_PREFERENCES})
        EnableItem(m_settingsMenu, id, idle);
}
