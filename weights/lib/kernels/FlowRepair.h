// The flow graph test and its repair over arrays.
// A flow graph passes when it has exactly one node without predecessors (the
// entry), one without successors (the exit), every node reachable from the
// entry and the exit reachable from every node; entry and exit are the first
// such nodes in the graph's table order. The repair adds an edge from the
// entry to the first member of every other root part of the condensed graph
// when there are several root parts, then an edge from the first member of
// every other leaf part to the exit (looked up after the entry edges).
// Order: parts as strongly_connected_parts numbers them; the added edges go
// part by part in the condensed graph's table order (parts made in the order
// of a partition table, then kept by their own bucket in the condensed
// graph's node table; RepairTables gives a part's bucket in each).
// Cost: the test O(N + E); the repair O(N + E + buckets).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

// The first node of `table_order` whose list in `lists` is empty; -1 when none.
int32_t first_without(const Adjacency& lists, std::span<const int32_t> table_order);

// Exactly one node without predecessors and one without successors; when so,
// they are `root` and `leaf` (each the first such node in any order). O(N).
bool has_one_root_and_one_leaf(const Adjacency& successors, const Adjacency& predecessors, int32_t& root,
                               int32_t& leaf);

// One root and one leaf, every node reached from the root and the leaf
// reached from every node. O(N + E).
bool is_single_entry_exit(const Adjacency& successors, const Adjacency& predecessors);

// The shape of the tables the repair's order follows.
struct RepairTables {
  std::span<const int32_t> bucket;  // by node: its bucket in the graph's table
  int32_t num_partition_buckets;
  std::function<int32_t(int32_t)> partition_bucket;  // part number -> its bucket in the partition table
  int32_t num_condensed_buckets;
  std::function<int32_t(int32_t)> condensed_bucket;  // part number -> its bucket in the condensed graph
};

// Appends the repair's edges to `added`, in the order they are to be added.
// False when the repair cannot apply: several root parts but no root node
// (nothing added), or several leaf parts but no leaf node (the entry's edges
// are added all the same). Whether the repaired graph passes is the caller's
// test.
bool repair_edges(const Adjacency& successors, const Adjacency& predecessors, std::span<const int32_t> table_order,
                  const RepairTables& tables, std::vector<std::pair<int32_t, int32_t>>& added);
