#pragma once
// Depth-first post-order over a graph of nodes, without recursion: a hierarchy of any
// depth walks in constant stack, and a node met again while it is still open (a cycle)
// is reported instead of walked forever.
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

// Nodes reachable from root, each once, every node after the nodes it leads to, root
// last. forEachChild(node, visit) calls visit(child) for each child in order (repeats
// allowed). Nodes for which descend(node) answers false are neither listed nor looked
// into (root always is). onCycle(node) is called for a node that leads back to itself;
// it is expected to throw (when it returns, that edge is ignored).
template <class Node, class Children, class Descend, class OnCycle>
std::vector<Node*> PostOrder(Node* root, Children&& forEachChild, Descend&& descend, OnCycle&& onCycle)
{
    enum : unsigned char { kOpen = 1, kDone = 2 };
    std::vector<Node*> order;
    if (!root)
        return order;
    std::unordered_map<const Node*, unsigned char> state;
    struct Frame {
        Node* node;
        std::vector<Node*> kids;
        size_t next;
    };
    std::vector<Frame> stack;
    auto push = [&](Node* n) {
        Frame f{n, {}, 0};
        forEachChild(n, [&](Node* c) { f.kids.push_back(c); });
        state[n] = kOpen;
        stack.push_back(std::move(f));
    };
    push(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.kids.size()) {
            state[f.node] = kDone;
            order.push_back(f.node);
            stack.pop_back();
            continue;
        }
        Node* c = f.kids[f.next++];
        auto it = state.find(c);
        if (it != state.end()) {
            if (it->second == kOpen)
                onCycle(c);
            continue;
        }
        if (!descend(c)) {
            state[c] = kDone;
            continue;
        }
        push(c);
    }
    return order;
}
