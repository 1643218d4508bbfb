#pragma once
// The view of a document: owns its child window, which holds the layout
// canvas. Zoom, fit, refresh, drawing-control and view-style commands of the
// main frame reach the active view first and act on its canvas.
#include <cstdint>

#include <wx/docview.h>
#include <wx/scrolbar.h>

class CWBrDocMDIChildFrame;
class CWBrevnorScrWindow;
class wxWindow;

// The leading integer of a text, as the scale box reads it: false when the text does
// not start with one (blanks and a sign allowed) or it does not fit 64 bits.
bool LeadingInteger(const wxString& text, std::int64_t& value);

class CWBrevnorView : public wxView {
public:
    CWBrevnorView() = default;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // Brought to the front, the view's document shows its depth and unit in the frame.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    // The child frame keeps its "file:structure" title when the document changes.
    void OnChangeFilename() override {}

    // Titles the child frame (through the canvas).
    void SetTitle(const wxString& title);
    // Shows the child frame and makes the view the active one.
    void ShowAndActivate();

    CWBrevnorScrWindow* GetCanvas() const { return m_canvas; }
    wxWindow* GetCanvasWindow() const;
    CWBrDocMDIChildFrame* GetChildFrame() const { return m_childFrame; }

private:
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnPrevious(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnFillOutline(wxCommandEvent& event);
    void OnTextOnOff(wxCommandEvent& event);
    void OnArrayMode(wxCommandEvent& event);
    void OnScaleCombo(wxCommandEvent& event);
    void OnDepth(wxScrollEvent& event);
    // The canvas, when it exists and draws nothing (commands that change the view
    // wait for the end of a drawing).
    CWBrevnorScrWindow* IdleCanvas() const;
    // Tools and menu ticks after a view-style command.
    void ShowViewStyle(CWBrevnorScrWindow* c);

    CWBrDocMDIChildFrame* m_childFrame = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CWBrevnorView);
    wxDECLARE_EVENT_TABLE();
};
