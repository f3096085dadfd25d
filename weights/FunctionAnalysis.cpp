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

namespace {
// The two flow lists, the entry and the exit, and both trees' parents when
// the graph passes the flow graph test (one root, one leaf, every node
// reached from the root, the leaf reached from every node).
struct Flow {
  Adjacency successors, predecessors;
  int32_t entry = -1, exit = -1;
  std::vector<int32_t> pre_parent, post_parent;
  std::vector<int32_t> pre_search, post_search;  // each tree's nodes, every one after its parent

  bool analyse(std::span<const int32_t> table_order) {
    if (!has_one_root_and_one_leaf(successors, predecessors)) return false;
    entry = first_without(predecessors, table_order);
    exit = first_without(successors, table_order);
    // The trees' searches are the reachability tests.
    return immediate_dominators(successors, predecessors, entry, pre_parent, &pre_search) &&
           immediate_dominators(predecessors, successors, exit, post_parent, &post_search);
  }
};

// Appends `values` to `store`, which has room for them; returns where they are.
const int32_t* append(std::vector<int32_t>& store, std::span<const int32_t> values) {
  WEIGHTS_ASSERT(store.size() + values.size() <= store.capacity());
  const size_t offset = store.size();
  store.insert(store.end(), values.begin(), values.end());
  return store.data() + offset;
}
}  // namespace

Status FunctionAnalysis::build(const FunctionRecord& record, FunctionAnalysis& a) {
  a = FunctionAnalysis();
  const int32_t nb = record.num_blocks;
  const int32_t n = record.num_attributes();
  a.num_blocks_ = nb;
  a.num_attributes_ = n;

  // The flow graph's table order: by bucket (id modulo the bucket count),
  // then by id (the order the nodes were made).
  std::vector<int32_t> bucket(static_cast<size_t>(n)), table_order, rank(static_cast<size_t>(n));
  table_order.reserve(static_cast<size_t>(n));
  for (int32_t b = 0; b < NumFlowGraphNodeBuckets && b < n; ++b) {
    for (int32_t v = b; v < n; v += NumFlowGraphNodeBuckets) {
      bucket[v] = b;
      rank[v] = static_cast<int32_t>(table_order.size());
      table_order.push_back(v);
    }
  }

  // The flow graph: each decision's two edges, the plain edges, and the
  // repair's edges when it needs them.
  Flow flow;
  {
    Edges edges;
    edges.reserve(2 * record.decisions.size() + record.edges.size());
    for (size_t i = 0; i < record.decisions.size(); ++i) {
      const int32_t decision = nb + static_cast<int32_t>(i);
      edges.emplace_back(record.decisions[i].source, decision);
      edges.emplace_back(decision, record.decisions[i].target);
    }
    edges.insert(edges.end(), record.edges.begin(), record.edges.end());
    flow_lists(n, edges, flow.successors, flow.predecessors);
    if (!flow.analyse(table_order)) {
      RepairTables tables{bucket,
                          NumFlowGraphNodeBuckets,
                          NumSuperBlockBuckets,
                          [](int32_t part) { return part % NumSuperBlockBuckets; },
                          NumDominatorGraphNodeBuckets,
                          [](int32_t part) { return part % NumDominatorGraphNodeBuckets; }};
      bool applied = repair_edges(flow.successors, flow.predecessors, table_order, tables, edges);
      if (applied) flow_lists(n, edges, flow.successors, flow.predecessors);
      if (!applied || !flow.analyse(table_order)) {
        return Status::input_error("the flow graph cannot be brought to a single entry and a single exit");
      }
    }
  }
  a.entry_ = flow.entry;
  a.exit_ = flow.exit;

  // What is final now is kept: the trees and the flow lists (see keep()).
  a.store_.reserve(a.packs() ? flow.successors.begin.size() + flow.successors.targets.size() +
                                   flow.predecessors.begin.size() + flow.predecessors.targets.size() +
                                   10 * static_cast<size_t>(n)
                             : 0);
  auto keep_lists = [&](Adjacency& lists) { return AdjacencyView{a.keep(lists.begin), a.keep(lists.targets)}; };
  auto keep_tree = [&](std::vector<int32_t>& parent, int32_t root, std::vector<int32_t>& search) {
    TreeOrder order = heavy_first_tree_order(parent, root, search);
    search = {};
    const size_t size = parent.size();
    auto kept = [&](std::vector<int32_t>& values) { return std::span<const int32_t>(a.keep(values), size); };
    return TreeView{kept(parent), kept(order.order), kept(order.index), kept(order.end)};
  };
  a.pre_ = keep_tree(flow.pre_parent, flow.entry, flow.pre_search);
  a.post_ = keep_tree(flow.post_parent, flow.exit, flow.post_search);
  const std::span<const int32_t> pre_parent = a.pre_.parent;
  const std::span<const int32_t> post_parent = a.post_.parent;
  const std::vector<int32_t> vertex_order = post_order(flow.successors, table_order);
  a.flow_successors_ = keep_lists(flow.successors);
  a.flow_predecessors_ = keep_lists(flow.predecessors);

  // The block dominator graph: x's successors are its dominator tree
  // children, then its post-dominator tree children that are not among them,
  // each in the flow graph's depth-first post-order.
  Adjacency dominance = group_by_key(
      n, 2 * static_cast<size_t>(n),
      [&](size_t i) {
        if (i < static_cast<size_t>(n)) return pre_parent[vertex_order[i]];
        int32_t v = vertex_order[i - static_cast<size_t>(n)];
        return post_parent[v] == pre_parent[v] ? -1 : post_parent[v];
      },
      [&](size_t i) { return vertex_order[i % static_cast<size_t>(n)]; });
  // Its predecessors: the immediate dominator and immediate post-dominator,
  // the one earlier in table order first, once when they are the same.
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
  rank = {};

  // The super blocks: the strongly connected parts of the block dominator graph.
  Parts parts = strongly_connected_parts(dominance, dominance_predecessors, table_order, bucket,
                                         NumFlowGraphNodeBuckets);
  dominance_predecessors = {};
  bucket = {};
  a.num_super_blocks_ = parts.count();
  // The super block dominator graph: the edges between parts in the order the
  // block dominator graph meets them in table order.
  Adjacency successors, predecessors;
  {
    Edges edges;
    for (int32_t v : table_order) {
      for (int32_t w : dominance[v]) {
        if (parts.part[v] != parts.part[w]) edges.emplace_back(parts.part[v], parts.part[w]);
      }
    }
    dominance = {};
    flow_lists(a.num_super_blocks_, edges, successors, predecessors);
  }
  a.super_block_of_ = a.keep(parts.part);
  const int32_t* members = a.keep(parts.members);
  // The super block lists, sized by the super blocks, in a block of their own.
  std::vector<int32_t>& lists = a.super_block_store_;
  lists.reserve(3 * parts.begin.size() + successors.targets.size() + predecessors.targets.size());
  a.members_ = AdjacencyView{append(lists, parts.begin), members};
  a.successors_ = AdjacencyView{append(lists, successors.begin), append(lists, successors.targets)};
  a.predecessors_ = AdjacencyView{append(lists, predecessors.begin), append(lists, predecessors.targets)};
  return Status::ok();
}

const int32_t* FunctionAnalysis::keep(std::vector<int32_t>& values) {
  if (packs()) {
    const int32_t* kept = append(store_, values);
    values = {};
    return kept;
  }
  blocks_.push_back(std::move(values));
  return blocks_.back().data();
}

void FunctionAnalysis::weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const {
  std::vector<int32_t> by_attribute;
  dominance_weights(pre_, post_, counted, by_attribute);
  by_super_block.resize(static_cast<size_t>(num_super_blocks()));
  for (int32_t s = 0; s < num_super_blocks(); ++s) by_super_block[s] = by_attribute[members(s)[0]];
}

FunctionAnalysis::QueryState& FunctionAnalysis::queries() const {
  if (!queries_) {
    queries_ = std::make_unique<QueryState>();
    queries_->stamp.assign(static_cast<size_t>(num_super_blocks_), 0);
  }
  return *queries_;
}

uint32_t FunctionAnalysis::next_stamp() const {
  QueryState& q = queries();
  if (++q.walk == 0) {
    std::fill(q.stamp.begin(), q.stamp.end(), 0);
    q.walk = 1;
  }
  return q.walk;
}

template <class Visit>
void FunctionAnalysis::walk_ancestors(int32_t super_block, Visit visit) const {
  QueryState& q = queries();
  const uint32_t stamp = q.walk;
  depth_first(
      predecessors_, super_block, q.stack,
      [&](int32_t s, int32_t) {
        if (q.stamp[s] == stamp) return false;
        q.stamp[s] = stamp;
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
  const TreeView pre = pre_, post = post_;
  for (int32_t v : pre.order) {
    int32_t parent = pre.parent[v];
    out.dominators[v] = (counted[v] != 0) + (parent >= 0 ? out.dominators[parent] : 0);
  }
  for (int32_t v : post.order) {
    int32_t parent = post.parent[v];
    out.post_dominators[v] = (counted[v] != 0) + (parent >= 0 ? out.post_dominators[parent] : 0);
  }
}

void FunctionAnalysis::build_path_index() const {
  QueryState& q = queries();
  if (!q.pre_head.empty() || num_attributes() == 0) return;
  // In a heavy-first pre-order a node continues its parent's heavy path
  // exactly when it comes right after it.
  auto index = [](const TreeView& tree, std::vector<int32_t>& head, std::vector<int32_t>& depth) {
    head.resize(tree.parent.size());
    depth.resize(tree.parent.size());
    for (int32_t v : tree.order) {
      int32_t p = tree.parent[v];
      head[v] = p >= 0 && tree.index[v] == tree.index[p] + 1 ? head[p] : v;
      depth[v] = p >= 0 ? depth[p] + 1 : 0;
    }
  };
  index(pre_, q.pre_head, q.pre_depth);
  index(post_, q.post_head, q.post_depth);
}

namespace {
// Climbs heavy paths: the path whose top comes later in the pre-order cannot
// hold the common ancestor, so that node moves above its top.
int32_t common_ancestor(int32_t u, int32_t v, const TreeView& tree, const std::vector<int32_t>& head) {
  while (head[u] != head[v]) {
    if (tree.index[head[u]] > tree.index[head[v]]) {
      u = tree.parent[head[u]];
    } else {
      v = tree.parent[head[v]];
    }
  }
  return tree.index[u] < tree.index[v] ? u : v;
}
}  // namespace

int32_t FunctionAnalysis::common_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, pre_, queries_->pre_head);
}

int32_t FunctionAnalysis::common_post_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, post_, queries_->post_head);
}

// Walks the shorter of x's dominator path and y's post-dominator path and
// tests each node for the other: O(min(depth of x, depth of y)).
int32_t FunctionAnalysis::on_both_paths(int32_t x, int32_t y, std::span<const uint8_t> counted) const {
  const TreeView pre = pre_, post = post_;
  int32_t count = 0;
  if (queries_->pre_depth[x] <= queries_->post_depth[y]) {
    for (int32_t z = x; z >= 0; z = pre.parent[z]) count += counted[z] != 0 && post.contains(z, y);
  } else {
    for (int32_t z = y; z >= 0; z = post.parent[z]) count += counted[z] != 0 && pre.contains(z, x);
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
  size_t bytes = sizeof(*this) + (store_.capacity() + super_block_store_.capacity()) * sizeof(int32_t) +
                 blocks_.capacity() * sizeof(blocks_[0]);
  for (const std::vector<int32_t>& block : blocks_) bytes += block.capacity() * sizeof(int32_t);
  if (queries_) {
    const QueryState& q = *queries_;
    bytes += sizeof(q) + q.stamp.capacity() * sizeof(uint32_t) + q.stack.capacity() * sizeof(q.stack[0]) +
             (q.pre_head.capacity() + q.post_head.capacity() + q.pre_depth.capacity() + q.post_depth.capacity()) *
                 sizeof(int32_t);
  }
  return bytes;
}
