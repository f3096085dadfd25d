// The strongly connected parts of a graph, by one depth-first walk over
// successors (from every node not yet entered, in `table_order`) that closes
// each part as it leaves the part's first-entered node. The walk keeps the
// open nodes in the order entered, and the places of those that may still be
// the first of their part: an edge to an open node drops the places above it
// (a cycle joins them), and leaving the node whose place is on top closes it
// and every open node entered after it. Then the parts are numbered and laid
// out; a part of four or more members is walked backward from its
// first-entered node (predecessors in list order, over its own members),
// where in a smaller one the first step of that walk settles the order.
// Order: members in the order that backward walk reaches them (the first
// member is the node the forward walk entered first); parts numbered by the
// bucket of their first member, parts of one bucket in the reverse of the
// order the walk closed them. That is the numbering and order of the
// two-walk method: a post-order over successors, then backward walks over
// nodes not yet in a part in the reverse of that post-order.
// Cost: O(N + E + buckets): one walk over every node and edge, then one over
// the parts of four or more members and their predecessors; about 6 N
// integers of working memory, the walk's stack (two integers a node)
// included.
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

// `table_order` lists every node once; bucket[v] is not negative.
// Fills `parts`, reusing its arrays' room.
void strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                              std::span<const int32_t> table_order, std::span<const int32_t> bucket, Parts& parts,
                              Scratch& scratch);
Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket);
