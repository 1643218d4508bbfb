#pragma once
// Fixture of the tests of a document's dialogs: a small layout opened through File > Open,
// its canvas drawn once.
//
// TREE.gds (micrometres, nanometre database units), in file order:
//   TOP   a 10 um square on layer 1, A placed twice
//   (a structure without a name)
//   A     a 2 um square on layer 2, B placed three times
//   B     a 0.5 um square on layer 3
//   PADS  a 10 um square at (50, 50) on layer 4
//   Z\xE9 (Latin-1, not UTF-8) a 10 um square at (-30, -30) on layer 5
#include <fstream>
#include <string>

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/support_frametest.h"
#include "app/wbrevnordoc.h"
#include "canvas/canvasdialogs.h"
#include "database/gdsstructure.h"
#include "formats/gdsfixture.h"

namespace qvrtest {

// Ticks or clears a check box of a dialog as a click does.
inline void Tick(wxWindow* dlg, const char* name, bool on)
{
    auto* box = wxDynamicCast(dlg->FindWindow(XRCID(name)), wxCheckBox);
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(on);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetInt(on ? 1 : 0);
    ev.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(ev);
}

// Clicks a button of a dialog.
inline void Press(wxWindow* dlg, const char* name)
{
    wxWindow* b = dlg->FindWindow(XRCID(name));
    ASSERT_NE(b, nullptr) << name;
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(ev);
}

inline wxTextCtrl* Text(wxWindow* dlg, const char* name)
{
    return wxDynamicCast(dlg->FindWindow(XRCID(name)), wxTextCtrl);
}

inline std::string WriteTreeFixture(const std::string& name = "tree.gds")
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP");
    g.Boundary(1, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0});
    g.SRef("A", 0, 0);
    g.SRef("A", 20000, 0);
    g.EndStruct();
    // A structure without a name: the lists leave it out.
    g.Dates(5);
    g.Boundary(6, 0, {0, 0, 0, 100, 100, 100, 100, 0, 0, 0});
    g.EndStruct();
    g.Struct("A");
    g.Boundary(2, 0, {0, 0, 0, 2000, 2000, 2000, 2000, 0, 0, 0});
    g.SRef("B", 0, 3000);
    g.SRef("B", 1000, 3000);
    g.SRef("B", 2000, 3000);
    g.EndStruct();
    g.Struct("B");
    g.Boundary(3, 0, {0, 0, 0, 500, 500, 500, 500, 0, 0, 0});
    g.EndStruct();
    g.Struct("PADS");
    g.Boundary(4, 0, {50000, 50000, 50000, 60000, 60000, 60000, 60000, 50000, 50000, 50000});
    g.EndStruct();
    g.Struct("Z\xE9");
    g.Boundary(5, 0, {-30000, -30000, -30000, -20000, -20000, -20000, -20000, -30000, -30000, -30000});
    g.EndStruct();
    g.End();
    const std::string path = std::string((TestHome() + "/" + name).fn_str());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(g.b.data()), std::streamsize(g.b.size()));
    return path;
}

class DocDialogsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        c = OpenPath(WriteTreeFixture());
        ASSERT_NE(c, nullptr);
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(Drawn());
    }
    // Waits for the end of the next drawing that leaves the picture up to date (a stopped
    // drawing whose picture was then discarded does not count).
    bool Drawn()
    {
        const bool ok = WaitFor(
            [&] { return c->GetDrawingsFinished() > m_drawings && !c->IsDrawing() && c->HasBacking(); }, 60);
        m_drawings = c->GetDrawingsFinished();
        return ok;
    }
    // A drawing under way, held there: its end is not taken until events run again.
    void StartDrawing()
    {
        c->Invalidate();
        c->Update();
        ASSERT_TRUE(c->IsDrawing());
    }
    // A command that shows a dialog; the dialog is mapped before the test goes on (a
    // window hidden before GTK mapped it would be shown again when it does).
    void Open(int id)
    {
        Send(id);
        PumpEvents();
    }
    std::string ActiveName() const
    {
        CGDSStructure* s = doc->GetActiveTopStructure();
        return s && s->GetName() ? s->GetName() : "";
    }
    wxString ViewTitle() const { return c->GetParent()->GetLabel(); }
    template <class D>
    D* Dialog(CanvasDialogKind kind) const
    {
        return dynamic_cast<D*>(c->GetOpenDialog(kind));
    }
    // The messages of the boxes shown since the last call.
    std::vector<wxString> Boxes()
    {
        std::vector<wxString> out;
        const auto& seen = Dialogs().Seen();
        for (size_t i = m_seenBoxes; i < seen.size(); ++i)
            if (!seen[i].message.empty())
                out.push_back(seen[i].message);
        m_seenBoxes = seen.size();
        return out;
    }

    CWBrevnorScrWindow* c = nullptr;
    CWBrevnorDoc* doc = nullptr;
    int m_drawings = 0;
    size_t m_seenBoxes = 0;
};

}  // namespace qvrtest
