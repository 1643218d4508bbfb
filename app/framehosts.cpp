/*
 * One adapter object, g_hosts, serves both the loading interface and the canvas interface. It
 * forwards each call to whatever frame GetMainFrame returns at the time of that call. When no
 * frame exists, getters answer with fixed defaults and actions do nothing. Progress and status
 * updates are thinned out by time, using the throttling fields kept between calls.
 * EnsureFrameHosts registers g_hosts only for an interface that has no host yet, so a host set
 * earlier stays.
 */
#include "app/framehosts.h"

#include <chrono>
#include <cstring>

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/slider.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "canvas/canvashost.h"
#include "database/layerstatus.h"
#include "database/dbutils.h"
#include "dialogs/dlgscanselection.h"
#include "formats/loadservices.h"

namespace {

class CMainFrameHosts : public ILoadFrame, public ICanvasFrame {
public:
    // --- loading
    void CreateProgressDialog(const std::string& title, const std::string& message, wxWindow* parent) override
    {
        // A new dialog starts a new series, so its first value is shown even when it equals the
        // last value of the previous load. The maximum passed is 100, so values are percentages.
        m_lastValue = -1;
        if (CWMainFrame* f = GetMainFrame())
            f->CreateProgressDialog(TextFromBytes(title.c_str()), wxString::FromUTF8(message.c_str()), parent, 100);
    }
    void ShowProgressDialog(bool show) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->ShowProgressDialog(show);
    }
    bool UpdateProgress(int value) override
    {
        CWMainFrame* f = GetMainFrame();
        // Without a frame, true lets the load go on, since no one can cancel it.
        if (!f)
            return true;
        // The readers report many times per percent; the dialog (which repaints and
        // dispatches events on every update) needs a new value or a tenth of a second.
        const auto now = std::chrono::steady_clock::now();
        // Example: 42 repeated 30 ms after the last shown 42 is dropped and reports true. 43, or
        // 42 again after 100 ms, reaches the dialog, and the dialog's answer (false on Cancel) is
        // passed back.
        if (value == m_lastValue && now - m_lastUpdate < std::chrono::milliseconds(100))
            return true;
        m_lastValue = value;
        m_lastUpdate = now;
        return f->UpdateProgress(value);
    }
    bool AskResumeProgress() override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->AskResumeProgress() : false;
    }
    void DestroyProgressDialog() override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->DestroyProgressDialog();
    }
    void SetStatusMessage(const char* text, int field) override
    {
        CWMainFrame* f = GetMainFrame();
        if (!f || !text)
            return;
        // Progress texts come many times per percent: show one per tenth of a
        // second, but every other text (the closing blank included) at once.
        const bool progress = std::strchr(text, '%') != nullptr;
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - m_lastStatus < std::chrono::milliseconds(100))
            return;
        m_lastStatus = now;
        f->SetStatusMessage(text, field);
    }
    void SetBusyCursor() override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetCursor(wxCursor(wxCURSOR_WAIT));
    }
    bool IsSkipScanning() const override
    {
        CWMainFrame* f = GetMainFrame();
        // Without a frame scanning is skipped, which matches the frame's own start value.
        return f ? f->m_skipScan : true;
    }
    float Get3DHeightStep() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_3dHeightStep : 1.0f;
    }
    bool ChooseScannedStructure(const std::vector<CGDSScanStructure*>& structures, const std::string& title,
                                CGDSScanStructure*& chosen) override
    {
        // Cleared first, so chosen is null on every false return.
        chosen = nullptr;
        CDlgScanSelection dlg(nullptr);
        if (!dlg.IsLoaded())
            return false;
        dlg.SetStructures(&structures);
        dlg.SetTitle(TextFromBytes(title.c_str()));
        dlg.Prepare();
        if (dlg.ShowModal() != wxID_OK)
            return false;
        chosen = dlg.GetChosen();
        return true;
    }

    // --- canvas
    wxColour GetBgColour() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetBgColour() : wxColour(192, 192, 192);
    }
    wxColour GetAxisColour() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetAxisColour() : wxColour(0, 0, 128);
    }
    bool IsProgressivePaint() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_progressivePaint : true;
    }
    bool IsOnlyLoad() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f && f->IsOnlyLoad();
    }
    bool IsDrawGrid() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f && f->m_drawGrid;
    }
    bool IsDrawOrigin() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f && f->m_drawOrigin;
    }
    bool IsDrawAxis() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_drawAxis : true;
    }
    int GetMinFeatureSize() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_minFeatureSize : 10;
    }
    int GetHierarchyDepth() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetDepthValue() : 0;
    }
    int GetTextFontPointSize() const override
    {
        CWMainFrame* f = GetMainFrame();
        // An invalid text font also falls back to 10 points.
        return f && f->m_textFont.IsOk() ? f->m_textFont.GetPointSize() : 10;
    }
    wxCursor GetModeCursor() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetModeCursor() : wxCursor(wxCURSOR_ARROW);
    }
    void SetDrawingState(bool drawing) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetDrawingState(drawing);
    }
    void SetStatusMessage(const std::string& text, int field) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetStatusMessage(text.c_str(), field);
    }
    void SetZoomPercent(double percent) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetZoomPercent(percent);
    }
    // Throttling state: the last progress value shown, plus the times the last status text and the
    // last progress value were shown. The time points start at the clock's epoch.
    int m_lastValue = -1;
    std::chrono::steady_clock::time_point m_lastStatus;
    std::chrono::steady_clock::time_point m_lastUpdate;

    void EnableViewHistoryTools(bool previous, bool next) override
    {
        CWMainFrame* f = GetMainFrame();
        if (!f)
            return;
        // Previous and Next may sit on different bars. Each is looked up, enabled or disabled, and
        // its bar repainted; a tool found on no bar is skipped.
        for (auto [id, on] : {std::pair<int, bool>{ID_TOOL_PREVIOUS, previous}, {ID_TOOL_NEXT, next}})
            if (wxAuiToolBar* bar = f->FindToolBarOf(id)) {
                bar->EnableTool(id, on);
                bar->Refresh(false);
            }
    }

    // --- canvas modes, overlays and dialogs
    wxCursor GetCursorForMode(int mode) const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetCursorForMode(mode) : wxCursor(wxCURSOR_ARROW);
    }
    wxCursor GetInsideSelectionCursor() const override
    {
        CWMainFrame* f = GetMainFrame();
        // Slot 4 holds the cursor for working inside a selection, which GetCursorForMode never
        // returns for any mode.
        return f ? f->GetCursorSlot(4) : wxCursor(wxCURSOR_ARROW);
    }
    void SetMouseMode(int mode) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetMouseMode(mode);
    }
    void SetExtractBandMode() override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetExtractBandMode();
    }
    void SetInsertCellMode() override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->SetInsertCellMode();
    }
    void UpdateModeTools(CWBrevnorScrWindow* canvas) override
    {
        if (CWMainFrame* f = GetMainFrame())
            f->UpdateModeTools(canvas);
    }
    wxColour GetRulerColour() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->GetRulerColour() : wxColour(255, 0, 0);
    }
    double GetGridSpacing() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_gridSpacing : 10.0;
    }
    wxFont GetAxisFont() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_axisFont : wxNullFont;
    }
    wxFont GetRulerFont() const override
    {
        CWMainFrame* f = GetMainFrame();
        return f ? f->m_rulerFont : wxNullFont;
    }
    // Builds the pen on demand: a selected entry without a pen is asked to rebuild it. The result
    // is false when no row is selected or the entry still has no pen; otherwise the pen is copied
    // out.
    bool GetSelectedLayerPen(wxPen& pen) const override
    {
        CWMainFrame* f = GetMainFrame();
        LayerStatus* st = f ? f->GetSelectedGlobalLayer() : nullptr;
        if (!st)
            return false;
        if (!st->GetPen())
            st->RebuildPen();
        if (!st->GetPen())
            return false;
        pen = *st->GetPen();
        return true;
    }
    // Null while no main frame exists.
    wxWindow* GetDialogParent() const override { return GetMainFrame(); }
};

// Static storage keeps the pointer handed to SetLoadFrame and SetCanvasFrame valid for the whole
// run.
CMainFrameHosts g_hosts;

}  // namespace

// Checked per interface: one that already has a host keeps it, while the other can still receive
// g_hosts.
void EnsureFrameHosts()
{
    if (!GetLoadFrame())
        SetLoadFrame(&g_hosts);
    if (!GetCanvasFrame())
        SetCanvasFrame(&g_hosts);
}
