#include "weights/FunctionAnalysis.h"

#include <algorithm>
#include <utility>

#include "weights/hash.h"
#include "weights/lib/kernels/Dominators.h"
#include "weights/lib/kernels/FlowRepair.h"
#include "weights/lib/kernels/StrongParts.h"

namespace {
using Edges = std::vector<std::pair<int32_t, int32_t>>;

void flow_lists(int32_t n, const Edges& edges, Adjacency& successors, Adjacency& predecessors) {
  edge_lists(
      n, edges.size(), [&](size_t i) { return edges[i].first; }, [&](size_t i) { return edges[i].second; },
      successors, predecessors);
}
}  // namespace

Status FunctionAnalysis::build(const FunctionRecord& record, FunctionAnalysis& a) {
  a = FunctionAnalysis();
  const int32_t nb = record.num_blocks;
  const int32_t n = record.num_attributes();
  a.num_blocks_ = nb;

  // The flow graph's table order: by bucket (id modulo the bucket count),
  // then by id (the order the nodes were made).
  std::vector<int32_t> bucket(static_cast<size_t>(n));
  for (int32_t v = 0; v < n; ++v) bucket[v] = v % NumFlowGraphNodeBuckets;
  const std::vector<int32_t> table_order =
      group_by_key(
          NumFlowGraphNodeBuckets, static_cast<size_t>(n), [&](size_t v) { return bucket[v]; },
          [](size_t v) { return static_cast<int32_t>(v); })
          .targets;

  // The flow graph: each decision's two edges, the plain edges, and the
  // repair's edges when it needs them.
  {
    Edges edges;
    edges.reserve(2 * record.decisions.size() + record.edges.size());
    for (size_t i = 0; i < record.decisions.size(); ++i) {
      const int32_t decision = nb + static_cast<int32_t>(i);
      edges.emplace_back(record.decisions[i].source, decision);
      edges.emplace_back(decision, record.decisions[i].target);
    }
    edges.insert(edges.end(), record.edges.begin(), record.edges.end());
    flow_lists(n, edges, a.flow_successors_, a.flow_predecessors_);
    if (!is_single_entry_exit(a.flow_successors_, a.flow_predecessors_, table_order)) {
      RepairTables tables{bucket, NumFlowGraphNodeBuckets, NumSuperBlockBuckets, NumDominatorGraphNodeBuckets};
      bool applied = repair_edges(a.flow_successors_, a.flow_predecessors_, table_order, tables, edges);
      if (applied) flow_lists(n, edges, a.flow_successors_, a.flow_predecessors_);
      if (!applied || !is_single_entry_exit(a.flow_successors_, a.flow_predecessors_, table_order)) {
        return Status::input_error("the flow graph cannot be brought to a single entry and a single exit");
      }
    }
  }
  a.entry_ = first_without(a.flow_predecessors_, table_order);
  a.exit_ = first_without(a.flow_successors_, table_order);

  // Both trees; children in the flow graph's depth-first post-order.
  DominatorTrees& trees = a.trees_;
  trees.pre_parent = immediate_dominators(a.flow_successors_, a.entry_);
  trees.post_parent = immediate_dominators(a.flow_predecessors_, a.exit_);
  const std::vector<int32_t>& pre_parent = trees.pre_parent;
  const std::vector<int32_t>& post_parent = trees.post_parent;
  Adjacency dominance;  // the block dominator graph
  {
    const std::vector<int32_t> vertex_order = post_order(a.flow_successors_, table_order);
    Adjacency pre_children = tree_children(pre_parent, vertex_order);
    Adjacency post_children = tree_children(post_parent, vertex_order);
    trees.pre = heavy_first_tree_order(pre_children, a.entry_);
    trees.post = heavy_first_tree_order(post_children, a.exit_);
    // x's successors: its dominator tree children, then its post-dominator
    // tree children that are not among them.
    dominance = group_by_key(
        n, 2 * static_cast<size_t>(n),
        [&](size_t i) {
          if (i < static_cast<size_t>(n)) return pre_parent[vertex_order[i]];
          int32_t v = vertex_order[i - static_cast<size_t>(n)];
          return post_parent[v] == pre_parent[v] ? -1 : post_parent[v];
        },
        [&](size_t i) { return vertex_order[i % static_cast<size_t>(n)]; });
  }
  // Its predecessors: the immediate dominator and immediate post-dominator,
  // the one earlier in table order first, once when they are the same.
  std::vector<int32_t> rank(static_cast<size_t>(n));
  for (int32_t p = 0; p < n; ++p) rank[table_order[p]] = p;
  auto parent_in_order = [&](int32_t v, int32_t which) {
    int32_t first = pre_parent[v], second = post_parent[v];
    if (first < 0 || (second >= 0 && rank[second] < rank[first])) std::swap(first, second);
    if (which == 0) return first;
    return second == first ? -1 : second;
  };
  Adjacency dominance_predecessors = group_by_key(
      n, 2 * static_cast<size_t>(n),
      [&](size_t i) {
        int32_t v = static_cast<int32_t>(i / 2);
        return parent_in_order(v, static_cast<int32_t>(i % 2)) >= 0 ? v : -1;
      },
      [&](size_t i) { return parent_in_order(static_cast<int32_t>(i / 2), static_cast<int32_t>(i % 2)); });
  rank = std::vector<int32_t>();

  // The super blocks: the strongly connected parts of the block dominator graph.
  Parts parts = strongly_connected_parts(dominance, dominance_predecessors, table_order, bucket,
                                         NumFlowGraphNodeBuckets);
  dominance_predecessors = Adjacency();
  const int32_t num_parts = parts.count();
  // The super block dominator graph: the edges between parts in the order the
  // block dominator graph meets them in table order.
  {
    Edges edges;
    for (int32_t v : table_order) {
      for (int32_t w : dominance[v]) {
        if (parts.part[v] != parts.part[w]) edges.emplace_back(parts.part[v], parts.part[w]);
      }
    }
    dominance = Adjacency();
    flow_lists(num_parts, edges, a.successors_, a.predecessors_);
  }
  a.super_block_of_ = std::move(parts.part);
  a.members_.begin = std::move(parts.begin);
  a.members_.targets = std::move(parts.members);
  a.stamp_.assign(static_cast<size_t>(num_parts), 0);
  return Status::ok();
}

void FunctionAnalysis::weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const {
  std::vector<int32_t> by_attribute;
  dominance_weights(trees_, counted, by_attribute);
  by_super_block.resize(static_cast<size_t>(num_super_blocks()));
  for (int32_t s = 0; s < num_super_blocks(); ++s) by_super_block[s] = by_attribute[members_[s][0]];
}

uint32_t FunctionAnalysis::next_stamp() const {
  if (++walk_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    walk_ = 1;
  }
  return walk_;
}

template <class Visit>
void FunctionAnalysis::walk_ancestors(int32_t super_block, Visit visit) const {
  const uint32_t stamp = walk_;
  depth_first(
      predecessors_, super_block, stack_,
      [&](int32_t s, int32_t) {
        if (stamp_[s] == stamp) return false;
        stamp_[s] = stamp;
        visit(s);
        return true;
      },
      [](int32_t) {});
}

void FunctionAnalysis::ancestors(int32_t super_block, std::vector<int32_t>& out) const {
  out.clear();
  next_stamp();
  walk_ancestors(super_block, [&](int32_t s) { out.push_back(s); });
}

void FunctionAnalysis::path_weights(std::span<const uint8_t> counted, PathWeights& out) const {
  const size_t n = static_cast<size_t>(num_attributes());
  out.dominators.resize(n);
  out.post_dominators.resize(n);
  for (int32_t v : trees_.pre.order) {
    int32_t parent = trees_.pre_parent[v];
    out.dominators[v] = (counted[v] != 0) + (parent >= 0 ? out.dominators[parent] : 0);
  }
  for (int32_t v : trees_.post.order) {
    int32_t parent = trees_.post_parent[v];
    out.post_dominators[v] = (counted[v] != 0) + (parent >= 0 ? out.post_dominators[parent] : 0);
  }
}

void FunctionAnalysis::build_path_index() const {
  if (!paths_.pre_head.empty() || num_attributes() == 0) return;
  // In a heavy-first pre-order a node continues its parent's heavy path
  // exactly when it comes right after it.
  auto index = [](const TreeOrder& order, const std::vector<int32_t>& parent, std::vector<int32_t>& head,
                  std::vector<int32_t>& depth) {
    head.resize(parent.size());
    depth.resize(parent.size());
    for (int32_t v : order.order) {
      int32_t p = parent[v];
      head[v] = p >= 0 && order.index[v] == order.index[p] + 1 ? head[p] : v;
      depth[v] = p >= 0 ? depth[p] + 1 : 0;
    }
  };
  index(trees_.pre, trees_.pre_parent, paths_.pre_head, paths_.pre_depth);
  index(trees_.post, trees_.post_parent, paths_.post_head, paths_.post_depth);
}

namespace {
// Climbs heavy paths: the path whose top comes later in the pre-order cannot
// hold the common ancestor, so that node moves above its top.
int32_t common_ancestor(int32_t u, int32_t v, const TreeOrder& order, const std::vector<int32_t>& parent,
                        const std::vector<int32_t>& head) {
  while (head[u] != head[v]) {
    if (order.index[head[u]] > order.index[head[v]]) {
      u = parent[head[u]];
    } else {
      v = parent[head[v]];
    }
  }
  return order.index[u] < order.index[v] ? u : v;
}
}  // namespace

int32_t FunctionAnalysis::common_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, trees_.pre, trees_.pre_parent, paths_.pre_head);
}

int32_t FunctionAnalysis::common_post_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, trees_.post, trees_.post_parent, paths_.post_head);
}

// Walks the shorter of x's dominator path and y's post-dominator path and
// tests each node for the other: O(min(depth of x, depth of y)).
int32_t FunctionAnalysis::on_both_paths(int32_t x, int32_t y, std::span<const uint8_t> counted) const {
  int32_t count = 0;
  if (paths_.pre_depth[x] <= paths_.post_depth[y]) {
    for (int32_t z = x; z >= 0; z = trees_.pre_parent[z]) count += counted[z] != 0 && trees_.post.contains(z, y);
  } else {
    for (int32_t z = y; z >= 0; z = trees_.post_parent[z]) count += counted[z] != 0 && trees_.pre.contains(z, x);
  }
  return count;
}

// The ancestors of an attribute's super block hold exactly the attributes
// that dominate or post-dominate it (see Weights.h). With D(x) the dominator
// path of x, P(x) its post-dominator path, c the nearest common dominator of
// a and b and e their nearest common post-dominator, D(a) & D(b) = D(c) and
// P(a) & P(b) = P(e), so with f(x, y) = w(D(x) & P(y)):
//   w(D(a) | D(b) | P(a) | P(b)) = w(D(a)) + w(D(b)) - w(D(c)) + w(P(a)) + w(P(b)) - w(P(e))
//     - [f(a,a) + f(a,b) + f(b,a) + f(b,b) - f(a,e) - f(b,e) - f(c,a) - f(c,b) + f(c,e)]
// (the bracket is w((D(a) | D(b)) & (P(a) | P(b))) by inclusion and exclusion
// over the four sets D(u) & P(v)). The tree terms are O(1) from the path
// weights; c and e cost O(log N); each f walks the shorter of two tree paths.
int32_t FunctionAnalysis::pair_weight(int32_t a, int32_t b, std::span<const uint8_t> counted,
                                      const PathWeights& paths) const {
  build_path_index();
  const int32_t c = common_dominator(a, b);
  const int32_t e = common_post_dominator(a, b);
  auto f = [&](int32_t x, int32_t y) { return on_both_paths(x, y, counted); };
  const std::vector<int32_t>& d = paths.dominators;
  const std::vector<int32_t>& p = paths.post_dominators;
  int32_t both = f(a, a) + f(b, b) - f(c, e);
  if (a != b) both += f(a, b) + f(b, a) - f(a, e) - f(b, e) - f(c, a) - f(c, b) + 2 * f(c, e);
  return d[a] + d[b] - d[c] + p[a] + p[b] - p[e] - both;
}

int32_t FunctionAnalysis::pair_weight(int32_t attribute1, int32_t attribute2, std::span<const uint8_t> counted) const {
  PathWeights paths;
  path_weights(counted, paths);
  return pair_weight(attribute1, attribute2, counted, paths);
}

size_t FunctionAnalysis::memory_bytes() const {
  return flow_successors_.memory_bytes() + flow_predecessors_.memory_bytes() + trees_.memory_bytes() +
         super_block_of_.capacity() * sizeof(int32_t) + members_.memory_bytes() + successors_.memory_bytes() +
         predecessors_.memory_bytes() + stamp_.capacity() * sizeof(uint32_t) +
         (paths_.pre_head.capacity() + paths_.post_head.capacity() + paths_.pre_depth.capacity() +
          paths_.post_depth.capacity()) * sizeof(int32_t) +
         stack_.capacity() * sizeof(stack_[0]);
}
