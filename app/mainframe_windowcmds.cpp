// The main frame's document-closing commands (File > Close and Close All, remote
// control's close), the menu-bar toggle and the Window menu.
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"

void CWMainFrame::CloseView(wxView* view)
{
    wxDocManager* manager = GetDocumentManager();
    wxDocument* doc = view ? view->GetDocument() : nullptr;
    // A document that refuses to close (its view stays) is left as it is.
    if (manager && doc)
        manager->CloseDocument(doc, false);  // its views, then the document
    UpdateToolsForDocuments();
}

void CWMainFrame::OnCloseAll(wxCommandEvent&)
{
    wxDocManager* manager = GetDocumentManager();
    while (manager && !manager->GetDocumentsVector().empty()) {
        wxDocument* last = manager->GetDocumentsVector().back();
        if (!manager->CloseDocument(last, false))
            break;  // a document that refuses to close stays, and so do the others
    }
    UpdateToolsForDocuments();
}

void CWMainFrame::ToggleMenuBar()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    if (!m_menuBarHidden) {
        // The bar stays attached to the frame, empty and hidden, so that it can come back.
        if (GetWindowMenu())
            SetWindowMenu(nullptr);
        DropTabWindowMenu();
        while (bar->GetMenuCount() > 0)
            bar->Remove(bar->GetMenuCount() - 1);
        SetWindowStyleFlag(GetWindowStyleFlag() | wxFRAME_NO_WINDOW_MENU);
        m_menuBarHidden = true;
        bar->Show(false);
    } else {
        // The whole bar comes back, the Window menu included.
        SetWindowStyleFlag(GetWindowStyleFlag() & ~wxFRAME_NO_WINDOW_MENU);
        CWBrevnorApp& app = wxGetApp();
        app.DeleteMenus();
        app.CreateMenus(false);
        m_menuBarHidden = false;
        bar->Show(true);
        // The new menus start as at program start: make them follow what is
        // open and running now.
        wxDocManager* manager = GetDocumentManager();
        const bool haveDocs = manager && !manager->GetDocumentsVector().empty();
        app.EnableDocumentMenus(haveDocs, this);
        if (IsAnyDocumentDrawing())
            app.EnableMenusWhileDrawing(true);
        if (auto* canvas = dynamic_cast<CWBrevnorScrWindow*>(m_currentCanvas))
            app.UpdateViewMenuChecks(canvas->GetArrayMode(), !canvas->IsOutlineMode(), canvas->IsShowText());
        if (wxMenu* view = app.GetViewMenu())
            view->Check(ID_STATUS_BAR, GetStatusBar() && GetStatusBar()->IsShown());
        RedrawCanvasesWhenResized();
    }
    SendSizeEvent();
}

void CWMainFrame::RedrawCanvasesWhenResized()
{
    // The bar takes its height from every canvas once the toolkit lays the
    // frame out again. A canvas that gets smaller keeps its picture and shows
    // part of it, which would leave the axis along its bottom edge cut off.
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    for (wxDocument* d : manager->GetDocumentsVector()) {
        auto* view = wxDynamicCast(d->GetFirstView(), CWBrevnorView);
        if (CWBrevnorScrWindow* canvas = view ? view->GetCanvas() : nullptr) {
            canvas->Unbind(wxEVT_SIZE, &CWMainFrame::OnCanvasResizedByBar, this);
            canvas->Bind(wxEVT_SIZE, &CWMainFrame::OnCanvasResizedByBar, this);
        }
    }
}

void CWMainFrame::OnCanvasResizedByBar(wxSizeEvent& event)
{
    event.Skip();
    auto* canvas = dynamic_cast<CWBrevnorScrWindow*>(event.GetEventObject());
    if (!canvas)
        return;
    canvas->Unbind(wxEVT_SIZE, &CWMainFrame::OnCanvasResizedByBar, this);
    // A drawing under way is of the old size and would end as the picture: it
    // ends here, and the repaint draws anew at the new size.
    canvas->StopDrawing();
    canvas->Invalidate();
}

void CWMainFrame::OnInternalIdle()
{
#ifdef __WXGTK__
    // At idle time the tabbed frame shows its own bar again whenever no child
    // has a bar of its own. While remote control keeps it hidden, only the
    // steps of the plain frame run; the one that raises a newly added child
    // moves no bar and still runs.
    if (m_menuBarHidden && !m_justInserted) {
        wxFrame::OnInternalIdle();
        return;
    }
#endif
    wxDocMDIParentFrame::OnInternalIdle();
}

// ------------------------------------------------------------------ Window menu

void CWMainFrame::SetMenuBar(wxMenuBar* bar)
{
    wxDocMDIParentFrame::SetMenuBar(bar);
    // Where the toolkit keeps a Window menu of its own, it shows and runs it.
    if (!bar || GetWindowMenu())
        return;
    // The tabbed GTK frame has none: the frame makes the one the toolkit makes
    // elsewhere, with its ids, and keeps it in front of Help.
    int at = -1;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == m_tabWindowMenu)
            at = int(i);
    wxMenu* menu = nullptr;
    if (at >= 0)
        menu = bar->Remove(size_t(at));
    if (HasFlag(wxFRAME_NO_WINDOW_MENU)) {
        delete menu;
        if (menu)
            m_tabWindowMenu = nullptr;
        return;
    }
    if (!menu) {
        menu = new wxMenu;
        menu->Append(wxID_MDI_WINDOW_CASCADE, "&Cascade");
        menu->Append(wxID_MDI_WINDOW_TILE_HORZ, "Tile &Horizontally");
        menu->Append(wxID_MDI_WINDOW_TILE_VERT, "Tile &Vertically");
        menu->AppendSeparator();
        menu->Append(wxID_MDI_WINDOW_ARRANGE_ICONS, "&Arrange Icons");
        menu->Append(wxID_MDI_WINDOW_NEXT, "&Next");
        menu->Append(wxID_MDI_WINDOW_PREV, "&Previous");
    }
    m_tabWindowMenu = menu;
    const int help = bar->FindMenu("Help");
    if (help == wxNOT_FOUND)
        bar->Append(menu, "&Window");
    else
        bar->Insert(size_t(help), menu, "&Window");
}

void CWMainFrame::DropTabWindowMenu()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar || !m_tabWindowMenu)
        return;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == m_tabWindowMenu) {
            delete bar->Remove(i);
            m_tabWindowMenu = nullptr;
            return;
        }
}

void CWMainFrame::OnWindowMenu(wxCommandEvent& event)
{
    // On the tabbed frame cascading, tiling and arranging are the toolkit's
    // no-ops; next and previous step through the tabs.
    switch (event.GetId()) {
    case wxID_MDI_WINDOW_CASCADE: Cascade(); break;
    case wxID_MDI_WINDOW_TILE_HORZ: Tile(wxHORIZONTAL); break;
    case wxID_MDI_WINDOW_TILE_VERT: Tile(wxVERTICAL); break;
    case wxID_MDI_WINDOW_ARRANGE_ICONS: ArrangeIcons(); break;
    case wxID_MDI_WINDOW_NEXT: ActivateNext(); break;
    case wxID_MDI_WINDOW_PREV: ActivatePrevious(); break;
    default: event.Skip(); break;
    }
}
