// FlowArrays: a flow graph of attributes captured as arrays, for the bulk
// computations (verification, dominator trees, super blocks) that would
// otherwise chase pointers through node objects in hash-table order.
// Nodes are numbered by creation index (memory order); `order` lists them in
// the graph's node-table order and `rank` gives each node's place in it, so
// every result that depends on the table order can still follow it.
// Adjacency lists keep the set orders. Capture is one pass over the nodes and
// edges, O(N + E); verifies() is O(N + E).
#pragma once

#include <cstdint>
#include <vector>

#include "weights/Attribute.h"
#include "weights/lib/FlowGraph.h"

// Neighbour lists in one array: the neighbours of v are at [begin[v], begin[v+1]).
struct Adjacency {
  std::vector<int32_t> begin;
  std::vector<int32_t> targets;

  int32_t first(int32_t v) const { return begin[v]; }
  int32_t last(int32_t v) const { return begin[v + 1]; }
  int32_t degree(int32_t v) const { return begin[v + 1] - begin[v]; }
};

struct FlowArrays {
  // The nodes of `graph`, their successor and predecessor sets, the
  // node-table order and each node's bucket.
  static FlowArrays capture(const FlowGraph<Attribute>& graph);

  // The test of FlowGraph::verify_flow_graph: exactly one node without
  // predecessors and one without successors, every node reachable from the
  // first and reaching the second.
  bool verifies() const;

  // The first node without predecessors (successors) in node-table order; -1 when none.
  int32_t entry() const;
  int32_t exit() const;

  int32_t n = 0;
  std::vector<GraphNode<Attribute>*> nodes;  // by creation index
  std::vector<Attribute*> items;             // the nodes' items, by creation index
  Adjacency successors;                      // by creation index, set order
  Adjacency predecessors;
  std::vector<int32_t> order;   // order[p]: creation index of the p-th node in node-table order
  std::vector<int32_t> rank;    // rank[c]: place of node c in node-table order
  std::vector<int32_t> bucket;  // bucket[c]: node c's bucket in the node table
};
