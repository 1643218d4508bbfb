#pragma once
// Printing a canvas: one page that shows the canvas's picture with its rulers and
// selection box, as large as it fits between the page-setup margins and centred; and the
// print-preview window, which tells its canvas when it closes.
//
// Both hold their canvas weakly: a document closed while its preview is open (remote
// control can close one) leaves them with no canvas, never with a dangling one, and the
// canvas closes its preview when it goes.
#include <wx/print.h>
#include <wx/weakref.h>

class CWBrevnorScrWindow;
class wxPageSetupDialogData;

// Where the picture lies on the page: the user scale and the device origin.
struct PageFit {
    float scale = 1.0f;
    int originX = 0, originY = 0;
};

// The picture (w x h pixels) on a page of pageW x pageH device units with the margins
// (left, top, right, bottom) in device units: scaled to fill what the margins leave in
// one direction, centred in it in the other. Single precision, as the page is set up.
PageFit FitPictureOnPage(int w, int h, int pageW, int pageH, const float* margins);

// The page-setup margins (millimetres) in device units of a page whose size is
// pageW x pageH device units and pageWmm x pageHmm millimetres. Without page-setup
// settings, 20 mm each; with a page of unknown size in millimetres, the numbers as they are.
void MarginsInDeviceUnits(const wxPageSetupDialogData* setup, int pageW, int pageH, int pageWmm, int pageHmm,
                          float* margins);

class CWBrevPrintout : public wxPrintout {
public:
    explicit CWBrevPrintout(const wxString& title, CWBrevnorScrWindow* canvas = nullptr);

    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override { return page == 1; }
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    // Sets the page's scale and origin on the device context and draws the canvas's
    // picture there. False when the canvas is gone or has no picture to give.
    bool DrawPage(wxDC& dc);
    CWBrevnorScrWindow* GetCanvas() const { return m_canvas.get(); }

private:
    wxWeakRef<CWBrevnorScrWindow> m_canvas;
};

class CWBrevPrPreviewFrame : public wxPreviewFrame {
public:
    CWBrevPrPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));
    void SetCanvas(CWBrevnorScrWindow* canvas) { m_canvas = canvas; }
    CWBrevnorScrWindow* GetCanvas() const { return m_canvas.get(); }
    wxPrintPreviewBase* GetPreview() const { return m_printPreview; }

private:
    // The toolkit's closing, then the canvas's preview flag cleared.
    void OnClose(wxCloseEvent& event);

    wxWeakRef<CWBrevnorScrWindow> m_canvas;

    wxDECLARE_CLASS(CWBrevPrPreviewFrame);
    wxDECLARE_EVENT_TABLE();
};
