/*
 * Handles the main frame's file, print and upgrade commands. BindFileCommands binds each command
 * id to a free function taking the frame, and menu and toolbar ids for the same action share one
 * handler. Most handlers start from GetCurrent, which follows the document manager's current view
 * to its document and canvas, and they return early when a needed part is missing. The print,
 * preview and setup commands build dialog data from the application's shared print data, run the
 * platform print UI, and store the chosen settings back. Adding a file stops a running drawing and
 * notes the layout change before the merge, then refreshes the frame's tools.
 */
#include "app/mainframe_filecmds.h"

#include <string>

#include <wx/cmndata.h>
#include <wx/docview.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/printout.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "formats/loader.h"
#include "platform/printui.h"
#include "platform/uichooser.h"

namespace {

// The current view's document and canvas, when both exist.
struct CurrentView {
    CWBrevnorView* view = nullptr;
    CWBrevnorDoc* doc = nullptr;
    CWBrevnorScrWindow* canvas = nullptr;
    // True only when the view, the document and the canvas were all found.
    explicit operator bool() const { return view && doc && canvas; }
};

CurrentView GetCurrent(CWMainFrame* frame)
{
    CurrentView c;
    wxDocManager* m = frame->GetDocumentManager();
    c.view = m ? wxDynamicCast(m->GetCurrentView(), CWBrevnorView) : nullptr;
    c.doc = c.view ? wxDynamicCast(c.view->GetDocument(), CWBrevnorDoc) : nullptr;
    // The canvas is looked up only once the view's document is a CWBrevnorDoc.
    c.canvas = c.doc ? c.view->GetCanvas() : nullptr;
    return c;
}

void OnAddFile(CWMainFrame* frame)
{
    CurrentView c = GetCurrent(frame);
    // Needs a document with a file path and a loader. A missing canvas only skips the stop and the
    // redraw.
    if (!c.view || !c.doc || !c.doc->GetFilePath() || !c.doc->GetLoader())
        return;
    QvrFileRequest rq;
    rq.parent = frame;
    rq.message = "Choose layout file";
    rq.wildcard = "gds2 files (*.gds)|*.gds|oasis files (*.oas)|*.*|all files (*.*)|*.*";
    rq.style = wxFD_OPEN;
    rq.name = "filedlg";
    QvrFileAnswer answer;
    if (QvrGetUiChooser().ChooseFile(rq, answer) && !answer.path.empty()) {
        // The merge changes the library a drawing and a 3D scene read.
        if (c.canvas && c.canvas->IsDrawing())
            c.canvas->StopDrawing();
        c.doc->NoteLayoutChange();
        const std::string path(answer.path.fn_str());
        // The canvas is redrawn only when the loader reports a successful merge.
        if (c.doc->GetLoader()->AddFile(path.c_str(), c.doc) && c.canvas)
            c.canvas->Invalidate();
    }
    // Runs whether the dialog was accepted or cancelled.
    frame->UpdateToolsForDocuments();
}

void OnCloseDocument(CWMainFrame* frame)
{
    wxDocManager* m = frame->GetDocumentManager();
    // Closes whatever view is current, whatever its class.
    if (wxView* view = m ? m->GetCurrentView() : nullptr)
        frame->CloseView(view);
}

void OnSave(CWMainFrame* frame, bool image)
{
    CurrentView c = GetCurrent(frame);
    // Both saves need the view, the document and the canvas.
    if (!c)
        return;
    if (image)
        c.canvas->SaveAsImage();
    else
        c.doc->SaveAs();  // written, the document has no unsaved changes
}

void OnPrint(CWMainFrame* frame)
{
    CWBrevnorApp& app = wxGetApp();
    CurrentView c = GetCurrent(frame);
    if (!c || !app.GetPrintData())
        return;
    // Works on a copy, so the shared settings change only after a successful print.
    wxPrintDialogData data(*app.GetPrintData());
    // One page: a printer run without its dialog prints the pages of this range (none
    // by default, and reports success all the same).
    data.SetMinPage(1);
    data.SetMaxPage(1);
    data.SetFromPage(1);
    data.SetToPage(1);
    wxPrinter printer(&data);
    CWBrevPrintout printout("My printout", c.canvas);
    if (QvrGetPrintUi().Print(printer, frame, &printout, true)) {
        *app.GetPrintData() = printer.GetPrintDialogData().GetPrintData();
        return;
    }
    // Only a printer error gives the problem message. Any other failure is reported as cancelled.
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        wxMessageBox("There was a problem printing.\nPerhaps your current printer is not set correctly?", "Printing",
                     wxOK, frame);
    else
        wxMessageBox("You canceled printing", "Printing", wxOK, frame);
}

void OnPrintPreview(CWMainFrame* frame)
{
    CWBrevnorApp& app = wxGetApp();
    CurrentView c = GetCurrent(frame);
    if (!c || !app.GetPrintData())
        return;
    const wxString title = PrintPreviewTitle(c.doc->GetActiveTopStructureName());
    // Marked open before the preview is built, and cleared again if building it fails.
    c.canvas->SetPrintPreviewOpen(true);
    wxPrintDialogData data(*app.GetPrintData());
    // In wxWidgets the first printout draws the preview and the second is used to print from it.
    // The preview owns both.
    auto* preview = new wxPrintPreview(new CWBrevPrintout("My printout", c.canvas),
                                       new CWBrevPrintout("My printout", c.canvas), &data);
    if (!preview->IsOk()) {
        delete preview;  // and both printouts
        wxMessageBox("There was a problem previewing.\nPerhaps your current printer is not set correctly?",
                     "Previewing", wxOK, frame);
        c.canvas->SetPrintPreviewOpen(false);
        return;
    }
    auto* pf = new CWBrevPrPreviewFrame(preview, frame, title, wxPoint(20, 20), wxSize(700, 700),
                                        wxDEFAULT_FRAME_STYLE, "frame");
    pf->SetCanvas(c.canvas);
    // Links the canvas and the preview frame to each other.
    c.canvas->SetPreviewFrame(pf);
    pf->Centre(wxBOTH);
    // wxPreviewFrame must be initialized before it is shown.
    pf->Initialize();
    pf->Show(true);
}

void OnPrinterSetup(CWMainFrame* frame)
{
    wxPrintData* settings = wxGetApp().GetPrintData();
    if (!settings)
        return;
    wxPrintDialogData data(*settings);
    QvrGetPrintUi().PrinterSetup(frame, data);
    *settings = data.GetPrintData();
}

void OnPageSetup(CWMainFrame* frame)
{
    wxPrintData* settings = wxGetApp().GetPrintData();
    wxPageSetupDialogData* page = wxGetApp().GetPageSetupData();
    if (!settings || !page)
        return;
    *page = *settings;
    // The page data was first refreshed from the shared print settings, so the dialog opens with
    // them, and its print data is stored back afterwards.
    QvrGetPrintUi().PageSetup(frame, *page);
    *settings = page->GetPrintData();
}

void OnCheckUpgrade()
{
    OpenUrlInBrowser(wxString::Format("%s", kQvrWebAddress).utf8_str());
}

}  // namespace

// For example, the name "TOP" gives Print Preview:"TOP", and a null name gives plain Print
// Preview.
wxString PrintPreviewTitle(const char* structureName)
{
    wxString title = "Print Preview";
    // The name is converted from bytes with TextFromBytes before it is added.
    if (structureName)
        title += ":\"" + TextFromBytes(structureName) + "\"";
    return title;
}

void BindFileCommands(CWMainFrame* frame)
{
    // Wraps a handler that takes only the frame. Handlers with extra arguments are passed as
    // captureless lambdas, which convert to this function pointer type.
    auto bind = [frame](int id, void (*handler)(CWMainFrame*)) {
        frame->Bind(wxEVT_MENU, [frame, handler](wxCommandEvent&) { handler(frame); }, id);
    };
    bind(ID_ADD_FILE, OnAddFile);
    bind(ID_TOOL_ADD, OnAddFile);
    bind(ID_CLOSE_DOC, OnCloseDocument);
    bind(ID_TOOL_CLOSE, OnCloseDocument);
    // Close All is a member of the frame, so it is bound directly.
    frame->Bind(wxEVT_MENU, &CWMainFrame::OnCloseAll, frame, ID_CLOSE_ALL);
    bind(ID_SAVE_IMAGE, [](CWMainFrame* f) { OnSave(f, true); });
    bind(ID_SAVE_FILE, [](CWMainFrame* f) { OnSave(f, false); });
    bind(ID_PRINT_PREVIEW, OnPrintPreview);
    bind(ID_PRINTER_SETUP, OnPrinterSetup);
    bind(ID_PAGE_SETUP, OnPageSetup);
    bind(ID_PRINT, OnPrint);
    bind(ID_CHECK_UPGRADE, [](CWMainFrame*) { OnCheckUpgrade(); });
}
