/*
 * Captures a flow graph of attributes as index arrays and runs the bulk graph work over them.
 * capture numbers the nodes by creation index, stores the successor and predecessor lists as
 * offset arrays, and derives the node-table order with a stable counting sort on bucket. verifies,
 * entry and exit read only those arrays. post_order and find_parts yield the strongly connected
 * parts, numbered by bucket. connect_entry_exit_over_arrays combines the captured arrays with
 * find_parts and adds its repair edges to the graph itself; the arrays are not updated, so they
 * describe the graph as it was at capture.
 */
#include "weights/FlowArrays.h"

#include <algorithm>
#include <utility>

namespace {
// Marks every node reachable from `start` along `next`; returns how many.
int32_t count_reachable(const Adjacency& next, int32_t start, int32_t n) {
  // seen is indexed by node number, so start and every target must lie in 0..n-1.
  std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
  std::vector<int32_t> stack{start};
  seen[start] = 1;
  // The start counts itself; from node 0 of the chain 0→1→2 the result is 3.
  int32_t reached = 1;
  while (!stack.empty()) {
    int32_t v = stack.back();
    stack.pop_back();
    for (int32_t i = next.first(v); i < next.last(v); ++i) {
      int32_t w = next.targets[i];
      if (!seen[w]) {
        seen[w] = 1;
        ++reached;
        stack.push_back(w);
      }
    }
  }
  return reached;
}
}  // namespace

FlowArrays FlowArrays::capture(const FlowGraph<Attribute>& graph) {
  using Node = GraphNode<Attribute>;
  FlowArrays a;
  a.n = graph.num_nodes();
  const size_t n = static_cast<size_t>(a.n);
  a.nodes.resize(n);
  a.items.resize(n);
  a.bucket.resize(n);
  // The begin arrays are prefix offsets: entry 0 stays 0, and each node's list is closed by
  // writing begin[c + 1] once its targets have been pushed.
  a.successors.begin.assign(n + 1, 0);
  a.predecessors.begin.assign(n + 1, 0);
  a.successors.targets.reserve(n);
  a.predecessors.targets.reserve(n);
  // One pass in creation order fills every array in order.
  size_t c = 0;
  graph.for_each_node_in_creation_order([&](const Node* pNode) {
    // The node pointers are kept non-const in the arrays so that later steps can change the nodes
    // through them.
    a.nodes[c] = const_cast<Node*>(pNode);
    a.items[c] = pNode->item;
    a.bucket[c] = graph.node_hash(pNode);
    for (ListNode<Node>* link = pNode->successors.head; link != nullptr; link = link->next) {
      a.successors.targets.push_back(graph.index_of_node(link->item));
    }
    for (ListNode<Node>* link = pNode->predecessors.head; link != nullptr; link = link->next) {
      a.predecessors.targets.push_back(graph.index_of_node(link->item));
    }
    a.successors.begin[c + 1] = static_cast<int32_t>(a.successors.targets.size());
    a.predecessors.begin[c + 1] = static_cast<int32_t>(a.predecessors.targets.size());
    ++c;
  });
  // Node-table order: by bucket, and inside a bucket by insertion, which is
  // creation order.
  std::vector<int32_t> start(static_cast<size_t>(graph.num_node_buckets) + 1, 0);
  // This is a stable counting sort: counts go to start[b + 1], prefix sums turn them into first
  // places, and nodes are placed in increasing creation index. With buckets 2, 0, 2 for nodes 0,
  // 1, 2 and 3 buckets, start becomes [0,1,1,3], order is [1,0,2] and rank is [1,0,2].
  for (size_t c = 0; c < n; ++c) ++start[static_cast<size_t>(a.bucket[c]) + 1];
  for (int32_t b = 0; b < graph.num_node_buckets; ++b) start[b + 1] += start[b];
  a.order.resize(n);
  a.rank.resize(n);
  for (size_t c = 0; c < n; ++c) {
    int32_t p = start[a.bucket[c]]++;
    a.order[p] = static_cast<int32_t>(c);
    a.rank[c] = p;
  }
  return a;
}

int32_t FlowArrays::entry() const {
  // Scanning in table order makes the first root in the table win when there are several; -1 means
  // no node lacks predecessors, or n is 0.
  for (int32_t p = 0; p < n; ++p) {
    if (predecessors.degree(order[p]) == 0) return order[p];
  }
  return -1;
}

int32_t FlowArrays::exit() const {
  for (int32_t p = 0; p < n; ++p) {
    if (successors.degree(order[p]) == 0) return order[p];
  }
  return -1;
}

bool FlowArrays::verifies() const {
  int32_t roots = 0, leaves = 0;
  for (int32_t c = 0; c < n; ++c) {
    roots += predecessors.degree(c) == 0;
    leaves += successors.degree(c) == 0;
  }
  // Testing for exactly one root and one leaf first guarantees that entry() and exit() return real
  // nodes before count_reachable indexes seen with them.
  if (roots != 1 || leaves != 1) return false;
  if (count_reachable(successors, entry(), n) != n) return false;
  // The exit must reach every node, which is checked by walking the predecessor lists backward
  // from it.
  return count_reachable(predecessors, exit(), n) == n;
}

std::vector<int32_t> post_order(const Adjacency& graph, const std::vector<int32_t>& starts) {
  // seen is sized by starts, so starts must list every node, as the table order does.
  const size_t n = starts.size();
  std::vector<int32_t> finished;
  finished.reserve(n);
  std::vector<uint8_t> seen(n, 0);
  std::vector<std::pair<int32_t, int32_t>> stack;  // (node, next neighbour position)
  stack.reserve(std::min<size_t>(n, 4096));
  for (int32_t start : starts) {
    if (seen[start]) continue;
    seen[start] = 1;
    // An explicit stack of (node, next neighbour position) replaces recursion, so deep graphs do
    // not use up the call stack.
    stack.emplace_back(start, graph.first(start));
    while (!stack.empty()) {
      // The binding is taken again on every pass because emplace_back can move the stack's
      // storage; next is advanced before any push, so the stale reference is never used.
      auto& [v, next] = stack.back();
      if (next < graph.last(v)) {
        int32_t w = graph.targets[next++];
        if (!seen[w]) {
          seen[w] = 1;
          stack.emplace_back(w, graph.first(w));
        }
        continue;
      }
      // A node is finished only after all of its neighbours have been tried, which gives the
      // post-order.
      finished.push_back(v);
      stack.pop_back();
    }
  }
  return finished;
}

Parts find_parts(const Adjacency& successors, const Adjacency& predecessors, const std::vector<int32_t>& table_order,
                 const std::vector<int32_t>& bucket, int32_t num_buckets) {
  const size_t n = table_order.size();
  // Grow the parts in the order the walks make them.
  std::vector<int32_t> part(n, -1), members, begin{0};
  members.reserve(n);
  {
    std::vector<int32_t> finished = post_order(successors, table_order);
    std::vector<std::pair<int32_t, int32_t>> stack;  // (node, next predecessor position)
    stack.reserve(std::min<size_t>(n, 4096));
    // Walking backward in reverse finishing order, each walk claims exactly the unclaimed nodes
    // that can reach its start, which is one strongly connected part.
    for (auto r = finished.rbegin(); r != finished.rend(); ++r) {
      if (part[*r] >= 0) continue;
      int32_t t = static_cast<int32_t>(begin.size()) - 1;
      part[*r] = t;
      members.push_back(*r);
      stack.emplace_back(*r, predecessors.first(*r));
      while (!stack.empty()) {
        auto& [c, next] = stack.back();
        if (next == predecessors.last(c)) {
          stack.pop_back();
          continue;
        }
        int32_t q = predecessors.targets[next++];
        if (part[q] < 0) {
          part[q] = t;
          members.push_back(q);
          stack.emplace_back(q, predecessors.first(q));
        }
      }
      begin.push_back(static_cast<int32_t>(members.size()));
    }
  }
  // Number them by the bucket of their first member, stable.
  const int32_t count = static_cast<int32_t>(begin.size()) - 1;
  std::vector<int32_t> start(static_cast<size_t>(num_buckets) + 1, 0);
  // The same stable counting sort as in capture, here keyed on the bucket of each part's first
  // member: first-member buckets 1, 0, 1 with 2 buckets give id_of = [1,0,2].
  for (int32_t t = 0; t < count; ++t) ++start[bucket[members[begin[t]]] + 1];
  for (int32_t b = 0; b < num_buckets; ++b) start[b + 1] += start[b];
  std::vector<int32_t> id_of(static_cast<size_t>(count));
  for (int32_t t = 0; t < count; ++t) id_of[t] = start[bucket[members[begin[t]]]]++;
  Parts parts;
  parts.begin.assign(static_cast<size_t>(count) + 1, 0);
  // Sizes placed at new id + 1 become offsets after the prefix sums; each part's members are then
  // copied as one block, so the order inside a part is unchanged.
  for (int32_t t = 0; t < count; ++t) parts.begin[id_of[t] + 1] = begin[t + 1] - begin[t];
  for (int32_t k = 0; k < count; ++k) parts.begin[k + 1] += parts.begin[k];
  parts.members.resize(members.size());
  for (int32_t t = 0; t < count; ++t) {
    std::copy(members.begin() + begin[t], members.begin() + begin[t + 1], parts.members.begin() + parts.begin[id_of[t]]);
  }
  for (size_t c = 0; c < n; ++c) part[c] = id_of[part[c]];
  parts.part = std::move(part);
  return parts;
}

bool connect_entry_exit_over_arrays(FlowGraph<Attribute>& graph, const FlowArrays& arrays,
                                    int32_t num_partition_buckets,
                                    HashTable<GraphPartition<Attribute>>::HashFunction partition_hash,
                                    int32_t num_condensed_buckets,
                                    Graph<GraphPartition<Attribute>>::NodeHashFunction condensed_hash) {
  Parts parts = find_parts(arrays.successors, arrays.predecessors, arrays.order, arrays.bucket,
                           graph.num_node_buckets);
  const int32_t count = parts.count();
  // Which parts have an edge in from, or out to, another part.
  std::vector<uint8_t> entered(static_cast<size_t>(count), 0), left(static_cast<size_t>(count), 0);
  // A part reached by an edge from another part is no root of the condensed graph, and a part with
  // an edge out to another part is no leaf.
  for (int32_t c = 0; c < arrays.n; ++c) {
    for (int32_t i = arrays.successors.first(c); i < arrays.successors.last(c); ++i) {
      int32_t d = arrays.successors.targets[i];
      if (parts.part[c] != parts.part[d]) left[parts.part[c]] = entered[parts.part[d]] = 1;
    }
  }
  // The condensed graph's node-table order: nodes made in the partition
  // table's order, then kept by their own bucket. The buckets come from the
  // hash functions themselves, applied to stand-ins with the part's id.
  auto stable_by_bucket = [](const std::vector<int32_t>& order, const std::vector<int32_t>& bucket,
                             int32_t num_buckets) {
    std::vector<int32_t> start(static_cast<size_t>(num_buckets) + 1, 0);
    for (int32_t k : order) ++start[bucket[k] + 1];
    for (int32_t b = 0; b < num_buckets; ++b) start[b + 1] += start[b];
    std::vector<int32_t> sorted(order.size());
    for (int32_t k : order) sorted[start[bucket[k]]++] = k;
    return sorted;
  };
  std::vector<int32_t> partition_bucket(static_cast<size_t>(count)), condensed_bucket(static_cast<size_t>(count));
  std::vector<int32_t> by_id(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    GraphPartition<Attribute> stand_in(k);
    GraphNode<GraphPartition<Attribute>> node_stand_in(&stand_in);
    partition_bucket[k] = partition_hash(&stand_in);
    condensed_bucket[k] = condensed_hash(&node_stand_in);
    // The buckets must lie in range, or the counting sorts below would index past start.
    WEIGHTS_ASSERT(0 <= partition_bucket[k] && partition_bucket[k] < num_partition_buckets);
    WEIGHTS_ASSERT(0 <= condensed_bucket[k] && condensed_bucket[k] < num_condensed_buckets);
    by_id[k] = k;
  }
  // Sorting first by partition bucket and then stably by condensed bucket leaves condensed-bucket
  // ties in partition-table order.
  std::vector<int32_t> condensed_order = stable_by_bucket(
      stable_by_bucket(by_id, partition_bucket, num_partition_buckets), condensed_bucket, num_condensed_buckets);

  auto add_edge = [&](int32_t from, int32_t to) { graph.add_edge(arrays.items[from], arrays.items[to]); };
  int32_t root_parts = 0, leaf_parts = 0;
  for (int32_t k = 0; k < count; ++k) {
    root_parts += !entered[k];
    leaf_parts += !left[k];
  }
  const int32_t entry = arrays.entry();
  bool entry_edges = false;
  // A node without predecessors cannot share a cycle, so the entry is alone in its part; comparing
  // first members therefore skips exactly the entry's own part.
  if (root_parts > 1) {
    if (entry < 0) return false;
    for (int32_t k : condensed_order) {
      if (entered[k] || parts.first_member(k) == entry) continue;
      add_edge(entry, parts.first_member(k));
      entry_edges = true;
    }
  }
  if (leaf_parts > 1) {
    // The exit as it is now: the entry is no leaf once it has edges.
    int32_t exit = -1;
    // The captured degrees do not include the new edges, and only the entry has gained successors,
    // so it is excluded once entry edges were added.
    for (int32_t c : arrays.order) {
      if (arrays.successors.degree(c) == 0 && !(entry_edges && c == entry)) {
        exit = c;
        break;
      }
    }
    // Any entry edges already added stay in the graph when this returns false.
    if (exit < 0) return false;
    for (int32_t k : condensed_order) {
      // A node without successors is likewise alone in its part, so the exit's own part is the one
      // skipped here.
      if (left[k] || parts.first_member(k) == exit) continue;
      add_edge(parts.first_member(k), exit);
    }
  }
  return true;
}
