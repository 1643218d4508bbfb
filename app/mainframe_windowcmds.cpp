// The main frame's document-closing commands (File > Close and Close All, remote
// control's close) and the menu-bar toggle.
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
        // The bar stays attached to the frame, empty, so that it can come back.
        // It is not hidden as a window: the multiple-document frame shows and
        // re-attaches a hidden bar of its own at the next idle time.
        if (GetWindowMenu())
            SetWindowMenu(nullptr);
        while (bar->GetMenuCount() > 0)
            bar->Remove(bar->GetMenuCount() - 1);
        SetWindowStyleFlag(GetWindowStyleFlag() | wxFRAME_NO_WINDOW_MENU);
        m_menuBarHidden = true;
    } else {
        CWBrevnorApp& app = wxGetApp();
        app.DeleteMenus();
        app.CreateMenus(false);
        m_menuBarHidden = false;
        // The new menus start as at program start: make them follow what is
        // open and running now.
        wxDocManager* manager = GetDocumentManager();
        const bool haveDocs = manager && !manager->GetDocumentsVector().empty();
        app.EnableDocumentMenus(haveDocs, this);
        bool drawing = false;
        if (manager)
            for (wxDocument* doc : manager->GetDocumentsVector()) {
                auto* view = dynamic_cast<CWBrevnorView*>(doc->GetFirstView());
                if (view && view->GetCanvas() && view->GetCanvas()->IsDrawing())
                    drawing = true;
            }
        if (drawing)
            app.EnableMenusWhileDrawing(true);
        if (auto* canvas = dynamic_cast<CWBrevnorScrWindow*>(m_currentCanvas))
            app.UpdateViewMenuChecks(canvas->GetArrayMode(), !canvas->IsOutlineMode(), canvas->IsShowText());
        if (wxMenu* view = app.GetViewMenu())
            view->Check(ID_STATUS_BAR, GetStatusBar() && GetStatusBar()->IsShown());
    }
    SendSizeEvent();
}
