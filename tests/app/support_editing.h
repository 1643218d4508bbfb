#pragma once
// Fixture of the editing tests: a layout written for the test and opened through File >
// Open, mouse events sent to its canvas as a user makes them, the document saved through
// the GDS-II writer, and the elements of a structure by kind.
#include <fstream>
#include <string>
#include <vector>

#include "app/wbrevnordoc.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"
#include "formats/gdsfixture.h"
#include "formats/gdswriter.h"
#include "support_frametest.h"

namespace qvrtest {

class EditTest : public FrameTest {
protected:
    void TearDown() override
    {
        CWBrevnorScrWindow::SetContextMenuHook(nullptr);
        frame->ClearGlobalLayers();
        FrameTest::TearDown();
    }
    // Writes the bytes under the test's home and opens them.
    bool Open(const gdstest::Bytes& bytes, const std::string& name)
    {
        const std::string path = std::string((TestHome() + "/" + name).fn_str());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        c = OpenPath(path);
        if (!c)
            return false;
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        m_drawings = 0;
        return doc && Drawn();
    }
    // Waits for the end of the next drawing.
    bool Drawn()
    {
        const bool ok = WaitFor([&] { return c->GetDrawingsFinished() > m_drawings && !c->IsDrawing(); }, 60);
        m_drawings = c->GetDrawingsFinished();
        return ok;
    }
    // Lets the canvas draw what changed, so that the next gesture finds it idle (a press
    // while it draws is ignored, as it is for a user).
    void Settle()
    {
        PumpEvents(3);
        WaitFor([&] { return !c->IsDrawing() && c->HasBacking(); }, 60);
        m_drawings = c->GetDrawingsFinished();
    }
    wxPoint Px(double x, double y) const
    {
        const double w[2] = {x, y};
        int d[2] = {0, 0};
        c->WorldToDevice(w, d);
        return wxPoint(d[0], d[1]);
    }
    void Mouse(wxEventType type, wxPoint at, bool held)
    {
        wxMouseEvent ev(type);
        ev.SetEventObject(c);
        ev.SetPosition(at);
        ev.m_leftDown = held;
        c->ProcessWindowEvent(ev);
    }
    void Click(wxPoint at)
    {
        Mouse(wxEVT_LEFT_DOWN, at, true);
        Mouse(wxEVT_LEFT_UP, at, false);
    }
    void DoubleClick(wxPoint at)
    {
        // GTK's double-click: press, release, press, double-click, release.
        Click(at);
        Mouse(wxEVT_LEFT_DOWN, at, true);
        Mouse(wxEVT_LEFT_DCLICK, at, true);
        Mouse(wxEVT_LEFT_UP, at, false);
    }
    void Drag(wxPoint from, wxPoint to)
    {
        Mouse(wxEVT_LEFT_DOWN, from, true);
        Mouse(wxEVT_MOTION, (from + to) / 2, true);
        Mouse(wxEVT_MOTION, to, true);
        Mouse(wxEVT_LEFT_UP, to, false);
    }
    void Key(int code)
    {
        wxKeyEvent key(wxEVT_KEY_UP);
        key.m_keyCode = code;
        c->ProcessWindowEvent(key);
    }
    // The context menu's command at a point (the menu itself is not shown).
    void ContextCommand(wxPoint at, int id)
    {
        CWBrevnorScrWindow::SetContextMenuHook([](wxMenu&, const wxPoint&) {});
        c->ShowContextMenu(at);
        wxCommandEvent ev(wxEVT_MENU, id);
        c->ProcessWindowEvent(ev);
    }
    // The whole library as the GDS-II writer saves it.
    gdstest::Bytes Save(CWBrevnorDoc* d, const std::string& name)
    {
        const std::string path = std::string((TestHome() + "/" + name).fn_str());
        CDBGDSWriter w;
        w.SetDocument(d);
        w.WriteFile(path.c_str());
        return gdstest::ReadFile(path);
    }
    std::string SavePath(CWBrevnorDoc* d, const std::string& name)
    {
        Save(d, name);
        return std::string((TestHome() + "/" + name).fn_str());
    }
    static std::vector<CGDSElement*> Elements(const CGDSStructure* s, int kind)
    {
        std::vector<CGDSElement*> out;
        if (s && s->GetLayerLists())
            for (const LayerElemList* l : *s->GetLayerLists())
                for (CGDSElement* e : l->elements)
                    if (e->GetKind() == kind)
                        out.push_back(e);
        if (s && s->GetReferences())
            for (CGDSElement* e : *s->GetReferences())
                if (e->GetKind() == kind)
                    out.push_back(e);
        return out;
    }
    static std::vector<int32_t> Points(const CGDSElement* e)
    {
        const int32_t* xy = e ? e->GetXY() : nullptr;
        return xy ? std::vector<int32_t>(xy, xy + 2 * e->GetNumPoints()) : std::vector<int32_t>();
    }
    static std::vector<double> Box(const CGDSStructure* s)
    {
        double b[4];
        if (!s || !s->GetBBox(&b[0], &b[1], &b[2], &b[3]))
            return {};
        return {b[0], b[1], b[2], b[3]};
    }
    // The messages of the boxes shown since the last Reset.
    static std::vector<wxString> Messages()
    {
        std::vector<wxString> out;
        for (const SeenDialog& d : Dialogs().Seen())
            if (!d.message.empty())
                out.push_back(d.message);
        return out;
    }

    CWBrevnorDoc* doc = nullptr;
    CWBrevnorScrWindow* c = nullptr;
    int m_drawings = 0;
};

}  // namespace qvrtest
