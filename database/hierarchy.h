#pragma once
#include <cstdint>
#include <utility>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;

// Calls fn(target, element) for every reference of s that leads to a library structure
// (references in layer lists first, then the reference list): the element's resolved
// target, else the structure its name leads to in lib (the element's own library when
// lib is null).
template <class Fn>
void ForEachRefTarget(const CGDSStructure* s, const CGDSLib* lib, Fn&& fn);

// Library structures reachable from root through references, each once, children before
// the structures that place them, root last. Structures for which descend() answers
// false are neither listed nor looked into (root always is). Throws CGDSError naming
// a structure that places itself through its references.
template <class Descend>
std::vector<CGDSStructure*> HierarchyPostOrder(CGDSStructure* root, const CGDSLib* lib, Descend&& descend);

// The structures s places, each once in the order of its first reference, with the
// number of reference elements that place it (an array reference counts once).
// Structures without a name are left out.
using Placements = std::vector<std::pair<CGDSStructure*, std::uint64_t>>;
Placements PlacedStructures(const CGDSStructure* s);

// Counts of placements grow as products along the hierarchy: they stop at the largest
// 64-bit value instead of wrapping.
inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

#include "database/hierarchy_impl.h"
