// Nearest-vertex search: the measured cases, ties, boxes, hidden layers, overlays from
// another library, and the pruned search against measuring everything in order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "drawing/nearestvertex.h"
#include "support_flatten.h"

namespace {

class NearestTest : public ::testing::Test {
protected:
    // Computes bounding boxes under the active structure first, so placed structures carry boxes
    // before FindNearestVertex reads them; a null active skips that step and goes straight to the
    // search.
    NearestVertex Find(CGDSStructure* active, double x, double y, const double* searchBox = nullptr,
                       CGDSStructure* overlay = nullptr)
    {
        if (active)
            m.lib.CalcBBoxesByDepth(active);
        return FindNearestVertex(&md.doc, active, overlay, x, y, searchBox);
    }

    ModelDoc md;
    ModelBuilder& m = md.m;
};

TEST_F(NearestTest, VerticesAndEdgeFeetOfTheShownPolygons)
{
    // With no active structure there is nothing to measure, so nothing is found.
    EXPECT_FALSE(Find(nullptr, 0, 0).found);
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    const double view[4] = {-100, -100, 100, 100};
    // (5,12) lies 2 above the top edge y=10, and the foot of the perpendicular, (5,10), is nearer
    // than any corner, so points along edges count, not only vertices.
    NearestVertex r = Find(top, 5, 12, view);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.distance, 2);
    // (12,12) lies beyond the corner, where no edge foot falls inside an edge, so the corner
    // (10,10) wins at sqrt(2²+2²).
    r = Find(top, 12, 12, view);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);
    EXPECT_DOUBLE_EQ(r.distance, std::sqrt(8.0));
    // Outside the search box the structure's own polygons are not measured.
    const double elsewhere[4] = {50, 50, 100, 100};
    r = Find(top, 5, 12, elsewhere);
    EXPECT_FALSE(r.found);
    // When nothing is measured the distance keeps its starting value, the same one MeasureAll
    // starts from.
    EXPECT_EQ(r.distance, 3.4028234663852886e38);
}

TEST_F(NearestTest, OfTwoAtTheSameDistanceTheFirstMetStays)
{
    // Lists come in the order their pairs were first met.
    CGDSStructure* top = m.Begin("T");
    // The two rectangles lie 2 right and 2 left of (0,5), so each has an edge point at distance 2;
    // T lists layer 1 first and S lists layer 2 first, and each answer follows whichever came
    // first.
    m.Rect(1, 2, 0, 10, 10);
    m.Rect(2, -10, 0, -2, 10);
    m.Boundary(3, 0, {{40, 40}});  // one point: measured wherever the search box is
    m.End();
    CGDSStructure* swapped = m.Begin("S");
    m.Rect(2, -10, 0, -2, 10);
    m.Rect(1, 2, 0, 10, 10);
    m.End();
    const double view[4] = {-100, -100, 30, 30};
    NearestVertex r = Find(top, 0, 5, view);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 5);
    r = Find(swapped, 0, 5, view);
    EXPECT_EQ(r.x, -2);
    // The search box ends at 30, yet the lone point (40,40) is found from (38,40) at distance 2.
    r = Find(top, 38, 40, view);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.distance, 2);
}

TEST_F(NearestTest, PlacedBoxesCountTheTopsOwnDoNotNorDoHiddenLayers)
{
    m.Begin("C");
    AddBox(m, 1, 0, 0, 10, 10);
    m.Rect(7, 0, 0, 100, 100);
    m.End();
    CGDSStructure* top = m.Begin("T");
    AddBox(m, 1, 100, 0, 110, 10);
    m.Rect(7, -50, -50, 200, 200);
    m.SRef("C", 0, 50);
    m.End();
    // Hiding layer 7 takes both large rectangles out of the search, in the top and in C alike.
    md.doc.GetLayerStyle(7, 0)->m_visible = false;
    // Beside the top's own box, the nearest point is the placed box's corner.
    NearestVertex r = Find(top, 105, 12);
    // The top's own box at x 100..110 would be 2 away and is skipped; C placed at (0,50) puts its
    // box at 0..10 by 50..60, whose corner (10,50) is then nearest.
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 50);
    // (5,48) lies 2 below the placed box's bottom edge, so its edge foot (5,50) comes back.
    r = Find(top, 5, 48);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 50);
}

TEST_F(NearestTest, AnOverlayOfTheSameNameFromAnotherLibraryIsSearchedToo)
{
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    // A separate builder owns a separate library, so the overlay's boxes are computed here; Find
    // computes only the active structure's.
    ModelBuilder other;  // a second file, for a version compare
    CGDSStructure* overlay = other.Begin("T");
    other.Rect(1, 0, 20, 10, 30);
    other.End();
    other.lib.CalcBBoxesByDepth(overlay);
    // The overlay's bottom edge y=20 is 1 from (5,19), nearer than the top's edge at 9, so the
    // overlay's point wins.
    NearestVertex r = Find(top, 5, 19, nullptr, overlay);
    EXPECT_EQ(r.y, 20);
    // The same structure twice is searched once.
    r = Find(top, 5, 19, nullptr, top);
    EXPECT_EQ(r.y, 10);
}

// What measuring every placed polygon in order answers, without pruning.
class MeasureAll : public IFlattenSink {
public:
    explicit MeasureAll(DPoint p) : ref(p) {}
    void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double*) override
    {
        // Skips level-1 boxes, as the search does for the top's own boxes in the test above.
        if (item.level == 1 && item.element->GetKind() == ELEM_BOX)
            return;
        // A one-point polygon is measured as that point; otherwise each consecutive pair is
        // measured through its nearest segment point, with no closing edge added.
        if (n == 1)
            Measure(pts[0]);
        for (int i = 0; i + 1 < n; ++i)
            Measure(NearestPointOnSegment(ref, pts[i], pts[i + 1]));
    }
    void Measure(const DPoint& q)
    {
        const double d = std::hypot(q.x - ref.x, q.y - ref.y);
        // Strict less-than keeps the first of equal distances, the tie rule the pruned search must
        // match.
        if (d < best) {
            best = d;
            point = q;
        }
    }
    DPoint ref, point;
    double best = 3.4028234663852886e38;
};

TEST_F(NearestTest, ThePrunedSearchAnswersWhatMeasuringEverythingAnswers)
{
    // A fixed seed keeps the random model and the 200 points the same on every run.
    std::mt19937 rng(7);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* names[] = {"L0", "L1", "L2", "L3", "L4", "L5"};
    // Leaves first: each structure places some of the ones before it.
    for (int s = 0; s < 6; ++s) {
        m.Begin(names[s]);
        for (int k = 0, n = uni(3, 8); k < n; ++k) {
            // Even coordinates and sizes keep w/2 whole, so triangle apexes stay on whole units.
            const int x = uni(-50, 50) * 2, y = uni(-50, 50) * 2, w = uni(1, 20) * 2, h = uni(1, 20) * 2;
            // Elements cycle through triangles, boxes and rectangles on layers 1 to 3.
            if (k % 3 == 0)
                m.Boundary(uni(1, 3), 0, {{x, y}, {x + w, y + uni(-5, 5)}, {x + w / 2, y + h}, {x, y}});
            else if (k % 3 == 1)
                AddBox(m, uni(1, 3), x, y, x + w, y + h);
            else
                m.Rect(uni(1, 3), x, y, x + w, y + h);
        }
        // Each structure after the first places up to three earlier ones, about one in three as an
        // array, so references only point back and no cycle forms.
        for (int k = 0; s > 0 && k < 3; ++k) {
            const std::string child = names[uni(0, s - 1)];
            const double angles[] = {0, 90, 180, 270, 45};
            if (uni(0, 2) == 0)
                m.ARef(child, uni(1, 4), uni(1, 3), {uni(-100, 100), uni(-100, 100)}, {uni(200, 600), uni(-50, 50)},
                       {uni(-50, 50), uni(200, 600)});
            else
                m.SRef(child, uni(-300, 300), uni(-300, 300), angles[uni(0, 4)], uni(0, 3) == 0 ? 2.0 : 1.0,
                       uni(0, 1) == 1);
        }
        m.End();
    }
    // L5 is built last and so places the deepest chain; its box gives the range the points are
    // drawn from.
    CGDSStructure* top = m.Find("L5");
    m.lib.CalcBBoxesByDepth(top);
    double box[4];
    ASSERT_TRUE(top->GetBBox(&box[0], &box[1], &box[2], &box[3]));
    for (int i = 0; i < 200; ++i) {
        // Half the points on whole and half units, where ties are common.
        const DPoint p = i % 2 ? DPoint{uni(int(box[0]) - 50, int(box[2]) + 50) / 2.0 * 2,
                                        uni(int(box[1]) - 50, int(box[3]) + 50) / 2.0}
                               : DPoint{std::uniform_real_distribution<double>(box[0], box[2])(rng),
                                        std::uniform_real_distribution<double>(box[1], box[3])(rng)};
        // Reference answer: every placed polygon, walked without a window, measured into
        // MeasureAll.
        MeasureAll all(p);
        CFlattenWalk walk(&md.doc, all);
        walk.WalkOwnElements(top);
        walk.WalkReferences(top);
        // Results are compared with exact equality, so ties on half units must resolve the same
        // way in both.
        CCalcNnb search(&md.doc, {top}, p);
        search.Run();
        ASSERT_TRUE(search.Found());
        EXPECT_EQ(search.GetBestDistance(), all.best) << i;
        EXPECT_EQ(search.GetBestPoint().x, all.point.x) << i;
        EXPECT_EQ(search.GetBestPoint().y, all.point.y) << i;
    }
}

}  // namespace
