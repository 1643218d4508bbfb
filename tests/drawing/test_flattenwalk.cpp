// The display-free walk: order of copies, element kinds, composed placements, styles,
// cycles, window pruning against the unpruned walk, and arrays of any size.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "drawing/flattenwalk.h"
#include "support_flatten.h"

namespace {

using Origins = std::vector<std::pair<double, double>>;

Origins OriginsOf(const std::vector<FlatRecord>& r)
{
    Origins o;
    for (const FlatRecord& x : r)
        o.emplace_back(x.Ox(), x.Oy());
    return o;
}

// Counts copies and keeps the first few.
class CountingSink : public IFlattenSink {
public:
    explicit CountingSink(const double* window = nullptr) : m_window(window) {}
    const double* Window() const override { return m_window; }
    void OnPolygon(const FlatItem&, const DPoint* pts, int, const double*) override
    {
        if (first.size() < 4)
            first.emplace_back(pts[0].x, pts[0].y);
        last = {pts[0].x, pts[0].y};
        ++count;
    }
    std::uint64_t count = 0;
    Origins first;
    std::pair<double, double> last;

private:
    const double* m_window;
};

class FlattenWalkTest : public ::testing::Test {
protected:
    std::vector<FlatRecord> Walk(CGDSStructure* top, bool all = false, const double* window = nullptr)
    {
        md.Show(top);
        RecordingSink sink(all, window);
        CFlattenWalk w(&md.doc, sink);
        w.WalkOwnElements(top);
        w.WalkReferences(top);
        return sink.records;
    }

    ModelDoc md;
    ModelBuilder& m = md.m;
};

TEST_F(FlattenWalkTest, EachElementComesWithAllItsCopiesColumnByColumn)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.Rect(2, 0, 0, 5, 5);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("C", 3, 2, {0, 0}, {300, 0}, {0, 200});
    m.End();
    const auto r = Walk(top);
    const Origins copies = {{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}, {200, 100}};
    ASSERT_EQ(r.size(), 12u);
    Origins want = copies;
    want.insert(want.end(), copies.begin(), copies.end());
    EXPECT_EQ(OriginsOf(r), want);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].element->GetLayer(), i < 6 ? 1 : 2);
        EXPECT_EQ(r[i].level, 2);
    }

    // Nested arrays: the inner array's copies inside each outer copy, outer slowest.
    ModelDoc nested;
    nested.m.Begin("C");
    nested.m.Rect(1, 0, 0, 10, 10);
    nested.m.End();
    nested.m.Begin("I");
    nested.m.ARef("C", 1, 3, {0, 0}, {10, 0}, {0, 300});
    nested.m.End();
    CGDSStructure* t2 = nested.m.Begin("T");
    nested.m.ARef("I", 2, 1, {0, 0}, {2000, 0}, {0, 10});
    nested.m.End();
    nested.Show(t2);
    RecordingSink sink;
    WalkFlatten(&nested.doc, t2, ReadBack::Elements(t2)[0], sink);
    EXPECT_EQ(OriginsOf(sink.records), (Origins{{0, 0}, {0, 100}, {0, 200}, {1000, 0}, {1000, 100}, {1000, 200}}));
    EXPECT_EQ(sink.records[0].level, 3);
}

TEST_F(FlattenWalkTest, PolygonsAlwaysPathsAndTextsWhenAskedOwnElementsAtLevelOne)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    AddBox(m, 2, 20, 0, 30, 10);
    AddPath(m, 3, {{0, 50}, {100, 50}}, 4);
    m.Text(4, 0, 5, 5, "pin");
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(5, -10, -10, 0, 0);
    m.SRef("C", 1000, 0);
    m.End();
    const auto polys = Walk(top);
    ASSERT_EQ(polys.size(), 3u);
    EXPECT_EQ(polys[0].level, 1);
    EXPECT_EQ(polys[0].kind, ELEM_BOUNDARY);
    EXPECT_EQ(polys[1].kind, ELEM_BOUNDARY);
    EXPECT_EQ(polys[2].kind, ELEM_BOX);
    EXPECT_EQ(polys[2].Ox(), 1020);
    const auto all = Walk(top, true);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].kind, ELEM_PATH);
    EXPECT_EQ(all[3].pts.size(), 2u);
    EXPECT_EQ(all[3].pts[1].x, 1100);
    EXPECT_EQ(all[4].kind, ELEM_TEXT);
    EXPECT_EQ(all[4].Ox(), 1005);
}

TEST_F(FlattenWalkTest, PlacementsComposeThroughTheChain)
{
    m.Begin("C");
    m.Rect(1, 10, 0, 20, 5);
    m.End();
    m.Begin("A");
    m.SRef("C", 0, 0, 0.0, 1.0, true);  // mirrored about x
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.SRef("A", 100, 0, 90.0, 2.0);
    m.End();
    const auto r = Walk(top);
    ASSERT_EQ(r.size(), 1u);
    // (10, 0) mirrored stays (10, 0); turned by 90 and doubled: (0, 20); moved: (100, 20).
    EXPECT_EQ(r[0].Ox(), 100);
    EXPECT_EQ(r[0].Oy(), 20);
    EXPECT_EQ(r[0].mag, 2);
    EXPECT_EQ(r[0].angle, 90);
    EXPECT_TRUE(r[0].reflected);
    // (10, 5) -> (10, -5) -> (10, 20) -> (110, 20): the box of the copy holds every point.
    EXPECT_EQ(r[0].pts[1].x, 110);
    EXPECT_EQ(r[0].box[0], 100);
    EXPECT_EQ(r[0].box[2], 110);
    EXPECT_EQ(r[0].box[1], 20);
    EXPECT_EQ(r[0].box[3], 40);
}

TEST_F(FlattenWalkTest, HiddenLayersAreLeftOutAndMissingStylesMadeAndReportedOnce)
{
    md.doc.GetLayerStyle(7, 0)->m_visible = false;
    m.Begin("C");
    m.Rect(7, 0, 0, 10, 10);
    m.Rect(42, 0, 0, 10, 10);
    m.Rect(42, 20, 0, 30, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.SRef("C", 0, 0);
    m.SRef("C", 100, 0);
    m.End();
    LogCapture log;
    const auto r = Walk(top);
    ASSERT_EQ(r.size(), 4u);
    for (const FlatRecord& x : r)
        EXPECT_EQ(x.element->GetLayer(), 42);
    EXPECT_EQ(log.Count("unidentified layer 42??"), 1u);
    ASSERT_NE(md.doc.GetLayerStyle(42, 0), nullptr);
}

TEST_F(FlattenWalkTest, AStructureThatPlacesItselfIsWalkedOnceOnEachPath)
{
    m.Begin("A");
    m.Rect(1, 0, 0, 10, 10);
    m.SRef("B", 100, 0);
    m.End();
    m.Begin("B");
    m.Rect(2, 0, 0, 10, 10);
    m.SRef("A", 0, 100);
    m.End();
    CGDSStructure* top = m.Find("A");
    // The loader refuses such a file; the walk must still end if one gets through.
    try {
        m.lib.CalcBBoxesByDepth(top);
    } catch (const CGDSError&) {
    }
    md.doc.activeTop = top;
    RecordingSink sink;
    CFlattenWalk w(&md.doc, sink);
    LogCapture log;
    w.WalkOwnElements(top);
    w.WalkReferences(top);
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[1].Ox(), 100);
    EXPECT_EQ(w.Stats().cyclesFound, 1u);
    EXPECT_EQ(log.Count("Reference cycle through structure A"), 1u);
}

// Under every kind of placement, the window keeps exactly the copies whose box reaches it,
// in the order of the walk without a window.
TEST_F(FlattenWalkTest, AWindowKeepsExactlyTheCopiesThatReachIt)
{
    struct Case {
        const char* what;
        std::pair<int, int> col, row;  // ends of the first column and row, AREF points 2 and 3
        double angle, mag;
        bool reflected;
    };
    const Case cases[] = {
        {"straight", {40 * 100, 0}, {0, 30 * 100}, 0, 1, false},
        {"skewed", {40 * 100, 40 * 30}, {30 * -20, 30 * 90}, 0, 1, false},
        {"turned, magnified, mirrored", {40 * 100, 0}, {0, 30 * 100}, 90, 1.5, true},
        {"skewed at 45 degrees", {40 * 100, 40 * 30}, {30 * -20, 30 * 90}, 45, 1, false},
    };
    const double window[4] = {1234, -567, 2345, 1890};
    for (const Case& c : cases) {
        ModelDoc d;
        d.m.Begin("C");
        d.m.Rect(1, 0, 0, 37, 23);
        d.m.Boundary(2, 0, {{0, 0}, {60, 10}, {10, 60}, {0, 0}});
        d.m.End();
        d.m.Begin("A");
        d.m.ARef("C", 40, 30, {0, 0}, c.col, c.row);
        d.m.End();
        CGDSStructure* top = d.m.Begin("T");
        d.m.SRef("A", 500, 300, c.angle, c.mag, c.reflected);
        d.m.End();
        d.Show(top);
        RecordingSink all, windowed(false, window);
        CFlattenWalk(&d.doc, all).WalkReferences(top);
        CFlattenWalk(&d.doc, windowed).WalkReferences(top);
        Origins want;
        for (const FlatRecord& r : all.records)
            if (BoxesOverlap(r.box, window))
                want.emplace_back(r.Ox(), r.Oy());
        EXPECT_EQ(all.records.size(), 2400u) << c.what;
        EXPECT_GT(want.size(), 5u) << c.what;
        EXPECT_LT(want.size(), all.records.size()) << c.what;
        EXPECT_EQ(OriginsOf(windowed.records), want) << c.what;
    }
}

TEST_F(FlattenWalkTest, ArraysOfAnySizeAreWalkedWithoutABufferOfTheirCopies)
{
    // 2^31 x 2^31 copies: a window finds its 121 copies without looking at the others.
    m.Begin("C");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    CGDSStructure* huge = m.Begin("H");
    m.ARef("C", 2147483647, 2147483647, {0, 0}, {2147483647, 0}, {0, 2147483647});
    m.End();
    md.Show(huge);
    const double window[4] = {0, 0, 10, 10};
    CountingSink few(window);
    CFlattenWalk(&md.doc, few).WalkReferences(huge);
    EXPECT_EQ(few.count, 121u);

    // 8.4 million copies of five points, more than one buffer of placed points may hold.
    ModelDoc d;
    d.m.Begin("C");
    d.m.Rect(1, 0, 0, 5, 5);
    d.m.End();
    CGDSStructure* big = d.m.Begin("B");
    d.m.ARef("C", 4096, 2048, {0, 0}, {4096 * 10, 0}, {0, 2048 * 10});
    d.m.End();
    d.Show(big);
    CountingSink every;
    CFlattenWalk(&d.doc, every).WalkReferences(big);
    EXPECT_EQ(every.count, 4096u * 2048u);
    EXPECT_EQ(every.last, std::make_pair(40950.0, 20470.0));
}

TEST_F(FlattenWalkTest, LevelsWithMoreCopiesThanKeptOffsetsAreEnumeratedFromAbove)
{
    // The reference to Y is placed by every one of 1,049,600 copies of X: more offsets than
    // a level keeps, so its copies are enumerated through the array above.
    m.Begin("Y");
    m.Rect(1, 0, 0, 5, 5);
    m.End();
    m.Begin("X");
    m.SRef("Y", 0, 0);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("X", 1025, 1024, {0, 0}, {10250, 0}, {0, 10240});
    m.End();
    md.Show(top);
    CountingSink every;
    CFlattenWalk(&md.doc, every).WalkReferences(top);
    EXPECT_EQ(every.count, 1025u * 1024u);
    EXPECT_EQ(every.first, (Origins{{0, 0}, {0, 10}, {0, 20}, {0, 30}}));
    EXPECT_EQ(every.last, std::make_pair(10240.0, 10230.0));
    // All but the first column: still too many to keep, now with a window.
    const double window[4] = {7, -1, 20000, 20000};
    CountingSink most(window);
    CFlattenWalk(&md.doc, most).WalkReferences(top);
    EXPECT_EQ(most.count, 1024u * 1024u);
    EXPECT_EQ(most.first, (Origins{{10, 0}, {10, 10}, {10, 20}, {10, 30}}));
}

}  // namespace
