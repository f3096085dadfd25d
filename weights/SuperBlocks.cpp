// Super block computation over arrays.
//
// The result is, node for node and edge for edge, the one the graph library
// gives by building the pre- and post-dominator trees as Tree objects, merging
// them into the block dominator graph, partitioning that graph and condensing
// it (FlowGraph::make_dominator_graph, Graph::make_partitions,
// CondensedGraph::make_condensed_graph); the tests compare the two.
// Here the attributes are numbered by creation index (FlowArrays). Wherever
// the library's result depends on a node table's order, the flow graph's
// node-table order is followed: it is also the node-table order of both
// trees, of the block dominator graph and of the partition forest, since all
// of them hash the same ids the same way and create their nodes in that order.
// Every graph is an array of neighbour lists in the library's set orders:
// - flow graph successors and predecessors in set order;
// - tree children in increasing vertex number (the flow graph's depth-first
//   post-order number, as the dominator trees' vertices are numbered);
// - block dominator graph successors of x: x's dominator tree children, then
//   its post-dominator tree children not already listed; predecessors of y:
//   y's immediate dominator and immediate post-dominator, the one earlier in
//   node-table order first, once when they are the same node;
// - parts grown in reverse post-order of the block dominator graph, members in
//   the order the backward walk reaches them, numbered by the node-table order
//   of their roots (bucket, then creation).
// Cost O(E log N) for the trees and O(N + E) for the rest, no recursion.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "weights/FlowArrays.h"
#include "weights/Function.h"

namespace {

// Immediate dominators (as nodes, -1 at the root) of the graph whose node c
// has the neighbours `next`, all reachable from `root`. Lengauer and Tarjan
// with path compression (the simple LINK), every array indexed by depth-first
// number so that the main loops run through memory in order. Immediate
// dominators are unique, so the result is the one any correct computation
// gives, the balanced one of DominatorTree included; O(E log N).
std::vector<int32_t> immediate_dominators(const Adjacency& next, int32_t root) {
  const int32_t n = static_cast<int32_t>(next.begin.size()) - 1;
  const size_t size = static_cast<size_t>(n) + 1;
  // All per-vertex arrays in one block (one heap call, not a dozen: this runs
  // twice for every function of a module).
  std::vector<int32_t> storage(12 * size + 1 + next.targets.size(), 0);
  int32_t* cursor = storage.data();
  auto take = [&cursor](size_t count) {
    int32_t* block = cursor;
    cursor += count;
    return block;
  };
  int32_t* number = take(size);      // by node: depth-first number, 0 until reached
  int32_t* node_at = take(size);     // by number: the node
  int32_t* parent = take(size);      // by number: the parent's number in the search tree
  int32_t* pred_begin = take(size + 1);
  int32_t* fill = take(size);
  int32_t* preds = take(next.targets.size());
  int32_t* semi = take(size);
  int32_t* label = take(size);
  int32_t* ancestor = take(size);
  int32_t* dom = take(size);
  int32_t* bucket_head = take(size);
  int32_t* bucket_next = take(size);

  // Depth-first numbers 1..n.
  {
    int32_t count = 0;
    std::vector<std::pair<int32_t, int32_t>> stack;  // (node, next neighbour position)
    stack.reserve(std::min<size_t>(static_cast<size_t>(n), 4096));
    number[root] = ++count;
    node_at[count] = root;
    stack.emplace_back(root, next.first(root));
    while (!stack.empty()) {
      auto& [c, position] = stack.back();
      if (position == next.last(c)) {
        stack.pop_back();
        continue;
      }
      int32_t w = next.targets[position++];
      if (number[w] != 0) continue;
      number[w] = ++count;
      node_at[count] = w;
      parent[count] = number[c];
      stack.emplace_back(w, next.first(w));
    }
    WEIGHTS_ASSERT(count == n);
  }
  // Predecessors by depth-first number.
  for (int32_t c = 0; c < n; ++c) {
    for (int32_t i = next.first(c); i < next.last(c); ++i) ++pred_begin[number[next.targets[i]] + 1];
  }
  for (size_t k = 1; k <= size; ++k) pred_begin[k] += pred_begin[k - 1];
  std::copy(pred_begin, pred_begin + size, fill);
  for (int32_t k = 1; k <= n; ++k) {
    int32_t c = node_at[k];
    for (int32_t i = next.first(c); i < next.last(c); ++i) preds[fill[number[next.targets[i]]]++] = k;
  }

  for (int32_t k = 0; k <= n; ++k) semi[k] = label[k] = k;
  std::vector<int32_t> chain;
  auto eval = [&](int32_t v) {
    if (ancestor[v] == 0) return v;
    // Compress the path to the forest root, deepest first.
    int32_t x = v;
    while (ancestor[ancestor[x]] != 0) {
      chain.push_back(x);
      x = ancestor[x];
    }
    while (!chain.empty()) {
      int32_t y = chain.back();
      chain.pop_back();
      int32_t a = ancestor[y];
      if (semi[label[a]] < semi[label[y]]) label[y] = label[a];
      ancestor[y] = ancestor[a];
    }
    return label[v];
  };
  for (int32_t w = n; w >= 2; --w) {
    for (int32_t i = pred_begin[w]; i < pred_begin[w + 1]; ++i) {
      int32_t u = eval(preds[i]);
      if (semi[u] < semi[w]) semi[w] = semi[u];
    }
    bucket_next[w] = bucket_head[semi[w]];
    bucket_head[semi[w]] = w;
    int32_t p = parent[w];
    ancestor[w] = p;
    for (int32_t v = bucket_head[p]; v != 0; v = bucket_next[v]) {
      int32_t u = eval(v);
      dom[v] = semi[u] < semi[v] ? u : p;
    }
    bucket_head[p] = 0;
  }
  std::vector<int32_t> result(static_cast<size_t>(n), -1);
  for (int32_t w = 2; w <= n; ++w) {
    if (dom[w] != semi[w]) dom[w] = dom[dom[w]];
    result[node_at[w]] = node_at[dom[w]];
  }
  return result;
}

// Children lists of a tree given by parents, children in increasing vertex number.
Adjacency tree_children(const std::vector<int32_t>& parent, const std::vector<int32_t>& node_of) {
  const int32_t n = static_cast<int32_t>(parent.size());
  Adjacency children;
  children.begin.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t c = 0; c < n; ++c) {
    if (parent[c] >= 0) ++children.begin[parent[c] + 1];
  }
  for (int32_t c = 0; c < n; ++c) children.begin[c + 1] += children.begin[c];
  children.targets.resize(static_cast<size_t>(children.begin[n]));
  std::vector<int32_t> fill(children.begin.begin(), children.begin.end() - 1);
  for (int32_t k = 1; k <= n; ++k) {
    int32_t c = node_of[k];
    if (parent[c] >= 0) children.targets[fill[parent[c]]++] = c;
  }
  return children;
}

// Pre-order of the tree below `root` (children in list order) with, for each
// index i, the end (exclusive) of the subtree of order[i].
void tree_pre_order(const Adjacency& children, int32_t root, std::vector<int32_t>& order, std::vector<int32_t>& end) {
  const size_t n = children.begin.size() - 1;
  order.clear();
  order.reserve(n);
  end.assign(n, 0);
  std::vector<std::pair<int32_t, int32_t>> stack;  // (index in order, next child slot)
  stack.reserve(std::min<size_t>(n, 4096));
  order.push_back(root);
  stack.emplace_back(0, children.first(root));
  while (!stack.empty()) {
    auto& [index, next] = stack.back();
    int32_t c = order[index];
    if (next < children.last(c)) {
      int32_t child = children.targets[next++];
      int32_t child_index = static_cast<int32_t>(order.size());
      order.push_back(child);
      stack.emplace_back(child_index, children.first(child));
      continue;
    }
    end[index] = static_cast<int32_t>(order.size());
    stack.pop_back();
  }
}

}  // namespace

void Function::compute_super_blocks() {
  if (!flow_arrays_) {
    flow_arrays_ = std::make_unique<FlowArrays>(FlowArrays::capture(flow_graph));
    WEIGHTS_ASSERT(flow_arrays_->verifies() == true);
  }
  FlowArrays flow = std::move(*flow_arrays_);
  flow_arrays_.reset();
  const int32_t n = flow.n;
  const std::vector<int32_t>& table_order = flow.order;

  // Vertex numbers: the flow graph's depth-first post-order.
  std::vector<int32_t> vertex_of(static_cast<size_t>(n)), node_of(static_cast<size_t>(n) + 1);
  {
    std::vector<int32_t> finished = post_order(flow.successors, table_order);
    for (int32_t k = 1; k <= n; ++k) {
      node_of[k] = finished[k - 1];
      vertex_of[finished[k - 1]] = k;
    }
  }
  const int32_t entry = flow.entry();
  const int32_t exit = flow.exit();
  WEIGHTS_CHECK(entry >= 0, "num_roots > 0");
  WEIGHTS_CHECK(exit >= 0, "num_leaves > 0");

  DominatorWeights::Trees trees;
  trees.pre_parent = immediate_dominators(flow.successors, entry);
  trees.post_parent = immediate_dominators(flow.predecessors, exit);
  flow.successors = Adjacency();
  flow.predecessors = Adjacency();
  Adjacency pre_children = tree_children(trees.pre_parent, node_of);
  Adjacency post_children = tree_children(trees.post_parent, node_of);
  vertex_of = std::vector<int32_t>();
  node_of = std::vector<int32_t>();

  // The block dominator graph.
  const std::vector<int32_t>& pre_parent = trees.pre_parent;
  const std::vector<int32_t>& post_parent = trees.post_parent;
  Adjacency dominance = make_adjacency(
      n,
      [&](int32_t c) {
        int32_t count = pre_children.degree(c);
        for (int32_t i = post_children.first(c); i < post_children.last(c); ++i) {
          if (pre_parent[post_children.targets[i]] != c) ++count;
        }
        return count;
      },
      [&](int32_t c, int32_t* out) {
        for (int32_t i = pre_children.first(c); i < pre_children.last(c); ++i) *out++ = pre_children.targets[i];
        for (int32_t i = post_children.first(c); i < post_children.last(c); ++i) {
          int32_t child = post_children.targets[i];
          if (pre_parent[child] != c) *out++ = child;
        }
      });

  // Its strongly connected parts, numbered as the super blocks are: each
  // node's predecessors are its immediate dominator and post-dominator, the
  // one earlier in node-table order first, once when they are the same.
  Adjacency dominance_predecessors = make_adjacency(
      n, [&](int32_t c) { return (pre_parent[c] >= 0) + (post_parent[c] >= 0 && post_parent[c] != pre_parent[c]); },
      [&](int32_t c, int32_t* out) {
        int32_t a = pre_parent[c], b = post_parent[c];
        if (a < 0 || (b >= 0 && flow.rank[b] < flow.rank[a])) std::swap(a, b);
        if (a >= 0) *out++ = a;
        if (b >= 0 && b != a) *out++ = b;
      });
  Parts parts = find_parts(dominance, dominance_predecessors, table_order, flow.bucket, flow_graph.num_node_buckets);
  dominance_predecessors = Adjacency();
  const int32_t num_parts = parts.count();
  const std::vector<int32_t>& part = parts.part;

  // Super blocks: part k is super block k, its members in part order.
  std::vector<SuperBlock*> super_block_of_part(static_cast<size_t>(num_parts));
  first_member_.assign(static_cast<size_t>(num_parts), 0);
  super_block_table.clear();
  super_block_table.reserve(0, static_cast<size_t>(num_parts));
  for (int32_t super_block_id = 0; super_block_id < num_parts; ++super_block_id) {
    SuperBlock* pSuperBlock = new SuperBlock(super_block_id);
    WEIGHTS_CHECK(pSuperBlock != nullptr, "pPartition = new GraphPartition<Type>(partition_id)");
    for (int32_t i = parts.begin[super_block_id]; i < parts.begin[super_block_id + 1]; ++i) {
      pSuperBlock->items.append(flow.items[parts.members[i]]);
    }
    first_member_[super_block_id] = parts.first_member(super_block_id);
    super_block_of_part[super_block_id] = pSuperBlock;
    super_block_table.insert(pSuperBlock);
  }
  parts.members = std::vector<int32_t>();
  for (int32_t c = 0; c < n; ++c) flow.items[c]->set_partition_handle(super_block_of_part[part[c]]);

  // The super block dominator graph: the condensed block dominator graph,
  // edges met in the block dominator graph's node-table order.
  if (super_block_dominator_graph.num_edges() > 0) {
    report_error("CondensedGraph::make_condensed_graph() : condensed graph already constructed!",
                 standard_output());
  }
  // Nodes in the table's order (the ids are distinct: each is added once);
  // node_of_part and the parts' places in that order let the edge lists be
  // filled node after node, in memory order.
  super_block_dominator_graph.reserve_nodes(0, static_cast<size_t>(num_parts));
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    pSuperBlock->condensed_node = super_block_dominator_graph.add_node(pSuperBlock);
  }
  std::vector<GraphNode<SuperBlock>*> node_of_part(static_cast<size_t>(num_parts));
  std::vector<int32_t> node_place(static_cast<size_t>(num_parts));  // by part: creation index of its node
  for (int32_t t = 0; t < num_parts; ++t) {
    node_of_part[t] = super_block_of_part[t]->condensed_node;
    node_place[t] = super_block_dominator_graph.index_of_node(node_of_part[t]);
  }
  super_block_of_part = std::vector<SuperBlock*>();
  {
    // The edges between parts in the order they are met; each node set gets
    // its neighbours in that order, once each (what add_edge's membership
    // tests would give, without them).
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t c : table_order) {
      for (int32_t i = dominance.first(c); i < dominance.last(c); ++i) {
        int32_t d = dominance.targets[i];
        if (part[c] != part[d]) edges.emplace_back(part[c], part[d]);
      }
    }
    dominance = Adjacency();
    parts.part = std::vector<int32_t>();
    // Groups the edges by the owner of the set (stable: scan order kept inside
    // a group), owners in their nodes' memory order, and appends each other
    // end once.
    auto link_sets = [&](bool by_source) {
      auto owner_of = [&](const std::pair<int32_t, int32_t>& e) { return by_source ? e.first : e.second; };
      std::vector<int32_t> start(static_cast<size_t>(num_parts) + 1, 0);
      for (const auto& e : edges) ++start[node_place[owner_of(e)] + 1];
      for (int32_t k = 0; k < num_parts; ++k) start[k + 1] += start[k];
      std::vector<int32_t> grouped(edges.size());
      for (int32_t e = 0; e < static_cast<int32_t>(edges.size()); ++e) {
        grouped[start[node_place[owner_of(edges[e])]]++] = e;
      }
      std::vector<int32_t> listed(static_cast<size_t>(num_parts), -1);  // listed[x] == owner: x is in owner's set
      for (int32_t e : grouped) {
        int32_t owner = owner_of(edges[e]);
        int32_t other = by_source ? edges[e].second : edges[e].first;
        if (listed[other] == owner) continue;
        listed[other] = owner;
        GraphNode<SuperBlock>* pOwner = node_of_part[owner];
        (by_source ? pOwner->successors : pOwner->predecessors).append(node_of_part[other]);
      }
    };
    link_sets(true);
    link_sets(false);
  }

  // What the weights need: both trees in pre-order.
  trees.items = std::move(flow.items);
  tree_pre_order(pre_children, entry, trees.pre_order, trees.pre_end);
  std::vector<int32_t> post_end_by_index;
  tree_pre_order(post_children, exit, trees.post_order, post_end_by_index);
  trees.post_index.assign(static_cast<size_t>(n), 0);
  trees.post_end.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    trees.post_index[trees.post_order[i]] = i;
    trees.post_end[trees.post_order[i]] = post_end_by_index[i];
  }
  dominator_weights_ = DominatorWeights(std::move(trees));
  ancestor_stamp_.assign(static_cast<size_t>(num_parts), 0);
}
