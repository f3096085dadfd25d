#include "weights/lib/kernels/Weights.h"

#include <algorithm>

namespace {
// Prefix sums over positions 0..n-1 with point updates, O(log n) each; the
// tree lives in caller-provided storage of n + 1 zeroed integers.
class Fenwick {
 public:
  Fenwick(int32_t* storage, size_t n) : tree_(storage), size_(n + 1) {}
  void add(size_t position, int32_t delta) {
    for (size_t i = position + 1; i < size_; i += i & (~i + 1)) tree_[i] += delta;
  }
  int32_t prefix(size_t position) const {  // sum over 0..position
    int32_t sum = 0;
    for (size_t i = position + 1; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  int32_t* tree_;
  size_t size_;
};
}  // namespace

void path_sums(const TreeView& tree, std::span<const uint8_t> counted, std::span<int32_t> out) {
  for (int32_t v : tree.order) out[v] = (counted[v] != 0) + (tree.parent[v] >= 0 ? out[tree.parent[v]] : 0);
}

void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::span<int32_t> weights, Scratch& scratch) {
  const size_t n = pre.parent.size();
  if (n == 0) return;
  Scratch::Frame frame(scratch);
  int32_t* down = frame.ints(n).data();

  // w(dom(m)) and w(pdom(m)): sums from each root down, parents first.
  path_sums(pre, counted, {down, n});
  for (size_t v = 0; v < n; ++v) weights[v] = down[v];
  path_sums(post, counted, {down, n});
  for (size_t v = 0; v < n; ++v) weights[v] += down[v];

  // w(dom(m) & pdom(m)): the counted nodes of the dominator path held in a
  // Fenwick tree over the post-dominator pre-order (one place more, for the
  // ends of subtrees that reach the end); a path node x adds 1 over x's post
  // subtree.
  Fenwick fenwick(frame.ints(n + 2, 0).data(), n + 1);
  auto add_subtree = [&](int32_t x, int32_t delta) {
    fenwick.add(static_cast<size_t>(post.index[x]), delta);
    fenwick.add(static_cast<size_t>(post.end[x]), -delta);
  };
  int32_t* open = down;  // the counted nodes of the current dominator path (the sums are no longer needed)
  size_t depth = 0;
  for (size_t i = 0; i < n; ++i) {
    while (depth > 0 && static_cast<size_t>(pre.end[open[depth - 1]]) <= i) add_subtree(open[--depth], -1);
    const int32_t v = pre.order[i];
    if (counted[v]) {
      add_subtree(v, 1);
      open[depth++] = v;
    }
    weights[v] -= fenwick.prefix(static_cast<size_t>(post.index[v]));
  }
}

void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::vector<int32_t>& weights) {
  weights.assign(pre.parent.size(), 0);
  Scratch scratch;
  dominance_weights(pre, post, counted, weights, scratch);
}
