/*
 * Tests the record walk: transforms made from reference elements, the expansion of one element
 * through a chain of transforms into blocks of points, one block per placed copy, and the helpers
 * for point buffers, boxes, segments and text items. WalkFixture builds a library with unit 0.5
 * holding LEAF and a TOP with one single and one array reference to it. Tests assemble CRTM chains
 * outermost first and point an ElemInstance at them; TransformElemCoords writes the result into
 * the instance, which is then released through FreeElemInstance, ShapeItem or delete. Each walk
 * draws its buffers from one CWalkContext, and each thread uses its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "database/gdserror.h"
#include "database/modelbuilder.h"
#include "database/walkrecords.h"

namespace {

// A library with unit 0.5 holding one 5-point boundary (a 10 x 20 rectangle at
// the origin) and the references the tests need.
class WalkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mb.lib.SetUnit(0.5);
        mb.Begin("LEAF");
        rect = mb.Rect(1, 0, 0, 10, 20);
        mb.End();
        mb.Begin("TOP");
        // The single reference sits at (100, 200), turned by 90 degrees and scaled by 2; the array
        // has 3 columns and 2 rows.
        sref = mb.SRef("LEAF", 100, 200, 90, 2.0);
        aref = mb.ARef("LEAF", 3, 2, {0, 0}, {300, 0}, {0, 100});
        mb.End();
    }

    // Chain of transforms, outermost first; the instance points at it.
    ElemInstance Instance(std::vector<CRTM>& chain)
    {
        ElemInstance inst;
        inst.chain = chain.data();
        inst.chainLength = std::int32_t(chain.size());
        inst.element = rect;
        return inst;
    }

    ModelBuilder mb;
    CGDSElement* rect = nullptr;
    CGDSElement* sref = nullptr;
    CGDSElement* aref = nullptr;
    CWalkContext ctx;
};

TEST_F(WalkFixture, TransformsFromReferenceElementsUseTheLibraryUnit)
{
    CRTM t;
    t.SetFromSRef(sref);
    // The offset is scaled by the unit, (100, 200) x 0.5 = (50, 100), and the 90 degree turn with
    // magnification 2 gives a = 0, b = 2, c = -2.
    EXPECT_EQ(t.tx, 50);
    EXPECT_EQ(t.ty, 100);
    EXPECT_EQ(t.a, 0);
    EXPECT_EQ(t.b, 2);
    EXPECT_EQ(t.c, -2);
    t.SetFromARef(aref);
    ASSERT_NE(t.steps, nullptr);
    EXPECT_EQ(t.steps->columns, 3);
    // The array's points span all columns and rows, so 300 / 3 columns = 100 per column and 100 /
    // 2 rows = 50 per row, kept in database units.
    EXPECT_EQ(t.steps->colStepX, 100);  // database units
    EXPECT_EQ(t.steps->rowStepY, 50);
    EXPECT_EQ(t.tx, 0);
    EXPECT_EQ(t.a, 1);
}

TEST_F(WalkFixture, SinglePlacementGivesOneBlockOfAllVertices)
{
    std::vector<CRTM> chain(1);
    chain[0].SetFromSRef(sref);
    ElemInstance inst = Instance(chain);
    TransformElemCoords(ctx, &inst);
    ASSERT_NE(inst.result, nullptr);
    EXPECT_EQ(inst.result->blocksUsed, 1u);
    EXPECT_EQ(inst.result->ptsPerBlock, 5);
    // (10, 20) db -> (5, 10) user -> rotated 90, x2 -> (-20, 10) -> + (50, 100)
    const DPoint* p = inst.result->Block(0);
    EXPECT_EQ(p[0].x, 50);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_EQ(p[2].x, 30);
    EXPECT_EQ(p[2].y, 110);
    // The heap copy carries the result pointer, so releasing it disposes of the result built
    // above.
    FreeElemInstance(new ElemInstance(inst), false);
}

TEST_F(WalkFixture, NestedArraysExpandOutermostSlowest)
{
    // Outermost first: 2 x 3 array, a single placement, 4 x 1 array.
    std::vector<CRTM> chain(3);
    chain[0].steps.reset(new ARefSteps{2, 3, 0, 1000, 10000, 0});
    // The middle transform adds 7 in x as it stands, without the unit applied.
    chain[1].tx = 7;
    chain[2].steps.reset(new ARefSteps{4, 1, 0, 0, 10, 0});
    ElemInstance inst = Instance(chain);

    std::int64_t outer = 0;
    std::int32_t rows = 0, cols = 0;
    // The outer copies multiply to 2 x 3 = 6, while rows and columns come from the innermost
    // array, 1 and 4.
    CountArefInstances(&inst, &outer, &rows, &cols);
    EXPECT_EQ(outer, 6);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cols, 4);

    TransformElemCoords(ctx, &inst);
    ASSERT_NE(inst.result, nullptr);
    ASSERT_EQ(inst.result->blocksUsed, 24u);
    auto first = [&](int block) { return inst.result->Block(std::uint32_t(block))[0]; };
    // offsets are unit (0.5) x steps: inner column 5, outer row 500, outer column 5000
    for (int k = 0; k < 24; ++k) {
        // Block k decodes as inner column k % 4, outer row (k / 4) % 3, outer column k / 12; for k
        // = 13 that is column 1, row 0, column 1, giving x = 7 + 5 + 5000 = 5012 and y = 0.
        const int innerCol = k % 4, outerRow = (k / 4) % 3, outerCol = k / 12;
        EXPECT_EQ(first(k).x, 7 + 5 * innerCol + 5000 * outerCol) << k;
        EXPECT_EQ(first(k).y, 500 * outerRow) << k;
    }
    FreeElemInstance(new ElemInstance(inst), false);
    EXPECT_EQ(chain[0].steps, nullptr);  // releasing an instance frees its chain's steps

    // An array level without copies gives no blocks.
    chain[0].steps.reset(new ARefSteps{2, 3, 0, 1000, 10000, 0});
    // A zero-column inner array gives zero blocks, but a result is still made and must be deleted.
    chain[2].steps.reset(new ARefSteps{0, 1, 0, 0, 10, 0});
    ElemInstance none = Instance(chain);
    TransformElemCoords(ctx, &none);
    ASSERT_NE(none.result, nullptr);
    EXPECT_EQ(none.result->blocksUsed, 0u);
    delete none.result;
}

TEST_F(WalkFixture, AbsurdArraysAreRefusedBeforeAllocating)
{
    std::vector<CRTM> chain(2);
    // Two levels of 32767 x 32767 copies would need about 1.15e18 blocks; both transforms must
    // throw CGDSError before allocating and leave no result.
    chain[0].steps.reset(new ARefSteps{32767, 32767, 0, 1, 1, 0});
    chain[1].steps.reset(new ARefSteps{32767, 32767, 0, 1, 1, 0});
    ElemInstance inst = Instance(chain);
    EXPECT_THROW(TransformElemCoords(ctx, &inst), CGDSError);
    EXPECT_EQ(inst.result, nullptr);
    const double box[4] = {0, 0, 1, 1};
    EXPECT_THROW(TransformBoxCorners(ctx, chain.data(), 2, box, 1.0), CGDSError);
    PtsBuf buf;
    // Negative sizes make AllocPts and ShapeItem throw std::bad_alloc.
    EXPECT_THROW(AllocPts(&buf, -1, 4), std::bad_alloc);
    EXPECT_THROW(ShapeItem(-1), std::bad_alloc);
}

TEST_F(WalkFixture, BoxCornersGoThroughTheSameExpansion)
{
    std::vector<CRTM> chain(1);
    chain[0].SetFromARef(aref);
    const double box[4] = {0, 0, 5, 10};
    // Box corners are expanded with the unit passed here, 0.5, into the context's instBoxBuf: 3
    // columns x 2 rows give 6 blocks, rows varying fastest within a column.
    PtsBuf* out = TransformBoxCorners(ctx, chain.data(), 1, box, 0.5);
    ASSERT_EQ(out, &ctx.instBoxBuf);
    ASSERT_EQ(out->blocksUsed, 6u);
    EXPECT_EQ(out->Block(1)[2].x, 5);    // column 0, row 1: corner (5, 10) + 0.5 x (0, 50)
    EXPECT_EQ(out->Block(1)[2].y, 35);
    EXPECT_EQ(out->Block(2)[0].x, 50);   // column 1, row 0
}

TEST_F(WalkFixture, WalksOnTwoThreadsUseTheirOwnBuffers)
{
    std::vector<CRTM> chainA(1), chainB(1);
    chainA[0].SetFromSRef(sref);
    chainB[0].SetFromARef(aref);
    std::vector<double> sums(2);
    // Each thread keeps its own context and copies its chain into that context's pool, so the two
    // walks share no buffers; freeing the shared buffers twice must be harmless.
    auto walk = [&](std::vector<CRTM>* chain, double* sum) {
        CWalkContext own;
        for (int i = 0; i < 200; ++i) {
            ElemInstance inst = Instance(*chain);
            own.pool.CopyChain(std::vector<const CRTM*>{&(*chain)[0]}.data(), 1);
            inst.chain = own.pool.Data();
            TransformElemCoords(own, &inst);
            double s = 0;
            for (std::uint32_t k = 0; k < inst.result->blocksUsed; ++k)
                s += inst.result->Block(k)[2].x;
            *sum = s;
            ShapeItem item;
            item.instance = new ElemInstance(inst);
            item.FreeInstance();
        }
        own.FreeSharedBuffers();
        own.FreeSharedBuffers();
    };
    std::thread t1(walk, &chainA, &sums[0]);
    std::thread t2(walk, &chainB, &sums[1]);
    t1.join();
    t2.join();
    // The single placement gives one block whose third point has x 30, as in the test above.
    EXPECT_EQ(sums[0], 30);
    EXPECT_EQ(sums[1], 6 * 5 + 2 * (0 + 50 + 100));  // x 5 in every copy, plus 2 rows of column offsets
}

TEST_F(WalkFixture, CachedItemsOwnTheirChainCopy)
{
    std::vector<CRTM> chain(2);
    chain[0].SetFromARef(aref);
    chain[1].SetFromSRef(sref);
    // The copy gets its own array steps, apart from the source chain's; a length of 0 gives null.
    CRTM* own = CopyChainArray(chain.data(), 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own[0].steps, nullptr);
    EXPECT_NE(own[0].steps.get(), chain[0].steps.get());
    EXPECT_EQ(CopyChainArray(chain.data(), 0), nullptr);

    auto* item = new ShapeItem(3);
    item->instance = new ElemInstance;
    item->instance->chain = own;
    item->instance->chainLength = 2;
    item->instance->element = rect;
    TransformElemCoords(ctx, item->instance);
    ASSERT_NE(item->instance->result, nullptr);
    EXPECT_EQ(item->instance->result->blocksUsed, 6u);
    item->FreeCached();  // result, chain copy and instance go; ASan checks the rest
    EXPECT_EQ(item->instance, nullptr);
    EXPECT_EQ(item->points, nullptr);
    delete item;
    EXPECT_NE(chain[0].steps, nullptr);  // the walk's own chain is untouched

    EXPECT_EQ(ctx.polygonItem.count, 5);
}

TEST(PtsBufTest, ReblocksInPlaceWhenBigEnough)
{
    PtsBuf buf;
    // 4 blocks of 6 points reserve room for 24 points.
    AllocPts(&buf, 4, 6);
    DPoint* mem = buf.points;
    buf.blocksUsed = 3;
    // The memory is kept when it holds enough: 24 points fit 2 blocks of 10, so capacity becomes 2
    // and the used count goes back to 0.
    EnsurePts(&buf, 2, 10);
    EXPECT_EQ(buf.points, mem);
    EXPECT_EQ(buf.capacity, 2);  // 24 points / 10
    EXPECT_EQ(buf.ptsPerBlock, 10);
    EXPECT_EQ(buf.blocksUsed, 0u);
    // 5 blocks of 10 need 50 points, more than the 24 held.
    EnsurePts(&buf, 5, 10);
    EXPECT_EQ(buf.capacity, 5);
    // Freeing drops the capacity to 0 but keeps the block size.
    FreePts(&buf);
    EXPECT_EQ(buf.capacity, 0);
    EXPECT_EQ(buf.ptsPerBlock, 10);
}

TEST(BoxTest, OverlapInsideUnionAndRecords)
{
    const double a[4] = {0, 0, 10, 10};
    const double touching[4] = {10, 0, 20, 5};
    const double apart[4] = {10.5, 0, 20, 5};
    // Boxes sharing only an edge overlap; a box equal to the window is inside it, while one
    // reaching past its edge is not.
    EXPECT_TRUE(BoxesOverlap(a, touching));
    EXPECT_FALSE(BoxesOverlap(a, apart));
    EXPECT_TRUE(BoxInsideWindow({0, 0}, {10, 10}, a));
    EXPECT_FALSE(BoxInsideWindow({0, 0}, {10, 10}, touching));
    double u[4] = {0, 0, 10, 10};
    // The union widens xmax to 20; the offsets then move xmin to 1 and ymax to 9.
    BBoxUnion(u, apart);
    EXPECT_EQ(u[2], 20);
    BoxOffsetX(u, 1);
    BoxOffsetY(u, -1);
    EXPECT_EQ(u[0], 1);
    EXPECT_EQ(u[3], 9);
    const DPoint pts[3] = {{3, -1}, {-2, 4}, {0, 0}};
    double b[4] = {9, 9, 9, 9};
    // Zero points leave the box as it was; otherwise it is reset to the points' extent, not joined
    // with the old 9s.
    PtsBBox(pts, 0, b);
    EXPECT_EQ(b[0], 9);
    PtsBBox(pts, 3, b);
    EXPECT_EQ(b[0], -2);
    EXPECT_EQ(b[1], -1);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 4);
    WindowRecord w{1, 2, 3, 4}, v;
    AssignWindowRecord(&v, &w);
    EXPECT_EQ(v.ymax, 4);
    // Assigning a record to itself is allowed; InitWindowRecord then sets xmin to 0.
    AssignWindowRecord(&v, &v);
    InitWindowRecord(&v);
    EXPECT_EQ(v.xmin, 0);
}

struct NearestCase {
    DPoint p, a, b, expected;
};

TEST(SegmentTest, NearestPoint)
{
    // Each case is point, segment ends, expected nearest point: points beyond an end snap to that
    // end, the order of the ends does not matter, and a zero-length segment gives its only point.
    const NearestCase cases[] = {
        {{5, 5}, {0, 0}, {10, 0}, {5, 0}},
        {{-3, 1}, {0, 0}, {10, 0}, {0, 0}},
        {{12, 1}, {10, 0}, {0, 0}, {10, 0}},
        {{2, 0}, {0, 0}, {2, 2}, {1, 1}},
        {{-5, -5}, {0, 0}, {2, 2}, {0, 0}},
        {{5, 9}, {2, 2}, {0, 0}, {2, 2}},
        {{1, 7}, {0, 0}, {0, 5}, {0, 5}},
        {{1, 3}, {0, 5}, {0, 0}, {0, 3}},
        {{4, 4}, {1, 1}, {1, 1}, {1, 1}},
        {{0, 0}, {0, 4}, {4, 0}, {2, 2}},
    };
    for (const auto& c : cases) {
        const DPoint r = NearestPointOnSegment(c.p, c.a, c.b);
        EXPECT_NEAR(r.x, c.expected.x, 1e-12) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(r.y, c.expected.y, 1e-12) << c.p.x << "," << c.p.y;
    }
}

TEST(SegmentTest, OnSegmentLinesAndCrossings)
{
    // A distance of 1e-4 from the segment counts as on it, 1e-3 does not; an endpoint counts as
    // well.
    EXPECT_TRUE(PointOnSegment({0.5, 1e-4}, {0, 0}, {1, 0}));
    EXPECT_FALSE(PointOnSegment({0.5, 1e-3}, {0, 0}, {1, 0}));
    EXPECT_TRUE(PointOnSegment({1, 0}, {0, 0}, {1, 0}));

    // Lines are coefficients of a x + b y + c = 0, so v1 is x = 2, h is y = 3 and diag is y = x;
    // parallel or identical lines give null.
    const double v1[3] = {-1, 0, 2}, v2[3] = {-1, 0, 5}, h[3] = {0, -1, 3}, diag[3] = {1, -1, 0};
    EXPECT_EQ(IntersectLines(v1, v2), nullptr);
    auto p = IntersectLines(v1, h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 2);
    EXPECT_EQ(p->y, 3);
    p = IntersectLines(h, v1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 2);
    EXPECT_EQ(p->y, 3);
    p = IntersectLines(diag, h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 3);
    EXPECT_EQ(IntersectLines(diag, diag), nullptr);

    EXPECT_EQ(IntersectSegmentLine({0, 0}, {1, 1}, h), nullptr);  // crossing at (3, 3) is off the segment
    EXPECT_NE(IntersectSegmentLine({0, 0}, {4, 4}, h), nullptr);

    EXPECT_FALSE(SegmentsIntersect({0, 0}, {4, 0}, {2, 0}, {6, 0}));  // collinear overlap
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {4, 4}, {4, 4}, {8, 0}));   // touch at an end
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {1, 1}, {0, 4}, {4, 0}));
}

TEST(TextItemTest, KeepsBytesThatAreNotUtf8)
{
    TextItem t;
    // A new item starts with painterFlag 1; null leaves the label as it was, and a byte that is
    // not UTF-8 is kept as one character, 0xE9 as U+00E9.
    EXPECT_EQ(t.painterFlag, 1);
    t.SetText("abc");
    EXPECT_EQ(t.label, "abc");
    t.SetText(nullptr);
    EXPECT_EQ(t.label, "abc");
    t.SetText("caf\xe9");
    EXPECT_EQ(t.label.length(), 4u);
    EXPECT_EQ(t.label[3], wxUniChar(0xe9));
}

}  // namespace
