#include "weights/FlowArrays.h"

namespace {
// Marks every node reachable from `start` along `next`; returns how many.
int32_t count_reachable(const Adjacency& next, int32_t start, int32_t n) {
  std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
  std::vector<int32_t> stack{start};
  seen[start] = 1;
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
  a.successors.begin.assign(n + 1, 0);
  a.predecessors.begin.assign(n + 1, 0);
  a.successors.targets.reserve(n);
  a.predecessors.targets.reserve(n);
  // One pass in creation order fills every array in order.
  size_t c = 0;
  graph.for_each_node_in_creation_order([&](const Node* pNode) {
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
  if (roots != 1 || leaves != 1) return false;
  if (count_reachable(successors, entry(), n) != n) return false;
  return count_reachable(predecessors, exit(), n) == n;
}
