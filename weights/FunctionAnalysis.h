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
  std::span<const int32_t> members(int32_t super_block) const { return list(members_, super_block); }
  // The super block dominator graph.
  std::span<const int32_t> successors(int32_t super_block) const { return list(successors_, super_block); }
  std::span<const int32_t> predecessors(int32_t super_block) const { return list(predecessors_, super_block); }
  // The repaired flow graph over attribute ids.
  std::span<const int32_t> flow_successors(int32_t attribute) const { return list(flow_successors_, attribute); }
  std::span<const int32_t> flow_predecessors(int32_t attribute) const { return list(flow_predecessors_, attribute); }
  int32_t entry() const { return entry_; }
  int32_t exit() const { return exit_; }

  // counted[a] != 0: attribute a is neither covered nor ignored (one entry
  // per attribute). by_super_block[s]: the counted attributes of s and of all
  // its ancestors. O(N log N).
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
  // The same, computing the path weights first: O(N) more.
  int32_t pair_weight(int32_t attribute1, int32_t attribute2, std::span<const uint8_t> counted) const;

  size_t memory_bytes() const;

 private:
  // The arrays below point into blocks the analysis owns. A small function's
  // attribute arrays share one block, store_, allocated once at its exact
  // size (a module of many small functions then costs few allocations and
  // headers); a large function keeps each array's own block (moving it in
  // costs no copy and no second copy at the peak). The super block lists
  // share super_block_store_.
  static constexpr int32_t kPackedAttributes = 1 << 16;  // functions below this size are packed
  bool packs() const { return num_attributes_ < kPackedAttributes; }
  // Keeps `values` (emptied) and returns where they now are.
  const int32_t* keep(std::vector<int32_t>& values);
  std::span<const int32_t> list(const AdjacencyView& lists, int32_t v) const { return lists[v]; }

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
  std::vector<int32_t> store_;
  std::vector<std::vector<int32_t>> blocks_;
  std::vector<int32_t> super_block_store_;
  AdjacencyView flow_successors_, flow_predecessors_;  // by attribute
  TreeView pre_, post_;                                // the dominator and post-dominator trees over attributes
  const int32_t* super_block_of_ = nullptr;            // by attribute
  AdjacencyView members_;                              // by super block
  AdjacencyView successors_, predecessors_;            // the super block dominator graph

  // What the queries keep between calls, made by the first that needs it.
  struct QueryState {
    std::vector<uint32_t> stamp;  // by super block: the stamp of the latest walk that reached it
    uint32_t walk = 0;
    WalkStack stack;
    // The path index: by attribute, the top of its heavy path and its depth in each tree.
    std::vector<int32_t> pre_head, post_head, pre_depth, post_depth;
  };
  QueryState& queries() const;
  mutable std::unique_ptr<QueryState> queries_;
};
