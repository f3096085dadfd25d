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

// Builds neighbour lists from per-node counts and a filler, in node order:
// count(v) gives v's number of neighbours, fill(v, out) writes them.
template <class Count, class Fill>
Adjacency make_adjacency(int32_t n, Count count, Fill fill) {
  Adjacency a;
  a.begin.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t v = 0; v < n; ++v) a.begin[v + 1] = a.begin[v] + count(v);
  a.targets.resize(static_cast<size_t>(a.begin[n]));
  for (int32_t v = 0; v < n; ++v) fill(v, a.targets.data() + a.begin[v]);
  return a;
}

// Depth-first post-order over `graph`, walks started from every unvisited
// node in the order `starts` lists them, neighbours in list order (the order
// of Graph::number_nodes). O(N + E).
std::vector<int32_t> post_order(const Adjacency& graph, const std::vector<int32_t>& starts);

// The strongly connected parts of a graph, as Graph::make_partitions finds
// them: backward walks (predecessors in list order) from every node not yet
// in a part, in the reverse of post_order(successors, table_order); members
// in the order the walk reaches them; parts numbered by the table order of
// their first member (bucket[first], then the order the walks made them).
// O(N + E + buckets).
struct Parts {
  std::vector<int32_t> part;     // by node: its part
  std::vector<int32_t> members;  // the members of part 0, then of part 1, ...
  std::vector<int32_t> begin;    // part k: members[begin[k], begin[k+1])

  int32_t count() const { return static_cast<int32_t>(begin.size()) - 1; }
  int32_t first_member(int32_t k) const { return members[begin[k]]; }
};
Parts find_parts(const Adjacency& successors, const Adjacency& predecessors, const std::vector<int32_t>& table_order,
                 const std::vector<int32_t>& bucket, int32_t num_buckets);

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

// The repair of FlowGraph::connect_entry_exit over the graph's arrays: the
// same edges, added to `graph` in the same order (from the entry to the first
// member of every other root part of the condensed graph when there are
// several; then from the first member of every other leaf part to the exit,
// the exit looked up after the entry edges were added). The parts and their
// order are those of the library's temporary partition table and condensed
// graph with the bucket counts and hash functions given. Returns false when
// the repair cannot apply (several root parts but no root node, or several
// leaf parts but no leaf node); whether the graph then verifies is the
// caller's test. O(N + E + buckets), against the library's object graphs.
bool connect_entry_exit_over_arrays(FlowGraph<Attribute>& graph, const FlowArrays& arrays,
                                    int32_t num_partition_buckets,
                                    HashTable<GraphPartition<Attribute>>::HashFunction partition_hash,
                                    int32_t num_condensed_buckets,
                                    Graph<GraphPartition<Attribute>>::NodeHashFunction condensed_hash);
