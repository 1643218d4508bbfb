// Selecting on the canvas of an open layout, as a user does it: dragging a window,
// clicking a vertex, moving, deleting from the context menu, and the gestures that
// must leave a selection alone; the extraction band and the dialog openers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/selectcond.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdselement.h"
#include "database/gdsstructure.h"
#include "dialogs/wdlgselobjprops.h"
#include "formats/gdsfixture.h"
#include "gui_harness/gui_harness.h"
#include "support_frametest.h"

namespace {

using qvrtest::WaitFor;

// SEL (micrometres, database units of a nanometre): two 10 um squares A and B, and
// an array of three copies of CELL (a 2 um square) above them.
std::string WriteFixture()
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("SEL");
    g.Boundary(1, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0});
    g.Boundary(1, 0, {20000, 0, 20000, 10000, 30000, 10000, 30000, 0, 20000, 0});
    g.None(11).Str(18, "CELL").I16(19, {3, 1}).I32(16, {0, 20000, 15000, 20000, 0, 20000}).None(17);
    g.EndStruct();
    g.Struct("CELL");
    g.Boundary(2, 0, {0, 0, 0, 2000, 2000, 2000, 2000, 0, 0, 0});
    g.EndStruct();
    g.End();
    const std::string path = std::string((qvrtest::TestHome() + "/sel.gds").fn_str());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(g.b.data()), std::streamsize(g.b.size()));
    return path;
}

class SelectionTest : public qvrtest::CanvasFrameTest {
protected:
    void SetUp() override
    {
        CanvasFrameTest::SetUp();
        c = OpenPath(WriteFixture());
        ASSERT_NE(c, nullptr);
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        ASSERT_TRUE(Drawn());
        top = doc->GetActiveTopStructure();
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override
    {
        CWBrevnorScrWindow::SetContextMenuHook(nullptr);
        CanvasFrameTest::TearDown();
    }
    int Hits() const
    {
        const CSelectCond* s = doc->GetSelectCond();
        return s ? s->GetCount() : -1;
    }
    // Pixels in the axis colour: the highlight's dashes and signs.
    long Highlighted() const
    {
        const wxImage img = c->GetPictureImage();
        long n = 0;
        const unsigned char* d = img.GetData();
        for (long i = 0, e = long(img.GetWidth()) * img.GetHeight(); i < e; ++i, d += 3)
            n += d[0] == 0 && d[1] == 0 && d[2] == 128;
        return n;
    }
    // A layout of the test home, written from g.
    static std::string Written(const gdstest::GdsBuilder& g, const std::string& file)
    {
        const std::string path = std::string((qvrtest::TestHome() + "/" + file).fn_str());
        gdstest::WriteFile(path, g.b);
        return path;
    }
    // The canvas of a layout opened after the fixture's takes its place, drawn, with its
    // document and active structure.
    void UseOpened(CWBrevnorScrWindow* canvas)
    {
        c = canvas;
        ASSERT_NE(c, nullptr);
        m_drawings = 0;
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        ASSERT_TRUE(Drawn());
        top = doc->GetActiveTopStructure();
        ASSERT_NE(top, nullptr);
    }
    const CGDSElement* Element(int layerList, int i) const { return top->GetLayerLists()->at(size_t(layerList))->elements[size_t(i)]; }
    // Properties from the context menu opened at `at`: the element the dialog shows first,
    // and how many it steps through.
    const CGDSElement* PropertiesAt(wxPoint at, int& count)
    {
        CWBrevnorScrWindow::SetContextMenuHook([](wxMenu&, const wxPoint&) {});
        Mouse(wxEVT_RIGHT_UP, at, false);
        const CGDSElement* shown = nullptr;
        count = 0;
        qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
            if (auto* dlg = dynamic_cast<CWDlgSelObjProps*>(d)) {
                shown = dlg->GetElement();
                count = dlg->GetCount();
            }
            return int(wxID_CANCEL);
        });
        wxCommandEvent props(wxEVT_MENU, ID_CANVAS_PROPERTIES);
        c->ProcessWindowEvent(props);
        qvrtest::Dialogs().SetResponder(nullptr);
        return shown;
    }
    // A window round A alone.
    void SelectA()
    {
        Send(ID_TOOL_SELECT_OBJECTS);
        Drag(Px(-1, -1), Px(11, 11));
        ASSERT_TRUE(Drawn());
        ASSERT_EQ(Hits(), 1);
    }

    CWBrevnorDoc* doc = nullptr;
    CGDSStructure* top = nullptr;
};

TEST_F(SelectionTest, WindowSelectionCountsEveryPlacementAndSurvivesARefresh)
{
    const long before = Highlighted();
    Send(ID_TOOL_SELECT_OBJECTS);
    EXPECT_EQ(frame->GetMouseMode(), MM_SELECT_OBJECTS);
    // A and the whole array; B lies outside the window.
    Drag(Px(-1, -1), Px(17, 23));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 4);  // A once, the array once per copy
    EXPECT_EQ(Status(2), "Selected 4 objects");
    EXPECT_GT(Highlighted(), before);
    // Pointer moves show the position and the unit; over the selection box the cursor says
    // a press would move it.
    Mouse(wxEVT_MOTION, Px(3, 3), false);
    EXPECT_EQ(Status(1), wxString::FromUTF8("[\xC2\xB5m]"));
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(Status(0).utf8_str().data(), "(%lf, %lf)", &x, &y), 2) << Status(0);
    EXPECT_NEAR(x, 3, 0.1);
    EXPECT_NEAR(y, 3, 0.1);
    EXPECT_TRUE(c->GetCursor().IsSameAs(frame->GetCursorSlot(4)));
    Mouse(wxEVT_MOTION, Px(25, 5), false);
    EXPECT_TRUE(c->GetCursor().IsSameAs(frame->GetCursorSlot(3)));
    const CSelectCond* sel = doc->GetSelectCond();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->Distinct().size(), 2u);
    EXPECT_NEAR(sel->box[2], 12, 1e-9);  // the last copy's right edge
    // F5 draws anew and records the same hits again.
    Send(ID_REFRESH);
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 4);
    EXPECT_EQ(Status(2), "Selected 4 objects");
    EXPECT_GT(Highlighted(), before);
    // A zoom records the hits of the new view: no stale pixel stays. A view of A alone
    // records A alone, and the selection box still holds the whole selection (a press on
    // the array, seen again, moves it too).
    ASSERT_TRUE(c->ZoomToArea(5, 5, 12, 12));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 1);
    EXPECT_NEAR(sel->box[2], 12, 1e-9);
    EXPECT_NEAR(sel->box[3], 22, 1e-9);
}

TEST_F(SelectionTest, ContextMenuDeletesEachSelectedElementOnceAndNotWhileDrawing)
{
    std::vector<wxString> shown;
    CWBrevnorScrWindow::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) {
        shown.clear();
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel());
    });
    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(-1, -1), Px(17, 23));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 4);

    // While a drawing runs no menu opens (its Delete would free what is being read).
    c->Invalidate();
    c->Update();
    ASSERT_TRUE(c->IsDrawing());
    Mouse(wxEVT_RIGHT_UP, Px(5, 5), false);
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(Drawn());

    Mouse(wxEVT_RIGHT_UP, Px(5, 5), false);
    EXPECT_EQ(shown, (std::vector<wxString>{"&Properties", "-", "&Delete", "-", "-", "Export to Text..."}));
    EXPECT_EQ(c->GetContextMenuPoint(), Px(5, 5));
    ASSERT_EQ(top->GetElementCount(), 3);
    wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
    c->ProcessWindowEvent(del);
    EXPECT_EQ(top->GetElementCount(), 1);  // B
    EXPECT_TRUE(top->GetReferences()->empty());
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(doc->GetSelectCond(), nullptr);  // nothing is selected until the user selects
    // The extent shrank to B.
    double b[4];
    ASSERT_TRUE(top->GetBBox(&b[0], &b[1], &b[2], &b[3]));
    EXPECT_DOUBLE_EQ(b[0], 20);
    // A second Delete finds nothing to do.
    c->ProcessWindowEvent(del);
    EXPECT_EQ(top->GetElementCount(), 1);
    // Shift turns Move Corner into 13: no menu then.
    Send(ID_TOOL_MOVE_CORNER);
    shown.clear();
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetPosition(Px(5, 5));
    up.m_shiftDown = true;
    c->ProcessWindowEvent(up);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SelectionTest, MovedElementsAreDrawnWhereTheyWentAwayFromTheOldExtent)
{
    ASSERT_NO_FATAL_FAILURE(SelectA());
    const CGDSElement* a = Element(0, 0);
    // Press inside the selection box and drag A right, past the old extent.
    const wxPoint from = Px(5, 5);
    const wxPoint to = from + wxPoint(Px(40, 0).x - Px(0, 0).x, 0);
    Drag(from, to);
    ASSERT_TRUE(Drawn());
    EXPECT_NEAR(a->BoxXMin() * 0.001, 40, 0.5);
    double b[4];
    ASSERT_TRUE(top->GetBBox(&b[0], &b[1], &b[2], &b[3]));
    EXPECT_GE(b[2], a->BoxXMax() * 0.001);  // the structure's box followed
    EXPECT_EQ(doc->GetSelectCond()->Tested().Size(), 1u);

    // A view of A's new place alone, away from the old extent: A is drawn there and
    // recorded again.
    c->ZoomToArea(45, 5, 12, 12);
    ASSERT_TRUE(Drawn());
    const wxImage img = c->GetPictureImage();
    const wxPoint mid = Px(45, 5);
    ASSERT_TRUE(mid.x > 0 && mid.y > 0 && mid.x < img.GetWidth() && mid.y < img.GetHeight());
    long ink = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            ink += !(img.GetRed(x, y) == 192 && img.GetGreen(x, y) == 192 && img.GetBlue(x, y) == 192);
    EXPECT_GT(ink, 200);
    EXPECT_EQ(Hits(), 1);
}

TEST_F(SelectionTest, ClickingAVertexSelectsOneElementAndDraggingItMovesTheRing)
{
    Send(ID_TOOL_MOVE_CORNER);
    // Within 4 pixels of A's corner: one hit; 6 pixels away: none.
    Click(Px(0, 0) + wxPoint(3, -3));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(Status(2), "Selected 1 objects");
    Click(Px(0, 0) + wxPoint(6, 0));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 0);

    Click(Px(0, 0));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    // Drag vertex 0 of A: the closing vertex follows.
    const CGDSElement* a = Element(0, 0);
    Drag(Px(0, 0), Px(-4, -3));
    ASSERT_TRUE(Drawn());
    const std::int32_t* xy = a->GetXY();
    const int n = a->GetNumPoints();
    EXPECT_NEAR(xy[0] * 0.001, -4, 0.2);
    EXPECT_NEAR(xy[1] * 0.001, -3, 0.2);
    EXPECT_EQ(xy[0], xy[2 * n - 2]);
    EXPECT_EQ(xy[1], xy[2 * n - 1]);
    double b[4];
    ASSERT_TRUE(top->GetBBox(&b[0], &b[1], &b[2], &b[3]));
    EXPECT_NEAR(b[0], -4, 0.2);
    EXPECT_EQ(Hits(), 1);  // recorded again at the vertex's new place
}

TEST_F(SelectionTest, TheSecondPressOfADoubleClickKeepsWhatTheFirstClickMade)
{
    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(-1, -1), Px(11, 11));
    ASSERT_TRUE(Drawn());
    // GTK's double-click: press, release, press, double-click, release.
    const wxPoint at = Px(25, 25);
    Click(at);
    ASSERT_TRUE(Drawn());
    const CSelectCond* made = doc->GetSelectCond();
    ASSERT_NE(made, nullptr);
    Mouse(wxEVT_LEFT_DOWN, at, true);
    Mouse(wxEVT_LEFT_DCLICK, at, true);
    Mouse(wxEVT_LEFT_UP, at, false);
    EXPECT_EQ(doc->GetSelectCond(), made);
    EXPECT_FALSE(c->IsGestureUnderWay());
}

TEST_F(SelectionTest, EscapeEndsAPolygonButNotAPath)
{
    auto escape = [this] {
        wxKeyEvent key(wxEVT_KEY_UP);
        key.m_keyCode = WXK_ESCAPE;
        c->ProcessWindowEvent(key);
    };
    Send(ID_TOOL_DRAW_POLYGON);  // no layer: the tool stays up, the mode is set
    EXPECT_EQ(frame->GetMouseMode(), MM_DRAW_POLYGON);
    Click(Px(1, 1));
    EXPECT_TRUE(c->IsGestureUnderWay());
    EXPECT_EQ(c->GetPointList().size(), 1u);
    escape();
    EXPECT_FALSE(c->IsGestureUnderWay());
    EXPECT_TRUE(c->GetPointList().empty());

    Send(ID_TOOL_DRAW_PATH);
    Click(Px(1, 1));
    Click(Px(5, 1));
    escape();
    EXPECT_TRUE(c->IsGestureUnderWay());
    EXPECT_EQ(c->GetPointList().size(), 2u);
    Mouse(wxEVT_LEFT_DCLICK, Px(5, 1), true);
    EXPECT_FALSE(c->IsGestureUnderWay());
}

TEST_F(SelectionTest, ExtractBandReturnsToTheModeItStartedFrom)
{
    Send(ID_TOOL_PAN);
    Send(ID_EXTRACT_REGION);
    EXPECT_EQ(frame->GetMouseMode(), MM_EXTRACT_REGION);
    Send(ID_EXTRACT_REGION);  // asked again: still back to pan afterwards
    EXPECT_EQ(c->GetSavedMouseMode(), MM_PAN);
    Drag(Px(2, 2), Px(12, 8));
    EXPECT_EQ(frame->GetMouseMode(), MM_PAN);
    const double* band = doc->GetExtractBand();
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(band[0], 2, 0.2);
    EXPECT_NEAR(band[1], 2, 0.2);
    EXPECT_NEAR(band[2], 12, 0.2);
    EXPECT_NEAR(band[3], 8, 0.2);
    wxDialog* dlg = c->GetOpenDialog(CanvasDialogKind::kExtractLayout);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Extract Layout in:sel.gds");
    EXPECT_TRUE(dlg->IsShown());
    Send(ID_CLEAR_EXTRACT);
    EXPECT_EQ(doc->GetExtractBand(), nullptr);
}

TEST_F(SelectionTest, DeleteAfterAMoveOntoAnotherElementLeavesNothingSelected)
{
    ASSERT_NO_FATAL_FAILURE(SelectA());
    const CGDSElement* a = Element(0, 0);
    const CGDSElement* b = Element(0, 1);
    // A dragged onto B: the window follows A and now covers B too, but only A stays taken.
    Drag(Px(5, 5), Px(25, 5));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    EXPECT_EQ(doc->GetSelectCond()->GetFirstSelected(), a);
    ASSERT_EQ(top->GetElementCount(), 3);
    wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
    c->ProcessWindowEvent(del);
    EXPECT_EQ(top->GetElementCount(), 2);
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(doc->GetSelectCond(), nullptr);
    EXPECT_NE(Status(2), "Selected 1 objects");
    // A second Delete finds nothing to delete: B stays.
    c->ProcessWindowEvent(del);
    EXPECT_EQ(top->GetElementCount(), 2);
    EXPECT_EQ(Element(0, 0), b);
}

TEST_F(SelectionTest, AVertexDraggedOntoAnotherElementsVertexKeepsItsElementSelected)
{
    Send(ID_TOOL_MOVE_CORNER);
    Click(Px(20, 0));
    ASSERT_TRUE(Drawn());
    const CGDSElement* b = Element(0, 1);
    ASSERT_EQ(Hits(), 1);
    ASSERT_EQ(doc->GetSelectCond()->GetFirstSelected(), b);
    // B's first vertex onto A's, which is drawn first.
    Drag(Px(20, 0), Px(0, 0));
    ASSERT_TRUE(Drawn());
    EXPECT_NEAR(b->GetXY()[0] * 0.001, 0, 0.2);
    ASSERT_EQ(Hits(), 1);
    EXPECT_EQ(doc->GetSelectCond()->GetFirstSelected(), b);
}

TEST_F(SelectionTest, MoveCornerTakesAPlacedCellForPropertiesAndDelete)
{
    CGDSElement* array = top->GetReferences()->at(0);
    Send(ID_TOOL_MOVE_CORNER);
    // Near the top-left corner of the array's second copy, (5, 22).
    Click(Px(5, 22) + wxPoint(2, 2));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    EXPECT_EQ(doc->GetSelectCond()->GetFirstSelected(), array);
    EXPECT_EQ(Status(2), "Selected 1 objects");

    // Properties, opened on the copy away from the vertex, shows the array: nothing is
    // recorded near that point, and the dialog starts at the first selected element.
    int count = 0;
    EXPECT_EQ(PropertiesAt(Px(6, 21), count), array);
    EXPECT_EQ(count, 1);

    wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
    c->ProcessWindowEvent(del);
    EXPECT_TRUE(top->GetReferences()->empty());
    EXPECT_EQ(top->GetElementCount(), 2);  // A and B stay
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(doc->GetSelectCond(), nullptr);
}

TEST_F(SelectionTest, AMoveRefusedAfterAMoveOntoAnotherElementTakesNothingNew)
{
    // FAR: A and B near the end of the 32-bit coordinates, B right of A.
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("FAR");
    g.Boundary(1, 0, {2147470000, 0, 2147470000, 5000, 2147475000, 5000, 2147475000, 0, 2147470000, 0});
    g.Boundary(1, 0, {2147476000, 1000, 2147476000, 4000, 2147479000, 4000, 2147479000, 1000, 2147476000, 1000});
    g.EndStruct();
    g.End();
    ASSERT_NO_FATAL_FAILURE(UseOpened(OpenPath(Written(g, "far.gds"))));
    const double x0 = 2147470;
    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(x0 - 1, -1), Px(x0 + 5.5, 6));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    // A onto B, then on past the end of the coordinates: refused, and only A stays taken
    // although the window now covers B.
    Drag(Px(x0 + 2, 2), Px(x0 + 8, 2));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    const CGDSElement* a = Element(0, 0);
    ASSERT_NEAR(a->BoxXMin() * 0.001, x0 + 6, 0.5);
    qvrtest::Logs().Clear();
    Drag(Px(x0 + 8, 2), Px(x0 + 18, 2));
    ASSERT_TRUE(Drawn());
    EXPECT_TRUE(qvrtest::Logs().Contains("out of the coordinate range"));
    EXPECT_NEAR(a->BoxXMin() * 0.001, x0 + 6, 0.5);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(doc->GetSelectCond()->GetFirstSelected(), a);
}

TEST_F(SelectionTest, APressJustBelowASelectedCellsShapeStartsANewSelection)
{
    // A window round a placed transistor of S387 takes the placement; its selection box is
    // that of the shapes the window took, not of the part of the placement in the window.
    ASSERT_NO_FATAL_FAILURE(UseOpened(OpenCanvas("gds/ihp/S387.gds")));
    ASSERT_TRUE(c->ZoomToArea(212, 973, 100, 1));
    ASSERT_TRUE(Drawn());
    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(174.5, 969.5), Px(251, 977));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(Hits(), 1);
    const CSelectCond* sel = doc->GetSelectCond();
    CGDSElement* placed = sel->GetFirstSelected();
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(placed->IsReference());
    EXPECT_GT(sel->box[1], 970.5);
    const std::vector<std::int32_t> before(placed->GetXY(), placed->GetXY() + 2 * placed->GetNumPoints());

    // A press 1.3 um below the shape that was taken starts a new window.
    Drag(Px(177, 969.5), Px(251, 977));
    ASSERT_TRUE(Drawn());
    const std::vector<std::int32_t> after(placed->GetXY(), placed->GetXY() + 2 * placed->GetNumPoints());
    EXPECT_EQ(before, after);
    sel = doc->GetSelectCond();
    ASSERT_NE(sel, nullptr);
    EXPECT_NEAR(sel->world[0], 177, 0.2);
    EXPECT_NEAR(sel->world[1], 969.5, 0.2);
}

TEST_F(SelectionTest, ACellWhoseFirstShapesLieOnOtherHitsIsStillSelectedAndDeleted)
{
    // NINE: nine 1 um squares 3 um apart, placed in TOP9, whose own eight rectangles start on
    // the first vertices of the first eight squares: the placement shares its pixel with the
    // first rectangle and is selected all the same.
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP9");
    for (int k = 0; k < 8; ++k) {
        const int x = 3000 * k;
        g.Boundary(1, 0, {x, 0, x, 2000, x + 500, 2000, x + 500, 0, x, 0});
    }
    g.SRef("NINE", 0, 0);
    g.EndStruct();
    g.Struct("NINE");
    for (int k = 0; k < 9; ++k) {
        const int x = 3000 * k;
        g.Boundary(2, 0, {x, 0, x, 1000, x + 1000, 1000, x + 1000, 0, x, 0});
    }
    g.EndStruct();
    g.End();
    ASSERT_NO_FATAL_FAILURE(UseOpened(OpenPath(Written(g, "nine.gds"))));
    ASSERT_STREQ(top->GetName(), "TOP9");
    ASSERT_EQ(top->GetReferences()->size(), 1u);

    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(-1, -1), Px(28, 3));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 9);
    EXPECT_EQ(Status(2), "Selected 9 objects");
    CWBrevnorScrWindow::SetContextMenuHook([](wxMenu&, const wxPoint&) {});
    Mouse(wxEVT_RIGHT_UP, Px(10, 1), false);
    wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
    c->ProcessWindowEvent(del);
    EXPECT_TRUE(top->GetReferences()->empty());
    EXPECT_EQ(top->GetElementCount(), 0);
    ASSERT_TRUE(Drawn());
}

// TOP: A = (0,0)-(100,5) um on layer 1 and B = (0,0)-(5,100) on layer 2, both from the
// vertex (0,0); a square C = (200,200)-(260,260) on layer 3 and D = (210,210)-(220,220) on
// layer 4 inside it.
gdstest::GdsBuilder SharedCorner()
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP");
    g.Boundary(1, 0, {0, 0, 100000, 0, 100000, 5000, 0, 5000, 0, 0});
    g.Boundary(2, 0, {0, 0, 0, 100000, 5000, 100000, 5000, 0, 0, 0});
    g.Boundary(3, 0, {200000, 200000, 260000, 200000, 260000, 260000, 200000, 260000, 200000, 200000});
    g.Boundary(4, 0, {210000, 210000, 220000, 210000, 220000, 220000, 210000, 220000, 210000, 210000});
    g.EndStruct();
    g.End();
    return g;
}

TEST_F(SelectionTest, AWindowTakesEveryElementItHighlightsThoughTheyShareAVertex)
{
    ASSERT_NO_FATAL_FAILURE(UseOpened(OpenPath(Written(SharedCorner(), "shared_corner.gds"))));
    ASSERT_EQ(top->GetElementCount(), 4);
    std::vector<const CGDSElement*> all;
    for (int list = 0; list < 4; ++list)
        all.push_back(Element(list, 0));
    const CGDSElement* a = all[0];
    std::vector<std::int32_t> before;
    for (const CGDSElement* e : all)
        before.insert(before.end(), e->GetXY(), e->GetXY() + 2);
    Send(ID_TOOL_SELECT_OBJECTS);
    Drag(Px(-10, -10), Px(270, 270));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 4);
    EXPECT_EQ(Status(2), "Selected 4 objects");

    // Properties on the pixel A and B share opens A, met first there, and steps through all.
    int count = 0;
    EXPECT_EQ(PropertiesAt(Px(0, 0), count), a);
    EXPECT_EQ(count, 4);

    // Dragging the selection moves all four by one offset, and they stay selected.
    Drag(Px(230, 230), Px(280, 250));
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(Hits(), 4);
    const std::int32_t dx = all[0]->GetXY()[0] - before[0], dy = all[0]->GetXY()[1] - before[1];
    EXPECT_NEAR(dx * 0.001, 50, 1);
    EXPECT_NEAR(dy * 0.001, 20, 1);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->GetXY()[0] - before[2 * i], dx) << i;
        EXPECT_EQ(all[i]->GetXY()[1] - before[2 * i + 1], dy) << i;
    }

    // Delete leaves nothing.
    wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
    c->ProcessWindowEvent(del);
    EXPECT_EQ(top->GetElementCount(), 0);
    ASSERT_TRUE(Drawn());
}

TEST_F(SelectionTest, StackedShapesAndPlacementsOnOneVertexAreAllSelectedAndDeleted)
{
    // STACK: 2,000 equal squares on 20 layers from one vertex. PLACED: a cell of 50 such
    // squares on 5 layers placed eight times, each under a square of its own from the same
    // vertex.
    gdstest::GdsBuilder stack;
    stack.Begin(0.001, 1e-9);
    stack.Struct("STACK");
    for (int k = 0; k < 2000; ++k)
        stack.Boundary(1 + k % 20, 0, {0, 0, 10000, 0, 10000, 10000, 0, 10000, 0, 0});
    stack.EndStruct();
    stack.End();
    gdstest::GdsBuilder placed;
    placed.Begin(0.001, 1e-9);
    placed.Struct("PLACED");
    for (int k = 0; k < 8; ++k) {
        const int x = 20000 * k;
        placed.Boundary(9, 0, {x, 0, x + 10000, 0, x + 10000, 10000, x, 10000, x, 0});
        placed.SRef("CELL", x, 0);
    }
    placed.EndStruct();
    placed.Struct("CELL");
    for (int k = 0; k < 50; ++k)
        placed.Boundary(1 + k % 5, 0, {0, 0, 10000, 0, 10000, 10000, 0, 10000, 0, 0});
    placed.EndStruct();
    placed.End();
    struct Case {
        const char* threads;
        const gdstest::GdsBuilder* g;
        const char* file;
        int hits;
    };
    const Case cases[] = {{"0", &stack, "stack0.gds", 2000},
                          {"3", &stack, "stack3.gds", 2000},
                          {"0", &placed, "placed0.gds", 16},
                          {"3", &placed, "placed3.gds", 16}};
    struct Restore {
        ~Restore() { unsetenv("QVR_DRAW_THREADS"); }
    } restore;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file));
        setenv("QVR_DRAW_THREADS", k.threads, 1);
        ASSERT_NO_FATAL_FAILURE(UseOpened(OpenPath(Written(*k.g, k.file))));
        Send(ID_TOOL_SELECT_OBJECTS);
        Drag(Px(-5, -5), Px(200, 15));
        ASSERT_TRUE(Drawn());
        EXPECT_EQ(Hits(), k.hits);
        EXPECT_EQ(doc->GetSelectCond()->Distinct().size(), std::size_t(k.hits));
        wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
        c->ProcessWindowEvent(del);
        EXPECT_EQ(top->GetElementCount(), 0);
        EXPECT_TRUE(!top->GetReferences() || top->GetReferences()->empty());
        ASSERT_TRUE(Drawn());
    }
}

TEST_F(SelectionTest, AfterTheWholeViewIsSelectedAndDeletedASecondWindowFindsNothing)
{
    // What stays is only what the drawing shows as pixels of the level of detail, which are
    // never highlighted nor taken.
    for (const char* file :
         {"gds/ihp/S387.gds", "gds/orfs/sky130_sram_1rw1r_44x64_8.gds", "gds/ihp/RM_IHPSG13_1P_1024x16_c2_bm_bist.gds"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(UseOpened(OpenCanvas(file)));
        const wxSize size = c->GetClientSize();
        Send(ID_TOOL_SELECT_OBJECTS);
        Drag(wxPoint(0, 0), wxPoint(size.x - 1, size.y - 1));
        ASSERT_TRUE(Drawn());
        ASSERT_GT(Hits(), 0);
        wxCommandEvent del(wxEVT_MENU, ID_CANVAS_DELETE);
        c->ProcessWindowEvent(del);
        ASSERT_TRUE(Drawn());
        Drag(wxPoint(0, 0), wxPoint(size.x - 1, size.y - 1));
        ASSERT_TRUE(Drawn());
        EXPECT_EQ(Hits(), 0);
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(2);
    }
}

TEST_F(SelectionTest, DialogOpenersMakeEachDialogOnceAndCloseThemWithTheDocument)
{
    struct Case {
        int command;
        CanvasDialogKind kind;
        const char* title;
    };
    const Case cases[] = {
        {ID_LAYERS, CanvasDialogKind::kLayers, "Layers:sel.gds"},
        {ID_HIERARCHY, CanvasDialogKind::kHierarchy, "Structure Hierarchy:sel.gds"},
        {ID_STRUCTURES, CanvasDialogKind::kStructureSelection, "Structure Selection:sel.gds"},
        {ID_OVERLAY, CanvasDialogKind::kOverlay, "Structure Selection:sel.gds"},
        {ID_GOTO, CanvasDialogKind::kGoToLocation, "Go to Location in:sel.gds"},
    };
    std::vector<wxWeakRef<wxDialog>> made;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        Send(k.command);
        wxDialog* dlg = c->GetOpenDialog(k.kind);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetTitle(), k.title);
        EXPECT_TRUE(dlg->IsShown());
        dlg->Hide();  // as its OK or Cancel would
        Send(k.command);
        EXPECT_EQ(c->GetOpenDialog(k.kind), dlg);
        EXPECT_TRUE(dlg->IsShown());
        made.emplace_back(dlg);
    }
    // A dialog the user destroyed is made anew.
    c->GetOpenDialog(CanvasDialogKind::kGoToLocation)->Destroy();
    qvrtest::PumpEvents(2);
    EXPECT_EQ(c->GetOpenDialog(CanvasDialogKind::kGoToLocation), nullptr);
    Send(ID_GOTO);
    EXPECT_NE(c->GetOpenDialog(CanvasDialogKind::kGoToLocation), nullptr);
    // The modal ones run and end (answered by the test hook).
    Send(ID_LAYOUT_OPTIONS);
    // Closing the document with its dialogs open takes them along.
    manager->CloseDocuments(true);
    qvrtest::PumpEvents(5);
    for (const auto& d : made)
        EXPECT_EQ(d.get(), nullptr);
}

}  // namespace
