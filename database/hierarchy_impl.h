#pragma once
// Template bodies of database/hierarchy.h.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/gdserror.h"

template <class Fn>
void ForEachRefTarget(const CGDSStructure* s, const CGDSLib* lib, Fn&& fn)
{
    auto visit = [&](CGDSElement* e) {
        if (!e->IsReference())
            return;
        if (CGDSStructure* t = CGDSStructure::RefTarget(e, lib))
            fn(t, e);
    };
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

template <class Descend>
std::vector<CGDSStructure*> HierarchyPostOrder(CGDSStructure* root, const CGDSLib* lib, Descend&& descend)
{
    enum : unsigned char { kOpen = 1, kDone = 2 };
    std::vector<CGDSStructure*> order;
    if (!root)
        return order;
    std::unordered_map<const CGDSStructure*, unsigned char> state;
    struct Frame {
        CGDSStructure* s;
        std::vector<CGDSStructure*> kids;
        size_t next;
    };
    std::vector<Frame> stack;
    auto push = [&](CGDSStructure* s) {
        Frame f{s, {}, 0};
        ForEachRefTarget(s, lib, [&](CGDSStructure* t, CGDSElement*) { f.kids.push_back(t); });
        state[s] = kOpen;
        stack.push_back(std::move(f));
    };
    push(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.kids.size()) {
            state[f.s] = kDone;
            order.push_back(f.s);
            stack.pop_back();
            continue;
        }
        CGDSStructure* t = f.kids[f.next++];
        auto it = state.find(t);
        if (it != state.end()) {
            if (it->second == kOpen)
                throw ReferenceCycleError(t);
            continue;
        }
        if (!descend(t)) {
            state[t] = kDone;
            continue;
        }
        push(t);
    }
    return order;
}
