#include "weights/lib/kernels/Weights.h"

#include <algorithm>

namespace {
// Sums over positions 0..n-1 that grow by whole ranges: add over a range and
// read one position's total, O(log n) each; the tree lives in caller-provided
// storage of n + 1 zeroed integers.
class Fenwick {
 public:
  Fenwick(int32_t* storage, int32_t n) : tree_(storage), size_(static_cast<uint32_t>(n) + 1) {}
  // Adds delta at every position of [first, last), first < last <= n: +delta
  // from first on, -delta from last on. The two updates climb the same tree
  // and cancel each other from the node where their paths meet, so each
  // climbs only until then.
  void add(int32_t first, int32_t last, int32_t delta) {
    uint32_t i = static_cast<uint32_t>(first) + 1, j = static_cast<uint32_t>(last) + 1;
    for (;;) {
      if (i < j) {
        if (i >= size_) return;
        tree_[i] += delta;
        i += i & (0u - i);
      } else if (j < i) {
        if (j >= size_) return;
        tree_[j] -= delta;
        j += j & (0u - j);
      } else {
        return;
      }
    }
  }
  int32_t at(int32_t position) const {
    int32_t sum = 0;
    for (uint32_t i = static_cast<uint32_t>(position) + 1; i > 0; i &= i - 1) sum += tree_[i];
    return sum;
  }

 private:
  int32_t* tree_;
  uint32_t size_;
};
}  // namespace

void path_sums(const TreeView& tree, std::span<const uint8_t> counted, std::span<int32_t> out) {
  for (int32_t v : tree.order) out[v] = (counted[v] != 0) + (tree.parent[v] >= 0 ? out[tree.parent[v]] : 0);
}

void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::span<const uint8_t> wanted, std::span<int32_t> weights, Scratch& scratch) {
  const size_t n = pre.parent.size();
  if (n == 0) return;
  Scratch::Frame frame(scratch);

  // w(pdom(m)): sums from the post-dominator roots down.
  path_sums(post, counted, weights);

  // w(dom(m)) and w(dom(m) & pdom(m)): the dominator tree in pre-order, its
  // path from the root to the node met held as a count and as a Fenwick tree
  // over the post-dominator pre-order, where each counted path node x adds 1
  // over x's post subtree. A node counts itself once in each of the three
  // terms, so only nodes with children, whose subtrees read them, go on the
  // path. The node met before v is v's parent or a leaf below it, so
  // climbing from that leaf's parent to v's parent closes exactly the nodes
  // left.
  Fenwick fenwick(frame.ints(n + 1, 0).data(), static_cast<int32_t>(n));
  // A path node that post-dominates no other node (a leaf of the
  // post-dominator tree) is in the post subtree of no node below it: it is
  // counted in on_path only, and while the Fenwick tree holds no node the
  // intersection is empty without a query.
  int32_t last = -1, on_path = 0, in_fenwick = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = pre.order[i], parent = pre.parent[v];
    if (last != parent) {
      for (int32_t u = pre.parent[last]; u != parent; u = pre.parent[u]) {
        if (counted[u]) {
          --on_path;
          const int32_t first = post.index[u], past = post.end[u];
          if (past - first > 1) {
            fenwick.add(first, past, -1);
            --in_fenwick;
          }
        }
      }
    }
    int32_t outside = on_path;  // path nodes that do not post-dominate v
    if (counted[v] && i + 1 < n && pre.parent[pre.order[i + 1]] == v) {
      ++on_path;
      const int32_t first = post.index[v], past = post.end[v];
      if (past - first > 1) {
        fenwick.add(first, past, 1);
        ++in_fenwick;
        ++outside;  // v itself, taken away again by the query
      }
    }
    // (One test for both: whether v is wanted is no more predictable.)
    weights[v] += outside - (((wanted[v] != 0) & (in_fenwick > 0)) ? fenwick.at(post.index[v]) : 0);
    last = v;
  }
}

void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::vector<int32_t>& weights) {
  weights.assign(pre.parent.size(), 0);
  const std::vector<uint8_t> every(pre.parent.size(), 1);
  Scratch scratch;
  dominance_weights(pre, post, counted, every, weights, scratch);
}
