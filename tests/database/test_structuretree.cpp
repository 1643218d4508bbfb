// The reference tree and statistics line of the hierarchy dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/structuretree.h"
#include "modelbuilder.h"

namespace {

// The tree as indented lines of item texts (two blanks per level below the root).
std::vector<std::string> Lines(const CStructureTree& t)
{
    // Walks the items depth first with an explicit stack from item 0, the root; children are
    // pushed last to first so they come out in stored order.
    std::vector<std::string> out;
    std::vector<std::pair<int, int>> todo{{0, 0}};
    while (!todo.empty()) {
        const auto [item, indent] = todo.back();
        todo.pop_back();
        out.push_back(std::string(size_t(indent) * 2, ' ') + t.ItemText(item));
        const CStructureTree::Item& it = t.Items()[size_t(item)];
        for (int c = it.childCount - 1; c >= 0; --c)
            todo.push_back({it.firstChild + c, indent + 1});
    }
    return out;
}

// Structures given as holder -> placed names, in order; each holder also gets a rectangle.
struct Layout {
    std::vector<std::pair<std::string, std::vector<std::string>>> structures;
};

// Builds every structure of the layout in order, each with a rectangle and references placed at
// the origin, and returns the first as the top.
CGDSStructure* Make(ModelBuilder& m, const Layout& l)
{
    for (const auto& [name, refs] : l.structures) {
        m.Begin(name);
        m.Rect(1, 0, 0, 10, 10);
        for (const std::string& r : refs)
            m.SRef(r, 0, 0);
        m.End();
    }
    return m.Find(l.structures.front().first);
}

TEST(StructureTree, SharedItemsCountsAndLevels)
{
    // Each case gives the expected lines, the arrivals (placements reached from the top, repeats
    // included) and the levels counting the root; in the first case 2 A plus 2 x 3 B give 8
    // arrivals, and in the third Y (2) counts its arrivals through both X.
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::string> lines;
        std::uint64_t arrivals;
        int levels;
    } cases[] = {
        {"counts multiply down the tree",
         {{{"TOP", {"A", "A"}}, {"A", {"B", "B", "B"}}, {"B", {}}}},
         {"TOP", "  A (2)", "    B (6)"},
         8,
         3},
        {"a structure below two parents is shown under each, without a count",
         {{{"TOP", {"A", "C"}}, {"A", {"B"}}, {"C", {"B"}}, {"B", {}}}},
         {"TOP", "  A", "    B", "  C", "    B"},
         4,
         3},
        {"a parent met again at the same depth has its children only under the first",
         {{{"TOP", {"A", "C"}}, {"A", {"X"}}, {"C", {"X"}}, {"X", {"Y"}}, {"Y", {}}}},
         {"TOP", "  A", "    X", "      Y (2)", "  C", "    X"},
         6,
         4},
        {"a structure without references is the root alone", {{{"LEAF", {}}}}, {"LEAF"}, 0, 1},
        {"references to a missing structure count as a level but place nothing",
         {{{"TOP", {"GONE"}}}},
         {"TOP"},
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder m;
        CStructureTree t;
        ASSERT_TRUE(t.Build(Make(m, c.layout)));
        EXPECT_EQ(Lines(t), c.lines);
        EXPECT_EQ(t.Arrivals(), c.arrivals);
        EXPECT_EQ(t.Levels(), c.levels);
    }
}

TEST(StructureTree, StatisticsLineInBothForms)
{
    ModelBuilder m;
    CGDSStructure* top = Make(m, {{{"TOP", {"A", "A"}}, {"A", {"B", "B", "B"}}, {"B", {}}}});
    CStructureTree t;
    ASSERT_TRUE(t.Build(top));
    StructTotals totals;
    int depth = 1;
    // GetStatistics fills the element totals from depth 1; the line combines them with the tree's
    // arrivals and levels.
    top->GetStatistics(totals, nullptr, &depth);
    // 9 boundaries are one per placed copy, TOP plus 2 A plus 6 B, and with 5 points each give 45;
    // the second form differs only in spacing and the comma after the level count.
    EXPECT_EQ(StructureStatisticsLine(t, totals, false),
              " 8 ref.structures,  3 hier. levels\n 8 srefs,  9 boundaries, \n 45 num_xy_pairs ");
    EXPECT_EQ(StructureStatisticsLine(t, totals, true),
              " 8 ref.structures, 3 hier. levels,\n 8 srefs,  9 boundaries, \n 45 num_xy_pairs ");

    // Without references only the element counts that are not 0.
    CStructureTree leaf;
    ASSERT_TRUE(leaf.Build(m.Find("B")));
    StructTotals lt;
    depth = 1;
    m.Find("B")->GetStatistics(lt, nullptr, &depth);
    EXPECT_EQ(StructureStatisticsLine(leaf, lt, false), " 1 boundaries, \n 5 num_xy_pairs ");
}

// The walk the dialogs were first written with, one visit per arrival: a table of
// (depth, parent name) -> (placed name -> item), items made at the first arrival.
struct NaiveTree {
    struct Node {
        std::string name;
        std::uint64_t count = 1;
        std::vector<int> children;
    };
    std::vector<Node> nodes;
    // Keyed by depth, then the parent's name, then the placed name, giving the item already made
    // there; a later arrival with the same three keys raises that item's count instead of adding
    // an item.
    std::map<int, std::map<std::string, std::map<std::string, int>>> table;
    std::uint64_t arrivals = 0;
    // Deepest depth at which a structure with references was walked.
    int deepest = 0;

    // Recurses once per arrival, so its cost grows with the number of placed instances; a
    // structure without references ends the recursion, and placements whose name is not found are
    // skipped uncounted.
    void Walk(int item, CGDSStructure* t, int depth)
    {
        const ElementList* refs = t->GetReferences();
        if (!refs || refs->empty())
            return;
        deepest = std::max(deepest, depth);
        auto& entries = table[depth][t->GetName()];
        for (CGDSElement* e : *refs) {
            const char* n = e->GetSName();
            CGDSStructure* u = n ? t->GetLibrary()->FindStructure(n) : nullptr;
            if (!u)
                continue;
            auto it = entries.find(n);
            int child;
            if (it == entries.end()) {
                child = int(nodes.size());
                nodes.push_back(Node{n, 1, {}});
                nodes[size_t(item)].children.push_back(child);
                entries[n] = child;
            } else {
                child = it->second;
                ++nodes[size_t(child)].count;
            }
            ++arrivals;
            Walk(child, u, depth + 1);
        }
    }
    // Same text form as Lines above, with the count appended only when it is above 1.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        std::vector<std::pair<int, int>> todo{{0, 0}};
        while (!todo.empty()) {
            const auto [item, indent] = todo.back();
            todo.pop_back();
            const Node& n = nodes[size_t(item)];
            out.push_back(std::string(size_t(indent) * 2, ' ') + n.name +
                          (n.count > 1 ? " (" + std::to_string(n.count) + ")" : ""));
            for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
                todo.push_back({*c, indent + 1});
        }
        return out;
    }
};

TEST(StructureTree, SameTreeAsWalkingEveryArrival)
{
    // Random layered layouts of 3 to 12 structures: each places up to four structures
    // of later positions, repeats and shared cells included.
    unsigned seed = 12345;
    // A fixed seed keeps the 200 rounds the same on every run; each call returns a value below n.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 200; ++round) {
        const int n = 3 + int(next(10));
        Layout l;
        for (int i = 0; i < n; ++i) {
            std::vector<std::string> refs;
            // References go only to later structures, so the layouts have no cycles, and the last
            // structure places nothing.
            for (unsigned k = next(5); i + 1 < n && k > 0; --k)
                refs.push_back("S" + std::to_string(i + 1 + int(next(unsigned(n - i - 1)))));
            l.structures.push_back({"S" + std::to_string(i), refs});
        }
        ModelBuilder m;
        CGDSStructure* top = Make(m, l);
        NaiveTree naive;
        // The naive walk needs the root item and its own table entry seeded before walking from
        // depth 1.
        naive.nodes.push_back({"S0", 1, {}});
        naive.table[1]["S0"]["S0"] = 0;
        naive.Walk(0, top, 1);
        CStructureTree t;
        ASSERT_TRUE(t.Build(top));
        SCOPED_TRACE(round);
        EXPECT_EQ(Lines(t), naive.Lines());
        EXPECT_EQ(t.Arrivals(), naive.arrivals);
        EXPECT_EQ(t.Deepest(), naive.deepest);
    }
}

TEST(StructureTree, DeepSharedHierarchyIsCountedWithoutWalkingEveryInstance)
{
    // TOP and 24 levels of 40 structures, each placing 4 of the next level: 4^24 instances
    // at the bottom, far too many to visit one by one.
    const int levels = 24, width = 40;
    ModelBuilder m;
    auto name = [](int level, int i) { return "L" + std::to_string(level) + "_" + std::to_string(i); };
    m.Begin("TOP");
    for (int k = 0; k < 4; ++k)
        m.SRef(name(1, k), 0, 0);
    m.End();
    for (int level = 1; level <= levels; ++level)
        for (int i = 0; i < width; ++i) {
            m.Begin(name(level, i));
            m.Rect(1, 0, 0, 1, 1);
            if (level < levels)
                for (int k = 0; k < 4; ++k)
                    m.SRef(name(level + 1, (i + k * 7) % width), 0, 0);
            m.End();
        }
    CStructureTree t;
    ASSERT_TRUE(t.Build(m.Find("TOP")));
    // Arrivals are the sum of 4^level for levels 1 to 24; the largest term, 4^24 or about 2.8e14,
    // fits easily in 64 bits.
    std::uint64_t expected = 0, p = 1;
    for (int i = 1; i <= levels; ++i)
        expected += p *= 4;  // (4^25 - 4) / 3
    EXPECT_EQ(t.Arrivals(), expected);
    // The levels count TOP as well, hence one more than 24.
    EXPECT_EQ(t.Levels(), levels + 1);
    // Each (level, structure) is expanded once: at most width * 4 items per level.
    EXPECT_LE(t.Items().size(), size_t(1 + 4 + levels * width * 4));
}

TEST(StructureTree, CycleGivesAMessageAndNoTree)
{
    ModelBuilder m;
    // A and B place each other, so Build must fail, name the cycle in Error, and keep only the
    // root item with no arrivals.
    CGDSStructure* top = Make(m, {{{"TOP", {"A"}}, {"A", {"B"}}, {"B", {"A"}}}});
    CStructureTree t;
    EXPECT_FALSE(t.Build(top));
    EXPECT_NE(t.Error().find("Reference cycle"), std::string::npos) << t.Error();
    EXPECT_EQ(t.Items().size(), 1u);
    EXPECT_EQ(t.Arrivals(), 0u);
}

}  // namespace
