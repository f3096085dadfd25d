// The strongly connected parts of a graph, by two depth-first walks (Kosaraju):
// a post-order over successors from every node in `table_order`, then, in the
// reverse of that post-order, a backward walk (predecessors in list order)
// from every node not yet in a part, over nodes not yet in a part.
// Order: members in the order their backward walk reaches them (the first
// member is the walk's start); parts numbered by the bucket of their first
// member, parts of one bucket in the order the walks made them.
// Cost: O(N + E + buckets); about 6 N integers of working memory, the walks'
// stacks (two integers a node each) included.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

struct Parts {
  std::vector<int32_t> part;     // by node: its part
  std::vector<int32_t> members;  // the members of part 0, then of part 1, ...
  std::vector<int32_t> begin;    // part k: members[begin[k], begin[k+1])

  int32_t count() const { return static_cast<int32_t>(begin.size()) - 1; }
  int32_t first_member(int32_t k) const { return members[begin[k]]; }
  std::span<const int32_t> members_of(int32_t k) const {
    return {members.data() + begin[k], static_cast<size_t>(begin[k + 1] - begin[k])};
  }
};

// `table_order` lists every node once; bucket[v] lies in 0..num_buckets-1.
// Fills `parts`, reusing its arrays' room.
void strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                              std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                              int32_t num_buckets, Parts& parts, Scratch& scratch);
Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                               int32_t num_buckets);
