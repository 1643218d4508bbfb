#pragma once
// Fixture base of the tests that drive the main frame as a user does: commands
// sent to the frame, tools, menu items, files opened through File > Open, and a
// frame left afterwards as a fresh start has it.
#include <string>

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "gui_harness/gui_harness.h"

namespace qvrtest {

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
        frame->SetMouseMode(MM_BROWSE);
        // The bar controls as a fresh start has them, for the tests that follow.
        if (wxComboBox* combo = frame->GetScaleCombo()) {
            combo->Clear();
            combo->SetValue("");
        }
        frame->SetDepthRange(20);
        frame->SetDepth(1);
        for (int i = 0; i < 3; ++i)
            frame->GetStatusBar()->SetStatusText("", i);
        frame->DisableAllTools();
        GuiTest::TearDown();
    }
    void Send(int id)
    {
        wxCommandEvent ev(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(ev);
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

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

}  // namespace qvrtest
