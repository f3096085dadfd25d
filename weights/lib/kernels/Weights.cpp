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

void dominance_weights(const TreeView& pre, const TreeView& post, std::span<const uint8_t> counted,
                       std::vector<int32_t>& weights) {
  const size_t n = pre.parent.size();
  weights.assign(n, 0);
  if (n == 0) return;
  std::vector<int32_t> storage(2 * n + 1, 0);
  int32_t* down = storage.data();

  // w(dom(m)) and w(pdom(m)): sums from each root down, parents first.
  for (int32_t v : pre.order) down[v] = (counted[v] != 0) + (pre.parent[v] >= 0 ? down[pre.parent[v]] : 0);
  for (size_t v = 0; v < n; ++v) weights[v] = down[v];
  for (int32_t v : post.order) down[v] = (counted[v] != 0) + (post.parent[v] >= 0 ? down[post.parent[v]] : 0);
  for (size_t v = 0; v < n; ++v) weights[v] += down[v];

  // w(dom(m) & pdom(m)): the dominator path held in a Fenwick tree over the
  // post-dominator pre-order; a path node x adds w(x) over x's post subtree.
  Fenwick fenwick(down + n, n);
  auto add_subtree = [&](int32_t x, int32_t delta) {
    fenwick.add(static_cast<size_t>(post.index[x]), delta);
    if (static_cast<size_t>(post.end[x]) < n) fenwick.add(static_cast<size_t>(post.end[x]), -delta);
  };
  std::vector<int32_t> open;  // the current dominator path, as nodes
  open.reserve(std::min<size_t>(n, 4096));
  for (size_t i = 0; i < n; ++i) {
    while (!open.empty() && static_cast<size_t>(pre.end[open.back()]) <= i) {
      if (counted[open.back()]) add_subtree(open.back(), -1);
      open.pop_back();
    }
    int32_t v = pre.order[i];
    if (counted[v]) add_subtree(v, 1);
    weights[v] -= fenwick.prefix(static_cast<size_t>(post.index[v]));
    open.push_back(v);
  }
}
