#pragma once
// The reference tree of one structure as the Structure Hierarchy and Structure Selection
// dialogs show it, without the toolkit, so that the dialogs and structtree_bench share it.
//
// The tree is the one a depth-first walk over every reference makes when it keeps one
// item per (depth, parent structure, placed structure):
// - the items of a structure placed at depth d are made at its first arrival there, under
//   the item it arrived through; later arrivals at the same depth add to the counts of
//   those items and make nothing new (so a structure met again below another parent at
//   the same depth shows no children there);
// - an item's count is the number of reference elements that reach it over every path
//   from the root (an array reference counts once); arrivals is the sum of all counts.
// Nothing walks every arrival: each (depth, structure) is expanded once and the counts
// are carried level by level in 64 bits (saturating), so a shared hierarchy costs one
// visit per structure and level, not one per placed instance.
//
// A reference cycle (an inserted cell can make one) builds no tree: Build answers false
// and Error() says which structure places itself. The model reads the layout only; it
// holds pointers into it and is out of date once references or names change.
#include <cstdint>
#include <string>
#include <vector>

#include "database/gdsstructure.h"

class CStructureTree {
public:
    struct Item {
        CGDSStructure* structure = nullptr;  // the structure the item names
        int parent = -1;                     // item index; -1 for the root
        std::uint64_t count = 1;             // arrivals through references (the root: 1)
        int firstChild = -1;                 // children are contiguous, in reference order
        int childCount = 0;
        int level = 1;                       // the root is at level 1
    };

    // The tree of s. False (only the root, an error text) on a reference cycle; false
    // and no items for a null structure or one without a name or library.
    bool Build(CGDSStructure* s);

    const std::vector<Item>& Items() const { return m_items; }
    // Total arrivals (the number of placed instances below the root).
    std::uint64_t Arrivals() const { return m_arrivals; }
    // The deepest level whose structure holds references (0: the root holds none).
    int Deepest() const { return m_deepest; }
    // Hierarchy levels as the dialogs count them: Deepest() + 1.
    int Levels() const { return m_deepest + 1; }
    const std::string& Error() const { return m_error; }
    // The item's text as bytes: the name, followed by " (count)" when it is above 1.
    std::string ItemText(int index) const;

private:
    std::vector<Item> m_items;
    std::uint64_t m_arrivals = 0;
    int m_deepest = 0;
    std::string m_error;
};

// The figures of a statistics line of the hierarchy dialogs.
struct HierarchyFigures {
    std::uint64_t arrivals = 0;  // placed instances below the structure
    int deepest = 0;             // the deepest level holding references (0: none)
    std::uint64_t arefs = 0, srefs = 0, boundaries = 0, boxes = 0, texts = 0, paths = 0, xyPairs = 0;
};

// The statistics line of the hierarchy dialogs (Structure Hierarchy, Structure Selection,
// Read Selection): placed instances and levels, then the element counts below the
// structure (only those that are not 0). The Structure Selection dialog writes the levels
// as "%u hier. levels,\n" (`selectionForm`), the others as " %u hier. levels\n".
std::string HierarchyStatisticsLine(const HierarchyFigures& f, bool selectionForm);
// The same for a tree and the statistics of its root.
std::string StructureStatisticsLine(const CStructureTree& tree, const StructTotals& totals, bool selectionForm);
