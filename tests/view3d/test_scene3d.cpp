// The 3D scene walk: which elements become prisms at which level, array border mode,
// styles, cycles, the budget, hostile placements, and the faces the tessellator fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "drawing/canvasservices.h"
#include "support_scene.h"

using namespace scenetest;

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params.visibility = {{MakeLayerKey(1, 0), true}, {MakeLayerKey(2, 0), true}, {MakeLayerKey(3, 0), false}};
    }
    std::unique_ptr<C3DScene> Build(CGDSStructure* top, bool show = true)
    {
        m.lib.CalcBBoxesByDepth(top);
        top->SetShow(show ? 1 : 0);
        params.top = top;
        return C3DSceneBuilder(params).Build();
    }
    CGDSElement* Box(int layer, int x0, int y0, int x1, int y1)
    {
        m.lib.NewBox();
        m.lib.SetLayer(layer);
        m.lib.SetDataType(0);
        m.lib.SetNumXY(5);
        const int pts[5][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        for (int i = 0; i < 5; ++i)
            m.lib.SetXY(i, pts[i][0], pts[i][1]);
        return m.EndEl();
    }
    void Path(int layer)
    {
        m.lib.NewPath();
        m.lib.SetLayer(layer);
        m.lib.SetDataType(0);
        m.lib.SetWidth(10);
        m.lib.SetNumXY(2);
        m.lib.SetXY(0, 0, 0);
        m.lib.SetXY(1, 100, 0);
        m.EndEl();
    }
    // One of every kind on layer 1: a boundary, a box, a path and a text.
    void EveryKind()
    {
        m.Rect(1, 0, 0, 10, 10);
        Box(1, 20, 0, 30, 10);
        Path(1);
        m.Text(1, 0, 5, 5, "label");
    }

    ModelBuilder m;
    C3DSceneParams params;
};

TEST_F(SceneTest, BoundariesAtEveryLevelAndPlacedBoxesBecomePrismsPathsAndTextsNever)
{
    m.Begin("C");
    EveryKind();
    m.End();
    CGDSStructure* top = m.Begin("T");
    EveryKind();
    m.SRef("C", 1000, 0);
    m.End();
    auto s = Build(top);
    ASSERT_TRUE(s);
    EXPECT_EQ(3u, Prisms(*s));  // the top's boundary (not its box), then the placed boundary and box
    EXPECT_EQ(3u, s->placed);
    EXPECT_EQ(3u, s->shown);
    EXPECT_EQ(0u, s->leftOut);
    EXPECT_EQ("3D: 3 of 3 shapes shown", SceneStatusText(*s));
    // Rectangles keep their corners, relative to the box centre of the top structure.
    ASSERT_EQ(1u, s->layers.size());
    EXPECT_DOUBLE_EQ(550.0, s->originX);  // the top's box is 0..1100 (the path counts)
    EXPECT_FLOAT_EQ(1000.0f - 550.0f, s->layers[0].rects[4]);
    EXPECT_FLOAT_EQ(1020.0f - 550.0f, s->layers[0].rects[8]);

    // A top structure of boxes and paths alone shows nothing.
    CGDSStructure* bare = m.Begin("B");
    Box(1, 0, 0, 10, 10);
    Path(1);
    m.End();
    EXPECT_EQ(0u, Prisms(*Build(bare)));
}

TEST_F(SceneTest, DepthShowFlagAndLevels)
{
    m.Begin("G");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.SRef("G", 0, 100);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.SRef("C", 100, 0);
    m.End();
    struct Case {
        int depth;
        bool show;
        size_t prisms;
    };
    for (const Case& c : {Case{0, true, 3}, Case{-5, true, 3}, Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 3},
                          Case{0, false, 1}}) {
        params.depth = c.depth;
        auto s = Build(top, c.show);
        EXPECT_EQ(c.prisms, Prisms(*s)) << "depth " << c.depth << " show " << c.show;
        EXPECT_EQ(c.prisms, s->placed) << "depth " << c.depth << " show " << c.show;
    }
}

// Border mode shows, of the innermost array above a shape, its first and last columns and
// rows, for every instance of the arrays around it.
TEST_F(SceneTest, ArrayModesAndTheBorderOfTheInnermostArray)
{
    m.Begin("A");
    m.Rect(1, 0, 0, 5, 5);
    m.End();
    m.Begin("In");
    m.ARef("A", 3, 3, {0, 0}, {30, 0}, {0, 30});
    m.Rect(1, 0, 0, 90, 90);
    m.End();
    CGDSStructure* ten = m.Begin("Ten");
    m.ARef("A", 10, 10, {0, 0}, {100, 0}, {0, 100});
    m.End();
    CGDSStructure* nested = m.Begin("Nested");
    m.ARef("In", 4, 4, {0, 0}, {400, 0}, {0, 400});
    m.End();
    struct Case {
        CGDSStructure* top;
        int mode;
        size_t prisms;
    };
    // Nested: 4 x 4 copies of a 3 x 3 array, each showing the 8 of its border; the
    // boundary of In itself lies under the outer array alone and shows on its 12 border copies.
    for (const Case& c : {Case{ten, 0, 100}, Case{ten, 1, 36}, Case{ten, 2, 100}, Case{nested, 0, 160},
                          Case{nested, 1, 140}, Case{nested, 2, 160}}) {
        params.arrayMode = c.mode;
        auto s = Build(c.top);
        EXPECT_EQ(c.prisms, Prisms(*s)) << c.top->GetName() << " mode " << c.mode;
        EXPECT_EQ(c.prisms, s->placed) << c.top->GetName() << " mode " << c.mode;
    }
}

TEST_F(SceneTest, HiddenLayersBadBoxesAndEmptyTops)
{
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.Rect(3, 0, 0, 10, 10);  // hidden
    CGDSElement* unboxed = m.Rect(2, 0, 0, 10, 10);
    m.Boundary(1, 0, {{0, 0}, {10, 10}, {0, 0}});  // two corners: no area
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    unboxed->SetFlags(unboxed->GetFlags() & ~ELEM_FLAG_BBOX);
    top->SetShow(1);
    params.top = top;
    auto s = C3DSceneBuilder(params).Build();
    EXPECT_EQ(1u, PrismsOn(*s, 1));
    EXPECT_EQ("3D: 1 of 2 shapes shown", SceneStatusText(*s));
    EXPECT_EQ(0u, PrismsOn(*s, 2));
    EXPECT_EQ(0u, PrismsOn(*s, 3));
    // The pairs met say what was taken, so that a change of visibility can be told.
    ASSERT_EQ(2u, s->pairs.size());
    EXPECT_TRUE(s->pairs[0].visible);
    EXPECT_FALSE(s->pairs[1].visible);

    CGDSStructure* empty = m.Begin("E");
    m.End();
    params.top = empty;
    auto e = C3DSceneBuilder(params).Build();
    ASSERT_TRUE(e);
    EXPECT_EQ(0u, Prisms(*e));
    params.top = nullptr;
    EXPECT_EQ(0u, Prisms(*C3DSceneBuilder(params).Build()));
}

TEST_F(SceneTest, PairsWithoutAStyleAreShownAndReportedOncePerBuild)
{
    CGDSStructure* top = m.Begin("T");
    m.Rect(7, 0, 0, 10, 10);
    m.Rect(7, 20, 0, 30, 10);
    m.End();
    auto s = Build(top);
    EXPECT_EQ(2u, PrismsOn(*s, 7));
    EXPECT_EQ(1u, CountMessages(*s, "unidentified layer 7??"));
    ASSERT_EQ(1u, s->pairs.size());
    EXPECT_FALSE(s->pairs[0].hadStyle);
}

TEST_F(SceneTest, AReferenceCycleIsWalkedOnceAndReportedOnce)
{
    CGDSStructure* a = m.Begin("A");
    m.Rect(1, 0, 0, 100, 100);
    m.SRef("B", 200, 0);
    m.End();
    m.Begin("B");
    m.Rect(1, 0, 0, 100, 100);
    m.SRef("C", 200, 0);
    m.End();
    m.Begin("C");
    m.Rect(1, 0, 0, 100, 100);
    CGDSElement* back = m.SRef("D", 200, 0);
    m.End();
    m.Begin("D");
    m.Rect(1, 0, 0, 100, 100);
    m.End();
    m.lib.CalcBBoxesByDepth(a);
    back->SetRefStructure(a);  // C now places A: A -> B -> C -> A
    a->SetShow(1);
    params.top = a;
    auto s = C3DSceneBuilder(params).Build();
    ASSERT_TRUE(s);
    EXPECT_EQ(3u, Prisms(*s));
    EXPECT_EQ(1u, CountMessages(*s, "Reference cycle"));
}

TEST_F(SceneTest, TheBudgetLeavesTheSmallestShapesOut)
{
    m.Begin("Small");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    CGDSStructure* top = m.Begin("T");
    for (int i = 0; i < 5; ++i)
        m.Rect(1, i * 200, 0, i * 200 + 100, 100);
    m.ARef("Small", 10, 10, {0, 0}, {20, 0}, {0, 20});
    m.End();
    params.budget = 50;
    auto s = Build(top);
    EXPECT_EQ(5u, Prisms(*s));
    EXPECT_EQ(105u, s->placed);
    EXPECT_EQ(100u, s->leftOut);
    EXPECT_GT(s->threshold, 1.0);
    EXPECT_LE(s->threshold, 100.0);
    EXPECT_NE(std::string::npos, SceneStatusText(*s).find("3D: 5 of 105 shapes shown (smaller than"));

    params.budget = 105;
    EXPECT_EQ(105u, Prisms(*Build(top)));
}

TEST_F(SceneTest, HostilePlacementsEndNothingAndStayInBudget)
{
    // Nested arrays of 32767 x 32767 place 1.15e18 shapes; a magnification of 1e75 on a unit
    // of 7e75 places them beyond every coordinate range.
    m.Begin("Dot");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    m.Begin("Row");
    m.ARef("Dot", 32767, 32767, {0, 0}, {32767 * 20, 0}, {0, 32767 * 20});
    m.End();
    m.Begin("Field");
    m.ARef("Row", 32767, 32767, {0, 0}, {2000000000, 0}, {0, 2000000000});
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 1000000, 1000000);
    m.SRef("Field", 0, 0);
    m.SRef("Dot", 0, 0, 0.0, 1e75);
    m.End();
    m.lib.SetUnit(7e75);
    for (int mode : {0, 1}) {
        params.arrayMode = mode;
        params.budget = 1000;
        auto s = Build(top);
        ASSERT_TRUE(s);
        EXPECT_LE(s->shown, 1000u);
        // Every instance, or the border of each Row in all of the Field's 10^9 copies.
        EXPECT_GT(s->placed, mode == 0 ? 1000000000000000000ull : 100000000000000ull) << mode;
        EXPECT_EQ(s->placed - s->shown, s->leftOut);
    }
}

// Outlines whose face the tessellator fills: (points, the area it must fill).
struct FaceCase {
    const char* name;
    std::vector<std::pair<int, int>> pts;
    double area;
};

TEST_F(SceneTest, FacesFillWhatThePositiveWindingRuleFills)
{
    const std::vector<FaceCase> cases = {
        {"dart", {{0, 0}, {10, 5}, {0, 10}, {3, 5}, {0, 0}}, 35.0},
        {"keyhole", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}, {0, 0}}, 84.0},
        {"bow-tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, 25.0},
        {"triangle", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 50.0},
        {"convex quad", {{0, 0}, {10, 0}, {12, 10}, {1, 8}, {0, 0}}, 0.0},
    };
    params.solidFaces = true;
    for (const FaceCase& c : cases)
        for (bool reversed : {false, true}) {
            ModelBuilder mb;
            CGDSStructure* top = mb.Begin("T");
            std::vector<std::pair<int, int>> pts = c.pts;
            if (reversed)
                std::reverse(pts.begin(), pts.end());
            mb.Boundary(1, 0, pts);
            mb.End();
            mb.lib.CalcBBoxesByDepth(top);
            top->SetShow(1);
            params.top = top;
            auto s = C3DSceneBuilder(params).Build();
            ASSERT_EQ(1u, s->layers.size());
            const std::vector<FaceArea> areas = FaceAreas(s->layers[0]);
            ASSERT_EQ(1u, areas.size());
            const double want = c.area > 0 ? c.area : areas[0].outline;
            EXPECT_NEAR(want, areas[0].triangles, 1e-4) << c.name << (reversed ? " reversed" : "");
            EXPECT_TRUE(s->messages.empty()) << c.name;
        }
}

TEST_F(SceneTest, WireframeFacesNeedNoTriangles)
{
    CGDSStructure* top = m.Begin("T");
    m.Boundary(1, 0, {{0, 0}, {10, 5}, {0, 10}, {3, 5}, {0, 0}});
    m.End();
    params.solidFaces = false;
    auto s = Build(top);
    ASSERT_EQ(1u, s->layers.size());
    EXPECT_EQ(1u, s->layers[0].OutlineCount());
    EXPECT_TRUE(s->layers[0].triangles.empty());
}

TEST_F(SceneTest, ACancelledBuildGivesNoScene)
{
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    std::atomic<bool> cancel{true};
    params.cancel = &cancel;
    EXPECT_FALSE(Build(top));
}

}  // namespace
