/*
 * Builds the reference tree of CStructureTree as one flat item vector and turns its figures into
 * the dialogs' statistics lines. Build first takes a post-order of every structure below the root,
 * which also detects cycles, and numbers each structure with its placements cached. A depth-first
 * walk with an explicit stack then makes the items, recording in firstChild where the children of
 * each expanded (structure, level) begin. Last, the counts are carried level by level from the
 * root's single arrival through those same child items.
 */
#include "database/structuretree.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/hierarchy.h"

namespace {

// The reference list of a structure holds at least one element (resolved or not).
bool HoldsReferences(const CGDSStructure* s)
{
    const ElementList* refs = s->GetReferences();
    // A structure with the kLayerRefs flag counts as holding references even when its list is
    // empty.
    return (refs && !refs->empty()) || (s->GetFlags() & CGDSStructure::kLayerRefs);
}

std::uint64_t Key(std::uint32_t id, int level)
{
    // The id fills the high 32 bits and the level the low ones: id 3 at level 2 gives
    // 0x0000000300000002.
    return (std::uint64_t(id) << 32) | std::uint32_t(level);
}

}  // namespace

bool CStructureTree::Build(CGDSStructure* s)
{
    // Everything is reset first, so a failed Build leaves no part of an earlier tree.
    m_items.clear();
    m_arrivals = 0;
    m_deepest = 0;
    m_error.clear();
    if (!s || !s->GetName() || !s->GetLibrary())
        return false;
    m_items.push_back(Item{s, -1, 1, -1, 0, 1});

    // Every structure below, each once; a cycle ends it here.
    std::vector<CGDSStructure*> order;
    try {
        // The predicate descends everywhere; a cycle throws CGDSError, whose message becomes
        // Error() while the root item stays.
        order = HierarchyPostOrder(s, s->GetLibrary(), [](const CGDSStructure*) { return true; });
    } catch (const CGDSError& e) {
        m_error = e.GetMessage();
        return false;
    }
    struct Node {
        Placements placed;
        bool holdsReferences = false;
    };
    std::unordered_map<const CGDSStructure*, std::uint32_t> ids;
    std::vector<Node> nodes;
    ids.reserve(order.size() * 2);
    nodes.reserve(order.size());
    // Numbers a structure at first sight, in the order of the post-order, and caches its
    // placements and whether it holds references.
    auto idOf = [&](CGDSStructure* t) {
        auto [it, added] = ids.try_emplace(t, std::uint32_t(nodes.size()));
        if (added)
            nodes.push_back(Node{PlacedStructures(t), HoldsReferences(t)});
        return it->second;
    };
    for (CGDSStructure* t : order)
        idOf(t);

    // The items, depth first: a (level, structure) is expanded at its first arrival,
    // under the item it arrived through.
    std::unordered_map<std::uint64_t, int> firstChild;  // (level, structure) -> its first child item
    // Gives the item one child per placement entry, at level + 1 with count 0; the counts are
    // filled in by the level pass below.
    auto expand = [&](int item, int level) {
        const std::uint32_t id = idOf(m_items[size_t(item)].structure);
        const Node& node = nodes[id];
        if (node.holdsReferences)
            m_deepest = std::max(m_deepest, level);
        const int first = int(m_items.size());
        firstChild.emplace(Key(id, level), first);
        m_items[size_t(item)].firstChild = first;
        m_items[size_t(item)].childCount = int(node.placed.size());
        for (const auto& placed : node.placed)
            m_items.push_back(Item{placed.first, item, 0, -1, 0, level + 1});
    };
    struct Frame {
        int item;
        int level;
        int next;
    };
    expand(0, 1);
    std::vector<Frame> stack{{0, 1, 0}};
    while (!stack.empty()) {
        // f and parent are read before expand and push_back, which may reallocate the item and
        // frame vectors.
        Frame& f = stack.back();
        const Item& parent = m_items[size_t(f.item)];
        if (f.next >= parent.childCount) {
            stack.pop_back();
            continue;
        }
        const int child = parent.firstChild + f.next++;
        const int level = f.level + 1;
        const std::uint32_t id = idOf(m_items[size_t(child)].structure);
        // Leaves are not expanded, nor a (structure, level) met before: that later arrival gets no
        // children of its own.
        if (!nodes[id].holdsReferences || firstChild.count(Key(id, level)))
            continue;
        expand(child, level);
        stack.push_back(Frame{child, level, 0});
    }

    // The counts, level by level: a structure's arrivals at a level times the references
    // of each structure it places.
    std::unordered_map<std::uint32_t, std::uint64_t> level{{idOf(s), 1}};
    for (int d = 1; !level.empty(); ++d) {
        std::unordered_map<std::uint32_t, std::uint64_t> next;
        for (const auto& [id, arrived] : level) {
            auto it = firstChild.find(Key(id, d));
            if (it == firstChild.end())
                continue;
            const Placements& placed = nodes[id].placed;
            for (size_t j = 0; j < placed.size(); ++j) {
                // A structure reached 3 times that places B through an entry of 4 references adds
                // 12 to B's item and carries 12 arrivals of B to the next depth.
                const std::uint64_t n = SaturatingMul(arrived, placed[j].second);
                // Child j of the expanded (structure, level) sits at firstChild + j, in the order
                // expand made them.
                Item& item = m_items[size_t(it->second) + j];
                item.count = SaturatingAdd(item.count, n);
                m_arrivals = SaturatingAdd(m_arrivals, n);
                std::uint64_t& below = next[idOf(placed[j].first)];
                below = SaturatingAdd(below, n);
            }
        }
        level.swap(next);
    }
    return true;
}

std::string CStructureTree::ItemText(int index) const
{
    if (index < 0 || size_t(index) >= m_items.size())
        return std::string();
    const Item& item = m_items[size_t(index)];
    std::string text = item.structure && item.structure->GetName() ? item.structure->GetName() : "";
    // A count of 0 or 1 shows the bare name.
    if (item.count > 1)
        text += " (" + std::to_string(item.count) + ")";
    return text;
}

std::string HierarchyStatisticsLine(const HierarchyFigures& f, bool selectionForm)
{
    char buf[64];
    std::string line;
    if (f.arrivals > 0) {
        // Each part keeps its leading space and trailing separator, so parts can be left out
        // freely.
        std::snprintf(buf, sizeof buf, " %" PRIu64 " ref.structures, ", f.arrivals);
        line = buf;
    }
    if (f.deepest > 0) {
        std::snprintf(buf, sizeof buf, selectionForm ? "%u hier. levels,\n" : " %u hier. levels\n",
                      unsigned(f.deepest) + 1);
        line += buf;
    }
    auto add = [&](const char* format, std::uint64_t v) {
        if (v == 0)
            return;
        std::snprintf(buf, sizeof buf, format, v);
        line += buf;
    };
    add(" %" PRIu64 " arefs, ", f.arefs);
    add(" %" PRIu64 " srefs, ", f.srefs);
    add(" %" PRIu64 " boundaries, ", f.boundaries);
    add(" %" PRIu64 " boxes, ", f.boxes);
    add(" %" PRIu64 " texts, ", f.texts);
    add(" %" PRIu64 " paths, ", f.paths);
    add("\n %" PRIu64 " num_xy_pairs ", f.xyPairs);
    return line;
}

std::string StructureStatisticsLine(const CStructureTree& tree, const StructTotals& totals, bool selectionForm)
{
    // The totals saturate at the largest signed value; they are never negative.
    auto count = [](std::int64_t v) { return std::uint64_t(std::max<std::int64_t>(v, 0)); };
    HierarchyFigures f;
    f.arrivals = tree.Arrivals();
    f.deepest = tree.Deepest();
    f.arefs = count(totals.arefs);
    f.srefs = count(totals.srefs);
    f.boundaries = count(totals.boundaries);
    f.boxes = count(totals.boxes);
    f.texts = count(totals.texts);
    f.paths = count(totals.paths);
    f.xyPairs = count(totals.vertices);
    return HierarchyStatisticsLine(f, selectionForm);
}
