#include "weights/lib/kernels/FlowRepair.h"

#include "weights/lib/kernels/DepthFirst.h"
#include "weights/lib/kernels/StrongParts.h"

int32_t first_without(const Adjacency& lists, std::span<const int32_t> table_order) {
  for (int32_t v : table_order) {
    if (lists.degree(v) == 0) return v;
  }
  return -1;
}

bool has_one_root_and_one_leaf(const Adjacency& successors, const Adjacency& predecessors, int32_t& root,
                               int32_t& leaf) {
  const int32_t n = successors.size();
  const int32_t *in = predecessors.begin.data(), *out = successors.begin.data();
  // One loop without branches: the count of each, and the sum of their
  // numbers (unsigned: it may wrap when there are many), which is the node
  // itself when there is one.
  int32_t roots = 0, leaves = 0;
  uint32_t root_sum = 0, leaf_sum = 0;
  for (int32_t v = 0; v < n; ++v) {
    const int32_t is_root = in[v] == in[v + 1], is_leaf = out[v] == out[v + 1];
    roots += is_root;
    leaves += is_leaf;
    root_sum += static_cast<uint32_t>(v & -is_root);
    leaf_sum += static_cast<uint32_t>(v & -is_leaf);
  }
  if (roots != 1 || leaves != 1) return false;
  root = static_cast<int32_t>(root_sum);
  leaf = static_cast<int32_t>(leaf_sum);
  return true;
}

bool is_single_entry_exit(const Adjacency& successors, const Adjacency& predecessors) {
  const int32_t n = successors.size();
  int32_t entry = -1, exit = -1;
  if (!has_one_root_and_one_leaf(successors, predecessors, entry, exit)) return false;
  return count_reachable(successors, entry) == n && count_reachable(predecessors, exit) == n;
}

bool repair_edges(const Adjacency& successors, const Adjacency& predecessors, std::span<const int32_t> table_order,
                  const RepairTables& tables, std::vector<std::pair<int32_t, int32_t>>& added) {
  const int32_t n = successors.size();
  Parts parts = strongly_connected_parts(successors, predecessors, table_order, tables.bucket);
  const int32_t count = parts.count();
  // Which parts have an edge in from, or out to, another part.
  std::vector<uint8_t> entered(static_cast<size_t>(count), 0), left(static_cast<size_t>(count), 0);
  for (int32_t v = 0; v < n; ++v) {
    for (int32_t w : successors[v]) {
      if (parts.part[v] != parts.part[w]) left[parts.part[v]] = entered[parts.part[w]] = 1;
    }
  }
  // The condensed graph's table order: parts in the partition table's order,
  // then kept by their own bucket.
  Adjacency by_partition_bucket = group_by_key(
      tables.num_partition_buckets, static_cast<size_t>(count),
      [&](size_t k) { return tables.partition_bucket(static_cast<int32_t>(k)); },
      [](size_t k) { return static_cast<int32_t>(k); });
  const std::vector<int32_t>& partition_order = by_partition_bucket.targets;
  Adjacency by_condensed_bucket = group_by_key(
      tables.num_condensed_buckets, static_cast<size_t>(count),
      [&](size_t i) { return tables.condensed_bucket(partition_order[i]); },
      [&](size_t i) { return partition_order[i]; });
  const std::vector<int32_t>& condensed_order = by_condensed_bucket.targets;

  int32_t root_parts = 0, leaf_parts = 0;
  for (int32_t k = 0; k < count; ++k) {
    root_parts += !entered[k];
    leaf_parts += !left[k];
  }
  const int32_t entry = first_without(predecessors, table_order);
  bool entry_edges = false;
  if (root_parts > 1) {
    if (entry < 0) return false;
    for (int32_t k : condensed_order) {
      if (entered[k] || parts.first_member(k) == entry) continue;
      added.emplace_back(entry, parts.first_member(k));
      entry_edges = true;
    }
  }
  if (leaf_parts > 1) {
    // The exit as it is now: the entry is no leaf once it has edges.
    int32_t exit = -1;
    for (int32_t v : table_order) {
      if (successors.degree(v) == 0 && !(entry_edges && v == entry)) {
        exit = v;
        break;
      }
    }
    if (exit < 0) return false;
    for (int32_t k : condensed_order) {
      if (left[k] || parts.first_member(k) == exit) continue;
      added.emplace_back(parts.first_member(k), exit);
    }
  }
  return true;
}
