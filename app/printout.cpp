/*
 * Prints one page: the canvas's picture, scaled as large as the page-setup margins allow and
 * centred between them. The margins are converted from millimetres to device units using the
 * page's size in both units. The printout and the preview frame hold the canvas through weak
 * references, so each step checks whether the canvas still exists. The printout resets the device
 * context's scale and origin after each page, and the preview frame clears the canvas's preview
 * flag when it closes.
 */
#include "app/printout.h"

#include <algorithm>
#include <cmath>

#include <wx/cmndata.h>
#include <wx/dc.h>

#include "app/wbrevnorapp.h"
#include "canvas/wbrevnorscrwindow.h"

// Example: a 400 x 200 picture on a 1000 x 800 page with 100-unit margins leaves 800 x 600. The
// scale is min(600/200, 800/400) = 2, and the origin is ((1000-800)/2, (800-400)/2) = (100, 200).
// An empty picture or margins that leave no room return the defaults: scale 1 at origin 0,0.
PageFit FitPictureOnPage(int w, int h, int pageW, int pageH, const float* m)
{
    PageFit fit;
    const float left = m[0], top = m[1], right = m[2], bottom = m[3];
    const float availW = float(pageW) - left - right, availH = float(pageH) - top - bottom;
    if (w <= 0 || h <= 0 || !(availW > 0) || !(availH > 0))
        return fit;
    fit.scale = std::min(availH / float(h), availW / float(w));
    // Equal to left + (availW - w*scale)/2, which centres the picture between the margins rather
    // than on the page; unequal margins shift it.
    const float x = (float(pageW) - float(w) * fit.scale + (left - right)) * 0.5f;
    const float y = (float(pageH) - float(h) * fit.scale + (top - bottom)) * 0.5f;
    // Truncated toward zero, so the fit may lose up to one device unit on the left and top.
    fit.originX = int(std::trunc(x));
    fit.originY = int(std::trunc(y));
    return fit;
}

void MarginsInDeviceUnits(const wxPageSetupDialogData* setup, int pageW, int pageH, int pageWmm, int pageHmm,
                          float* margins)
{
    float mm[4] = {20, 20, 20, 20};
    if (setup) {
        const wxPoint tl = setup->GetMarginTopLeft(), br = setup->GetMarginBottomRight();
        mm[0] = float(tl.x);
        mm[1] = float(tl.y);
        mm[2] = float(br.x);
        mm[3] = float(br.y);
    }
    // Device units per millimetre, from the page's size in both.
    const float perX = pageWmm > 0 ? float(pageW) / float(pageWmm) : 1.0f;
    const float perY = pageHmm > 0 ? float(pageH) / float(pageHmm) : 1.0f;
    margins[0] = mm[0] * perX;
    margins[1] = mm[1] * perY;
    margins[2] = mm[2] * perX;
    margins[3] = mm[3] * perY;
}

// ------------------------------------------------------------------ printout

CWBrevPrintout::CWBrevPrintout(const wxString& title, CWBrevnorScrWindow* canvas)
    : wxPrintout(title), m_canvas(canvas)
{
}

bool CWBrevPrintout::OnBeginDocument(int startPage, int endPage)
{
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

// The printout always has exactly one page.
void CWBrevPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

bool CWBrevPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    // Any page other than 1 counts as printed without drawing. The scale and origin are reset
    // afterwards so the next page does not inherit them.
    const bool drawn = page != 1 || DrawPage(*dc);
    dc->SetDeviceOrigin(0, 0);
    dc->SetUserScale(1.0, 1.0);
    return drawn;
}

bool CWBrevPrintout::DrawPage(wxDC& dc)
{
    // The printout's own canvas, whichever canvas is current by now.
    CWBrevnorScrWindow* canvas = m_canvas.get();
    int w = 200, h = 200;
    if (canvas) {
        const wxSize cs = canvas->GetClientSize();
        w = cs.x;
        h = cs.y;
    }
    int pageW = 0, pageH = 0, pageWmm = 0, pageHmm = 0;
    dc.GetSize(&pageW, &pageH);
    GetPageSizeMM(&pageWmm, &pageHmm);
    // When the application is not this class, or has no page setup, the margins fall back to 20
    // mm.
    const auto* app = dynamic_cast<CWBrevnorApp*>(wxTheApp);
    const wxPageSetupDialogData* setup = app ? app->GetPageSetupData() : nullptr;
    float margins[4];
    MarginsInDeviceUnits(setup, pageW, pageH, pageWmm, pageHmm, margins);
    const PageFit fit = FitPictureOnPage(w, h, pageW, pageH, margins);
    dc.SetUserScale(fit.scale, fit.scale);
    dc.SetDeviceOrigin(fit.originX, fit.originY);
    if (!canvas)
        return false;
    // A stale picture is drawn now: a page must never show a half-drawn picture.
    const wxImage picture = canvas->RenderShownImage();
    if (!picture.IsOk())
        return false;
    // Drawn at user 0,0; the scale and device origin set above place and size it on the page.
    dc.DrawBitmap(wxBitmap(picture), 0, 0, false);
    return true;
}

// ------------------------------------------------------------------ preview frame

wxIMPLEMENT_CLASS(CWBrevPrPreviewFrame, wxPreviewFrame);

wxBEGIN_EVENT_TABLE(CWBrevPrPreviewFrame, wxPreviewFrame)
    EVT_CLOSE(CWBrevPrPreviewFrame::OnClose)
wxEND_EVENT_TABLE()

CWBrevPrPreviewFrame::CWBrevPrPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxPreviewFrame(preview, parent, title, pos, size, style, name)
{
}

void CWBrevPrPreviewFrame::OnClose(wxCloseEvent& event)
{
    // The toolkit closes the preview first; the flag is cleared only if the canvas still exists by
    // then.
    wxPreviewFrame::OnCloseWindow(event);
    if (CWBrevnorScrWindow* canvas = m_canvas.get())
        canvas->SetPrintPreviewOpen(false);
}
