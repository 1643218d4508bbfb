// The window clipper through the extraction that uses it: boundaries cut exactly on the
// database grid (holes joined by keyhole cuts), rounding to the nearest database unit,
// refused windows, paths by their band and texts by their anchor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/gdserror.h"
#include "drawing/clipper.h"
#include "drawing/keyhole.h"
#include "support_extract.h"

namespace {

using ClipperTest = ExtractFixture;

// Each case builds its own ModelDoc, so the cases share no model; rings are compared in canonical
// form, so neither the first point nor the direction matters.
TEST_F(ClipperTest, BoundariesAreCutExactlyOnTheDatabaseGrid)
{
    struct Case {
        const char* what;
        Ring boundary;
        WindowRecord window;
        std::vector<Ring> want;  // canonical rings; empty with wantArea2 set: compare areas
        double wantArea2 = 0;
    };
    // A 100 by 100 outer ring that runs along y = 50 from x = 0 to x = 40, around the hole from 40
    // to 60 and back along the same cut.
    const Ring keyhole = {{0, 0},   {100, 0},  {100, 100}, {0, 100},  {0, 50},   {40, 50}, {40, 60},
                          {60, 60}, {60, 40},  {40, 40},   {40, 50},  {0, 50},   {0, 0}};
    const Case cases[] = {
        {"on the window's edges: unchanged",
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
         Win(0, 0, 10, 10),
         {Canonical({{0, 0}, {0, 10}, {10, 10}, {10, 0}})}},
        {"covering the window: the window",
         {{-100, -100}, {-100, 100}, {100, 100}, {150, 0}, {100, -100}, {-100, -100}},
         Win(0, 0, 10, 20),
         {Canonical({{0, 0}, {10, 0}, {10, 20}, {0, 20}})}},
        {"a U whose base lies outside: its two arms",
         {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}},
         Win(0, 20, 30, 40),
         {Canonical({{0, 20}, {10, 20}, {10, 30}, {0, 30}}), Canonical({{20, 20}, {30, 20}, {30, 30}, {20, 30}})}},
        {"a keyhole ring over its hole: one boundary, the window less the hole",
         keyhole,
         Win(20, 20, 80, 80),
         {},
         2 * (60.0 * 60 - 20 * 20)},
        {"touching only: nothing", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, Win(10, 0, 20, 10), {}, 0},
        {"a window without width: nothing", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, Win(5, 0, 5, 10), {}, 0},
    };
    for (const Case& c : cases) {
        ModelDoc d;
        CGDSStructure* top = d.m.Begin("T");
        d.m.Boundary(1, 0, c.boundary);
        d.m.End();
        const std::vector<Ring> got = Rings(*ExtractFrom(d, top, c.window), "T");
        // Here the position of the cut is not fixed, so only the area and the bounds of each point
        // are checked.
        if (c.wantArea2 > 0) {
            ASSERT_EQ(got.size(), 1u) << c.what;
            EXPECT_EQ(ReadBack::Area2(got[0]), c.wantArea2) << c.what;
            for (const auto& p : got[0])
                EXPECT_TRUE(p.first >= 20 && p.first <= 80 && p.second >= 20 && p.second <= 80) << c.what;
        } else {
            std::vector<Ring> want = c.want;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << c.what;
        }
    }
    // Unchanged means the very points, in their order.
    CGDSStructure* top = m.Begin("T");
    // This uses the fixture's own model: a triangle that lies wholly in the window must come back
    // with identical points in the same order, not just in canonical form.
    m.Boundary(1, 0, {{3, 3}, {9, 4}, {5, 9}, {3, 3}});
    m.End();
    auto b = Extract(top, Win(0, 0, 10, 10));
    ASSERT_EQ(ReadBack::Elements(b->Find("T")).size(), 1u);
    EXPECT_EQ(ReadBack::Points(ReadBack::Elements(b->Find("T"))[0]), (Ring{{3, 3}, {9, 4}, {5, 9}, {3, 3}}));
}

TEST_F(ClipperTest, CoordinatesRoundToTheNearestDatabaseUnitAtAnyDistance)
{
    // With a unit of 0.001, one user unit is 1000 database units, so a window edge at -2500.001
    // lies at -2500001.
    m.lib.SetUnit(0.001);
    // Far from the origin (every corner at an odd database unit): no coarser grid.
    m.Begin("C");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Boundary(1, 0,
               {{-3000001, -3000001}, {-1000001, -3000001}, {-1000001, -2000001}, {-2000001, -2000001},
                {-2000001, -1000001}, {-3000001, -1000001}, {-3000001, -3000001}});
    // 2000 database units + the window's 2.001: truncating would make 2000.
    m.Rect(2, 2000, 0, 2002, 10);
    // Placed at odd offsets: 2001 * 0.001 / 0.001 is 2000.9999999999998.
    m.SRef("C", 2001, 3);
    m.SRef("C", 2101, 7);
    m.End();
    // The L shape is cut to the window corners -2500001 and -1500003, while its inner corner at
    // -2000001 is kept exactly.
    auto far = Extract(top, Win(-2500.001, -2500.001, -1500.003, -1500.003));
    EXPECT_EQ(Rings(*far, "T"), (std::vector<Ring>{Canonical({{-2500001, -2500001},
                                                               {-1500003, -2500001},
                                                               {-1500003, -2000001},
                                                               {-2000001, -2000001},
                                                               {-2000001, -1500003},
                                                               {-2500001, -1500003}})}));
    // The window runs from 2001 to 3000 database units in x and from 0 to 1000 in y; the rectangle
    // from 2000 to 2002 is cut at 2001, and both unit squares of C, placed at 2001 and 2101, lie
    // wholly inside.
    auto near = Extract(top, Win(2.001, 0, 3, 1));
    EXPECT_EQ(Rings(*near, "T"),
              (std::vector<Ring>{Canonical({{2001, 0}, {2002, 0}, {2002, 10}, {2001, 10}}),
                                 Canonical({{2001, 3}, {2002, 3}, {2002, 4}, {2001, 4}}),
                                 Canonical({{2101, 7}, {2102, 7}, {2102, 8}, {2101, 8}})}));
}

TEST_F(ClipperTest, WindowsAndUnitsThatAreNotFiniteAreRefusedWithoutAFile)
{
    m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Find("T");
    md.Show(top);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        WindowRecord window;
        double unit;
    };
    // Windows with a NaN or an infinite edge, units that are zero, negative or NaN, and an edge at
    // 3e9 database units, which lies past the range of a 32-bit signed coordinate.
    const Case cases[] = {{Win(nan, 0, 10, 10), 1}, {Win(0, 0, inf, 10), 1},  {Win(0, -inf, 10, 10), 1},
                          {Win(0, 0, 10, 10), 0},   {Win(0, 0, 10, 10), -1}, {Win(0, 0, 10, 10), nan},
                          {Win(0, 0, 3e9, 10), 1}};
    for (const Case& c : cases) {
        md.doc.units = c.unit;
        ExtractRequest req;
        req.window = c.window;
        req.structureName = "T";
        const gdstest::TempFile refused("refused.gds");
        req.outputPath = refused;
        EXPECT_THROW(ExtractLayoutWindow(&md.doc, req), CGDSError);
        // A refused extraction leaves the output file empty, and a refused SetWindow leaves the
        // clipper without a window.
        EXPECT_TRUE(gdstest::ReadFile(req.outputPath).empty());
        CMClipper clipper;
        EXPECT_THROW(clipper.SetWindow(c.window, c.unit), CGDSError);
        EXPECT_FALSE(clipper.HasWindow());
    }
}

TEST_F(ClipperTest, PathsGoWholeWhenTheirBandReachesTheWindowTextsByTheirAnchor)
{
    struct Case {
        const char* what;
        Ring line;
        int width;
        int type;
        bool written;
    };
    // The window is 0 to 10 in both axes. A width of 2 at y = 20 gives a band from 19 to 21, which
    // misses; a width of 6 at y = 12 gives 9 to 15, which reaches in, and at y = 14 it gives 11 to
    // 17, which misses. Square ends (type 2) extend x = -1 by half the width to 1, inside the
    // window, while flush ends stop at -1.
    const Case cases[] = {
        {"crossing without a vertex inside", {{-50, 5}, {50, 5}}, 2, 0, true},
        {"box overlapping, band missing", {{0, 20}, {20, 20}, {20, 0}}, 2, 0, false},
        {"centre line outside, wide band over the window", {{-10, 12}, {20, 12}}, 6, 0, true},
        {"band short of the window", {{-10, 14}, {20, 14}}, 6, 0, false},
        {"ending short, square ends reaching in", {{-10, 5}, {-1, 5}}, 4, 2, true},
        {"ending short, flush ends", {{-10, 5}, {-1, 5}}, 4, 0, false},
    };
    for (const Case& c : cases) {
        ModelDoc d;
        CGDSStructure* top = d.m.Begin("T");
        AddPath(d.m, 1, c.line, c.width, c.type);
        d.m.Rect(2, -100, -100, 100, 100);
        d.m.End();
        ExtractResult r;
        auto b = ExtractFrom(d, top, Win(0, 0, 10, 10), &r);
        EXPECT_EQ(r.paths, c.written ? 1u : 0u) << c.what;
        if (c.written) {
            const auto paths = ReadBack::Elements(b->Find("T"), ELEM_PATH);
            ASSERT_EQ(paths.size(), 1u);
            // A written path keeps all of its points, including those outside the window, and its
            // width.
            EXPECT_EQ(ReadBack::Points(paths[0]), c.line) << c.what;
            EXPECT_EQ(paths[0]->GetRawWidth(), c.width);
        }
    }
    m.Begin("T");
    m.Text(1, 0, 10, 10, "corner");
    m.Text(1, 0, 10, 11, "above");
    m.Text(1, 0, 0, 0, "origin");
    m.End();
    ExtractResult r;
    auto b = Extract(m.Find("T"), Win(0, 0, 10, 10), &r);
    // The anchor at (10, 10) on the window's corner counts, (10, 11) does not, and (0, 0) counts,
    // which makes 2; a boundary that only touches the window is dropped instead.
    EXPECT_EQ(r.texts, 2u);
    const auto texts = ReadBack::Elements(b->Find("T"), ELEM_TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->GetString(), "corner");
}

TEST(Keyhole, HolesJoinTheRingAlongCutsEndingOnVertices)
{
    // Two holes side by side and one touching the outer ring at a vertex.
    const std::vector<IPoint> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<std::vector<IPoint>> holes = {
        {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, {{50, 10}, {50, 30}, {70, 30}, {70, 10}}, {{0, 50}, {20, 70}, {20, 50}}};
    // Hole 1 and hole 2 are squares of 400, and the triangle (0,50), (20,70), (20,50) has an area
    // of 200.
    const std::vector<IPoint> ring = JoinHoles(outer, holes);
    double a = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        a += double(ring[j].x) * ring[i].y - double(ring[i].x) * ring[j].y;
    // The outer ring runs counterclockwise, so a positive signed area equal to the outer area less
    // all holes means every hole is walked the other way.
    EXPECT_EQ(a / 2, 100.0 * 100 - 400 - 400 - 200);
    // Every vertex of every ring is on it, and nothing else.
    size_t expected = outer.size();
    for (const auto& h : holes)
        expected += h.size();
    for (const IPoint& p : ring) {
        bool known = false;
        for (const IPoint& q : outer)
            known = known || q == p;
        for (const auto& h : holes)
            for (const IPoint& q : h)
                known = known || q == p;
        EXPECT_TRUE(known) << p.x << "," << p.y;
    }
    // The vertices where the cuts end appear more than once, so the ring has at least as many
    // points as all the rings together.
    EXPECT_GE(ring.size(), expected);
    // Without an outer ring, the result is empty whatever the holes.
    EXPECT_TRUE(JoinHoles({}, holes).empty());
}

}  // namespace
