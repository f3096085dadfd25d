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
// Cost: O(N log N) time, 2 N + 1 integers of working memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/DepthFirst.h"

struct DominatorTrees {
  std::vector<int32_t> pre_parent;   // by node: immediate dominator, -1 at the entry
  std::vector<int32_t> post_parent;  // by node: immediate post-dominator, -1 at the exit
  TreeOrder pre;                     // the dominator tree's pre-order
  TreeOrder post;                    // the post-dominator tree's pre-order

  int32_t size() const { return static_cast<int32_t>(pre_parent.size()); }
  size_t memory_bytes() const {
    return (pre_parent.capacity() + post_parent.capacity()) * sizeof(int32_t) + pre.memory_bytes() +
           post.memory_bytes();
  }
};

// weights[v]: counted nodes (counted[x] != 0) that dominate or post-dominate v.
void dominance_weights(const DominatorTrees& trees, std::span<const uint8_t> counted, std::vector<int32_t>& weights);
