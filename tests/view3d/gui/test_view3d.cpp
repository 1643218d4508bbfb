// The 3D window in the application: the 3D View command and its settings dialog, the
// window's life beside its document, the picture in the back buffer, the popup items of
// two documents, typed numbers that are not numbers, a big layout built off the
// user-interface thread, and the fit of an edited layout.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include <wx/grid.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/mainframe_3d.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "app/support_editing.h"
#include "database/layertablefile.h"
#include "canvas/wbrevnorscrwindow.h"
#include "formats/gdsfixture.h"
#include "gui_harness/gui_harness.h"
#include "view3d/dlg3dlayersset.h"
#include "view3d/w3dcanvas.h"
#include "view3d/wglframe.h"

namespace {

using qvrtest::WaitFor;

// A library of one structure TOP with a 1000 x 600 rectangle on layer 1 (user units of
// 1e-3 database units) and, when asked, rectangles on layers 2 and 3.
std::string WriteLayout(const std::string& name, bool threeLayers)
{
    gdstest::GdsBuilder b;
    b.Begin(0.001, 1e-9).Struct("TOP");
    b.Boundary(1, 0, {0, 0, 0, 600000, 1000000, 600000, 1000000, 0, 0, 0});
    if (threeLayers) {
        b.Boundary(2, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0});
        b.Boundary(3, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0});
    }
    b.EndStruct().End();
    const std::string path = std::string((qvrtest::TestHome() + "/" + wxString::FromUTF8(name.c_str())).fn_str());
    gdstest::WriteFile(path, b.b);
    return path;
}

// Ctrl+3 on the current document; the 3D settings dialog gets `fill` (when given), then OK
// as its own OK button gives it, or Cancel.
void Run3DCommand(CWMainFrame* frame, std::function<void(CWDlg3DLayersSet&)> fill = nullptr, bool ok = true)
{
    qvrtest::Dialogs().SetResponder([fill, ok](wxDialog* d) {
        auto* dlg = dynamic_cast<CWDlg3DLayersSet*>(d);
        if (!dlg)
            return int(wxID_NONE);
        if (fill)
            fill(*dlg);
        if (!ok)
            return int(wxID_CANCEL);
        dlg->Commit();
        return int(wxID_OK);
    });
    wxCommandEvent cmd(wxEVT_MENU, ID_3D_VIEW);
    frame->GetEventHandler()->ProcessEvent(cmd);
    qvrtest::Dialogs().SetResponder(nullptr);
}

// The popup's "Options" of a 3D canvas; the settings dialog gets `fill`, then OK.
void Options3D(CW3DCanvas* c, std::function<void(CWDlg3DLayersSet&)> fill)
{
    qvrtest::Dialogs().SetResponder([fill](wxDialog* d) {
        auto* dlg = dynamic_cast<CWDlg3DLayersSet*>(d);
        if (!dlg)
            return int(wxID_NONE);
        fill(*dlg);
        dlg->Commit();
        return int(wxID_OK);
    });
    wxCommandEvent options(wxEVT_MENU, ID_3D_OPTIONS);
    c->GetEventHandler()->ProcessEvent(options);
    qvrtest::PumpEvents(3);
    qvrtest::Dialogs().SetResponder(nullptr);
}

// Waits until the document's 3D window shows a finished scene; its canvas, or null.
CW3DCanvas* Ready(CWBrevnorDoc* doc)
{
    CWGLFrame* f = doc->Get3DFrame();
    if (!f)
        return nullptr;
    CW3DCanvas* c = f->GetCanvas();
    c->UpdateScene();
    const bool done = WaitFor([&] { return c->GetScene() && !c->IsBuilding(); }, 30);
    qvrtest::PumpEvents(3);
    return done ? c : nullptr;
}

// The box of the picture's pixels that are not black (the background of the 3D view).
wxRect InkBox(const wxImage& img)
{
    int x0 = img.GetWidth(), x1 = -1, y0 = img.GetHeight(), y1 = -1;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (img.GetRed(x, y) || img.GetGreen(x, y) || img.GetBlue(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return wxRect(wxPoint(x0, y0), wxPoint(x1, y1));
}

class View3DTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
        frame->m_interactiveLoadSelection = false;
    }
    void TearDown() override
    {
        qvrtest::Dialogs().SetResponder(nullptr);
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(5);
        frame->m_interactiveLoadSelection = true;
        frame->SetMouseMode(MM_BROWSE);
        SetOpenGLProbeLibrary("");
        GuiTest::TearDown();
    }
    CWBrevnorDoc* Open(const std::string& path)
    {
        const size_t before = manager->GetDocumentsVector().size();
        qvrtest::Choosers().PushFile(wxString::FromUTF8(path.c_str()), 3);
        wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
        frame->GetEventHandler()->ProcessEvent(open);
        if (manager->GetDocumentsVector().size() == before)
            return nullptr;
        return wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }
    void Command3D(std::function<void(CWDlg3DLayersSet&)> fill = nullptr, bool ok = true)
    {
        Run3DCommand(frame, std::move(fill), ok);
    }
    size_t SettingsDialogsSeen() const
    {
        size_t n = 0;
        for (const auto& d : qvrtest::Dialogs().Seen())
            n += d.title == "3D Settings";
        return n;
    }
    static void Activate(CWBrevnorDoc* doc)
    {
        if (auto* v = wxDynamicCast(doc->GetFirstView(), CWBrevnorView))
            v->Activate(true);
    }

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

TEST_F(View3DTest, OpenAgainCancelReopenAndOptions)
{
    CWBrevnorDoc* doc = Open(WriteLayout("chip.gds", false));
    ASSERT_NE(doc, nullptr);
    Command3D(nullptr, false);
    EXPECT_EQ(1u, SettingsDialogsSeen());
    EXPECT_EQ(nullptr, doc->Get3DFrame());

    Command3D();
    CWGLFrame* f = doc->Get3DFrame();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("chip.gds:TOP:3D", f->GetTitle());
    EXPECT_TRUE(f->IsShown());
    Command3D();  // shows the same window, no dialog
    EXPECT_EQ(2u, SettingsDialogsSeen());
    EXPECT_EQ(f, doc->Get3DFrame());

    // Closed, the document forgets it at once; the next command starts from the defaults.
    f->Close(true);
    EXPECT_EQ(nullptr, doc->Get3DFrame());
    qvrtest::PumpEvents(3);
    frame->m_3dShowAxis = false;
    Command3D();
    frame->m_3dShowAxis = true;
    EXPECT_EQ(3u, SettingsDialogsSeen());
    f = doc->Get3DFrame();
    ASSERT_NE(nullptr, f);
    CW3DCanvas* c = f->GetCanvas();
    EXPECT_FALSE(c->GetOptions().showAxis);

    // "Options" starts from the view's settings and keeps its zoom.
    c->View().zoom = 2.0f;
    bool sawAxisOff = false;
    Options3D(c, [&](CWDlg3DLayersSet& dlg) {
        sawAxisOff = !dlg.GetShowAxis();
        dlg.SetLightX(5.0f);
    });
    EXPECT_EQ(4u, SettingsDialogsSeen());
    EXPECT_TRUE(sawAxisOff);
    EXPECT_FLOAT_EQ(5.0f, c->GetLightX());
    EXPECT_FLOAT_EQ(2.0f, c->View().zoom);
}

TEST_F(View3DTest, HeightsStackInKeyOrderAndTheDepthIsTheTypedNumber)
{
    CWBrevnorDoc* doc = Open(WriteLayout("three.gds", true));
    ASSERT_NE(doc, nullptr);
    Command3D([&](CWDlg3DLayersSet& dlg) {
        ASSERT_EQ(3u, dlg.Rows().size());
        wxGridTableBase* t = dlg.GetGrid()->GetTable();
        const char* heights[] = {"1", "2", "0.5"};
        const char* orders[] = {"2", "0", "1"};
        for (int r = 0; r < 3; ++r) {
            t->SetValue(r, 4, heights[r]);
            t->SetValue(r, 0, orders[r]);
        }
    });
    ASSERT_NE(nullptr, doc->Get3DFrame());
    CW3DCanvas* c = doc->Get3DFrame()->GetCanvas();
    const float want[3] = {0.0f, 1.0f, 3.0f};
    for (int layer = 1; layer <= 3; ++layer) {
        LayerStatus* s = doc->GetLayerStyle(layer, 0);
        ASSERT_NE(nullptr, s);
        EXPECT_FLOAT_EQ(want[layer - 1], s->m_zLevel3D) << layer;
    }
    EXPECT_EQ(2, doc->GetLayerStyle(1, 0)->m_order3D);
    EXPECT_FLOAT_EQ(1.0f, c->GetDepth());  // the height field says 1, though the stack is 3.5 high

    // "Options" again: the depth is the number typed in the height field; without one, the
    // highest layer as the grid first showed it (height step 1 x z-order 2 + height 1).
    struct Case {
        const char* typed;
        float depth;
    };
    for (const Case& k : {Case{"7.25", 7.25f}, Case{"0.5", 0.5f}, Case{"2x", 3.0f}}) {
        Options3D(c, [&](CWDlg3DLayersSet& dlg) {
            if (auto* field = wxDynamicCast(dlg.FindWindow(XRCID("text_ctrl_3dlayers_height")), wxTextCtrl))
                field->SetValue(k.typed);
        });
        EXPECT_FLOAT_EQ(k.depth, c->GetDepth()) << k.typed;
    }
}

TEST_F(View3DTest, TheBackBufferShowsTheLitRectangle)
{
    CWBrevnorDoc* doc = Open(WriteLayout("rect.gds", false));
    ASSERT_NE(doc, nullptr);
    Command3D([](CWDlg3DLayersSet& dlg) {
        dlg.SetTopBottomWireframe(false);
        dlg.SetSideWireframe(false);
        dlg.SetShowAxis(false);
    });
    CWGLFrame* f = doc->Get3DFrame();
    ASSERT_NE(nullptr, f);
    f->SetClientSize(640, 480);
    CW3DCanvas* c = Ready(doc);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(WaitFor([&] { return c->GetClientSize() == wxSize(640, 480); }, 10));
    EXPECT_EQ(1u, c->GetScene()->shown);
    EXPECT_EQ("3D: 1 of 1 shapes shown", SceneStatusText(*c->GetScene()));

    wxImage lit = c->CaptureFrame();
    ASSERT_TRUE(lit.IsOk());
    ASSERT_EQ(640, lit.GetWidth());
    // Only ambient light reaches faces that look at the eye; the two faces add up.
    EXPECT_NEAR(66, lit.GetRed(320, 240), 2);
    EXPECT_NEAR(16, lit.GetGreen(320, 240), 2);
    EXPECT_NEAR(0, lit.GetBlue(320, 240), 2);
    EXPECT_EQ(0, lit.GetRed(3, 3) + lit.GetGreen(3, 3) + lit.GetBlue(3, 3));
    // The rectangle keeps its proportions: about 134 x 80 pixels.
    const wxRect ink = InkBox(lit);
    EXPECT_NEAR(134, ink.GetWidth(), 2);
    EXPECT_NEAR(80, ink.GetHeight(), 2);

    EXPECT_TRUE(c->HandleKey('l'));
    wxImage unlit = c->CaptureFrame();
    EXPECT_NEAR(255, unlit.GetRed(320, 240), 2);
    EXPECT_NEAR(84, unlit.GetGreen(320, 240), 2);
    EXPECT_NEAR(0, unlit.GetBlue(320, 240), 2);

    // A flat layer is one face; heights are taken at every paint, without a new scene.
    EXPECT_TRUE(c->HandleKey('l'));
    LayerStatus* l1 = doc->GetLayerStyle(1, 0);
    ASSERT_NE(nullptr, l1);
    l1->m_height3D = 0.0f;
    const wxImage flat = c->CaptureFrame();
    EXPECT_NEAR(33, flat.GetRed(320, 240), 2);
    EXPECT_NEAR(8, flat.GetGreen(320, 240), 2);
    EXPECT_FALSE(c->IsBuilding());
}

TEST_F(View3DTest, ZoomBoxPanAndALostCaptureWithTheMouse)
{
    CWBrevnorDoc* doc = Open(WriteLayout("band.gds", false));
    ASSERT_NE(doc, nullptr);
    Command3D();
    doc->Get3DFrame()->SetClientSize(640, 480);
    CW3DCanvas* c = Ready(doc);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(WaitFor([&] { return c->GetClientSize() == wxSize(640, 480); }, 10));
    ASSERT_TRUE(c->CaptureFrame().IsOk());
    auto send = [c](wxEventType type, int x, int y, bool left) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.SetEventObject(c);
        c->GetEventHandler()->ProcessEvent(e);
    };

    frame->SetMouseMode(MM_ZOOM_IN);
    send(wxEVT_LEFT_DOWN, 100, 100, true);
    send(wxEVT_MOTION, 150, 130, true);
    send(wxEVT_LEFT_UP, 150, 130, false);
    EXPECT_FALSE(c->HasCapture());
    EXPECT_NEAR(0.8 * std::min(640.0 / 51, 480.0 / 31), c->View().zoom, 1e-4);

    // Another window takes the mouse: the band goes, the zoom stays.
    const float zoom = c->View().zoom;
    send(wxEVT_LEFT_DOWN, 10, 10, true);
    send(wxEVT_MOTION, 60, 60, true);
    wxMouseCaptureLostEvent lost(c->GetId());
    c->GetEventHandler()->ProcessEvent(lost);
    if (c->HasCapture())
        c->ReleaseMouse();
    send(wxEVT_LEFT_UP, 60, 60, false);
    EXPECT_FLOAT_EQ(zoom, c->View().zoom);

    frame->SetMouseMode(MM_PAN);
    send(wxEVT_LEFT_DOWN, 100, 100, true);
    send(wxEVT_MOTION, 150, 90, true);
    send(wxEVT_LEFT_UP, 150, 90, false);
    EXPECT_EQ(50, c->View().vpX);
    EXPECT_EQ(10, c->View().vpY);
    EXPECT_TRUE(c->CaptureFrame().IsOk());
}

TEST_F(View3DTest, PopupItemsActOnTheirOwnWindow)
{
    CWBrevnorDoc* a = Open(WriteLayout("a.gds", false));
    ASSERT_NE(a, nullptr);
    Command3D();
    CWBrevnorDoc* b = Open(WriteLayout("b.gds", true));
    ASSERT_NE(b, nullptr);
    Activate(b);
    Command3D();
    ASSERT_NE(nullptr, a->Get3DFrame());
    ASSERT_NE(nullptr, b->Get3DFrame());
    EXPECT_NE(a->Get3DFrame(), b->Get3DFrame());
    CW3DCanvas* ca = a->Get3DFrame()->GetCanvas();
    CW3DCanvas* cb = b->Get3DFrame()->GetCanvas();

    // b is the current document; a's popup still acts on a's window.
    wxCommandEvent zoomIn(wxEVT_MENU, ID_3D_ZOOM_IN);
    ca->GetEventHandler()->ProcessEvent(zoomIn);
    EXPECT_FLOAT_EQ(1.2f, ca->View().zoom);
    EXPECT_FLOAT_EQ(1.0f, cb->View().zoom);

    size_t rows = 0;
    qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
        if (auto* dlg = dynamic_cast<CWDlg3DLayersSet*>(d))
            rows = dlg->Rows().size();
        return int(wxID_NONE);
    });
    wxCommandEvent options(wxEVT_MENU, ID_3D_OPTIONS);
    ca->GetEventHandler()->ProcessEvent(options);
    qvrtest::PumpEvents(3);
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_EQ(1u, rows);  // a's one layer, not b's three

    // The navigation items change the frame's mouse mode.
    wxCommandEvent pan(wxEVT_MENU, ID_3D_MODE_PAN);
    cb->GetEventHandler()->ProcessEvent(pan);
    EXPECT_TRUE(frame->IsPanMode());
}

TEST_F(View3DTest, TheDocumentMayCloseWhileItsDialogsAreOpen)
{
    CWBrevnorDoc* doc = Open(WriteLayout("gone.gds", false));
    ASSERT_NE(doc, nullptr);
    wxDocManager* m = manager;
    qvrtest::Dialogs().SetResponder([m, doc](wxDialog* d) {
        auto* dlg = dynamic_cast<CWDlg3DLayersSet*>(d);
        if (!dlg)
            return int(wxID_NONE);
        m->CloseDocument(doc, true);
        dlg->Commit();  // OK pressed after the document went: nothing is applied
        return int(wxID_OK);
    });
    wxCommandEvent cmd(wxEVT_MENU, ID_3D_VIEW);
    frame->GetEventHandler()->ProcessEvent(cmd);
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());

    // Options, and the document closed while it is open.
    doc = Open(WriteLayout("gone2.gds", false));
    ASSERT_NE(doc, nullptr);
    Command3D();
    ASSERT_NE(nullptr, doc->Get3DFrame());
    CW3DCanvas* c = Ready(doc);
    ASSERT_NE(nullptr, c);
    qvrtest::Dialogs().SetResponder([m, doc](wxDialog* d) {
        if (!dynamic_cast<CWDlg3DLayersSet*>(d))
            return int(wxID_NONE);
        m->CloseDocument(doc, true);
        return int(wxID_OK);
    });
    wxCommandEvent options(wxEVT_MENU, ID_3D_OPTIONS);
    c->GetEventHandler()->ProcessEvent(options);
    qvrtest::PumpEvents(5);
    qvrtest::Dialogs().SetResponder(nullptr);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
}

TEST_F(View3DTest, TypedValuesThatAreNoNumbersChangeNothing)
{
    CWBrevnorDoc* doc = Open(WriteLayout("typed.gds", false));
    ASSERT_NE(doc, nullptr);
    float lightX = 0;
    Command3D([&](CWDlg3DLayersSet& dlg) {
        auto* field = wxDynamicCast(dlg.FindWindow(XRCID("text_ctrl_3dlayers_height")), wxTextCtrl);
        auto* light = wxDynamicCast(dlg.FindWindow(XRCID("text_ctrl_light_x")), wxTextCtrl);
        ASSERT_TRUE(field && light);
        for (const char* text : {"nan", "inf", "1e39", "-1e39", "2x"}) {
            field->SetValue(text);
            wxCommandEvent all(wxEVT_BUTTON, XRCID("ctrl_3d_height_all_layers_btn"));
            dlg.GetEventHandler()->ProcessEvent(all);
            dlg.GetGrid()->GetTable()->SetValue(0, 4, text);
            EXPECT_FLOAT_EQ(1.0f, dlg.Rows()[0]->m_height3D) << text;
        }
        light->SetValue("1e39");
        lightX = dlg.GetLightX();
        field->SetValue("1.000000");
    });
    EXPECT_FLOAT_EQ(1.0f, lightX);
    LayerStatus* s = doc->GetLayerStyle(1, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(1.0f, s->m_height3D);
    ASSERT_NE(nullptr, doc->Get3DFrame());
    EXPECT_FLOAT_EQ(1.0f, doc->Get3DFrame()->GetCanvas()->GetLightX());
    EXPECT_TRUE(std::isfinite(doc->Get3DFrame()->GetCanvas()->GetDepth()));
}

TEST_F(View3DTest, OneClickOnVisibleTogglesItOnceAndTheTwoDimensionalViewFollows)
{
    CWBrevnorDoc* doc = Open(WriteLayout("click.gds", true));
    ASSERT_NE(doc, nullptr);
    bool afterClick = true;
    Command3D([&](CWDlg3DLayersSet& dlg) {
        wxGrid* g = dlg.GetGrid();
        wxGridEvent click(g->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, g, 0, 1);
        g->GetEventHandler()->ProcessEvent(click);
        afterClick = dlg.Rows()[0]->m_visible;
    });
    EXPECT_FALSE(afterClick);
    const LayerStatus* l1 = doc->GetLayerStyle(1, 0);
    const LayerStatus* l2 = doc->GetLayerStyle(2, 0);
    ASSERT_TRUE(l1 && l2);
    EXPECT_FALSE(l1->m_visible);
    EXPECT_TRUE(l2->m_visible);
    CW3DCanvas* c = Ready(doc);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2u, c->GetScene()->shown);  // the hidden layer is not in the scene
}

TEST_F(View3DTest, LayerTablesInTheThreeDimensionalFormGoBothWays)
{
    CWBrevnorDoc* doc = Open(WriteLayout("table.gds", true));
    ASSERT_NE(doc, nullptr);
    const gdstest::TempFile written("written3d.csv");
    const gdstest::TempFile form3d("read3d.csv");
    const gdstest::TempFile form2d("read2d.csv");
    {
        std::ofstream f(form3d);
        f << LayerTableHeader(LayerTableForm::Form3D) << "\n"
          << "0,2,0,0,0,1 2 3,0,1 2 3,100,1,metal,5,4,77\n";
        std::ofstream g(form2d);
        g << LayerTableHeader(LayerTableForm::Form2D) << "\n"
          << "0,3,0,0,0,1 2 3,0,1 2 3,100,1,via\n";
    }
    auto click = [](CWDlg3DLayersSet& dlg, const char* button) {
        wxCommandEvent e(wxEVT_BUTTON, XRCID(button));
        dlg.GetEventHandler()->ProcessEvent(e);
    };
    Command3D(
        [&](CWDlg3DLayersSet& dlg) {
            dlg.GetGrid()->GetTable()->SetValue(0, 4, "2.5");
            qvrtest::Choosers().PushFile(wxString::FromUTF8(written.c_str()));
            click(dlg, "btn_3d_write_layers");
            qvrtest::Choosers().PushFile(wxString::FromUTF8(form3d.c_str()));
            click(dlg, "btn_3d_read_layers");
            EXPECT_EQ("4.000000", dlg.GetGrid()->GetTable()->GetValue(1, 4));
            qvrtest::Choosers().PushFile(wxString::FromUTF8(form2d.c_str()));
            click(dlg, "btn_3d_read_layers");
        },
        false);
    // Cancel keeps what Read Layers gave the document.
    const LayerStatus* l1 = doc->GetLayerStyle(1, 0);
    const LayerStatus* l2 = doc->GetLayerStyle(2, 0);
    const LayerStatus* l3 = doc->GetLayerStyle(3, 0);
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_FALSE(l2->m_visible);
    EXPECT_FLOAT_EQ(4.0f, l2->m_height3D);
    EXPECT_EQ(5, l2->m_order3D);
    EXPECT_FLOAT_EQ(2.5f, l2->m_zLevel3D);  // stacked again, not the file's 77
    EXPECT_FLOAT_EQ(6.5f, l3->m_zLevel3D);
    EXPECT_TRUE(l3->m_visible);  // the 2D file's rows are not read here
    std::ifstream in(written);
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    EXPECT_EQ(LayerTableHeader(LayerTableForm::Form3D), header);
    EXPECT_NE(std::string::npos, row.find(",2.5,0")) << row;
}

TEST_F(View3DTest, AFailingProbeSaysSoAndOpensNothing)
{
    CWBrevnorDoc* doc = Open(WriteLayout("probe.gds", false));
    ASSERT_NE(doc, nullptr);
    SetOpenGLProbeLibrary("libqvr-no-such-gl.so.1");
    qvrtest::Dialogs().PushAnswer(wxID_OK);
    wxCommandEvent cmd(wxEVT_MENU, ID_3D_VIEW);
    frame->GetEventHandler()->ProcessEvent(cmd);
    ASSERT_FALSE(qvrtest::Dialogs().Seen().empty());
    EXPECT_EQ("Load error!", qvrtest::Dialogs().Seen().back().title);
    EXPECT_EQ("Library libqvr-no-such-gl.so.1 is not loaded!", qvrtest::Dialogs().Seen().back().message);
    EXPECT_EQ(0u, SettingsDialogsSeen());
    EXPECT_EQ(nullptr, doc->Get3DFrame());
}

TEST_F(View3DTest, ABigLayoutIsBuiltWhileTheUserInterfaceAnswers)
{
    CWBrevnorDoc* doc = Open(std::string(QVR_TESTDATA_DIR) + "/gds/ihp/S540_S565.gds");
    ASSERT_NE(doc, nullptr);
    Command3D();
    ASSERT_NE(nullptr, doc->Get3DFrame());
    CW3DCanvas* c = Ready(doc);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(c->CaptureFrame().IsOk());

    // The layout changes: a new build starts, and a call queued now runs while it goes on
    // (the 2D drawing has ended, so only the build could hold the queue up).
    CWBrevnorScrWindow* picture = doc->GetCanvas();
    ASSERT_TRUE(WaitFor([&] { return !picture || !picture->IsDrawing(); }, 30));
    qvrtest::PumpEvents(3);
    doc->NoteLayoutChange();
    c->UpdateScene();
    const auto queued = std::chrono::steady_clock::now();
    double latency = -1;
    frame->CallAfter([&] { latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - queued).count(); });
    ASSERT_TRUE(WaitFor([&] { return latency >= 0; }, 10));
    // Generous bound (sanitizer builds, loaded machines): a user interface held for the whole
    // build would not answer before the build ends.
    EXPECT_LT(latency, 2.0) << latency;
    ASSERT_NE(nullptr, Ready(doc));
    const std::string said = SceneStatusText(*c->GetScene());
    EXPECT_EQ(0u, said.find("3D: ")) << said;
    EXPECT_NE(std::string::npos, said.find(" of 16733213 shapes shown (smaller than ")) << said;
    // The status bar says it, unless the pointer over a 2D canvas has written its position since.
    const wxString status = frame->GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(status == wxString(said) || status.StartsWith("(")) << status;
    const wxImage img = c->CaptureFrame();
    ASSERT_TRUE(img.IsOk());
}

// The fit looks at the middle of the active extent, and an edit renews that extent: a layout
// far from the origin, widened by a rectangle drawn to its right, is centred in the window.
class View3DEditTest : public qvrtest::EditTest {};

TEST_F(View3DEditTest, TheFitCentresTheExtentAnEditLeaves)
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9).Struct("TOP");
    g.Boundary(1, 0, {1000000, 1000000, 1000000, 1300000, 1100000, 1300000, 1100000, 1000000, 1000000, 1000000});
    g.EndStruct().End();
    ASSERT_TRUE(Open(g.b, "far.gds"));
    frame->AddGlobalLayer(1, 0, true);
    Send(ID_ZOOM_OUT);
    Settle();
    double view[4];
    c->GetVisibleWorldRect(view);
    ASSERT_GT(view[2], 1450);
    Send(ID_TOOL_DRAW_RECTANGLE);
    Drag(Px(1300, 1000), Px(1450, 1060));
    Settle();
    const double* e = doc->GetActiveExtent();
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(1450, e[2], 0.5);  // 450 wide, 300 tall

    Run3DCommand(frame);
    ASSERT_NE(nullptr, doc->Get3DFrame());
    doc->Get3DFrame()->SetClientSize(800, 600);
    CW3DCanvas* v = Ready(doc);
    ASSERT_NE(nullptr, v);
    ASSERT_TRUE(WaitFor([&] { return v->GetClientSize() == wxSize(800, 600); }, 10));
    EXPECT_NEAR(1225, v->View().centreX, 0.5);
    EXPECT_NEAR(1150, v->View().centreY, 0.5);
    const wxRect ink = InkBox(v->CaptureFrame());
    EXPECT_NEAR(400, ink.x + ink.width / 2.0, 2);
    EXPECT_NEAR(300, ink.y + ink.height / 2.0, 2);
    EXPECT_NEAR(450.0 / 300.0, double(ink.width) / ink.height, 0.05);
}

}  // namespace
