// Drawing on the canvas as a user does (synthetic mouse events): polygons, paths,
// rectangles and texts land on the chosen layer of the active structure and show in its
// style; clicks that make no shape add nothing; cells are placed where their outline
// showed them; vertex drags show their edges, and those that cannot work end cleanly. And
// new documents: their titles, units and a save that reopens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/cellplacement.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdslib.h"
#include "database/layerstatus.h"
#include "dialogs/layersgridtable.h"
#include "dialogs/wdlglayerssettings.h"
#include "dialogs/wdlgnewcell.h"
#include "dialogs/wdlgpatternscolors.h"
#include "gui_harness/gui_harness.h"
#include "support_editing.h"

namespace {

using qvrtest::Dialogs;
using qvrtest::Logs;
using qvrtest::WaitFor;

// TOP (micrometres, nanometre database units): a 100 um square on layer 1, a text, a
// path of one point (a damaged file), and CELL (a 10 um square) placed at (20, 20).
// FAR has elements but is not below TOP; EMPTY has none.
gdstest::Bytes DrawFixture()
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP");
    g.Boundary(1, 0, {0, 0, 0, 100000, 100000, 100000, 100000, 0, 0, 0});
    g.None(12).I16(13, {3}).I16(22, {0}).I32(16, {50000, 50000}).Str(25, "T").None(17);
    g.None(9).I16(13, {4}).I16(14, {0}).I32(15, {100}).I32(16, {80000, 80000}).None(17);
    g.SRef("CELL", 20000, 20000);
    g.EndStruct();
    g.Struct("CELL").Boundary(2, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0}).EndStruct();
    g.Struct("FAR").Boundary(2, 0, {0, 0, 0, 5000, 5000, 5000, 5000, 0, 0, 0}).EndStruct();
    g.Struct("EMPTY").EndStruct();
    g.End();
    return g.b;
}

class DrawToolsTest : public qvrtest::EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        ASSERT_TRUE(Open(DrawFixture(), "draw.gds"));
        top = doc->GetActiveTopStructure();
        ASSERT_NE(top, nullptr);
        ASSERT_STREQ(top->GetName(), "TOP");
        frame->AddGlobalLayer(5, 0, true);
    }
    std::vector<CGDSElement*> OnLayer5(int kind) const
    {
        std::vector<CGDSElement*> out;
        for (CGDSElement* e : Elements(top, kind))
            if (e->GetLayer() == 5)
                out.push_back(e);
        return out;
    }
    std::unique_ptr<CellPlacement> Placement(int cols, int rows) const
    {
        auto p = std::make_unique<CellPlacement>();
        p->kind = cols > 0 ? CellPlacement::kArray : CellPlacement::kSingle;
        p->columns = cols;
        p->rows = rows;
        p->colVectorX = 12;
        p->rowVectorY = 15;
        return p;
    }

    CGDSStructure* top = nullptr;
};

TEST_F(DrawToolsTest, PolygonsAndPathsFromClicksWithTheirRubberEdges)
{
    Send(ID_TOOL_DRAW_POLYGON);
    ASSERT_TRUE(ToolPressed(ID_TOOL_DRAW_POLYGON));
    Click(Px(10, 10));
    Click(Px(10, 10));  // the same pixel twice: one point
    EXPECT_EQ(c->GetPointList().size(), 1u);
    Click(Px(40, 10));
    // Between clicks the last edge and the closing edge follow the pointer.
    Mouse(wxEVT_MOTION, Px(40, 40), false);
    EXPECT_EQ(c->GetRubberEnd(), Px(40, 40));
    DoubleClick(Px(40, 40));
    EXPECT_FALSE(c->IsGestureUnderWay());
    ASSERT_EQ(OnLayer5(ELEM_BOUNDARY).size(), 1u);
    // Closed once: the double-click added its point once and the ring's first point again.
    const std::vector<int32_t> ring = Points(OnLayer5(ELEM_BOUNDARY)[0]);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring[0], ring[6]);
    EXPECT_EQ(ring[1], ring[7]);
    EXPECT_NEAR(ring[2] * 0.001, 40, 0.5);
    Settle();

    Send(ID_TOOL_DRAW_PATH);
    Click(Px(60, 10));
    Mouse(wxEVT_LEFT_DOWN, Px(70, 10), true);
    Mouse(wxEVT_MOTION, Px(70, 20), true);  // dragging: only the last edge follows
    EXPECT_EQ(c->GetRubberEnd(), Px(70, 20));
    Mouse(wxEVT_LEFT_UP, Px(70, 20), false);
    DoubleClick(Px(90, 20));
    ASSERT_EQ(OnLayer5(ELEM_PATH).size(), 1u);
    EXPECT_EQ(Points(OnLayer5(ELEM_PATH)[0]).size(), 6u);
    Settle();

    // A double-click on the first point makes no shape: nothing is added, and why is said.
    Send(ID_TOOL_DRAW_POLYGON);
    Logs().Clear();
    DoubleClick(Px(30, 60));
    EXPECT_EQ(OnLayer5(ELEM_BOUNDARY).size(), 1u);
    EXPECT_TRUE(Logs().Contains("at least 3 distinct points"));
    Send(ID_TOOL_DRAW_PATH);
    DoubleClick(Px(30, 60));
    EXPECT_EQ(OnLayer5(ELEM_PATH).size(), 1u);
    EXPECT_TRUE(Logs().Contains("at least 2 distinct points"));
}

// The feedback the canvas paints over its picture, on white.
wxImage PaintedFeedback(CWBrevnorScrWindow* c)
{
    wxBitmap bmp(c->GetClientSize());
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        c->PaintEditFeedback(dc);
    }
    return bmp.ConvertToImage();
}

// How many painted (not white) pixels lie within 2 pixels of the middle of the edge a - b
// (lines that are not straight are smoothed, so their pixels are mixed with the white).
int NearEdgeMiddle(const wxImage& img, wxPoint a, wxPoint b)
{
    const wxPoint m = (a + b) / 2;
    int n = 0;
    for (int y = m.y - 2; y <= m.y + 2; ++y)
        for (int x = m.x - 2; x <= m.x + 2; ++x)
            if (x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight() &&
                (img.GetRed(x, y) != 255 || img.GetGreen(x, y) != 255 || img.GetBlue(x, y) != 255))
                ++n;
    return n;
}

TEST_F(DrawToolsTest, ClickedPointsRubberEdgesAndTheCellOutlineArePainted)
{
    Send(ID_TOOL_DRAW_POLYGON);
    const wxPoint p0 = Px(10, 10), p1 = Px(60, 10), to = Px(40, 40);
    Click(p0);
    Click(p1);
    Mouse(wxEVT_MOTION, to, false);
    ASSERT_EQ(c->GetRubberEnd(), to);
    wxImage img = PaintedFeedback(c);
    // The point-list line, the last edge to the pointer and the closing edge; nothing
    // elsewhere. The straight line is in the layer's colour exactly.
    EXPECT_GT(NearEdgeMiddle(img, p0, p1), 0);
    EXPECT_GT(NearEdgeMiddle(img, p1, to), 0);
    EXPECT_GT(NearEdgeMiddle(img, p0, to), 0);
    EXPECT_EQ(NearEdgeMiddle(img, Px(80, 80), Px(90, 90)), 0);
    const LayerStatus* layer = frame->GetSelectedGlobalLayer();
    ASSERT_TRUE(layer && layer->GetPen());
    const wxPoint m = (p0 + p1) / 2;
    EXPECT_EQ(wxColour(img.GetRed(m.x, m.y), img.GetGreen(m.x, m.y), img.GetBlue(m.x, m.y)),
              layer->GetPen()->GetColour());
    // Without a chosen layer nothing is shown (the polygon is still made).
    frame->ClearGlobalLayers();
    img = PaintedFeedback(c);
    EXPECT_EQ(NearEdgeMiddle(img, p0, p1) + NearEdgeMiddle(img, p1, to), 0);
    Key(WXK_ESCAPE);
    frame->AddGlobalLayer(5, 0, true);

    // A cell's outline is painted where the copy lands: CELL's 10 x 10 square at the pointer.
    ASSERT_TRUE(doc->StartInsertCell(doc->GetLibrary()->FindStructure("CELL"), std::make_unique<CellPlacement>()));
    Mouse(wxEVT_MOTION, Px(50, 50), false);
    img = PaintedFeedback(c);
    EXPECT_GT(NearEdgeMiddle(img, Px(50, 50), Px(60, 50)), 0);  // the bottom edge
    EXPECT_GT(NearEdgeMiddle(img, Px(50, 50), Px(50, 60)), 0);  // the left edge
    EXPECT_GT(NearEdgeMiddle(img, Px(60, 60), Px(50, 60)), 0);  // the top edge
    EXPECT_EQ(NearEdgeMiddle(img, Px(55, 55), Px(55, 55)), 0);  // not filled
    EXPECT_EQ(NearEdgeMiddle(img, Px(30, 30), Px(30, 30)), 0);
    Key(WXK_ESCAPE);
}

TEST_F(DrawToolsTest, RectanglesNeedADragAndTextsTheirText)
{
    Send(ID_TOOL_DRAW_RECTANGLE);
    Logs().Clear();
    Click(Px(10, 10));
    Settle();
    EXPECT_TRUE(OnLayer5(ELEM_BOUNDARY).empty());
    EXPECT_TRUE(Logs().Contains("no width or no height"));
    Drag(Px(10, 10), Px(30, 20));
    Settle();
    ASSERT_EQ(OnLayer5(ELEM_BOUNDARY).size(), 1u);
    const CGDSElement* r = OnLayer5(ELEM_BOUNDARY)[0];
    EXPECT_NEAR(r->BoxXMin() * 0.001, 10, 0.5);
    EXPECT_NEAR(r->BoxXMax() * 0.001, 30, 0.5);

    Dialogs().SetResponder([](wxDialog* d) {
        if (auto* t = dynamic_cast<wxTextEntryDialog*>(d)) {
            t->SetValue("net42");
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    Send(ID_TOOL_DRAW_TEXT);
    ASSERT_TRUE(ToolPressed(ID_TOOL_DRAW_TEXT));
    Click(Px(60, 70));
    Settle();
    ASSERT_EQ(OnLayer5(ELEM_TEXT).size(), 1u);
    EXPECT_STREQ(OnLayer5(ELEM_TEXT)[0]->GetString(), "net42");
    EXPECT_NEAR(Points(OnLayer5(ELEM_TEXT)[0])[0] * 0.001, 60, 0.5);
}

// A rectangle and a path drawn on a layer whose fill colour the Layers dialog changed: the
// path is a line in the fill colour whatever the canvas shows, the rectangle shows its fill
// only once the layer fills solid (ticking that also ends "Outline All").
TEST_F(DrawToolsTest, ARestyledLayerFillsPathsAlwaysAndRectanglesOnlyWhenFilledSolid)
{
    const wxColour green(0, 147, 0);  // the patterns dialog's palette row 11
    frame->AddGlobalLayer(1, 0, true);  // the square's layer
    Send(ID_LAYERS);
    CWDlgLayersSettings* layers = CWDlgLayersSettings::FindFor(c);
    ASSERT_NE(layers, nullptr);
    int row = -1;
    for (int r = 0; r < layers->GetRowCount(); ++r)
        if (layers->GetRowStatus(r)->m_layer == 1 && layers->GetRowStatus(r)->m_datatype == 0)
            row = r;
    ASSERT_GE(row, 0);
    auto gridEvent = [](wxGrid* grid, wxEventType type, int r, int col) {
        wxGridEvent ev(grid->GetId(), type, grid, r, col, -1, -1, true);
        grid->GetEventHandler()->ProcessEvent(ev);
    };
    Dialogs().SetResponder([&](wxDialog* d) {
        auto* pc = dynamic_cast<CWDlgPatternsColors*>(d);
        if (!pc)
            return int(wxID_NONE);
        gridEvent(pc->GetColourGrid(), wxEVT_GRID_CELL_LEFT_CLICK, 11, 0);
        return int(wxID_OK);
    });
    gridEvent(layers->GetGrid(), wxEVT_GRID_CELL_LEFT_DCLICK, row, CLayersGridTable::kColFillColour);
    Dialogs().SetResponder(nullptr);
    auto ok = [&] {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        layers->ProcessWindowEvent(press);
        Settle();
    };
    ok();
    const LayerStatus* style = doc->GetLayerStyle(1, 0);
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->GetFillRGB(), green.GetRGB());

    Send(ID_TOOL_DRAW_RECTANGLE);
    Drag(Px(55, 10), Px(75, 30));
    Settle();
    Send(ID_TOOL_DRAW_PATH);
    Click(Px(55, 40));
    DoubleClick(Px(75, 40));
    Settle();
    ASSERT_EQ(Elements(top, ELEM_BOUNDARY).size(), 2u);
    ASSERT_EQ(Elements(top, ELEM_PATH).size(), 2u);
    // The colours of the picture at and around a point (a thin line may fall a pixel off).
    auto at = [this](double x, double y) {
        const wxImage img = c->GetPictureImage();
        const wxPoint p = Px(x, y);
        std::set<std::string> seen;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                seen.insert(wxColour(img.GetRed(p.x + dx, p.y + dy), img.GetGreen(p.x + dx, p.y + dy),
                                     img.GetBlue(p.x + dx, p.y + dy))
                                .GetAsString(wxC2S_HTML_SYNTAX)
                                .ToStdString());
        return seen;
    };
    // Layers are ANDed onto the background.
    const wxColour bg = c->GetCanvasBgColour();
    auto onBackground = [&bg](const wxColour& k) {
        return wxColour(k.Red() & bg.Red(), k.Green() & bg.Green(), k.Blue() & bg.Blue())
            .GetAsString(wxC2S_HTML_SYNTAX)
            .ToStdString();
    };
    const std::string background = bg.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
    EXPECT_EQ(at(65, 40).count(onBackground(green)), 1u);
    EXPECT_EQ(at(65, 20), std::set<std::string>{background});  // an outline alone
    EXPECT_EQ(at(55, 20).count(onBackground(style->m_outlineColour)), 1u);

    Send(ID_LAYERS);
    ASSERT_EQ(CWDlgLayersSettings::FindFor(c), layers);
    gridEvent(layers->GetGrid(), wxEVT_GRID_CELL_LEFT_CLICK, row, CLayersGridTable::kColFillSolid);
    ok();
    EXPECT_FALSE(c->IsOutlineMode());
    EXPECT_EQ(at(65, 20), std::set<std::string>{onBackground(green)});
    EXPECT_EQ(at(65, 40).count(onBackground(green)), 1u);
}

// Dragging a corner of the square inverts the picture under the square's own edges at the
// corner and under the rubber edges from the corner's neighbours to the pointer, on a black, a
// white and a coloured background, with the chosen layer's pen in the background's colour (a
// copied edge would not show): only the pen's width and style count, and without a chosen
// layer the edges are 2 pixels wide. The release moves the corner and leaves the picture exact.
TEST_F(DrawToolsTest, AVertexDragInvertsThePictureUnderItsEdges)
{
    Send(ID_ZOOM_OUT);
    Settle();
    // The frame outlives the test: its background comes back however the test ends.
    struct Restore {
        CWMainFrame* frame;
        wxColour background;
        ~Restore()
        {
            frame->SetBgColour(background);
            frame->ApplyDisplaySettingsToViews();
        }
    } restore{frame, frame->GetBgColour()};
    struct Case {
        wxColour background;
        int width, style;
        wxRealPoint from, to;  // where the corner is, where it is dragged
    } cases[] = {
        {*wxBLACK, 3, kPenSolid, {100, 0}, {80, 30}},
        {*wxWHITE, 1, kPenSolid, {80, 30}, {100, 0}},
        {wxColour(30, 120, 200), 4, kPenLongDash, {100, 0}, {70, 20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.background.GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
        frame->SetBgColour(k.background);
        frame->ApplyDisplaySettingsToViews();
        Settle();
        LayerStatus* layer = frame->GetSelectedGlobalLayer();
        ASSERT_NE(layer, nullptr);
        layer->m_outlineColour = k.background;
        layer->m_penWidth = k.width;
        layer->m_penStyle = k.style;
        layer->RebuildPen();
        Send(ID_TOOL_MOVE_CORNER);
        const wxPoint corner = Px(k.from.x, k.from.y), to = Px(k.to.x, k.to.y);
        Click(corner);
        Settle();
        Mouse(wxEVT_LEFT_DOWN, corner, true);
        Mouse(wxEVT_MOTION, (corner + to) / 2, true);
        Mouse(wxEVT_MOTION, to, true);

        // Which pixels the drag shows inverted; no pixel may show anything else.
        auto inverted = [&](const wxImage& picture, const wxImage& shown) {
            EXPECT_EQ(shown.GetSize(), picture.GetSize());
            std::vector<bool> out(size_t(picture.GetWidth()) * size_t(picture.GetHeight()));
            const unsigned char *a = picture.GetData(), *b = shown.GetData();
            for (size_t i = 0; i < out.size(); ++i, a += 3, b += 3) {
                const bool same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
                out[i] = a[0] + b[0] == 255 && a[1] + b[1] == 255 && a[2] + b[2] == 255;
                EXPECT_TRUE(same || out[i]) << "pixel " << i % size_t(picture.GetWidth()) << ","
                                            << i / size_t(picture.GetWidth());
                if (!same && !out[i])
                    break;
            }
            return out;
        };
        // Of the points from a quarter to three quarters along p - q, how many have an inverted
        // pixel next to them (a thin line may pass a pixel off).
        const int width = c->GetPictureImage().GetWidth();
        auto along = [width](const std::vector<bool>& flipped, wxPoint p, wxPoint q, int* samples) {
            int hits = 0;
            *samples = 0;
            for (int i = 16; i <= 48; ++i, ++*samples) {
                const int x = int(std::lround(p.x + (q.x - p.x) * i / 64.0));
                const int y = int(std::lround(p.y + (q.y - p.y) * i / 64.0));
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || flipped[size_t(y + dy) * size_t(width) + size_t(x + dx)];
                hits += near;
            }
            return hits;
        };
        const wxPoint ends[2] = {Px(100, 100), Px(0, 0)};  // the corner's neighbours
        const wxImage picture = c->GetPictureImage();
        const std::vector<bool> flipped = inverted(picture, c->GetShownImage());
        double length = 0;
        for (const wxPoint& end : ends) {
            for (const wxPoint& tip : {corner, to}) {
                int samples = 0;
                const int hits = along(flipped, end, tip, &samples);
                if (k.style == kPenSolid)
                    EXPECT_EQ(hits, samples) << "edge " << end.x << "," << end.y << " - " << tip.x << "," << tip.y;
                else  // dashed: the gaps show the picture
                    EXPECT_TRUE(hits > 0 && hits < samples) << hits << " of " << samples;
                length += std::hypot(tip.x - end.x, tip.y - end.y);
            }
        }
        // As wide as the pen: the edges invert about width x length pixels.
        const double count = double(std::count(flipped.begin(), flipped.end(), true));
        if (k.style == kPenSolid) {
            EXPECT_GT(count, 0.6 * k.width * length);
            EXPECT_LT(count, 1.4 * k.width * length);
        }
        // The square's other edges stay as they are.
        for (const wxPoint& p : {Px(0, 50), Px(50, 100)})
            EXPECT_FALSE(flipped[size_t(p.y) * size_t(width) + size_t(p.x)]);
        if (k.width == 1) {
            // Without a chosen layer: 2 pixels wide, solid.
            frame->ClearGlobalLayers();
            const std::vector<bool> plain = inverted(picture, c->GetShownImage());
            int samples = 0;
            EXPECT_EQ(along(plain, ends[1], to, &samples), samples);
            EXPECT_GT(std::count(plain.begin(), plain.end(), true), 1.6 * count);
            frame->AddGlobalLayer(5, 0, true);
        }

        Mouse(wxEVT_LEFT_UP, to, false);
        Settle();
        const std::vector<int32_t> ring = Points(Elements(top, ELEM_BOUNDARY)[0]);
        ASSERT_EQ(ring.size(), 10u);
        EXPECT_NEAR(ring[6] * 0.001, k.to.x, 1);
        EXPECT_NEAR(ring[7] * 0.001, k.to.y, 1);
        const wxImage shown = c->GetShownImage(), after = c->GetPictureImage();
        ASSERT_EQ(shown.GetSize(), after.GetSize());
        EXPECT_EQ(0, memcmp(shown.GetData(), after.GetData(), size_t(after.GetWidth()) * after.GetHeight() * 3));
    }
}

TEST_F(DrawToolsTest, VertexDragsThatCannotWorkEndCleanly)
{
    Send(ID_TOOL_MOVE_CORNER);
    // The text's point: one "Not implemented", and the drag is over.
    Click(Px(50, 50));
    ASSERT_TRUE(Drawn());
    Dialogs().Reset();
    Mouse(wxEVT_LEFT_DOWN, Px(50, 50), true);
    for (int i = 1; i <= 5; ++i)
        Mouse(wxEVT_MOTION, Px(50 + i, 50), true);
    Mouse(wxEVT_LEFT_UP, Px(55, 50), false);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Not implemented");
    EXPECT_FALSE(c->IsGestureUnderWay());
    EXPECT_EQ(Points(Elements(top, ELEM_TEXT)[0]), (std::vector<int32_t>{50000, 50000}));
    Settle();

    // The one-point path: picked and dragged, no neighbour is read, nothing breaks.
    Click(Px(80, 80));
    ASSERT_TRUE(Drawn());
    Drag(Px(80, 80), Px(82, 81));
    Settle();
    ASSERT_EQ(Elements(top, ELEM_PATH).size(), 1u);
    EXPECT_EQ(Elements(top, ELEM_PATH)[0]->GetNumPoints(), 1);
}

TEST_F(DrawToolsTest, ArrayOutlinesShowEveryCopyUpTo900AndTheCornersBeyond)
{
    CGDSStructure* cell = doc->GetLibrary()->FindStructure("CELL");
    ASSERT_TRUE(doc->StartInsertCell(cell, Placement(30, 30)));
    EXPECT_EQ(frame->GetMouseMode(), MM_PLACE_CELL);
    EXPECT_EQ(c->GetCellPlacement()->outline.size(), 900u);
    ASSERT_TRUE(doc->StartInsertCell(cell, Placement(30, 31)));
    EXPECT_EQ(c->GetCellPlacement()->outline.size(), 4u);
    // The last corner copy is the far one.
    EXPECT_DOUBLE_EQ(c->GetCellPlacement()->outline[3][0], 29 * 12.0);
    EXPECT_DOUBLE_EQ(c->GetCellPlacement()->outline[3][1], 30 * 15.0);
    // The largest array starts at once: no copy is visited.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(doc->StartInsertCell(cell, Placement(32767, 32767)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(c->GetCellPlacement()->outline.size(), 4u);
    // Escape ends placing and brings back the mode before it.
    Key(WXK_ESCAPE);
    EXPECT_EQ(c->GetCellPlacement(), nullptr);
    EXPECT_EQ(frame->GetMouseMode(), MM_BROWSE);
}

TEST_F(DrawToolsTest, ACellLandsWhereItsOutlineShowedIt)
{
    CGDSStructure* cell = doc->GetLibrary()->FindStructure("CELL");
    auto p = std::make_unique<CellPlacement>();
    p->angle = 90;
    p->magnification = 2;
    p->reflectX = 1;
    ASSERT_TRUE(doc->StartInsertCell(cell, std::move(p)));
    Mouse(wxEVT_MOTION, Px(60, 30), false);
    double at[2];
    ASSERT_TRUE(c->GetCellPointer(at));
    const std::array<double, 8> ring = c->GetCellPlacement()->outline.at(0);
    double shown[4] = {1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < 4; ++i) {
        shown[0] = std::min(shown[0], ring[size_t(2 * i)] + at[0]);
        shown[1] = std::min(shown[1], ring[size_t(2 * i + 1)] + at[1]);
        shown[2] = std::max(shown[2], ring[size_t(2 * i)] + at[0]);
        shown[3] = std::max(shown[3], ring[size_t(2 * i + 1)] + at[1]);
    }
    const size_t before = Elements(top, ELEM_SREF).size();
    Mouse(wxEVT_LEFT_DOWN, Px(60, 30), true);
    Mouse(wxEVT_LEFT_UP, Px(60, 30), false);
    Settle();
    const std::vector<CGDSElement*> refs = Elements(top, ELEM_SREF);
    ASSERT_EQ(refs.size(), before + 1);
    double b[4];
    ASSERT_TRUE(refs.back()->GetBBox(b[0], b[1], b[2], b[3]));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b[i], shown[i], 0.002) << i;
    // Placing goes on: a second click, a second copy.
    Mouse(wxEVT_LEFT_DOWN, Px(70, 30), true);
    Mouse(wxEVT_LEFT_UP, Px(70, 30), false);
    Settle();
    EXPECT_EQ(Elements(top, ELEM_SREF).size(), before + 2);
    Key(WXK_ESCAPE);
}

TEST_F(DrawToolsTest, EmptyStructuresAndStructuresNotBelowTheShownOne)
{
    CGDSLib* lib = doc->GetLibrary();
    Dialogs().Reset();
    EXPECT_FALSE(doc->StartInsertCell(lib->FindStructure("EMPTY"), std::make_unique<CellPlacement>()));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Could not insert empty structure!");
    EXPECT_NE(frame->GetMouseMode(), MM_PLACE_CELL);

    // FAR was never boxed (it is not below TOP): its box is computed for the placement.
    CGDSStructure* far = lib->FindStructure("FAR");
    ASSERT_TRUE(doc->StartInsertCell(far, std::make_unique<CellPlacement>()));
    ASSERT_EQ(c->GetCellPlacement()->outline.size(), 1u);
    EXPECT_EQ(Box(far), (std::vector<double>{0, 0, 5, 5}));
    Key(WXK_ESCAPE);
}

TEST_F(DrawToolsTest, AnAddedFileOffersItsStructuresAndTakesEdits)
{
    // ADDED (layer 9/2) places CELL, which the document already defines.
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("ADDED").Boundary(9, 2, {0, 0, 0, 4000, 4000, 4000, 4000, 0, 0, 0});
    g.SRef("CELL", 10000, 0);
    g.EndStruct();
    g.End();
    const std::string added = std::string((qvrtest::TestHome() + "/added.gds").fn_str());
    gdstest::WriteFile(added, g.b);
    const size_t before = doc->GetTopStructures().size();
    qvrtest::Choosers().PushFile(wxString::FromUTF8(added.c_str()));
    Send(ID_ADD_FILE);
    Settle();

    // One more top entry (not a top structure by itself), and its layer pair is known.
    const auto& tops = doc->GetTopStructures();
    ASSERT_EQ(tops.size(), before + 1);
    CGDSStructure* s = tops.back()->structure;
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetName(), "ADDED");
    EXPECT_EQ(tops.back()->topFlag, 0);
    EXPECT_NE(doc->GetLayerMap().find(MakeLayerKey(9, 2)), doc->GetLayerMap().end());

    // Shown, it is drawn with its box and what it places; drawing goes into it.
    doc->SetActiveTopStructure(int(tops.size()) - 1, true);
    Settle();
    EXPECT_EQ(doc->GetActiveTopStructure(), s);
    EXPECT_EQ(Box(s), (std::vector<double>{0, 0, 20, 10}));
    const double a[2] = {30, 30}, b[2] = {35, 36};
    doc->AddBox(a, b);
    EXPECT_EQ(Box(s), (std::vector<double>{0, 0, 35, 36}));
    EXPECT_EQ(Elements(s, ELEM_BOUNDARY).size(), 2u);
}

TEST_F(DrawToolsTest, AnEditedDocumentIsSavedOrKeptOpenWhenItCloses)
{
    const wxString title = c->GetParent()->GetLabel();
    EXPECT_FALSE(doc->IsModified());
    const double a[2] = {30, 30}, b[2] = {35, 36};
    doc->AddBox(a, b);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(c->GetParent()->GetLabel(), title);

    // Asked whether to save: Cancel, or Yes and then no file chosen, keeps it open.
    for (bool chooseNothing : {false, true}) {
        Dialogs().Reset();
        Dialogs().SetResponder([chooseNothing](wxDialog* d) {
            auto* msg = dynamic_cast<wxMessageDialogBase*>(d);
            if (!msg || !msg->GetMessage().Contains("save changes"))
                return int(wxID_NONE);
            return chooseNothing ? int(wxID_YES) : int(wxID_CANCEL);
        });
        if (chooseNothing)
            qvrtest::Choosers().PushFileCancel();
        Send(ID_CLOSE_DOC);
        ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
        EXPECT_TRUE(doc->IsModified());
    }

    // Save to File writes it and leaves nothing unsaved; a further edit asks again, and
    // Yes with a file writes that file and closes.
    const std::string saved = std::string((qvrtest::TestHome() + "/saved.gds").fn_str());
    qvrtest::Choosers().PushFile(wxString::FromUTF8(saved.c_str()));
    Send(ID_SAVE_FILE);
    EXPECT_FALSE(doc->IsModified());
    const double a2[2] = {40, 40}, b2[2] = {45, 46};
    doc->AddBox(a2, b2);
    const std::string closing = std::string((qvrtest::TestHome() + "/closing.gds").fn_str());
    Dialogs().SetResponder([](wxDialog* d) {
        auto* msg = dynamic_cast<wxMessageDialogBase*>(d);
        return msg && msg->GetMessage().Contains("save changes") ? int(wxID_YES) : int(wxID_NONE);
    });
    qvrtest::Choosers().PushFile(wxString::FromUTF8(closing.c_str()));
    Send(ID_CLOSE_DOC);
    Dialogs().SetResponder(nullptr);
    ASSERT_TRUE(manager->GetDocumentsVector().empty());
    for (const auto& [path, boxes] : {std::pair<std::string, size_t>{saved, 1}, {closing, 2}}) {
        SCOPED_TRACE(path);
        c = OpenPath(path);
        ASSERT_NE(c, nullptr);
        auto* d = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        std::vector<CGDSElement*> added;
        for (CGDSElement* e : Elements(d->GetLibrary()->FindStructure("TOP"), ELEM_BOUNDARY))
            if (e->GetLayer() == 5)
                added.push_back(e);
        EXPECT_EQ(added.size(), boxes);
    }
}

// ------------------------------------------------------------------ new documents

class NewDocumentTest : public qvrtest::EditTest {
protected:
    // Answers the New Cell dialog with a name and the two UNITS values.
    void AnswerNewCell(const wxString& name, const wxString& units = "0.001", const wxString& meters = "1e-09")
    {
        Dialogs().SetResponder([=](wxDialog* d) {
            auto* dlg = dynamic_cast<CWDlgNewCell*>(d);
            if (!dlg)
                return int(wxID_NONE);
            dlg->SetStructName(name);
            if (auto* t = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID("newcell_numdbunits"))))
                t->ChangeValue(units);
            if (auto* t = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID("newcell_sizedbunits"))))
                t->ChangeValue(meters);
            // OK as the user presses it: the dialog's own test decides.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dlg->ProcessWindowEvent(ok);
            return dlg->GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        });
    }
    CWBrevnorDoc* NewDocument()
    {
        const size_t before = manager->GetDocumentsVector().size();
        Send(wxID_NEW);
        if (manager->GetDocumentsVector().size() != before + 1)
            return nullptr;
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
        auto* v = doc ? wxDynamicCast(doc->GetFirstView(), CWBrevnorView) : nullptr;
        c = v ? v->GetCanvas() : nullptr;
        return doc;
    }
    wxString Title() const { return c && c->GetParent() ? c->GetParent()->GetLabel() : wxString(); }
};

TEST_F(NewDocumentTest, NewDocumentsAreNumberedAndTitledAndShowTheirUnits)
{
    const int n = CWBrevnorDoc::GetNextDocumentNumber();
    AnswerNewCell("alpha");
    ASSERT_NE(NewDocument(), nullptr);
    EXPECT_EQ(Title(), wxString::Format("Doc%d.gds:alpha", n));
    EXPECT_TRUE(doc->IsLoaded());
    EXPECT_EQ(doc->GetLibrary()->GetLibName(), std::string("Default"));
    EXPECT_EQ(doc->GetLibrary()->GetUnit(), 0.001);
    doc->ShowUnitsInStatus();
    EXPECT_EQ(Status(1), wxString::FromUTF8("[\xC2\xB5m]"));
    // The extent is the new-cell box until the first element.
    const double* e = doc->GetActiveExtent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[2], CWDlgNewCell::GetNewCellBox()[2]);

    AnswerNewCell("beta", "0.001", "1e-10");
    ASSERT_NE(NewDocument(), nullptr);
    EXPECT_EQ(Title(), wxString::Format("Doc%d.gds:beta", n + 1));
    doc->ShowUnitsInStatus();
    EXPECT_EQ(Status(1), "[1e-07 m]");
}

TEST_F(NewDocumentTest, BadUnitsMakeNoDocument)
{
    for (const char* bad : {"0", "-1", "inf", "nan", "abc"}) {
        SCOPED_TRACE(bad);
        Dialogs().Reset();
        AnswerNewCell("cell", bad);
        EXPECT_EQ(NewDocument(), nullptr);
        ASSERT_FALSE(Messages().empty());
        EXPECT_TRUE(Messages()[0] == "Enter the number of dbunits > 0" ||
                    Messages()[0] == "Enter the number for newcell_numdbunits");
    }
    // An empty name: one message for it (and one for the first bad number).
    Dialogs().Reset();
    AnswerNewCell("", "x", "y");
    EXPECT_EQ(NewDocument(), nullptr);
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Enter the new cell name!", "Enter the number for newcell_numdbunits"}));
}

TEST_F(NewDocumentTest, ADrawnNewDocumentSavesAndReopens)
{
    AnswerNewCell("drawn");
    ASSERT_NE(NewDocument(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->GetDrawingsFinished() >= 1 && !c->IsDrawing(); }, 60));
    frame->AddGlobalLayer(7, 3, true);
    const double a[2] = {10, 20}, b[2] = {50.5, 60};
    doc->AddBox(a, b);
    CGDSStructure* s = doc->GetActiveTopStructure();
    ASSERT_EQ(Elements(s, ELEM_BOUNDARY).size(), 1u);
    // Its first element makes the new cell a top structure; the extent stays the new-cell box.
    EXPECT_EQ(doc->GetTopStructures()[size_t(doc->GetActiveTopIndex())]->topFlag, 1);
    EXPECT_EQ(doc->GetActiveExtent()[2], CWDlgNewCell::GetNewCellBox()[2]);

    const std::string path = SavePath(doc, "drawn.gds");
    Dialogs().Reset();
    CWBrevnorScrWindow* reopened = OpenPath(path);
    ASSERT_NE(reopened, nullptr);
    auto* d2 = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    CGDSStructure* t = d2->GetLibrary()->FindStructure("drawn");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Elements(t, ELEM_BOUNDARY).size(), 1u);
    const CGDSElement* box = Elements(t, ELEM_BOUNDARY)[0];
    EXPECT_EQ(box->GetLayer(), 7);
    EXPECT_EQ(box->GetDataType(), 3);
    EXPECT_EQ(Points(box), (std::vector<int32_t>{10000, 20000, 10000, 60000, 50500, 60000, 50500, 20000, 10000, 20000}));
}

TEST_F(NewDocumentTest, InsertCellsWithoutADocumentStartsANewOne)
{
    ASSERT_TRUE(manager->GetDocumentsVector().empty());
    AnswerNewCell("first");
    Send(ID_TOOL_INSERT_CELL);
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    EXPECT_STREQ(doc->GetActiveTopStructureName(), "first");
}

}  // namespace
