/*
 * Walks a structure's reference elements and passes each target that resolves to a callback,
 * visiting layer-list references before the reference list. HierarchyPostOrder hands that walk to
 * PostOrder as its child enumerator. Filtering by descend and detecting cycles therefore happen in
 * PostOrder, and a cycle comes back as the CGDSError that ReferenceCycleError builds.
 */
#pragma once
// Template bodies of database/hierarchy.h.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/postorder.h"

template <class Fn>
void ForEachRefTarget(const CGDSStructure* s, const CGDSLib* lib, Fn&& fn)
{
    auto visit = [&](CGDSElement* e) {
        if (!e->IsReference())
            return;
        if (CGDSStructure* t = CGDSStructure::RefTarget(e, lib))
            fn(t, e);
    };
    // Layer lists are scanned only when kLayerRefs is set, so a structure without that flag yields
    // targets from its reference list alone.
    if ((s->GetFlags() & CGDSStructure::kLayerRefs) && s->GetLayerLists())
        for (LayerElemList* list : *s->GetLayerLists())
            for (CGDSElement* e : list->elements)
                visit(e);
    if (s->GetReferences())
        for (CGDSElement* e : *s->GetReferences())
            visit(e);
}

// The error of a load or pass that meets a reference cycle.
CGDSError ReferenceCycleError(const CGDSStructure* s);
CGDSError ReferenceCycleError(const char* structureName);

template <class Descend>
std::vector<CGDSStructure*> HierarchyPostOrder(CGDSStructure* root, const CGDSLib* lib, Descend&& descend)
{
    return PostOrder(
        root,
        [lib](CGDSStructure* s, auto&& visit) {
            ForEachRefTarget(s, lib, [&](CGDSStructure* t, CGDSElement*) { visit(t); });
        },
        descend, [](CGDSStructure* s) { throw ReferenceCycleError(s); });
}
