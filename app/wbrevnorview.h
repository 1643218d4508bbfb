#pragma once
// The view of a document: owns its child window. For now a minimal view
// without a canvas.
#include <wx/docview.h>

class CWBrDocMDIChildFrame;
class wxWindow;

class CWBrevnorView : public wxView {
public:
    CWBrevnorView() = default;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;

    // The layout canvas of this view, null while it has none.
    wxWindow* GetCanvasWindow() const { return nullptr; }

private:
    CWBrDocMDIChildFrame* m_childFrame = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CWBrevnorView);
};
