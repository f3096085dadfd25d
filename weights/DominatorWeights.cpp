#include "weights/DominatorWeights.h"

#include <algorithm>

#include "weights/Attribute.h"

namespace {
// Prefix sums over positions 0..n-1 with point updates, O(log n) each.
// The tree lives in caller-provided storage of n + 1 zeroed integers.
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

void DominatorWeights::compute(std::vector<int32_t>& weights) const {
  const Trees& t = trees_;
  const size_t n = t.items.size();
  weights.assign(n, 0);
  if (n == 0) return;
  // One block for the marks, the sums down the trees and the Fenwick tree.
  std::vector<int32_t> storage(3 * n + 1, 0);
  int32_t* counted = storage.data();
  int32_t* down = counted + n;
  for (size_t p = 0; p < n; ++p) counted[p] = t.items[p]->covered == 0 && t.items[p]->ignored == 0;

  // w(dom(m)) and w(pdom(m)): sums from each root down, parents first.
  for (int32_t p : t.pre_order) down[p] = counted[p] + (t.pre_parent[p] >= 0 ? down[t.pre_parent[p]] : 0);
  for (size_t p = 0; p < n; ++p) weights[p] = down[p];
  for (int32_t p : t.post_order) down[p] = counted[p] + (t.post_parent[p] >= 0 ? down[t.post_parent[p]] : 0);
  for (size_t p = 0; p < n; ++p) weights[p] += down[p];

  // w(dom(m) & pdom(m)): the dominator path held in a Fenwick tree over the
  // post-dominator pre-order; a path node x adds w(x) to x's post subtree.
  Fenwick fenwick(down + n, n);
  std::vector<int32_t> open;  // pre-order indices of the nodes on the current path
  open.reserve(std::min<size_t>(n, 4096));
  for (size_t i = 0; i < n; ++i) {
    while (!open.empty() && static_cast<size_t>(t.pre_end[open.back()]) <= i) {
      int32_t leaving = t.pre_order[open.back()];
      open.pop_back();
      if (counted[leaving]) {
        fenwick.add(t.post_index[leaving], -1);
        if (static_cast<size_t>(t.post_end[leaving]) < n) fenwick.add(t.post_end[leaving], 1);
      }
    }
    int32_t p = t.pre_order[i];
    if (counted[p]) {
      fenwick.add(t.post_index[p], 1);
      if (static_cast<size_t>(t.post_end[p]) < n) fenwick.add(t.post_end[p], -1);
    }
    weights[p] -= fenwick.prefix(t.post_index[p]);
    open.push_back(static_cast<int32_t>(i));
  }
}
