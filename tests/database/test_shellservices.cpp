/*
 * Tests the document services reached through IShellDocument: style lookup and creation per layer
 * and datatype pair, the table of top bounding boxes per structure, and feature sizes that only
 * grow. Styles are used both through a FakeShellDocument and directly through CLayerStyleTable,
 * including from several threads at once. Structures are told apart only by distinct address
 * values, whose index and flags are set in the fake document's own table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "database/support_fakeshelldoc.h"

namespace {

// Opaque stand-ins: the services only compare structure pointers.
CGDSStructure* FakeStructure(int n) { return reinterpret_cast<CGDSStructure*>(std::uintptr_t(0x1000 + 16 * n)); }

TEST(LayerStyleTableTest, GetOrCreateBuildsFromLayerDefaultOnceForEveryRange)
{
    FakeShellDocument doc;
    IShellDocument& services = doc;
    // The pairs include negative datatypes, values past 255, and a negative layer; each must be
    // absent at first, then be created once, visible, and be returned again by both lookups.
    const int pairs[][2] = {{5, 3}, {0, -1}, {255, 255}, {1, 256}, {2, -1}, {40000, 65535}, {-3, 2}};
    std::vector<LayerStatus*> made;
    for (const auto& p : pairs) {
        EXPECT_EQ(services.GetLayerStyle(p[0], p[1]), nullptr);
        LayerStatus* s = services.GetOrCreateLayerStyle(p[0], p[1]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_layer, p[0]);
        EXPECT_EQ(s->m_datatype, p[1]);
        EXPECT_TRUE(s->m_visible);
        EXPECT_EQ(services.GetOrCreateLayerStyle(p[0], p[1]), s);
        EXPECT_EQ(services.GetLayerStyle(p[0], p[1]), s);
        made.push_back(s);
    }
    // Seven distinct pairs gave seven styles, so no two pairs shared an entry.
    EXPECT_EQ(doc.styles.Count(), 7u);
    // (1, 256) and (2, -1) alias with the plain key formula; here they stay apart.
    EXPECT_NE(made[3], made[4]);
    // A created style takes its fill colour and pattern from the default for its layer with
    // datatype -1, not from its own datatype.
    std::unique_ptr<LayerStatus> def(LayerStatus::CreateDefault(5, -1));
    EXPECT_EQ(made[0]->GetFillRGB(), def->GetFillRGB());
    EXPECT_EQ(made[0]->GetPatternIndex(), def->GetPatternIndex());

    // AllStyles lists by key, so the negative layer comes first and layer 40000 last.
    const auto all = doc.styles.AllStyles();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.front()->m_layer, -3);     // by key
    EXPECT_EQ(all[1]->m_layer, 0);
    EXPECT_EQ(all.back()->m_layer, 40000);
}

TEST(LayerStyleTableTest, SetStoresUnderOwnPairAndKeepsReplacedStylesAlive)
{
    CLayerStyleTable table;
    LayerStatus* first = table.GetOrCreate(7, 1);
    auto* second = LayerStatus::CreateDefault(7, 1);
    second->m_penWidth = 5;
    // Set files the style under its own layer and datatype, replacing the entry GetOrCreate made.
    table.Set(second);
    EXPECT_EQ(table.Get(7, 1), second);
    EXPECT_EQ(first->m_layer, 7);  // still valid memory (ASan would object otherwise)
    table.Set(second);             // same object again: nothing changes
    // Null is ignored, so after adding the (300, 1000) pair the count is two.
    table.Set(nullptr);
    auto* far = LayerStatus::CreateDefault(300, 1000);
    table.Set(far);
    EXPECT_EQ(table.Get(300, 1000), far);
    EXPECT_EQ(table.Count(), 2u);
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Get(7, 1), nullptr);
}

TEST(LayerStyleTableTest, ConcurrentCreationGivesOneStylePerPair)
{
    CLayerStyleTable table;
    constexpr int kThreads = 4;
    std::vector<std::vector<LayerStatus*>> seen(kThreads);
    std::vector<std::thread> threads;
    // Four threads request the same 48 pairs in the same order; every thread must get the same
    // pointers, and the table must hold 12 layers times 4 datatypes.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int l = 250; l < 262; ++l)
                for (int d = -1; d < 3; ++d)
                    seen[t].push_back(table.GetOrCreate(l, d));
        });
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(table.Count(), 12u * 4u);
}

TEST(TopBoxTableTest, UniteIgnoresBadIndexNullAndNaN)
{
    FakeShellDocument doc;
    // Two boxes exist, so only index 1 is inside the table; indexes 5 and -1 must be ignored by
    // AddTopBBox and give null from At.
    doc.boxes.Resize(2);
    doc.structures[FakeStructure(0)].index = 1;
    doc.structures[FakeStructure(1)].index = 5;  // past the table
    doc.structures[FakeStructure(2)].index = -1;

    const double a[4] = {0, 0, 10, 5};
    const double b[4] = {-2, 1, 4, 8};
    const double bad[4] = {std::numeric_limits<double>::quiet_NaN(), 0, 1, 1};
    IShellDocument& services = doc;
    services.AddTopBBox(a, FakeStructure(0));
    services.AddTopBBox(b, FakeStructure(0));
    // A box with a NaN coordinate, a null box and a null structure all leave the boxes unchanged.
    services.AddTopBBox(bad, FakeStructure(0));
    services.AddTopBBox(a, FakeStructure(1));
    services.AddTopBBox(a, FakeStructure(2));
    services.AddTopBBox(nullptr, FakeStructure(0));
    services.AddTopBBox(a, nullptr);

    EXPECT_TRUE(doc.boxes.At(0)->IsEmpty());
    const auto* box = doc.boxes.At(1);
    // Index 1 is the union of a and b, x from -2 to 10 and y from 0 to 8; index 0 was never
    // touched and stays empty.
    EXPECT_EQ(box->xmin, -2);
    EXPECT_EQ(box->ymin, 0);
    EXPECT_EQ(box->xmax, 10);
    EXPECT_EQ(box->ymax, 8);
    EXPECT_EQ(doc.boxes.At(2), nullptr);
    EXPECT_EQ(doc.boxes.At(-1), nullptr);

    // Scale(0) leaves the boxes as they were, while Scale(2) doubles them, 10 becoming 20; the
    // empty box stays empty.
    doc.boxes.Scale(0);
    EXPECT_EQ(doc.boxes.At(1)->xmax, 10);
    doc.boxes.Scale(2);
    EXPECT_EQ(doc.boxes.At(1)->xmax, 20);
    EXPECT_TRUE(doc.boxes.At(0)->IsEmpty());
}

TEST(FeatureSizesTest, OnlyGrowAndUseTheUnitWithoutSteps)
{
    CFeatureSizes f;
    EXPECT_EQ(f.x, std::ldexp(1.0, -23));
    // With a step of 5, x becomes 0.001 x 5 = 0.005; the INT_MAX step gives y the unit itself,
    // 0.001.
    f.Raise(0.001, 5, INT_MAX);
    EXPECT_DOUBLE_EQ(f.x, 0.005);
    EXPECT_DOUBLE_EQ(f.y, 0.001);
    // 0.002 and 0.001 are no larger than the stored values, so nothing changes; an infinite unit
    // is ignored as well.
    f.Raise(0.001, 2, 1);  // smaller: unchanged
    EXPECT_DOUBLE_EQ(f.x, 0.005);
    EXPECT_DOUBLE_EQ(f.y, 0.001);
    f.Raise(std::numeric_limits<double>::infinity(), 1, 1);
    EXPECT_DOUBLE_EQ(f.x, 0.005);

    FakeShellDocument doc;
    doc.structures[FakeStructure(0)] = {0, false, 1.0, 100, 100};
    // Without the library flag, and for null, the initial sizes stay; once the flag is set, y
    // rises to 100.
    doc.UpdateFeatureSizes(FakeStructure(0));  // no library: nothing
    doc.UpdateFeatureSizes(nullptr);
    EXPECT_EQ(doc.features.x, CFeatureSizes::kInitial);
    doc.structures[FakeStructure(0)].hasLibrary = true;
    doc.UpdateFeatureSizes(FakeStructure(0));
    EXPECT_EQ(doc.features.y, 100.0);
}

}  // namespace
