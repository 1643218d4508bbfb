/*
 * Types real keys at the main frame through the toolkit's input simulator and checks which menu
 * command each one reaches. One recording handler, bound on all four command ids, collects the ids
 * in the order they arrive. Before the comparison, the handlers are unbound and the document menus
 * are disabled again, so later tests find the frame as it was.
 */
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"

namespace {
class KeyTest : public qvrtest::GuiTest {};
}  // namespace

// Real key presses through the X server: Shift+z zooms in, z zooms out, f fits,
// Shift+T reaches no command, with no menu open.
TEST_F(KeyTest, ZoomKeysReachTheirCommands)
{
    CWMainFrame* frame = GetMainFrame();
    wxGetApp().EnableDocumentMenus(true, frame);
    std::vector<int> received;
    auto record = [&received](wxCommandEvent& e) { received.push_back(e.GetId()); };
    for (int id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_UNUSED_SHIFT_T})
        frame->Bind(wxEVT_MENU, record, id);

    frame->Raise();
    frame->SetFocus();
    qvrtest::PumpEvents(5);
    wxUIActionSimulator sim;
    const struct {
        int key;
        int modifiers;
    } presses[] = {{'z', wxMOD_SHIFT}, {'z', wxMOD_NONE}, {'f', wxMOD_NONE}, {'t', wxMOD_SHIFT}};
    for (const auto& p : presses) {
        sim.Char(p.key, p.modifiers);
        // About 100 ms of pumping after each press lets its command arrive before the next key is
        // typed, which keeps the received ids in press order.
        for (int i = 0; i < 10; ++i) {
            qvrtest::PumpEvents(1);
            wxMilliSleep(10);
        }
    }
    for (int id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_UNUSED_SHIFT_T})
        frame->Unbind(wxEVT_MENU, record, id);
    wxGetApp().EnableDocumentMenus(false, frame);

    const std::vector<int> expected = {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_UNUSED_SHIFT_T};
    EXPECT_EQ(received, expected);
}
