// A model read through the reader protocol, resolved, and every placed copy of an element
// produced through the chain of reference transforms.
#include <gtest/gtest.h>

#include <vector>

#include "database/crtm.h"
#include "database/modelbuilder.h"
#include "database/walkrecords.h"

namespace {

// TOP: array 2 columns x 3 rows of MID; MID: INNER turned by 90 degrees at (1000, 0);
// INNER: array 4 columns x 1 row of LEAF; LEAF: one 10 x 10 boundary.
struct ThreeLevels : ModelBuilder {
    CGDSStructure *top, *mid, *inner, *leaf;
    CGDSElement* rect;
    ThreeLevels()
    {
        leaf = Begin("LEAF");
        rect = Rect(1, 0, 0, 10, 10);
        End();
        inner = Begin("INNER");
        ARef("LEAF", 4, 1, {0, 0}, {400, 0}, {0, 50});
        End();
        mid = Begin("MID");
        SRef("INNER", 1000, 0, 90.0);
        End();
        top = Begin("TOP");
        ARef("MID", 2, 3, {0, 0}, {20000, 0}, {0, 30000});
        End();
        lib.CalcBBoxesByDepth(top);
    }

    // The transforms from TOP down to LEAF, outermost first.
    std::vector<CRTM> Chain() const
    {
        std::vector<CRTM> chain;
        for (const CGDSStructure* s : {top, mid, inner}) {
            const CGDSElement* ref = s->GetReferences()->at(0);
            CRTM t;
            if (ref->GetKind() == ELEM_AREF)
                t.SetFromARef(ref);
            else
                t.SetFromSRef(ref);
            chain.push_back(std::move(t));
        }
        return chain;
    }
};

TEST(RefChain, EveryCopyOfAnElementThroughThreeLevels)
{
    ThreeLevels m;
    std::vector<CRTM> chain = m.Chain();
    EXPECT_EQ(m.leaf, m.inner->GetReferences()->at(0)->GetRefStructure());

    CWalkContext ctx;
    ElemInstance inst;
    inst.chain = chain.data();
    inst.chainLength = int32_t(chain.size());
    inst.element = m.rect;
    TransformElemCoords(ctx, &inst);
    ASSERT_NE(nullptr, inst.result);
    ASSERT_EQ(24u, inst.result->blocksUsed);
    ASSERT_EQ(5, inst.result->ptsPerBlock);

    // Innermost copies vary fastest; the outer array runs column by column, row by row.
    struct Case {
        unsigned block;
        double x, y;
    } firstPoints[] = {
        {0, 1000, 0},        // inner column 0, outer column 0 row 0
        {1, 1000, 100},      // inner column 1 (turned by 90 degrees)
        {3, 1000, 300},
        {4, 1000, 10000},    // outer column 0 row 1
        {12, 11000, 0},      // outer column 1 row 0
        {23, 11000, 20300},  // last copy
    };
    for (const Case& c : firstPoints) {
        const DPoint& p = inst.result->Block(c.block)[0];
        EXPECT_DOUBLE_EQ(c.x, p.x) << "block " << c.block;
        EXPECT_DOUBLE_EQ(c.y, p.y) << "block " << c.block;
    }

    // Every placed vertex lies inside the box the hierarchy pass gave TOP, and together they
    // reach its edges.
    Box top = BoxOf(m.top);
    Box seen{1e300, 1e300, -1e300, -1e300};
    for (unsigned k = 0; k < inst.result->blocksUsed; ++k)
        for (int i = 0; i < 5; ++i) {
            const DPoint& p = inst.result->Block(k)[i];
            seen.xmin = std::min(seen.xmin, p.x);
            seen.ymin = std::min(seen.ymin, p.y);
            seen.xmax = std::max(seen.xmax, p.x);
            seen.ymax = std::max(seen.ymax, p.y);
        }
    EXPECT_EQ(top, seen);

    int64_t outer = 0;
    int32_t rows = 0, columns = 0;
    CountArefInstances(&inst, &outer, &rows, &columns);
    EXPECT_EQ(6, outer);
    EXPECT_EQ(1, rows);
    EXPECT_EQ(4, columns);

    delete inst.result;
    inst.result = nullptr;
}

}  // namespace
