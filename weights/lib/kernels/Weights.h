// Weights over the two dominator trees of a flow graph: for every node, the
// number of counted nodes among the nodes that dominate or post-dominate it
// (itself included).
//
// Why this is a node's weight in the block dominator graph. Once the flow
// graph passes the flow graph test, every node lies on a path from the entry
// to the exit. In the block dominator graph (an edge from each node's
// immediate dominator and from its immediate post-dominator) x is an ancestor
// of m exactly when every entry-to-exit path through m passes x: a chain of
// dominator and post-dominator edges keeps that property at every step, and
// conversely, if x neither dominates m (some entry-to-m path avoids x) nor
// post-dominates it (some m-to-exit path avoids x), joining the two paths at m
// gives an entry-to-exit path through m that avoids x. So the ancestors of m
// are dom(m) | pdom(m). A strongly connected part of that graph (a super
// block) has one ancestor set for all its members, and its ancestor parts
// hold exactly those nodes. With w the count of counted nodes:
//   weight(m) = w(dom(m)) + w(pdom(m)) - w(dom(m) & pdom(m)).
// The first two are sums down each tree; the third is found by walking the
// dominator tree in pre-order while a Fenwick tree over the post-dominator
// tree's pre-order holds the current dominator path.
// Cost: O(N log N) time (O(N) plus O(log N) for each wanted node and each
// path node that goes into the Fenwick tree), N + 1 integers of working
// memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/DepthFirst.h"

// One of the two trees: parents and a pre-order (see TreeOrder), as views.
struct TreeView {
  std::span<const int32_t> parent;  // by node: its parent, -1 at the root
  std::span<const int32_t> order;   // the pre-order
  std::span<const int32_t> index;   // by node: its place in the order
  std::span<const int32_t> end;     // by node: the place just past its subtree

  bool contains(int32_t ancestor, int32_t v) const { return index[ancestor] <= index[v] && index[v] < end[ancestor]; }
};

// out[v]: counted nodes (counted[x] != 0) on the tree's path from its root
// down to v, v included. Filled in the tree's pre-order, parents first.
// `out` has one entry per node. O(N).
void path_sums(const TreeView& tree, std::span<const uint8_t> counted, std::span<int32_t> out);

// weights[v]: counted nodes (counted[x] != 0) that dominate or post-dominate
// v, given the dominator tree `pre` and the post-dominator tree `post`, for
// every node v with wanted[v] != 0 (the other entries are left holding
// partial sums: a caller that needs one node of each super block asks for
// those only, and the Fenwick tree is read only for them). Of `pre` only the
// parents and the order are read (its places may be empty). `weights` and
// `wanted` have one entry per node.
void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::span<const uint8_t> wanted, std::span<int32_t> weights, Scratch& scratch);
// The same for every node.
void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::vector<int32_t>& weights);
