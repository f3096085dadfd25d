#include "weights/lib/kernels/ProbePlan.h"

#include <algorithm>

namespace {
// x in anc(y): x dominates or post-dominates y (or is y).
bool is_ancestor(const ProbeGraph& g, int32_t x, int32_t y) {
  return g.dominators.contains(x, y) || g.post_dominators.contains(x, y);
}
}  // namespace

std::vector<int32_t> plan_probes(const ProbeGraph& g) {
  const int32_t n = g.num_nodes;
  // Per node: 1 an entry member of its super block, 2 an exit member.
  enum : uint8_t { Entry = 1, Exit = 2 };
  std::vector<uint8_t> role(static_cast<size_t>(n), 0);
  if (g.entry >= 0) role[g.entry] |= Entry;
  if (g.exit >= 0) role[g.exit] |= Exit;
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b : g.successors[a]) {
      if (g.super_block_of[a] == g.super_block_of[b]) continue;
      if (!is_ancestor(g, b, a)) role[b] |= Entry;
      if (!is_ancestor(g, a, b)) role[a] |= Exit;
    }
  }
  // From every entry member, along edges that stay inside its super block,
  // until an exit member is met: each node is queued at most once.
  std::vector<int32_t> probe(static_cast<size_t>(g.num_super_blocks), -1);
  std::vector<uint8_t> reached(static_cast<size_t>(n), 0);
  std::vector<uint8_t> needs(static_cast<size_t>(g.num_super_blocks), 0);
  std::vector<int32_t> queue;
  for (int32_t u = 0; u < n; ++u) {
    if (!(role[u] & Entry) || reached[u]) continue;
    const int32_t k = g.super_block_of[u];
    if (needs[k]) continue;
    queue.assign(1, u);
    reached[u] = 1;
    while (!queue.empty() && !needs[k]) {
      const int32_t v = queue.back();
      queue.pop_back();
      if (role[v] & Exit) {
        needs[k] = 1;
        break;
      }
      for (int32_t w : g.successors[v]) {
        if (g.super_block_of[w] == k && !reached[w]) {
          reached[w] = 1;
          queue.push_back(w);
        }
      }
    }
  }
  // The smallest member of every super block that needs a probe.
  for (int32_t v = 0; v < n; ++v) {
    const int32_t k = g.super_block_of[v];
    if (needs[k] && (probe[k] < 0 || v < probe[k])) probe[k] = v;
  }
  return probe;
}

int32_t count_dominator_rule_probes(const ProbeGraph& g) {
  int32_t count = 0;
  for (int32_t a = 0; a < g.num_nodes; ++a) {
    bool chosen = g.dominators.end[a] == g.dominators.index[a] + 1;  // a leaf: its subtree is itself
    for (int32_t b : g.successors[a]) chosen = chosen || !g.dominators.contains(a, b);
    count += chosen;
  }
  return count;
}

void expand_probes(std::span<const int32_t> fired, const TreeView& dominators, const TreeView& post_dominators,
                   std::vector<uint8_t>& covered) {
  const size_t n = dominators.parent.size();
  // Bit 1: reached along the dominator tree, bit 2: along the post-dominator
  // tree; a walk up a tree stops at the first node it already reached.
  std::vector<uint8_t> seen(n, 0);
  auto climb = [&](int32_t v, std::span<const int32_t> parent, uint8_t bit) {
    for (; v >= 0 && !(seen[v] & bit); v = parent[v]) seen[v] |= bit;
  };
  for (int32_t p : fired) {
    climb(p, dominators.parent, 1);
    climb(p, post_dominators.parent, 2);
  }
  covered.assign(n, 0);
  for (size_t v = 0; v < n; ++v) covered[v] = seen[v] != 0;
}
