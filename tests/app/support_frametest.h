#pragma once
// Fixture base of the tests that drive the main frame as a user does: commands
// sent to the frame, tools, menu items, files opened through File > Open, and a
// frame left afterwards as a fresh start has it.
#include <string>

#include <wx/event.h>

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "formats/gdsfixture.h"
#include "gui_harness/gui_harness.h"

namespace qvrtest {

// The bar controls and the status bar as a fresh start has them, for the tests that
// follow one that opened documents (closed by now).
inline void ResetFrameControls(CWMainFrame* frame)
{
    frame->SetMouseMode(MM_BROWSE);
    if (wxComboBox* combo = frame->GetScaleCombo()) {
        combo->Clear();
        combo->SetValue("");
    }
    frame->ResetDepth();
    for (int i = 0; i < frame->GetStatusBar()->GetFieldsCount(); ++i)
        frame->GetStatusBar()->SetStatusText("", i);
    frame->DisableAllTools();
}

class FrameTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
    }
    void TearDown() override
    {
        manager->CloseDocuments(true);
        PumpEvents(5);
        ResetFrameControls(frame);
        GuiTest::TearDown();
    }
    void Send(int id)
    {
        wxCommandEvent ev(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(ev);
    }
    // The Depth control moved to `depth` and let go, as the user does.
    void SlideDepth(int depth)
    {
        wxSlider* slider = frame->GetDepthSlider();
        slider->SetValue(depth);
        wxScrollEvent moved(wxEVT_SCROLL_CHANGED, ID_DEPTH_SLIDER, depth, wxHORIZONTAL);
        moved.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(moved);
    }
    bool ToolPressed(int id) const
    {
        wxAuiToolBar* bar = frame->FindToolBarOf(id);
        return bar && bar->GetToolToggled(id);
    }
    bool MenuEnabled(int id) const
    {
        wxMenuItem* item = wxGetApp().GetMenuBar()->FindItem(id);
        return item && item->IsEnabled();
    }
    wxString Status(int field) const { return frame->GetStatusBar()->GetStatusText(field); }
    // File > Open of a path, without the Load Selection dialog; the canvas of its view.
    CWBrevnorScrWindow* OpenPath(const std::string& path)
    {
        frame->m_interactiveLoadSelection = false;
        Choosers().PushFile(wxString::FromUTF8(path.c_str()), 3);
        Send(wxID_OPEN);
        frame->m_interactiveLoadSelection = true;
        if (manager->GetDocumentsVector().empty())
            return nullptr;
        auto* view = wxDynamicCast(manager->GetDocumentsVector().back()->GetFirstView(), CWBrevnorView);
        return view ? view->GetCanvas() : nullptr;
    }
    // The same for a file of the test data.
    CWBrevnorScrWindow* OpenCanvas(const char* rel) { return OpenPath(std::string(QVR_TESTDATA_DIR) + "/" + rel); }
    // OpenPath, then the end of the first drawing; null when either fails.
    CWBrevnorScrWindow* OpenDrawn(const std::string& path)
    {
        CWBrevnorScrWindow* c = OpenPath(path);
        if (!c || !WaitFor([&] { return c->GetDrawingsFinished() >= 1 && !c->IsDrawing(); }, 60))
            return nullptr;
        return c;
    }

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

// A layout of one square on `layer`, 0 .. size database units both ways (a database unit is
// a nanometre, the user unit a micrometre), written into the test home; its path.
inline std::string WriteSquareLayout(const std::string& file, const std::string& structure, int layer = 1,
                                     int size = 10000)
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct(structure);
    g.Boundary(layer, 0, {0, 0, 0, size, size, size, size, 0, 0, 0});
    g.EndStruct();
    g.End();
    const std::string path = std::string((TestHome() + "/" + wxString::FromUTF8(file.c_str())).fn_str());
    gdstest::WriteFile(path, g.b);
    return path;
}

// A frame test that works on one canvas with a synthesized mouse.
class CanvasFrameTest : public FrameTest {
protected:
    // Waits for the end of the next drawing of the canvas (and counts from there).
    bool Drawn()
    {
        const bool ok = WaitFor([&] { return c->GetDrawingsFinished() > m_drawings && !c->IsDrawing(); }, 60);
        m_drawings = c->GetDrawingsFinished();
        return ok;
    }
    // The client pixel of a point in user units.
    wxPoint Px(double x, double y) const
    {
        const double w[2] = {x, y};
        int d[2] = {0, 0};
        c->WorldToDevice(w, d);
        return wxPoint(d[0], d[1]);
    }
    void Mouse(wxEventType type, wxPoint at, bool held, bool shift = false)
    {
        wxMouseEvent ev(type);
        ev.SetEventObject(c);
        ev.SetPosition(at);
        ev.m_leftDown = held;
        ev.m_shiftDown = shift;
        c->ProcessWindowEvent(ev);
    }
    void Drag(wxPoint from, wxPoint to)
    {
        Mouse(wxEVT_LEFT_DOWN, from, true);
        Mouse(wxEVT_MOTION, (from + to) / 2, true);
        Mouse(wxEVT_MOTION, to, true);
        Mouse(wxEVT_LEFT_UP, to, false);
    }
    void Click(wxPoint at)
    {
        Mouse(wxEVT_LEFT_DOWN, at, true);
        Mouse(wxEVT_LEFT_UP, at, false);
    }

    CWBrevnorScrWindow* c = nullptr;
    int m_drawings = 0;
};

}  // namespace qvrtest
