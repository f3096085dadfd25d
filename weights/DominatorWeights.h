// DominatorWeights: what a Function keeps of its two dominator trees so that
// the super block weights can be recomputed from the coverage marks at any
// time in O(n log n), without walking ancestor sets.
//
// Why it is enough. After the flow graph verifies, every attribute lies on a
// path from the entry to the exit. In the block dominator graph (an edge from
// each attribute's immediate dominator and from its immediate post-dominator)
// x is an ancestor of m exactly when every entry-to-exit path through m passes
// x: a chain of dominator and post-dominator edges keeps that property at
// every step, and conversely, if x neither dominates m (some entry-to-m path
// avoids x) nor post-dominates it (some m-to-exit path avoids x), joining the
// two paths at m gives an entry-to-exit path through m that avoids x. So the
// ancestors of m are dom(m) | pdom(m), m included in both. A super block is a
// strongly connected part of that graph, so all its members have the same
// ancestors, and its ancestor super blocks hold exactly those attributes.
// Hence, with w(x) = 1 for an attribute neither covered nor ignored:
//   weight(S) = w(dom(m)) + w(pdom(m)) - w(dom(m) & pdom(m))  for any m in S.
// The first two are sums down each tree from its root (one pass each, in tree
// pre-order). The third walks the dominator tree depth-first while a Fenwick
// tree over the post-dominator tree's pre-order positions holds the current
// dominator path (+w over the post-order interval of each path node); the
// value at m's own position is then w of the path nodes that post-dominate m.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class Attribute;

class DominatorWeights {
 public:
  // Per attribute position p (0..n-1): the attribute, its parent position in
  // each tree (-1 at the root), and each tree's pre-order with subtree ends.
  struct Trees {
    std::vector<Attribute*> items;
    std::vector<int32_t> pre_parent;
    std::vector<int32_t> post_parent;
    std::vector<int32_t> pre_order;      // positions in dominator tree pre-order
    std::vector<int32_t> pre_end;        // pre_end[i]: end (exclusive) of the subtree of pre_order[i]
    std::vector<int32_t> post_order;     // positions in post-dominator tree pre-order
    std::vector<int32_t> post_index;     // post_index[p]: index of p in post_order
    std::vector<int32_t> post_end;       // post_end[p]: end (exclusive) of p's subtree in post_order
  };

  DominatorWeights() = default;
  explicit DominatorWeights(Trees trees) : trees_(std::move(trees)) {}

  // weights[p]: uncovered, not ignored attributes among the ancestors of p.
  void compute(std::vector<int32_t>& weights) const;

  int32_t size() const { return static_cast<int32_t>(trees_.items.size()); }
  const Trees& trees() const { return trees_; }

 private:
  Trees trees_;
};
