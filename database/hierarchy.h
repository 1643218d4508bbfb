#pragma once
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

#include "database/hierarchy_impl.h"
