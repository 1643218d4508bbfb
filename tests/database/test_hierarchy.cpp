// Reference resolution and placement, structure boxes, depths and statistics.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>

#include "database/gdserror.h"
#include "database/layoutheap.h"
#include "database/modelbuilder.h"
#include "database/refplacement.h"
#include "database/shellservices.h"

namespace {

// A places B twice, B places C.
struct ChainABC : ModelBuilder {
    // The three structures the fixture builds, each kept so tests can compare them with what the
    // passes and the hierarchy nodes report.
    CGDSStructure *a, *b, *c;
    // The leaf C is defined first and A last. C holds the one rect (0, 0)-(10, 10) on layer 1, B
    // places C at x 0 and x 100, and A places B twice.
    ChainABC()
    {
        c = Begin("C");
        Rect(1, 0, 0, 10, 10);
        End();
        b = Begin("B");
        SRef("C", 0, 0);
        SRef("C", 100, 0);
        End();
        a = Begin("A");
        SRef("B", 0, 0);
        // The 90-degree turn maps B's box (0, 0)-(110, 10) to x -10..0 and y 0..110, which this
        // placement moves up to y 1000..1110.
        SRef("B", 0, 1000, 90.0);
        End();
    }
};

// The two box passes: leaves first from the library, or top-down from the structure.
void BoxPass(ModelBuilder& m, CGDSStructure* top, bool topDown)
{
    // Tests that loop over both passes call this so that each expectation is checked once for the
    // library pass and once for the structure's own pass.
    if (topDown)
        top->UpdateBBox();
    else
        m.lib.CalcBBoxesByDepth(top);
}

TEST(Hierarchy, DepthsAndBoxesLeavesFirst)
{
    ChainABC m;
    // A reader offers the top to each of its libraries: only the top's own library acts.
    ChainABC other;
    other.lib.CalcBBoxesByDepth(m.a);
    EXPECT_FALSE(m.a->IsBBoxValid());
    EXPECT_EQ(nullptr, m.a->GetChildren());
    m.lib.CalcBBoxesByDepth(m.a);
    // A leaf has depth 1 and each level of placement adds one, so A, which reaches C through B,
    // gets 3.
    EXPECT_EQ(1, m.c->GetDepth());
    EXPECT_EQ(2, m.b->GetDepth());
    EXPECT_EQ(3, m.a->GetDepth());
    // C's box (0, 0)-(10, 10) placed at x 0 and x 100 covers x 0..110.
    EXPECT_EQ((Box{0, 0, 110, 10}), BoxOf(m.b));
    // B at (0, 0) and B turned by 90 degrees at (0, 1000): x from -10 to 110, y to 1110.
    EXPECT_EQ((Box{-10, 0, 110, 1110}), BoxOf(m.a));
    EXPECT_TRUE(m.a->IsBBoxValid());
    // One node per resolved reference, pointing back at its element.
    ASSERT_NE(nullptr, m.a->GetChildren());
    EXPECT_EQ(2u, m.a->GetChildren()->size());
    // Index 1 is A's second reference, the turned placement of B.
    CGDSStructure* node = (*m.a->GetChildren())[1];
    EXPECT_EQ(m.a, node->GetParent());
    EXPECT_EQ(m.b, node->GetReferencingElement()->GetRefStructure());
    EXPECT_STREQ("B", node->GetName());
    // GetRoot climbs the parent links, which here lead straight back to A.
    EXPECT_EQ(m.a, node->GetRoot());
    // A reference answers the pair of the first element below its target.
    int layer = -1, datatype = -1;
    // B's first reference targets C, whose only element is the layer-1 rect.
    EXPECT_TRUE(m.b->GetReferences()->at(0)->GetLayerDataType(layer, datatype));
    EXPECT_EQ(1, layer);
    EXPECT_EQ(0, datatype);

    // The depth argument starts at 1 and is raised to the deepest level reached below the start
    // structure.
    int depth = 1;
    m.a->CalcDepth(m.a, &depth);
    EXPECT_EQ(3, depth);
    std::map<CGDSStructure*, int> levels;
    depth = 1;
    // The map is keyed by structure only, so it holds exactly the three structures and no
    // placement node.
    m.a->CollectDepths(levels, &m.lib, m.a, &depth);
    EXPECT_EQ(3, depth);
    EXPECT_EQ((std::map<CGDSStructure*, int>{{m.a, 3}, {m.b, 2}, {m.c, 1}}), levels);
}

// The box passes make no node records; asking for the nodes makes one per resolved
// reference in reference order, and from then on each new resolution adds its own.
TEST(Hierarchy, PlacementNodesAreMadeWhenFirstAskedFor)
{
    ChainABC m;
    // The count is taken before any pass, so an unchanged count after the by-depth pass shows that
    // the pass allocated no node record.
    const size_t before = LayoutHeapGetStats().blocksInUse;
    m.lib.CalcBBoxesByDepth(m.a);
    EXPECT_EQ(before, LayoutHeapGetStats().blocksInUse);
    EXPECT_EQ((Box{-10, 0, 110, 1110}), BoxOf(m.a));

    // A reference deleted before anyone asked leaves no node behind.
    m.b->DeleteElement(m.b->GetReferences()->at(0));
    CGDSElement* second = m.b->GetReferences()->at(0);
    std::vector<CGDSStructure*> below;
    m.b->CollectChildren(below);
    ASSERT_EQ(1u, below.size());
    EXPECT_EQ(second, below[0]->GetReferencingElement());
    EXPECT_EQ(m.b, below[0]->GetParent());

    // Asking for the node of A's second reference builds A's whole list, so both of A's nodes
    // exist afterwards in reference order.
    ASSERT_NE(nullptr, m.a->FindChildNode(m.a->GetReferences()->at(1)));
    ASSERT_EQ(2u, m.a->GetChildren()->size());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(m.a->GetReferences()->at(i), (*m.a->GetChildren())[i]->GetReferencingElement());
    // The three nodes, less the deleted reference's record.
    EXPECT_EQ(before + 3 - 1, LayoutHeapGetStats().blocksInUse);

    // A reference added afterwards gets its node when it is resolved.
    m.lib.SetCurrentStructure(&m, m.a);
    m.lib.NewSRef();
    m.lib.SetSName("C");
    m.lib.SetNumXY(1);
    m.lib.SetXY(0, 500, 500);
    CGDSElement* added = m.a->AddElement(-1, -1, &m.registry);
    ASSERT_NE(nullptr, added);
    // The box is invalidated first so that UpdateBBox recomputes A and resolves the new reference,
    // which appends its node after the two existing ones.
    m.a->InvalidateBBox();
    m.a->UpdateBBox();
    ASSERT_EQ(3u, m.a->GetChildren()->size());
    EXPECT_EQ(added, (*m.a->GetChildren())[2]->GetReferencingElement());
    EXPECT_STREQ("C", (*m.a->GetChildren())[2]->GetName());
}

TEST(Hierarchy, DepthFollowsReferenceEdits)
{
    ChainABC m;
    int depth = 1;
    m.a->CalcDepth(m.a, &depth);
    EXPECT_EQ(3, depth);
    // The null check covers a reference list that is absent, and deleting from the back avoids
    // shifting the remaining entries.
    while (m.b->GetReferences() && !m.b->GetReferences()->empty())
        m.b->DeleteElement(m.b->GetReferences()->back());
    depth = 1;
    m.a->CalcDepth(m.a, &depth);
    // With B now a leaf, A reaches only two levels.
    EXPECT_EQ(2, depth);
    m.lib.SetCurrentStructure(&m, m.c);
    m.lib.NewSRef();
    m.lib.SetSName("A");
    m.lib.SetNumXY(1);
    m.lib.SetXY(0, 0, 0);
    m.c->AddElement(-1, -1, &m.registry);  // C places A: fine, B no longer places C
    depth = 1;
    m.c->CalcDepth(m.c, &depth);
    // C now places A, which places B, which is a leaf: three levels.
    EXPECT_EQ(3, depth);
}

TEST(Hierarchy, TopDownPassGivesTheSameBoxes)
{
    ChainABC m;
    // The top-down pass started at A also brings B's box up to date, and B then answers one node
    // for each of its two references.
    m.a->UpdateBBox();
    EXPECT_EQ((Box{-10, 0, 110, 1110}), BoxOf(m.a));
    EXPECT_TRUE(m.b->IsBBoxValid());
    EXPECT_EQ(2u, m.b->GetChildren()->size());
}

TEST(Hierarchy, StatisticsCountEveryPlacement)
{
    ChainABC m;
    StructTotals t;
    // Static keeps the 65792-byte table off the test's stack, so it is cleared explicitly before
    // use.
    static uint8_t table[256][257];
    std::memset(table, 0, sizeof(table));
    int depth = 1;
    m.a->GetStatistics(t, table, &depth);
    EXPECT_EQ(4, t.boundaries);  // C is placed 2 x 2 times
    // A holds 2 references and each of its 2 placements of B adds B's 2, giving 6.
    EXPECT_EQ(2 + 2 * 2, t.srefs);
    // Each of the 4 placed rects counts 5 vertices.
    EXPECT_EQ(4 * 5, t.vertices);
    EXPECT_EQ(3, depth);
    // This entry stays at 1 even though boundaries counts 4, so the table does not count
    // placements.
    EXPECT_EQ(1, table[1][1]);

    // A structure placing a leaf twice adds the leaf's counts twice and raises depth to 2.
    StructTotals tb;
    depth = 1;
    // A null table is accepted when only the totals are wanted.
    m.b->GetStatistics(tb, nullptr, &depth);
    EXPECT_EQ(2, tb.boundaries);
    EXPECT_EQ(2, depth);
}

TEST(Hierarchy, ArrayBoxAndPlacementTable)
{
    ModelBuilder m;
    m.Begin("T");
    m.Rect(1, 0, 0, 5, 5);
    m.End();
    CGDSStructure* top = m.Begin("TOP");
    // The arguments are 3 columns and 2 rows, the origin, then the points 30 along x and 40 along
    // y. That gives steps of 10 and 20, and with the 5-wide rect the copies cover 0..25 in both
    // directions.
    CGDSElement* aref = m.ARef("T", 3, 2, {0, 0}, {30, 0}, {0, 40});
    // Zero columns and, on the next line, -1 rows: both arrays place no copy.
    CGDSElement* zero = m.ARef("T", 0, 2, {0, 0}, {30, 0}, {0, 40});
    CGDSElement* neg = m.ARef("T", 3, -1, {500, 0}, {530, 0}, {500, 40});
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    EXPECT_EQ((Box{0, 0, 25, 25}), BoxOf(top));
    EXPECT_EQ((Box{0, 0, 25, 25}), RawBoxOf(aref));
    // Arrays without copies place nothing and cause no division by zero.
    EXPECT_TRUE(zero->IsBoxEmpty());
    EXPECT_TRUE(neg->IsBoxEmpty());

    // The column step is the column vector divided by the column count (30 / 3 = 10), and the row
    // step is the row vector divided by the row count (40 / 2 = 20).
    RefPlacement p;
    ASSERT_TRUE(aref->GetARefPlacement(p));
    EXPECT_EQ(10.0, p.colStepX);
    EXPECT_EQ(20.0, p.rowStepY);
    EXPECT_EQ(3, p.columns);
    // An array with no columns gives no placement.
    EXPECT_FALSE(zero->GetARefPlacement(p));

    // Single placements of the box (0, 0)-(5, 5) at (100, 0).
    struct Case {
        double angle, mag;
        bool reflected;
        Box expect;
    } cases[] = {
        {0, 1, false, {100, 0, 105, 5}},
        {90, 1, false, {95, 0, 100, 5}},
        {180, 2, false, {90, -10, 100, 0}},
        {270, 1, true, {95, -5, 100, 0}},
        {0, 1, true, {100, -5, 105, 0}},
    };
    // Each case builds its own model so that no box is left over from an earlier case.
    for (const Case& c : cases) {
        ModelBuilder mm;
        mm.Begin("T");
        mm.Rect(1, 0, 0, 5, 5);
        mm.End();
        CGDSStructure* t2 = mm.Begin("TOP");
        CGDSElement* r = mm.SRef("T", 100, 0, c.angle, c.mag, c.reflected);
        mm.End();
        mm.lib.CalcBBoxesByDepth(t2);
        EXPECT_EQ(c.expect, RawBoxOf(r)) << "angle " << c.angle << " mag " << c.mag << " refl " << c.reflected;
    }
}

TEST(Hierarchy, PlacedBoxesRoundOutwardInDatabaseUnits)
{
    // With unit 0.001, 2001 * 0.001 / 0.001 is just below 2001: truncation loses a unit.
    for (bool topDown : {false, true}) {
        ModelBuilder m;
        m.lib.SetUnit(0.001);
        m.Begin("LEAF");
        m.Rect(1, 0, 0, 2001, 61);
        m.End();
        CGDSStructure* top = m.Begin("TOP");
        CGDSElement* r0 = m.SRef("LEAF", 0, 0);
        CGDSElement* r1 = m.SRef("LEAF", 500, 500);
        CGDSElement* half = m.SRef("LEAF", 0, 0, 0.0, 0.5);
        m.End();
        BoxPass(m, top, topDown);
        EXPECT_EQ((Box{0, 0, 2001, 61}), RawBoxOf(r0));
        EXPECT_EQ((Box{500, 500, 2501, 561}), RawBoxOf(r1));
        // 1000.5 x 30.5 database units: the box takes in the whole of it.
        EXPECT_EQ((Box{0, 0, 1001, 31}), RawBoxOf(half));
    }
}

// Boxes are stored in database units and BoxOf scales them by the unit now set.
TEST(Hierarchy, UnitChangeRecomputesEveryBox)
{
    ChainABC m;
    m.lib.SetUnit(0.001);
    m.lib.CalcBBoxesByDepth(m.a);
    // With the unit changed to 0.01, A's -10 and 1110 become -0.1 and 11.1, and B's 110 becomes
    // 1.1, once RecalcAllBBoxes has run.
    m.lib.SetUnit(0.01);
    m.lib.RecalcAllBBoxes();
    Box b = BoxOf(m.a);
    EXPECT_NEAR(-0.1, b.xmin, 1e-12);
    EXPECT_NEAR(11.1, b.ymax, 1e-12);
    EXPECT_NEAR(1.1, BoxOf(m.b).xmax, 1e-12);
}

// A reference to a structure with no elements gets a box marked empty and does not widen its
// holder: the placement at (100, 100) leaves the top at its own rect.
TEST(Hierarchy, EmptyTargetContributesNothing)
{
    ModelBuilder m;
    m.Begin("EMPTY");
    m.End();
    CGDSStructure* top = m.Begin("TOP");
    m.Rect(1, 0, 0, 3, 3);
    CGDSElement* r = m.SRef("EMPTY", 100, 100);
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    EXPECT_EQ(ELEM_FLAG_BBOX | ELEM_FLAG_EMPTY_REF, r->GetFlags() & (ELEM_FLAG_BBOX | ELEM_FLAG_EMPTY_REF));
    EXPECT_TRUE(top->IsBBoxValid());
    EXPECT_EQ((Box{0, 0, 3, 3}), BoxOf(top));
}

TEST(Hierarchy, NonFinitePlacementsAddNothing)
{
    for (bool topDown : {false, true}) {
        ModelBuilder m;
        m.Begin("T");
        m.Rect(1, 0, 0, 5, 5);
        m.End();
        CGDSStructure* top = m.Begin("TOP");
        m.Rect(1, 0, 0, 3, 3);
        // An infinite magnification here and a NaN angle on the next line must each give an empty
        // box while the top keeps the box of its own rect.
        CGDSElement* inf = m.SRef("T", 0, 0, 0.0, HUGE_VAL);
        CGDSElement* nan = m.SRef("T", 0, 0, std::nan(""), 1.0);
        m.End();
        BoxPass(m, top, topDown);
        EXPECT_TRUE(inf->IsBoxEmpty());
        EXPECT_TRUE(nan->IsBoxEmpty());
        EXPECT_EQ((Box{0, 0, 3, 3}), BoxOf(top));
    }
}

TEST(Hierarchy, MissingCellIsLoggedOnceAndTheRestIsBoxed)
{
    for (bool topDown : {false, true}) {
        // The capture is made anew for each pass, so the count covers one pass over one model.
        LogCapture log;
        ModelBuilder m;
        m.Begin("LEAF");
        m.Rect(1, 0, 0, 5, 5);
        m.End();
        CGDSStructure* mid = m.Begin("MID");
        // MID is placed twice and TOP also names GHOST directly, yet the log is expected to name
        // GHOST once.
        m.SRef("GHOST", 0, 0);
        m.SRef("LEAF", 10, 0);
        m.End();
        CGDSStructure* top = m.Begin("TOP");
        m.SRef("MID", 0, 0);
        m.SRef("MID", 0, 100);
        m.SRef("GHOST", 0, 0);
        m.End();
        BoxPass(m, top, topDown);
        EXPECT_TRUE(top->IsBBoxValid());
        // LEAF at (10, 0) in MID covers x 10..15 and y 0..5, and MID placed again at (0, 100) adds
        // y 100..105.
        EXPECT_EQ((Box{10, 0, 15, 105}), BoxOf(top));
        EXPECT_EQ(1u, mid->GetChildren()->size());  // no node for the missing cell
        EXPECT_EQ(1u, log.Count("GHOST")) << (topDown ? "top-down" : "by depth");
    }
}

TEST(Hierarchy, ReferenceCyclesFailWithTheStructureName)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> refs;  // holder -> target
    } cases[] = {
        {"self", {{"A", "A"}}},
        {"two", {{"A", "B"}, {"B", "A"}}},
        {"deep", {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "B"}}},
    };
    using Pass = void (*)(ModelBuilder&, CGDSStructure*);
    const std::pair<const char*, Pass> passes[] = {
        {"by depth", [](ModelBuilder& m, CGDSStructure* a) { m.lib.CalcBBoxesByDepth(a); }},
        {"top down", [](ModelBuilder&, CGDSStructure* a) { a->UpdateBBox(); }},
        {"depth", [](ModelBuilder&, CGDSStructure* a) { int d = 1; a->CalcDepth(a, &d); }},
        {"statistics", [](ModelBuilder&, CGDSStructure* a) { StructTotals t; int d = 1; a->GetStatistics(t, nullptr, &d); }},
        {"recalc all", [](ModelBuilder& m, CGDSStructure*) { m.lib.RecalcAllBBoxes(); }},
    };
    // A fresh model is built for every case and every pass, so no pass sees state left by another.
    for (const Case& c : cases) {
        for (const auto& pass : passes) {
            ModelBuilder m;
            // Grouping by holder lets each structure be begun once with all of its references. The
            // map's name order means a reference can name a structure that is defined later.
            std::map<std::string, std::vector<std::string>> holders;
            for (const auto& r : c.refs)
                holders[r.first].push_back(r.second);
            for (const auto& h : holders) {
                m.Begin(h.first);
                // Each holder also gets a rect, so no structure in a cycle is empty.
                m.Rect(1, 0, 0, 1, 1);
                for (const auto& t : h.second)
                    m.SRef(t, 0, 0);
                m.End();
            }
            try {
                pass.second(m, m.Find("A"));
                // This line is reached only if the pass returned without throwing.
                ADD_FAILURE() << c.name << ": " << pass.first << " did not fail";
            } catch (const CGDSError& e) {
                EXPECT_NE(std::string::npos, e.GetMessage().find("Reference cycle: structure '"))
                    << c.name << ": " << pass.first << ": " << e.GetMessage();
            }
        }
    }
}

TEST(Hierarchy, SharedHierarchyIsVisitedOncePerStructure)
{
    // 48 levels, each placing the next twice: 2^47 placements of the leaf.
    const int levels = 48;
    ModelBuilder m;
    CGDSStructure* top = BuildLadder(m, levels, {0, 1});
    m.lib.CalcBBoxesByDepth(top);
    EXPECT_EQ(levels, top->GetDepth());
    EXPECT_EQ((Box{0, 0, double(levels), 1}), BoxOf(top));
    int depth = 1;
    top->CalcDepth(top, &depth);
    EXPECT_EQ(levels, depth);
    StructTotals t;
    depth = 1;
    top->GetStatistics(t, nullptr, &depth);
    EXPECT_EQ(int64_t(1) << (levels - 1), t.boundaries);
    m.lib.RecalcAllBBoxes();
    EXPECT_EQ((Box{0, 0, double(levels), 1}), BoxOf(top));
}

TEST(Hierarchy, DeepHierarchiesNeedNoDeepStack)
{
    // Recursing once per level would need 100000 nested calls for each pass and walk below.
    const int levels = 100000;
    ModelBuilder m;
    CGDSStructure* top = BuildLadder(m, levels, {1});
    m.lib.CalcBBoxesByDepth(top);
    EXPECT_EQ(levels, top->GetDepth());
    EXPECT_EQ((Box{double(levels - 1), 0, double(levels), 1}), BoxOf(top));
    m.lib.RecalcAllBBoxes();
    EXPECT_EQ((Box{double(levels - 1), 0, double(levels), 1}), BoxOf(top));

    // A chain of placement nodes as deep as the hierarchy, as a walk builds it.
    CGDSStructure* node = top;
    // Each new node is made the child of the previous one, giving one chain under the top.
    for (int i = 0; i < levels; ++i) {
        CGDSStructure* child = CGDSStructure::Create();
        child->SetParent(node);
        node->AddChild(child);
        node = child;
    }
    EXPECT_EQ(top, node->GetRoot());
    std::vector<CGDSStructure*> all;
    top->CollectChildren(all);
    EXPECT_EQ(size_t(levels) + 1, all.size());  // the pass's node for the one reference too
    m.lib.Clear();
}

// A document stub that records the boxes and structures passed to AddTopBBox and
// UpdateFeatureSizes. Its other methods answer null, 1.0 or 1e-9 and store nothing.
class RecordingDoc : public IShellDocument {
public:
    LayerStatus* GetLayerStyle(int32_t, int32_t) override { return nullptr; }
    LayerStatus* GetOrCreateLayerStyle(int32_t, int32_t) override { return nullptr; }
    void SetLayerStyle(LayerStatus*) override {}
    double GetUserUnitsPerDbUnit() const override { return 1.0; }
    void SetUserUnitsPerDbUnit(double) override {}
    double GetMetersPerDbUnit() const override { return 1e-9; }
    void SetMetersPerDbUnit(double) override {}
    // The four values are copied in the order of Box's fields.
    void AddTopBBox(const double* box, CGDSStructure* s) override { boxes.push_back({s, Box{box[0], box[1], box[2], box[3]}}); }
    void UpdateFeatureSizes(CGDSStructure* s) override { featureCalls.push_back(s); }
    std::vector<std::pair<CGDSStructure*, Box>> boxes;
    std::vector<CGDSStructure*> featureCalls;
};

TEST(Hierarchy, PlacementNodesAreSmallAndAnswerAsEmptyStructures)
{
    // Node records hold only the node part; one that read the missing tail would see the
    // records placed after it, so many neighbouring nodes are checked.
    EXPECT_LE(CGDSStructure::kNodeRecordSize, 32u);
    for (bool topDown : {false, true}) {
        ModelBuilder m;
        m.Begin("LEAF");
        m.Rect(1, 0, 0, 5, 5);
        m.End();
        CGDSStructure* top = m.Begin("TOP");
        // Sixty-four node records are made together, so a node reading past its short record would
        // land in the next one.
        for (int i = 0; i < 64; ++i)
            m.SRef("LEAF", 10 * i, 0);
        m.End();
        BoxPass(m, top, topDown);
        ASSERT_NE(nullptr, top->GetChildren());
        ASSERT_EQ(64u, top->GetChildren()->size());
        // The capacity check shows the list was reserved for the reference count before filling.
        EXPECT_EQ(64u, top->GetChildren()->capacity());  // sized once, no slack
        for (size_t i = 0; i < 64; ++i) {
            CGDSStructure* n = (*top->GetChildren())[i];
            SCOPED_TRACE(i);
            EXPECT_TRUE(n->IsNodeRecord());
            EXPECT_EQ(top->GetReferences()->at(i), n->GetReferencingElement());
            EXPECT_EQ(top, n->GetParent());
            EXPECT_EQ(&m.lib, n->GetLibrary());
            EXPECT_STREQ("LEAF", n->GetName());
            EXPECT_EQ(nullptr, n->GetLayerLists());
            EXPECT_EQ(nullptr, n->GetReferences());
            EXPECT_EQ(nullptr, n->GetStats());
            // Even the creating getter answers null on a node record.
            EXPECT_EQ(nullptr, n->GetOrCreateStats());
            EXPECT_EQ(nullptr, n->GetChildren());
            EXPECT_EQ(0, n->GetElementCount());
            EXPECT_EQ(1, n->GetDepth());
            EXPECT_EQ(0, n->GetIndex());
            EXPECT_TRUE(n->IsEmpty());
            EXPECT_FALSE(n->GetBBox(nullptr, nullptr, nullptr, nullptr));
            // A node's box is never set, so its first coordinate stays at kUnsetBox.
            EXPECT_EQ(kUnsetBox, n->GetBBoxPtr()[0]);
            EXPECT_EQ(nullptr, n->FindFirstRealElement(nullptr, nullptr));
            EXPECT_EQ(nullptr, n->FindLayerList(1, 0));
        }
    }
}

TEST(Hierarchy, StructureCallsOnANodeRecordChangeNothing)
{
    ChainABC m;
    m.lib.CalcBBoxesByDepth(m.a);
    CGDSStructure* n = (*m.a->GetChildren())[0];
    ASSERT_TRUE(n->IsNodeRecord());
    // The flags are saved so the test can show below that neither setting nor clearing kNode
    // changes them.
    const uint8_t flags = n->GetFlags();

    // The flag that says how long the record is cannot be changed from outside.
    n->ClearFlag(CGDSStructure::kNode);
    EXPECT_TRUE(n->IsNodeRecord());
    n->SetFlag(CGDSStructure::kNode);
    EXPECT_EQ(flags, n->GetFlags());

    n->NewBoundary();
    EXPECT_EQ(nullptr, n->GetCurrentElement());
    n->SetElemLayer(3);
    n->SetElemNumPoints(5);
    EXPECT_EQ(nullptr, n->EndElement(nullptr));
    EXPECT_EQ(nullptr, n->AddElement(1, 0, &m.registry));
    // A node owns no elements, so passing it C's rect leaves C's list as it was.
    n->DeleteElement(m.c->GetLayerLists()->at(0)->elements.at(0));
    EXPECT_EQ(1u, m.c->GetLayerLists()->at(0)->elements.size());
    n->SetIndex(7);
    n->UpdateDepth(9);
    n->SetBBox(0, 0, 1, 1);
    n->UniteBBox(0, 0, 1, 1);
    n->InvalidateBBox();
    n->UpdateBBox();
    n->CalcSBBox(&m.lib);
    n->ResolveLayerRefs(&m.lib);
    n->FinishRead();
    EXPECT_EQ(0, n->GetIndex());
    EXPECT_EQ(1, n->GetDepth());
    EXPECT_FALSE(n->GetBBox(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, n->GetLayerLists());
    EXPECT_EQ(nullptr, n->GetStats());

    // Passes started at a node find nothing below it.
    StructTotals t;
    int depth = 1;
    n->GetStatistics(t, nullptr, &depth);
    EXPECT_EQ(0, t.boundaries + t.srefs + t.vertices);
    EXPECT_EQ(1, depth);
    // CalcDepth started at a node leaves the depth at 1.
    n->CalcDepth(n, &depth);
    EXPECT_EQ(1, depth);
    RecordingDoc doc;
    n->ReportBBoxes(&doc);
    EXPECT_TRUE(doc.boxes.empty());

    // A node's name is an entry of the library's name table.
    n->SetName("C", -1);
    EXPECT_STREQ("C", n->GetName());

    // The box of the structure holding the nodes is untouched.
    EXPECT_EQ((Box{-10, 0, 110, 1110}), BoxOf(m.a));
    StructTotals ta;
    depth = 1;
    m.a->GetStatistics(ta, nullptr, &depth);
    EXPECT_EQ(4, ta.boundaries);

    // Deleting the reference gives its node back.
    const size_t before = m.a->GetChildren()->size();
    // The node is found through its reference element, and deleting that element from A removes
    // its entry from A's node list.
    m.a->DeleteElement(n->GetReferencingElement());
    EXPECT_EQ(before - 1, m.a->GetChildren()->size());
}

TEST(Hierarchy, ReportBBoxesFitsStructuresWithoutAChosenTop)
{
    // No pass ran after the read: the report still boxes the references.
    ChainABC m;
    RecordingDoc doc;
    // Only the references are resolved here; no box pass runs, so ReportBBoxes must compute the
    // boxes itself.
    for (CGDSStructure* s : m.lib.GetStructures())
        m.lib.ResolvePendingRefs(s);
    m.a->ReportBBoxes(&doc);
    ASSERT_EQ(1u, doc.boxes.size());
    EXPECT_EQ(m.a, doc.boxes[0].first);
    EXPECT_EQ((Box{-10, 0, 110, 1110}), doc.boxes[0].second);
    // Feature sizes are updated once, for the reported structure only.
    EXPECT_EQ(std::vector<CGDSStructure*>{m.a}, doc.featureCalls);
}

TEST(Hierarchy, ReferencesInLayerListsAreResolved)
{
    // Element lists built by an editing caller may hold references; they are resolved
    // and boxed all the same.
    ModelBuilder m;
    m.Begin("LEAF");
    m.Rect(1, 0, 0, 4, 4);
    m.End();
    CGDSStructure* s = m.Begin("S");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    ASSERT_NE(nullptr, s->GetLayerLists());
    m.lib.SetCurrentStructure(&m, s);
    m.lib.NewSRef();
    m.lib.SetSName("LEAF");
    m.lib.SetNumXY(1);
    m.lib.SetXY(0, 10, 10);
    // The element is taken while it is still current, because AddElement finishes it.
    CGDSElement* r = s->GetCurrentElement();
    // AddElement puts the reference in the reference list, and the next lines move it into layer
    // list 0 instead.
    s->AddElement(1, 0, &m.registry);
    s->GetLayerLists()->at(0)->elements.push_back(r);  // as a damaged list would hold it
    s->GetReferences()->pop_back();
    // This marks the structure as holding references in its layer lists, so resolution looks there
    // as well.
    s->FlagLayerRefs();
    s->InvalidateBBox();
    EXPECT_EQ(nullptr, m.lib.ResolvePendingRefs(s));
    // The structure's own rect covers (0, 0)-(1, 1) and LEAF placed at (10, 10) covers 10..14, so
    // the box is (0, 0)-(14, 14).
    EXPECT_EQ((Box{0, 0, 14, 14}), BoxOf(s));
    int layer = -1, datatype = -1;
    EXPECT_NE(nullptr, s->FindFirstRealElement(&layer, &datatype));
    EXPECT_EQ(1, layer);
}

}  // namespace

namespace {

// Builds L0 with leafRects rects on layers 1 to 3 in turn, then each level Li with a unit rect,
// one placement of L(i-1) and a 2 x 2 array of it. The top's boxes are computed before returning.
void BuildChain(ModelBuilder& m, int levels, int leafRects)
{
    m.Begin("L0");
    for (int i = 0; i < leafRects; ++i)
        m.Rect(1 + i % 3, i, 0, i + 2, 2);
    m.End();
    for (int i = 1; i < levels; ++i) {
        m.Begin("L" + std::to_string(i));
        m.Rect(1, 0, 0, 1, 1);
        m.SRef("L" + std::to_string(i - 1), 0, 0);
        m.ARef("L" + std::to_string(i - 1), 2, 2, {0, 0}, {200, 0}, {0, 200});
        m.End();
    }
    // The by-depth pass is run on the top so the reader thread finds boxes already set.
    m.lib.CalcBBoxesByDepth(m.Find("L" + std::to_string(levels - 1)));
}

TEST(Hierarchy, ModelsAreBuiltWhileAnotherIsRead)
{
    // The drawing thread reads one layout (and makes its own placement nodes) while the
    // user-interface thread loads and closes others: records come from one heap.
    ModelBuilder shown;
    BuildChain(shown, 6, 50);
    const Box expect = BoxOf(shown.Find("L5"));

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    // The reader keeps reading the shown model's nodes, boxes and element coordinates, and makes
    // and frees a node of its own. Any null coordinate array or changed top box is counted as a
    // mismatch.
    std::thread reader([&] {
        while (!stop.load()) {
            std::vector<CGDSStructure*> nodes;
            shown.lib.CollectAllNodes(nodes);
            for (CGDSStructure* s : nodes) {
                double x0, y0, x1, y1;
                s->GetBBox(&x0, &y0, &x1, &y1);
                if (std::vector<LayerElemList*>* lists = s->GetLayerLists())
                    for (LayerElemList* l : *lists)
                        for (CGDSElement* e : l->elements)
                            if (!e->GetXY())
                                ++mismatches;
            }
            CGDSStructure* walkNode = CGDSStructure::Create();
            walkNode->SetParent(shown.Find("L5"));
            CGDSStructure::Destroy(walkNode);
            if (!(BoxOf(shown.Find("L5")) == expect))
                ++mismatches;
        }
    });
    // Meanwhile the main thread builds and destroys 20 larger models, allocating and freeing
    // records alongside the reader.
    for (int round = 0; round < 20; ++round) {
        ModelBuilder loaded;
        BuildChain(loaded, 5, 200);
        EXPECT_TRUE(loaded.Find("L4")->IsBBoxValid());
    }
    // The reader is stopped and joined before its count is read, so no increment is still pending.
    stop = true;
    reader.join();
    EXPECT_EQ(0, mismatches.load());
}

}  // namespace
