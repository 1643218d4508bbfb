/*
 * Tests CRTM, the placement transform. SetMatrix builds the rotation, magnification and reflection
 * matrix, with exact values at right angles and sine and cosine for other angles. SetSingle and
 * SetArray add a translation from the placement's first point times the unit, and SetArray also
 * keeps an ARefSteps block of counts and steps. Copy, the copy constructor and CRTMPool each give
 * the copy its own step block, and reused transforms and pool entries keep nothing from earlier
 * use. ChainCopyCount multiplies the array counts along a chain in 64 bits and saturates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "database/crtm.h"

namespace {

struct MapCase {
    double angle, mag;
    bool reflected;
    double x, y;    // input
    double ex, ey;  // expected, exactly
};

TEST(CRTMTest, RightAnglesWithMagnificationAndReflectionAreExact)
{
    // Reflection about the x axis comes before rotation. For example, with 90° and reflection, (0,
    // 1) first becomes (0, -1) and then rotates to (1, 0).
    const MapCase cases[] = {
        {0, 1, false, 1, 2, 1, 2},
        {90, 2, false, 1, 0, 0, 2},
        {90, 2, false, 0, 1, -2, 0},
        {180, 3, false, 1, 2, -3, -6},
        {270, 1, false, 1, 0, 0, -1},
        {0, 1, true, 1, 1, 1, -1},
        {90, 1, true, 1, 0, 0, 1},
        {90, 1, true, 0, 1, 1, 0},
        {180, 2, true, 1, 1, -2, 2},
        {270, 0.5, true, 2, 4, -2, -1},
    };
    for (const auto& c : cases) {
        CRTM t;
        t.SetMatrix(c.mag, c.angle, c.reflected);
        double x = c.x, y = c.y;
        t.Apply(x, y);
        EXPECT_EQ(x, c.ex) << c.angle << " " << c.mag << " " << c.reflected;
        EXPECT_EQ(y, c.ey) << c.angle << " " << c.mag << " " << c.reflected;
    }
}

TEST(CRTMTest, OtherAnglesGoThroughSineAndCosineBitForBit)
{
    CRTM t;
    // 360 and -90 are not folded into the exact right-angle cases: their entries carry the
    // rounding of sine and cosine. At 270 the diagonal comes out as exact zeros.
    t.SetMatrix(1, 360, false);
    EXPECT_EQ(t.a, 1.0);
    EXPECT_EQ(t.b, -2.4492935982947064e-16);
    t.SetMatrix(1, -90, false);
    EXPECT_EQ(t.a, 6.123233995736766e-17);
    EXPECT_EQ(t.b, -1.0);
    t.SetMatrix(1, 45, false);
    EXPECT_EQ(t.a, 0.7071067811865476);
    EXPECT_EQ(t.b, 0.7071067811865475);
    t.SetMatrix(1, 270, false);
    EXPECT_EQ(t.a, 0.0);
    EXPECT_EQ(t.d, 0.0);
}

TEST(CRTMTest, SinglePlacementTranslatesByFirstPointInUserUnits)
{
    const std::int32_t xy[] = {100, -200};
    PlacementParams p;
    p.angle = 180;
    p.unit = 0.001;
    p.xy = xy;
    p.pointCount = 1;
    CRTM t;
    t.SetSingle(p);
    // The translation is the first point times the unit: 100 * 0.001 = 0.1 and -200 * 0.001 =
    // -0.2.
    EXPECT_DOUBLE_EQ(t.tx, 0.1);
    EXPECT_DOUBLE_EQ(t.ty, -0.2);
    EXPECT_EQ(t.steps, nullptr);
    double box[4] = {1, 2, 3, 4};
    t.TransformBox(box);  // not re-ordered: first corner becomes the larger one
    EXPECT_DOUBLE_EQ(box[0], 0.1 - 1);
    EXPECT_DOUBLE_EQ(box[2], 0.1 - 3);
    EXPECT_GT(box[0], box[2]);
    EXPECT_GT(box[1], box[3]);
}

struct ArrayCase {
    std::int32_t columns, rows;
    double colX, colY, rowX, rowY;
    std::int64_t copies;
};

TEST(CRTMTest, ArrayStepsAndCopyCounts)
{
    // p0 (10, 20), p1 = p0 + (90, 0), p2 = p0 + (0, 60)
    const std::int32_t xy[] = {10, 20, 100, 20, 10, 80};
    const ArrayCase cases[] = {
        {3, 2, 30, 0, 0, 30, 6},
        {1, 3, 0, 0, 0, 20, 3},
        {0, 3, 0, 0, 0, 20, 0},    // no division by zero, no copies
        {-2, 3, 0, 0, 0, 20, 0},
        {3, -1, 30, 0, 0, 0, 0},
        {INT_MAX, INT_MAX, 90.0 / INT_MAX, 0, 0, 60.0 / INT_MAX, std::int64_t(INT_MAX) * INT_MAX},
    };
    for (const auto& c : cases) {
        PlacementParams p;
        p.xy = xy;
        p.pointCount = 3;
        p.columns = c.columns;
        p.rows = c.rows;
        p.unit = 2;
        CRTM t;
        t.SetArray(p);
        ASSERT_NE(t.steps, nullptr);
        EXPECT_EQ(t.tx, 20);
        EXPECT_EQ(t.ty, 40);
        EXPECT_DOUBLE_EQ(t.steps->colStepX, c.colX) << c.columns;
        EXPECT_DOUBLE_EQ(t.steps->colStepY, c.colY);
        EXPECT_DOUBLE_EQ(t.steps->rowStepX, c.rowX);
        EXPECT_DOUBLE_EQ(t.steps->rowStepY, c.rowY) << c.rows;
        EXPECT_TRUE(std::isfinite(t.steps->colStepX) && std::isfinite(t.steps->rowStepY));
        EXPECT_EQ(t.CopyCount(), c.copies) << c.columns << "x" << c.rows;
    }
}

TEST(CRTMTest, ReusedTransformKeepsNoStaleStepsOrTranslation)
{
    const std::int32_t xy3[] = {0, 0, 40, 0, 0, 30};
    const std::int32_t xy4[] = {5, 5, 40, 0, 0, 30, 1, 1};
    PlacementParams p;
    p.xy = xy3;
    p.pointCount = 3;
    p.columns = 4;
    p.rows = 3;
    CRTM t;
    t.SetArray(p);
    ASSERT_NE(t.steps, nullptr);

    p.columns = 2;  // a new array: new counts and steps, not the old ones
    t.SetArray(p);
    EXPECT_EQ(t.steps->columns, 2);
    EXPECT_EQ(t.steps->colStepX, 20);

    // Four points do not form an array, so the steps are dropped and the translation falls to 0.
    // The matrix still follows the 90° angle, whose a entry is 0.
    p.xy = xy4;  // malformed array: as a fresh transform would be
    p.pointCount = 4;
    p.angle = 90;
    t.SetArray(p);
    EXPECT_EQ(t.steps, nullptr);
    EXPECT_EQ(t.tx, 0);
    EXPECT_EQ(t.a, 0);

    p.xy = xy3;
    p.pointCount = 3;
    t.SetArray(p);
    t.SetSingle(p);  // a single placement drops the steps
    EXPECT_EQ(t.steps, nullptr);
    EXPECT_EQ(t.CopyCount(), 1);
}

TEST(CRTMTest, CopyGivesOwnStepsAndDropsOld)
{
    CRTM arr;
    arr.steps.reset(new ARefSteps{2, 3, 1, 2, 3, 4});
    arr.tx = 5;
    CRTM single;
    single.a = 7;

    CRTM target;
    // Copy allocates the target's own step block instead of sharing the source's. Copying a single
    // placement then releases the target's block.
    target.Copy(arr);
    ASSERT_NE(target.steps, nullptr);
    EXPECT_NE(target.steps.get(), arr.steps.get());
    EXPECT_EQ(target.steps->rows, 3);
    EXPECT_EQ(target.tx, 5);
    target.Copy(single);
    EXPECT_EQ(target.steps, nullptr);
    EXPECT_EQ(target.a, 7);

    CRTM copied(arr);
    EXPECT_NE(copied.steps.get(), arr.steps.get());
    // FreeARef releases only the step block and keeps the translation.
    copied.FreeARef();
    EXPECT_EQ(copied.steps, nullptr);
    EXPECT_EQ(copied.tx, 5);
}

TEST(CRTMTest, ChainCopyCountIsSixtyFourBitAndSaturates)
{
    CRTM chain[3];
    chain[0].steps.reset(new ARefSteps{2, 3});
    chain[2].steps.reset(new ARefSteps{4, 1});
    // An entry without steps counts as 1, so the count is 2 * 3 * 1 * 4 * 1 = 24. A middle entry
    // of 65536 x 65536 = 2^32 raises it to 24 << 32, and INT_MAX squared pushes the product past
    // INT64_MAX, so it saturates.
    EXPECT_EQ(ChainCopyCount(chain, 3), 24);
    chain[1].steps.reset(new ARefSteps{65536, 65536});
    EXPECT_EQ(ChainCopyCount(chain, 3), std::int64_t(24) << 32);
    chain[0].steps.reset(new ARefSteps{INT_MAX, INT_MAX});
    EXPECT_EQ(ChainCopyCount(chain, 3), INT64_MAX);
    chain[2].steps->columns = 0;
    // A zero column count yields 0 even when other factors saturate, and an empty chain yields 1.
    EXPECT_EQ(ChainCopyCount(chain, 3), 0);
    EXPECT_EQ(ChainCopyCount(chain, 0), 1);
}

TEST(CRTMPoolTest, GrowsToExactDepthAndReusesWithoutStaleSteps)
{
    CRTM levels[5];
    levels[1].steps.reset(new ARefSteps{2, 2, 0, 1, 1, 0});
    for (int i = 0; i < 5; ++i)
        levels[i].tx = i;
    const CRTM* chain[5] = {&levels[0], &levels[1], &levels[2], &levels[3], &levels[4]};

    CRTMPool pool;
    EXPECT_EQ(pool.Capacity(), 0u);
    // The pool grows to exactly the chain's length and deep-copies each entry's step block.
    CRTM* entries = pool.CopyChain(chain, 3);
    EXPECT_EQ(pool.Capacity(), 3u);
    ASSERT_NE(entries[1].steps, nullptr);
    EXPECT_NE(entries[1].steps.get(), levels[1].steps.get());

    entries = pool.CopyChain(chain, 5);
    EXPECT_EQ(pool.Capacity(), 5u);
    EXPECT_EQ(entries[4].tx, 4);

    // A shorter chain reuses the pool; entry 1 now holds a single placement.
    const CRTM* shorter[2] = {&levels[0], &levels[2]};
    // A chain that fits reuses the same buffer. Entry 1 is overwritten by a single placement, so
    // it keeps neither steps nor translation from before.
    CRTM* again = pool.CopyChain(shorter, 2);
    EXPECT_EQ(again, entries);
    EXPECT_EQ(pool.Capacity(), 5u);
    EXPECT_EQ(again[1].steps, nullptr);
    EXPECT_EQ(again[1].tx, 2);

    pool.CopyChain(chain, 2);
    // FreeSteps drops the step blocks but keeps the entries. Free releases the buffer and may be
    // called again, and mem_free_expand then regrows the pool with identity entries.
    pool.FreeSteps();
    EXPECT_EQ(pool.Data()[1].steps, nullptr);
    pool.Free();
    EXPECT_EQ(pool.Capacity(), 0u);
    EXPECT_EQ(pool.Data(), nullptr);
    pool.Free();
    CRTM* grown = mem_free_expand(pool, 2);
    EXPECT_EQ(grown, pool.Data());
    EXPECT_EQ(pool.Capacity(), 2u);
    EXPECT_EQ(pool.Data()[0].a, 1.0);  // fresh entries are identities
}

}  // namespace

#include "database/gdselement.h"

namespace {

TEST(CRTMTest, ElementWithoutLibraryLeavesTransformUntouched)
{
    // The element is created without a library, and all three setters, including the one given
    // null, must leave the transform's matrix, translation and steps as they were. Destroy pairs
    // with Create.
    CGDSElement& e = *CGDSElement::Create(GDS_REC_AREF);
    e.SetAngle(90);
    e.SetColRow(2, 2);
    const std::int32_t xy[] = {0, 0, 20, 0, 0, 20};
    e.SetAllXY(xy, 3);
    CRTM t;
    t.tx = 3;
    t.SetFromARef(&e);
    t.SetFromSRef(&e);
    t.SetFromSRef(nullptr);
    EXPECT_EQ(t.a, 1);
    EXPECT_EQ(t.tx, 3);
    EXPECT_EQ(t.steps, nullptr);
    CGDSElement::Destroy(&e);
}

}  // namespace
