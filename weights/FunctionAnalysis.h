// FunctionAnalysis: the analysis of one function over compact arrays, built
// from its validated record: the repaired flow graph, both dominator trees,
// the super blocks and the super block dominator graph. Everything sbweigh
// prints about a function is derived from it; the object model (Function's
// tables and graphs) is built from it, never the other way round.
//
// Ids: attributes 0..num_attributes()-1 are the blocks, then the decisions
// (the record's numbering); super blocks 0..num_super_blocks()-1 are the
// tool's super block ids.
// Orders (the tool's): flow lists in the order their edges were first added
// (each decision's two edges in record order, the plain edges, then the
// repair's edges); members in the order the partition walk reached them;
// super block graph lists in the order the block dominator graph's edges
// are met in table order, each neighbour once; ancestors in depth-first
// pre-order along predecessor lists, the super block first.
// Costs: build O(E log N); weights O(N log N); ancestors O(answer and the
// answer's lists); pair_weight O(log N) plus a path walk (see there).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "weights/FunctionRecord.h"
#include "weights/Status.h"
#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/DepthFirst.h"
#include "weights/lib/kernels/Weights.h"

class FunctionAnalysis {
 public:
  // Repairs the flow graph, builds both trees, the super blocks and their
  // graph. Fails with an input error (the message without a location) when
  // the graph cannot be brought to a single entry and a single exit.
  static Status build(const FunctionRecord& record, FunctionAnalysis& result);

  int32_t num_blocks() const { return num_blocks_; }
  int32_t num_attributes() const { return num_attributes_; }
  int32_t num_super_blocks() const { return num_super_blocks_; }
  int32_t super_block_of(int32_t attribute) const { return super_block_of_[attribute]; }
  // Attribute ids, ignored ones included.
  std::span<const int32_t> members(int32_t super_block) const { return members_[super_block]; }
  // The super block dominator graph, made by the first call that needs it (O(N + E)).
  std::span<const int32_t> successors(int32_t super_block) const { return super_block_graph().successors[super_block]; }
  std::span<const int32_t> predecessors(int32_t super_block) const {
    return super_block_graph().predecessors[super_block];
  }
  // The repaired flow graph over attribute ids, made by the first call that
  // needs it (O(N + E)).
  std::span<const int32_t> flow_successors(int32_t attribute) const { return flow_lists().flow_successors[attribute]; }
  std::span<const int32_t> flow_predecessors(int32_t attribute) const {
    return flow_lists().flow_predecessors[attribute];
  }
  int32_t entry() const { return entry_; }
  int32_t exit() const { return exit_; }

  // counted[a] != 0: attribute a is neither covered nor ignored (one entry
  // per attribute). by_super_block[s]: the counted attributes of s and of all
  // its ancestors (a span has one entry per super block; a vector is sized).
  // O(N log N).
  void weights(std::span<const uint8_t> counted, std::span<int32_t> by_super_block) const;
  void weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const;
  // `super_block` and every super block from which it can be reached.
  void ancestors(int32_t super_block, std::vector<int32_t>& out) const;
  // What the pair weights need of one coverage state: the counted
  // attributes on each tree's path from the root down to every attribute.
  struct PathWeights {
    std::vector<int32_t> dominators;       // by attribute: counted attributes that dominate it
    std::vector<int32_t> post_dominators;  // by attribute: counted attributes that post-dominate it
  };
  void path_weights(std::span<const uint8_t> counted, PathWeights& out) const;  // O(N)
  // The counted attributes in the union of the two attributes' super blocks'
  // ancestor sets. With the path weights of `counted`: O(log N + the shorter
  // of the two tree paths met, see pair_weight in the source); the first
  // call builds the path index (O(N), kept).
  int32_t pair_weight(int32_t attribute1, int32_t attribute2, std::span<const uint8_t> counted,
                      const PathWeights& paths) const;

  // The probe plan (weights/lib/kernels/ProbePlan.h, where it is proved):
  // by super block, the attribute that must carry a probe, -1 for none.
  // O(N + E).
  std::vector<int32_t> probe_plan() const;
  // How many attributes the dominator rule would instrument. O(N + E).
  int32_t count_dominator_rule_probes() const;
  // covered[a] = 1 for every attribute a run covered in which the probes on
  // `fired` fired. O(N).
  void expand_probes(std::span<const int32_t> fired, std::vector<uint8_t>& covered) const;

 private:
  // What the analysis keeps lies in two blocks, each allocated once at its
  // exact size: edges_, the flow graph's edges as read (each decision's
  // source, then each one's target, then the plain edges' sources and their
  // targets), and store_, both trees, super_block_of_ and the members.

  // Marks the unmarked ancestors of `super_block` with the current stamp and
  // calls visit(s) for each, in the ancestor order.
  template <class Visit>
  void walk_ancestors(int32_t super_block, Visit visit) const;
  uint32_t next_stamp() const;
  // The nearest common ancestor in the dominator tree (pre) or the
  // post-dominator tree, by heavy paths: O(log N).
  int32_t common_dominator(int32_t u, int32_t v) const;
  int32_t common_post_dominator(int32_t u, int32_t v) const;
  // Counted attributes that dominate x and post-dominate y.
  int32_t on_both_paths(int32_t x, int32_t y, std::span<const uint8_t> counted) const;
  void build_path_index() const;

  int32_t num_blocks_ = 0;
  int32_t num_attributes_ = 0;
  int32_t num_super_blocks_ = 0;
  int32_t entry_ = -1;
  int32_t exit_ = -1;
  std::unique_ptr<int32_t[]> edges_;
  std::unique_ptr<int32_t[]> store_;
  size_t store_size_ = 0;              // integers in store_
  std::vector<int32_t> member_begin_;  // by super block: where its members start (one more entry)
  int32_t num_plain_edges_ = 0;
  std::vector<std::pair<int32_t, int32_t>> added_edges_;  // the repair's, in the order added
  TreeView pre_, post_;  // the dominator and post-dominator trees over attributes: parents and orders only
  const int32_t* super_block_of_ = nullptr;  // by attribute
  AdjacencyView members_;                    // by super block

  // What the queries keep between calls, made by the first that needs it.
  struct QueryState {
    std::vector<uint32_t> stamp;  // by super block: the stamp of the latest walk that reached it
    uint32_t walk = 0;
    WalkStack stack;
    // Both trees with their places (index and end, made from the kept
    // parents and orders into `places`), for the queries that need them.
    std::vector<int32_t> places;
    TreeView pre, post;
    // The path index: by attribute, the top of its heavy path and its depth in each tree.
    std::vector<int32_t> pre_head, post_head, pre_depth, post_depth;
    bool has_flow_lists = false;  // the flow lists below are made
    Adjacency flow_successors, flow_predecessors;
    bool has_graph = false;  // the super block dominator graph below is made
    Adjacency successors, predecessors;
  };
  QueryState& queries() const;
  // Both trees with their places, made into `room` (4 N integers).
  void with_places(std::span<int32_t> room, TreeView& pre, TreeView& post) const;
  // The same kept in the query state, made by the first call.
  const QueryState& trees() const;
  const QueryState& flow_lists() const;
  const QueryState& super_block_graph() const;
  // The flow graph's lists from the kept edges and the repair's.
  void make_flow_lists(Adjacency& successors, Adjacency& predecessors, Scratch& scratch) const;
  mutable std::unique_ptr<QueryState> queries_;
};
