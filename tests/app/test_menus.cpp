/*
 * Checks the menu bar the application builds for the main frame. It covers the order and titles of
 * the six menus, every item of each menu and submenu (id, label with mnemonic and accelerator
 * text, kind, help and tick), and which commands are on with and without a document and while
 * drawing. ExpectItems compares the front of a menu against an ordered list of Item rows. The app
 * holds the menu pointers that every test reads, so DeleteMenus must be followed by CreateMenus
 * before any getter is used again. The Window menu test opens two layouts and steps through their
 * tabs.
 */
#include <gtest/gtest.h>

#include <wx/menu.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"

namespace {

class MenuTest : public qvrtest::GuiTest {};

// The id that marks a separator row in an expected list. For such a row only IsSeparator is
// checked.
constexpr int SEP = -1;

// One expected menu row. For a separator only id is looked at. For other rows the label holds the
// raw text, including & and the tab before the accelerator.
struct Item {
    int id;  // SEP for a separator
    const char* label;
    wxItemKind kind;  // wxITEM_NORMAL also for submenu entries
    const char* help;
    // Compared only when kind is wxITEM_CHECK or wxITEM_RADIO, and ignored for every other kind.
    bool checked;
};

// Every item of `menu` in order: id, label (with mnemonic and key text), kind, help, tick.
void ExpectItems(wxMenu* menu, std::initializer_list<Item> expected)
{
    // ASSERT in a void helper returns from the helper only, so the calling test goes on with its
    // next check.
    ASSERT_NE(menu, nullptr);
    const wxMenuItemList& items = menu->GetMenuItems();
    std::vector<Item> want(expected);
    // A shorter menu fails here. A longer one passes, because only the first want.size() items are
    // compared, so trailing items such as recent files after Exit are allowed.
    ASSERT_GE(items.GetCount(), want.size());
    size_t i = 0;
    for (wxMenuItem* item : items) {
        // Stops once every expected row is used, leaving any further items unchecked.
        if (i == want.size())
            break;
        const Item& w = want[i++];
        // i is already incremented, so the trace is 1-based: the first item is reported as "item
        // 1".
        SCOPED_TRACE(testing::Message() << "item " << i << " of menu, expected id " << w.id);
        if (w.id == SEP) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(item->GetId(), w.id);
        // GetItemLabel returns the raw label, so "&Open...\tCtrl+O" must match the mnemonic and
        // the accelerator exactly.
        EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(w.label));
        EXPECT_EQ(item->GetKind(), w.kind);
        EXPECT_EQ(item->GetHelp(), wxString::FromUTF8(w.help));
        // Submenu holders are given as wxITEM_NORMAL rows, so their tick is never compared.
        if (w.kind == wxITEM_CHECK || w.kind == wxITEM_RADIO) {
            EXPECT_EQ(item->IsChecked(), w.checked);
        }
    }
}

}  // namespace

// The program's five menus, and the frame's Window menu in front of Help.
TEST_F(MenuTest, MenuBarHoldsTheFiveMenusInOrder)
{
    wxMenuBar* bar = GetMainFrame()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The frame's bar and the app's bar are one object, so the app's menu getters describe what
    // the frame shows.
    EXPECT_EQ(bar, wxGetApp().GetMenuBar());
    // Six menus: the app's five plus the frame's Window menu, which sits at index 4, in front of
    // Help at 5.
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    const char* const titles[] = {"&File", "&Edit", "&View", "Se&ttings", "&Window", "&Help"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    EXPECT_EQ(bar->GetMenu(0), wxGetApp().GetFileMenu());
    EXPECT_EQ(bar->GetMenu(4), GetMainFrame()->GetTabWindowMenu());
    EXPECT_EQ(bar->GetMenu(5), wxGetApp().GetHelpMenu());
}

TEST_F(MenuTest, FileMenuItems)
{
    CWBrevnorApp& app = wxGetApp();
    ExpectItems(app.GetFileMenu(), {
        {wxID_NEW, "&New...", wxITEM_NORMAL, "New", false},
        {wxID_OPEN, "&Open...\tCtrl+O", wxITEM_NORMAL, "Open", false},
        {ID_ADD_FILE, "&Add file...", wxITEM_NORMAL, "Add file", false},
        {ID_CLOSE_DOC, "&Close...", wxITEM_NORMAL, "Close", false},
        {ID_CLOSE_ALL, "Clo&se All...", wxITEM_NORMAL, "Close All", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_SAVE_MENU, "Save...", wxITEM_NORMAL, "Save", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_PRINTING_MENU, "Printing...", wxITEM_NORMAL, "Printing", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {wxID_EXIT, "E&xit", wxITEM_NORMAL, "Quit the program", false},
    });
    // Save and Printing are submenu holders. The item found by id must carry the very menu objects
    // the app returns, not copies.
    EXPECT_EQ(app.GetFileMenu()->FindItem(ID_SAVE_MENU)->GetSubMenu(), app.GetSaveMenu());
    EXPECT_EQ(app.GetFileMenu()->FindItem(ID_PRINTING_MENU)->GetSubMenu(), app.GetPrintingMenu());
    ExpectItems(app.GetSaveMenu(), {
        {ID_SAVE_IMAGE, "Save As &Image...", wxITEM_NORMAL, "Save as Image", false},
        {ID_SAVE_FILE, "Save to File...", wxITEM_NORMAL, "Save to File", false},
    });
    ExpectItems(app.GetPrintingMenu(), {
        {ID_PRINT_PREVIEW, "Pre&view", wxITEM_NORMAL, "Preview", false},
        {ID_PRINTER_SETUP, "Printer &Setup...", wxITEM_NORMAL, "Setup printer properties", false},
        {ID_PAGE_SETUP, "Page Set&up...", wxITEM_NORMAL, "Page setup", false},
        {ID_PRINT, "&Print...", wxITEM_NORMAL, "Print", false},
    });
}

TEST_F(MenuTest, EditMenuItems)
{
    wxMenu* edit = wxGetApp().GetEditMenu();
    // The Edit menu starts with a separator and has two separators in a row, so the rows must keep
    // that exact order.
    ExpectItems(edit, {
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_EXTRACT_REGION, "E&xtract/Clip Region...", wxITEM_NORMAL, "Extract", false},
        {ID_CLEAR_EXTRACT, "Clear E&xtract Band", wxITEM_NORMAL, "Clear Extract", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_LAYOUT_OPTIONS, "&Layout Options...", wxITEM_NORMAL, "Layout Options", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
    });
    // An exact count, because ExpectItems alone would accept extra items after the seventh.
    EXPECT_EQ(edit->GetMenuItemCount(), 7u);
}

TEST_F(MenuTest, ViewMenuItems)
{
    CWBrevnorApp& app = wxGetApp();
    // At start, Status bar is ticked and has no help text, Text On/Off is ticked and Fill/Outline
    // is not.
    ExpectItems(app.GetViewMenu(), {
        {ID_TOOLBARS_MENU, "Toolbars", wxITEM_NORMAL, "Toolbars", false},
        {ID_STATUS_BAR, "Status bar", wxITEM_CHECK, "", true},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_REFRESH, "Refresh\tF5", wxITEM_NORMAL, "Refresh", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_DRAWING_MENU, "Drawing", wxITEM_NORMAL, "Drawing", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_NAVIGATION_MENU, "Navigation", wxITEM_NORMAL, "Navigation", false},
        {ID_GOTO, "Go To...", wxITEM_NORMAL, "Go To...", false},
        {ID_OVERLAY, "Overlay Structures", wxITEM_NORMAL, "Overlay Structures", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_ZOOMING_MENU, "Zooming", wxITEM_NORMAL, "Zooming", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_FILL_OUTLINE, "Fill/Outline", wxITEM_CHECK, "Fill/Outline", false},
        {ID_TEXT_ONOFF, "Text On/Off", wxITEM_CHECK, "Text On/Off", true},
        {ID_ARRAY_MODE_MENU, "Array mode", wxITEM_NORMAL, "Array mode", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_RULERS_MENU, "Rulers", wxITEM_NORMAL, "Rulers", false},
    });
    // All ten toolbars start shown, so every toolbar entry is ticked.
    ExpectItems(app.GetToolbarsMenu(), {
        {ID_TB_FILE, "File", wxITEM_CHECK, "File", true},
        {ID_TB_NAVIGATION, "Navigation", wxITEM_CHECK, "Navigation", true},
        {ID_TB_DISPLAY, "Display", wxITEM_CHECK, "Display", true},
        {ID_TB_LAYERS, "Layers", wxITEM_CHECK, "Layers", true},
        {ID_TB_DRAWING, "Drawing", wxITEM_CHECK, "Drawing", true},
        {ID_TB_ELEMENT_STYLE, "Element Style", wxITEM_CHECK, "Element Style", true},
        {ID_TB_ARRAY_VIEW, "Array View", wxITEM_CHECK, "Array View", true},
        {ID_TB_GRID, "Grid", wxITEM_CHECK, "Grid", true},
        {ID_TB_RULER, "Ruler", wxITEM_CHECK, "Ruler", true},
        {ID_TB_HELP, "Help", wxITEM_CHECK, "Help", true},
    });
    ExpectItems(app.GetDrawingMenu(), {
        {ID_PAUSE_RESUME, "Pause/Resume\tF7", wxITEM_NORMAL, "Pause/Resume", false},
        {ID_STOP_DRAWING, "Stop\tF8", wxITEM_NORMAL, "Stop", false},
    });
    // The radio group starts on Browse, matching the frame's start mode MM_BROWSE.
    ExpectItems(app.GetNavigationMenu(), {
        {ID_MODE_BROWSE, "Browse", wxITEM_RADIO, "Browse", true},
        {ID_MODE_ZOOM_IN, "Zoom in", wxITEM_RADIO, "Zoom in", false},
        {ID_MODE_ZOOM_OUT, "Zoom out", wxITEM_RADIO, "Zoom out", false},
        {ID_MODE_PAN, "Pan", wxITEM_RADIO, "Pan", false},
        {ID_MODE_RULER, "Ruler", wxITEM_RADIO, "Ruler", false},
    });
    // Single-key accelerators: Shift+z zooms in, z zooms out and f fits.
    ExpectItems(app.GetZoomingMenu(), {
        {ID_ZOOM_IN, "Zoom In x2\tShift+z", wxITEM_NORMAL, "Zoom In", false},
        {ID_ZOOM_OUT, "Zoom Out x1/2\tz", wxITEM_NORMAL, "Zoom Out", false},
        {ID_FIT, "Fit to window\tf", wxITEM_NORMAL, "Fit to window", false},
    });
    // Fill is the first and ticked array-mode radio item.
    ExpectItems(app.GetArrayModeMenu(), {
        {ID_ARRAY_FILL, "Fill", wxITEM_RADIO, "Fill", true},
        {ID_ARRAY_EDGES, "Edges", wxITEM_RADIO, "Edges", false},
        {ID_ARRAY_OUTLINE, "Outline", wxITEM_RADIO, "Outline", false},
    });
    ExpectItems(app.GetRulersMenu(), {
        {ID_CLEAR_RULERS, "Clear All", wxITEM_NORMAL, "Clear All", false},
        {ID_REMOVE_LAST_RULER, "Remove Last", wxITEM_NORMAL, "Remove Last", false},
        {ID_RULER_OPTIONS, "Ruler Options", wxITEM_NORMAL, "Ruler Options", false},
    });
}

TEST_F(MenuTest, SettingsAndHelpMenuItems)
{
    CWBrevnorApp& app = wxGetApp();
    // Only the first three Settings items carry a Ctrl accelerator. Preferences has neither a
    // mnemonic nor an accelerator.
    ExpectItems(app.GetSettingsMenu(), {
        {ID_LAYERS, "&Layers...\tCtrl+L", wxITEM_NORMAL, "Layers", false},
        {ID_HIERARCHY, "&Hierarchy...\tCtrl+H", wxITEM_NORMAL, "Hierarchy", false},
        {ID_STRUCTURES, "St&ructures...\tCtrl+R", wxITEM_NORMAL, "Structures", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_PREFERENCES, "Preferences", wxITEM_NORMAL, "Preferences", false},
        {ID_3D_VIEW, "3D View.\tCtrl+3", wxITEM_NORMAL, "3D View", false},
    });
    ExpectItems(app.GetHelpMenu(), {
        {ID_SUPPORT, "Support...", wxITEM_NORMAL, "Support...", false},
        {ID_CHECK_UPGRADE, "Check for Upgrade", wxITEM_NORMAL, "Check for Upgrade", false},
        {ID_WEB, "Korvanex on the Web", wxITEM_NORMAL, "Korvanex on the Web", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {ID_ABOUT, "About   QVREdit", wxITEM_NORMAL, "About   QVREdit", false},
    });
    // The About item carries a bitmap as well as a label.
    EXPECT_TRUE(app.GetHelpMenu()->FindItem(ID_ABOUT)->GetBitmap().IsOk());
}

// The toolkit's Window menu, with its ids. On the tabbed frame Next and Previous
// step through the tabs; cascading, tiling and arranging leave them as they are.
class WindowMenuTest : public qvrtest::FrameTest {};

TEST_F(WindowMenuTest, StepsThroughTheTabs)
{
    // These items come from the toolkit, so every help text is empty.
    ExpectItems(frame->GetTabWindowMenu(), {
        {wxID_MDI_WINDOW_CASCADE, "&Cascade", wxITEM_NORMAL, "", false},
        {wxID_MDI_WINDOW_TILE_HORZ, "Tile &Horizontally", wxITEM_NORMAL, "", false},
        {wxID_MDI_WINDOW_TILE_VERT, "Tile &Vertically", wxITEM_NORMAL, "", false},
        {SEP, "", wxITEM_SEPARATOR, "", false},
        {wxID_MDI_WINDOW_ARRANGE_ICONS, "&Arrange Icons", wxITEM_NORMAL, "", false},
        {wxID_MDI_WINDOW_NEXT, "&Next", wxITEM_NORMAL, "", false},
        {wxID_MDI_WINDOW_PREV, "&Previous", wxITEM_NORMAL, "", false},
    });
    // An exact count, so no extra Window item may follow Previous.
    EXPECT_EQ(frame->GetTabWindowMenu()->GetMenuItemCount(), 7u);

    // The second document opened becomes the active child, which the assertion below relies on as
    // the starting tab.
    ASSERT_NE(OpenPath(qvrtest::WriteSquareLayout("window_a.gds", "A")), nullptr);
    ASSERT_NE(OpenPath(qvrtest::WriteSquareLayout("window_b.gds", "B")), nullptr);
    qvrtest::PumpEvents(5);
    const wxDocVector docs = manager->GetDocumentsVector();
    ASSERT_EQ(docs.size(), 2u);
    // Gives nullptr for a document without a view, so a comparison fails instead of dereferencing
    // a null pointer.
    auto childOf = [](wxDocument* doc) { return doc->GetFirstView() ? doc->GetFirstView()->GetFrame() : nullptr; };
    ASSERT_EQ(frame->GetActiveChild(), childOf(docs[1]));

    struct Step {
        int id;
        size_t active;  // the document whose tab is in front afterwards
    };
    // Traced from tab 1 in front: Previous brings tab 0; Cascade, Tile and Arrange Icons leave tab
    // 0; Next brings tab 1. A second Next leaves tab 1 in front, so with two tabs the step does
    // not wrap to the first.
    const Step steps[] = {
        {wxID_MDI_WINDOW_PREV, 0},      {wxID_MDI_WINDOW_CASCADE, 0},       {wxID_MDI_WINDOW_TILE_HORZ, 0},
        {wxID_MDI_WINDOW_TILE_VERT, 0}, {wxID_MDI_WINDOW_ARRANGE_ICONS, 0}, {wxID_MDI_WINDOW_NEXT, 1},
        {wxID_MDI_WINDOW_NEXT, 1},
    };
    for (const Step& step : steps) {
        Send(step.id);
        // Activation is delivered through events, so they are pumped before both the frame's
        // active child and the manager's current view are checked.
        qvrtest::PumpEvents(2);
        EXPECT_EQ(frame->GetActiveChild(), childOf(docs[step.active])) << "after " << step.id;
        EXPECT_EQ(manager->GetCurrentView(), docs[step.active]->GetFirstView()) << "after " << step.id;
    }
}

// Without a document every document command is off; New, Open, Exit, the
// preferences, the bars and Help stay on.
TEST_F(MenuTest, DocumentCommandsStartDisabled)
{
    wxMenuBar* bar = GetMainFrame()->GetMenuBar();
    // Every command that needs a document, including the submenu holders, must be off on a fresh
    // frame.
    for (int id : std::initializer_list<int>{ID_ADD_FILE, ID_CLOSE_DOC, ID_CLOSE_ALL, ID_SAVE_MENU, ID_PRINTING_MENU,
                   ID_SAVE_IMAGE, ID_PRINT, ID_EXTRACT_REGION, ID_CLEAR_EXTRACT, ID_LAYOUT_OPTIONS,
                   ID_REFRESH, ID_DRAWING_MENU, ID_NAVIGATION_MENU, ID_GOTO, ID_OVERLAY,
                   ID_ZOOMING_MENU, ID_FILL_OUTLINE, ID_TEXT_ONOFF, ID_ARRAY_MODE_MENU,
                   ID_RULERS_MENU, ID_LAYERS, ID_HIERARCHY, ID_STRUCTURES, ID_3D_VIEW})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    // These need no document and stay on.
    for (int id : std::initializer_list<int>{static_cast<int>(wxID_NEW), static_cast<int>(wxID_OPEN),
                   static_cast<int>(wxID_EXIT), static_cast<int>(ID_PREFERENCES),
                   static_cast<int>(ID_TOOLBARS_MENU), static_cast<int>(ID_STATUS_BAR),
                   static_cast<int>(ID_SUPPORT), static_cast<int>(ID_ABOUT)})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
}

TEST_F(MenuTest, DocumentMenusFollowDocumentsAndTheMouseMode)
{
    CWBrevnorApp& app = wxGetApp();
    wxMenuBar* bar = GetMainFrame()->GetMenuBar();
    // Turns the document commands on, including items inside submenus such as Pan, Zoom In and
    // Array Edges.
    app.EnableDocumentMenus(true, GetMainFrame());
    for (int id : std::initializer_list<int>{ID_ADD_FILE, ID_SAVE_IMAGE, ID_PRINT, ID_EXTRACT_REGION, ID_REFRESH,
                   ID_MODE_PAN, ID_ZOOM_IN, ID_ARRAY_EDGES, ID_RULER_OPTIONS, ID_3D_VIEW})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    // Enabling the document commands leaves the Browse radio item ticked.
    EXPECT_TRUE(bar->IsChecked(ID_MODE_BROWSE));

    // The arguments give the array mode, the Fill/Outline tick and the Text tick. Mode 2 ticks
    // Outline and clears Fill, true ticks Fill/Outline and false clears Text On/Off.
    app.UpdateViewMenuChecks(2, true, false);
    EXPECT_TRUE(bar->IsChecked(ID_ARRAY_OUTLINE));
    EXPECT_FALSE(bar->IsChecked(ID_ARRAY_FILL));
    EXPECT_TRUE(bar->IsChecked(ID_FILL_OUTLINE));
    EXPECT_FALSE(bar->IsChecked(ID_TEXT_ONOFF));
    app.UpdateViewMenuChecks(7, false, true);  // unknown array mode: Fill
    EXPECT_TRUE(bar->IsChecked(ID_ARRAY_FILL));

    // Turning the document commands off takes a null frame.
    app.EnableDocumentMenus(false, nullptr);
    EXPECT_FALSE(bar->IsEnabled(ID_ADD_FILE));
    EXPECT_FALSE(bar->IsEnabled(ID_MODE_PAN));
}

TEST_F(MenuTest, WhileDrawingOnlyPauseAndStopAndTheHarmlessItemsStayOn)
{
    CWBrevnorApp& app = wxGetApp();
    wxMenuBar* bar = GetMainFrame()->GetMenuBar();
    app.EnableDocumentMenus(true, GetMainFrame());
    // Layered on the enabled document commands. Pause, Stop and the Drawing submenu come on, a
    // listed set stays on, and open, close, save, navigation and settings commands go off.
    app.EnableMenusWhileDrawing(true);
    for (int id : std::initializer_list<int>{ID_PAUSE_RESUME, ID_STOP_DRAWING, ID_DRAWING_MENU, ID_EXTRACT_REGION,
                   static_cast<int>(wxID_NEW), ID_3D_VIEW, ID_TB_GRID, ID_STATUS_BAR, ID_ABOUT})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    for (int id : std::initializer_list<int>{static_cast<int>(wxID_OPEN), ID_CLOSE_DOC, ID_CLOSE_ALL, ID_SAVE_MENU,
                   ID_PRINTING_MENU, ID_REFRESH, ID_FILL_OUTLINE, ID_TEXT_ONOFF, ID_NAVIGATION_MENU,
                   ID_GOTO, ID_OVERLAY, ID_ZOOMING_MENU, ID_ARRAY_MODE_MENU, ID_RULERS_MENU,
                   ID_LAYERS, ID_HIERARCHY, ID_STRUCTURES, ID_PREFERENCES})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;

    // Leaving drawing turns Pause and Stop off and brings the blocked document commands back on.
    app.EnableMenusWhileDrawing(false);
    EXPECT_FALSE(bar->IsEnabled(ID_PAUSE_RESUME));
    EXPECT_FALSE(bar->IsEnabled(ID_STOP_DRAWING));
    for (int id : std::initializer_list<int>{static_cast<int>(wxID_OPEN), ID_REFRESH, ID_LAYERS, ID_PREFERENCES})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    // Leaves the document commands off, the state the other tests expect at start.
    app.EnableDocumentMenus(false, GetMainFrame());
}

// Rebuilding the bar (the remote "show menu bar" command) gives the same
// menus and ticks, with every document command off, and the recent-file list
// follows the new File menu instead of writing into the deleted one.
TEST_F(MenuTest, RebuiltMenuBarIsLikeTheFirstAndKeepsTheRecentFiles)
{
    CWBrevnorApp& app = wxGetApp();
    wxDocManager* manager = app.GetDocManager();
    CWMainFrame* frame = GetMainFrame();
    // Added before the rebuild, so this entry sits in the old File menu and must be carried to the
    // new one.
    manager->AddFileToHistory("/tmp/before_rebuild.gds");
    // Enabled document commands and a Fill/Outline tick: the rebuilt bar must show neither.
    app.EnableDocumentMenus(true, frame);
    app.GetViewMenu()->Check(ID_FILL_OUTLINE, true);

    // DeleteMenus resets the app's menu pointers to null, as the two checks that follow show.
    app.DeleteMenus();
    EXPECT_EQ(app.GetFileMenu(), nullptr);
    EXPECT_EQ(app.GetViewMenu(), nullptr);
    app.CreateMenus(false);

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, app.GetMenuBar());
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(4), "&Window");
    EXPECT_EQ(bar->GetMenuLabel(5), "&Help");
    ASSERT_NE(app.GetFileMenu(), nullptr);
    // The old menu is gone (its address may come back); the new one is the bar's.
    EXPECT_EQ(bar->GetMenu(0), app.GetFileMenu());
    // The ticks are back at their start values and the document commands are off again.
    EXPECT_FALSE(bar->IsChecked(ID_FILL_OUTLINE));
    EXPECT_TRUE(bar->IsChecked(ID_TEXT_ONOFF));
    EXPECT_TRUE(bar->IsChecked(ID_MODE_BROWSE));
    EXPECT_FALSE(bar->IsEnabled(ID_ADD_FILE));
    EXPECT_FALSE(bar->IsEnabled(ID_REFRESH));

    // Searches the label text of each File item, without mnemonic or accelerator, for a substring.
    auto fileMenuHas = [&](const wxString& part) {
        for (wxMenuItem* item : app.GetFileMenu()->GetMenuItems())
            if (item->GetItemLabelText().Find(part) != wxNOT_FOUND)
                return true;
        return false;
    };
    EXPECT_TRUE(fileMenuHas("before_rebuild.gds"));
    // An entry added after the rebuild must appear in the new File menu, which shows that the
    // history now writes there.
    manager->AddFileToHistory("/tmp/after_rebuild.gds");
    EXPECT_TRUE(fileMenuHas("after_rebuild.gds"));
    // The recent files come after Exit, the newest first.
    int exitAt = -1, newestAt = -1, olderAt = -1, index = 0;
    // Records the item positions of Exit and of both history entries, so their order can be
    // compared.
    for (wxMenuItem* item : app.GetFileMenu()->GetMenuItems()) {
        if (item->GetId() == wxID_EXIT)
            exitAt = index;
        if (item->GetItemLabelText().Find("after_rebuild.gds") != wxNOT_FOUND)
            newestAt = index;
        if (item->GetItemLabelText().Find("before_rebuild.gds") != wxNOT_FOUND)
            olderAt = index;
        ++index;
    }
    // Exit is not the first item, the newest entry comes after Exit, and the older entry comes
    // after the newest.
    EXPECT_GT(exitAt, 0);
    EXPECT_GT(newestAt, exitAt);
    EXPECT_GT(olderAt, newestAt);
}
