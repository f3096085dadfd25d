// Function: one function of one module. Its analysis is kept in compact
// arrays (FunctionAnalysis, built from the validated record): the super
// blocks, weights, pair and ancestor queries and the one-line dumps work on
// them. The object model of the library (blocks and decisions in their
// tables, the flow graph, the super blocks and the super block dominator
// graph) is made from the arrays only when asked for: by read_graph and
// compute_super_blocks (the library's entry points) or by the full dump.
// Orders: blocks, decisions and super blocks in their tables' iteration order
// (id modulo the bucket count, then id); everything else follows the graph
// library's orders, which the analysis reproduces.
// Costs: read O(E log N); weights O(N log N); a pair query O(log N) plus a
// walk along the shorter of two tree paths (after O(N) per coverage state);
// the object model O(N + E).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Block.h"
#include "Decision.h"
#include "weights/Attribute.h"
#include "weights/FunctionAnalysis.h"
#include "weights/FunctionRecord.h"
#include "weights/Input.h"
#include "weights/Status.h"
#include "weights/lib/Arena.h"
#include "weights/lib/CondensedGraph.h"
#include "weights/lib/FlowGraph.h"
#include "weights/lib/HashTable.h"
#include "weights/lib/KeyIndex.h"
#include "weights/lib/global.h"

class Module;

// The largest number of blocks plus decisions one function may declare.
constexpr int64_t kMaxAttributesPerFunction = 100000000;

class Function {
 public:
  Function(Module* owner, int32_t fun_id, int32_t num_block_buckets, int32_t num_decision_buckets,
           int32_t num_super_block_buckets, int32_t num_flow_graph_node_buckets,
           int32_t num_dominator_graph_node_buckets, HashTable<Block>::HashFunction block_hash,
           HashTable<Decision>::HashFunction decision_hash, HashTable<SuperBlock>::HashFunction super_block_hash,
           Graph<Attribute>::NodeHashFunction flow_graph_node_hash,
           Graph<SuperBlock>::NodeHashFunction dominator_graph_node_hash);
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  virtual ~Function();

  bool operator==(const Function& other) const { return id == other.id; }

  // Blocks and decisions.
  Block* create_block(int32_t block_id);
  Block* find_block(int32_t block_id) const { return block_table.find_key(block_id); }
  Block* find_or_create_block(int32_t block_id);
  Decision* create_decision(int32_t decision_id, Block* pSource, Block* pTarget);
  Decision* find_decision(int32_t decision_id) const { return decision_table.find_key(decision_id); }
  void set_position(int32_t first_line, int32_t first_column, int32_t last_line, int32_t last_column);

  // Reads one function record from `in` and analyses it, repairing the flow
  // graph to a single entry and exit when needed; no objects are made. Fails
  // on malformed input, on a block id that names no block, on more than
  // `max_attributes` blocks plus decisions, and on a flow graph the repair
  // cannot fix; nothing is kept then.
  Status read(InputSource& in, bool with_positions, int64_t max_attributes = kMaxAttributesPerFunction);
  // read(), then the blocks, decisions and flow graph as objects.
  Status read_graph(InputSource& in, bool with_positions, int64_t max_attributes = kMaxAttributesPerFunction);

  // The super blocks and the super block dominator graph as objects (the
  // blocks, decisions and flow graph first when they are missing). Requires
  // a function that was read.
  void compute_super_blocks();

  const FunctionAnalysis& analysis() const { return analysis_; }
  int32_t num_super_blocks() const { return analysis_.num_super_blocks(); }

  // Coverage.
  void set_block_covered(int32_t block_id) { mark_block(block_id, 1); }
  void set_block_uncovered(int32_t block_id) { mark_block(block_id, 0); }
  Status set_decision_covered(int32_t decision_id) { return mark_decision(decision_id, 1); }
  Status set_decision_uncovered(int32_t decision_id) { return mark_decision(decision_id, 0); }
  // The same, covered or not by `covered` (1 or 0): what the coverage reader
  // calls for each value, without a branch on it.
  void mark_block(int32_t block_id, int32_t covered) {
    if (!has_flow_objects_ && is_graph_block(block_id)) return set_covered(block_id, covered);
    mark_any_block(block_id, covered);
  }
  Status mark_decision(int32_t decision_id, int32_t covered) {
    if (!has_flow_objects_ && is_decision(decision_id)) {
      set_covered(decision_id, covered);
      return Status::ok();
    }
    return mark_any_decision(decision_id, covered);
  }
  // The same for a run of values as the coverage reader takes them: value i
  // marks block first_block + i covered when above 0, uncovered otherwise,
  // as one mark_block call per value in order would.
  void mark_blocks(int32_t first_block, std::span<const int32_t> values);
  // How many of the ids first_decision, first_decision + 1, ... (at most
  // `most`) are decisions mark_decisions takes in one run: those of the flow
  // graph while no objects are made, none otherwise (mark_decision then).
  int32_t decision_run(int32_t first_decision, int32_t most) const {
    if (has_flow_objects_ || first_decision < analysis_.num_blocks()) return 0;
    return std::clamp(analysis_.num_attributes() - first_decision, 0, most);
  }
  // Marks decisions first_decision, first_decision + 1, ... as mark_decision
  // would; values.size() is within decision_run(first_decision, ...).
  void mark_decisions(int32_t first_decision, std::span<const int32_t> values) {
    WEIGHTS_ASSERT(decision_run(first_decision, static_cast<int32_t>(values.size())) ==
                   static_cast<int32_t>(values.size()));
    mark_run(first_decision, values);
  }
  void reset_coverage();
  // By attribute id, 1 where the coverage says executed: the marks of a
  // function that was read and has not made its objects (blocks only coverage
  // made are not among them).
  std::span<const uint8_t> coverage_marks() const {
    WEIGHTS_ASSERT(!has_flow_objects_);
    return covered_;
  }
  // Hands the analysis over to a caller that needs nothing more of the
  // function but its destruction: nothing else may be asked of it then
  // (the destructor does not touch the analysis).
  FunctionAnalysis take_analysis() { return std::move(analysis_); }

  // Weights.
  // The members of a super block that are not ignored, in member order.
  int32_t find_super_block_attributes(const SuperBlock& super_block, List<Attribute>& out) const;
  int32_t find_super_block_attributes(int32_t super_block_id, std::vector<int32_t>& out) const;
  int32_t count_uncovered(const List<SuperBlock>& super_blocks) const;
  // Every super block's weight from the current coverage marks, O(n log n).
  void compute_super_block_weights();
  // The ids of the super block and its ancestors, in the ancestor order.
  Status find_super_block_ancestors(int32_t super_block_id, std::vector<int32_t>& ancestors) const;
  // The same as objects (compute_super_blocks must have run).
  Status find_super_block_ancestors(int32_t super_block_id, List<SuperBlock>& ancestors);
  Status find_block_pair_weight(int32_t block1_id, int32_t block2_id, int32_t& weight);
  Status find_block_decision_pair_weight(int32_t block_id, int32_t decision_id, int32_t& weight);
  Status find_pair_weight(const Attribute* pAttribute1, const Attribute* pAttribute2, int32_t& weight);

  // Reports.
  OutStream& print(OutStream& os) const;
  OutStream& print_blocks(OutStream& os) const;
  OutStream& print_decisions(OutStream& os) const;
  OutStream& print_super_blocks(OutStream& os) const;
  OutStream& print_control_neighbours(const Attribute& attribute, OutStream& os) const;
  OutStream& print_super_blocks_info(OutStream& os) const;
  OutStream& print_super_blocks_weights(OutStream& os) const;

  // "module M, function F", for messages.
  std::string where() const;

  char* name = nullptr;  // owned; null when the graph info has no positions
  Module* module;        // owner; not owned
  int32_t id;
  int32_t start_line = -1;
  int32_t start_column = -1;
  int32_t end_line = -1;
  int32_t end_column = -1;
  HashTable<Block> block_table;             // the blocks (owned through block_store_)
  HashTable<Decision> decision_table;       // the decisions (owned through decision_store_)
  HashTable<SuperBlock> super_block_table;  // owns its super blocks
  FlowGraph<Attribute> flow_graph;
  CondensedGraph<Attribute> super_block_dominator_graph;
  int32_t NumBlockBuckets;
  int32_t NumDecisionBuckets;
  int32_t NumSuperBlockBuckets;
  int32_t NumFlowGraphNodeBuckets;
  int32_t NumDominatorGraphNodeBuckets;
  HashTable<Block>::HashFunction hash_block;
  HashTable<Decision>::HashFunction hash_decision;
  HashTable<SuperBlock>::HashFunction hash_super_block;
  Graph<Attribute>::NodeHashFunction hash_flow_graph_node;
  Graph<SuperBlock>::NodeHashFunction hash_dominator_graph_node;

 private:
  // A block that only coverage data made: in no flow graph, no super block.
  struct ExtraBlock {
    int32_t id;
    int32_t covered;
  };
  // The blocks, decisions and flow graph as objects, from the record and the
  // analysis (blocks made by coverage after them, in the order they came).
  void build_flow_objects();
  int32_t count_uncovered_members(const SuperBlock& super_block) const;
  // The coverage setters: a block is made when missing; a decision must exist.
  // What the markers do beyond their common case (an attribute of the flow
  // graph and no objects made, marked inline).
  void mark_any_block(int32_t block_id, int32_t covered);
  Status mark_any_decision(int32_t decision_id, int32_t covered);
  // set_covered for attributes first, first + 1, ...: covered where the
  // value is above 0.
  void mark_run(int32_t first, std::span<const int32_t> values);
  void set_covered(int32_t attribute, int32_t covered) {
    covered_[attribute] = covered != 0;
    const uint8_t counted = (covered == 0) & (ignored_[attribute] == 0);
    path_weights_valid_ &= counted_[attribute] == counted;
    counted_[attribute] = counted;
  }
  // The attribute ids of a pair query; the failures name what is missing.
  Status block_or_error(int32_t block_id) const;
  Status block_in_flow_graph(int32_t block_id) const;
  // The failure of a block or decision (`kind`) outside the flow graph.
  Status not_in_flow_graph(const char* kind, int32_t id) const;
  Status decision_or_error(int32_t decision_id) const;
  Status super_block_or_error(int32_t super_block_id) const;
  bool is_graph_block(int32_t block_id) const { return block_id >= 0 && block_id < analysis_.num_blocks(); }
  bool is_decision(int32_t decision_id) const {
    return decision_id >= analysis_.num_blocks() && decision_id < analysis_.num_attributes();
  }
  const ExtraBlock* find_extra_block(int32_t block_id) const {
    return extra_blocks_ ? extra_blocks_->index.find(block_id) : nullptr;
  }
  int32_t pair_weight(int32_t attribute1, int32_t attribute2);
  // visit(s) for every super block id in the super block table's order.
  template <class Visit>
  void for_each_super_block_in_table_order(Visit visit) const;

  // With positions only, for the object model, in one block of its exact
  // size: every attribute's extent (start line, start column, end line, end
  // column, by attribute id), then the decisions' labels in decision order,
  // each ended by a 0.
  std::unique_ptr<int32_t[]> positions_;
  // Copies the record's positions and labels into positions_; the record
  // keeps its lists for the next function.
  void keep_positions(const FunctionRecord& record);
  FunctionAnalysis analysis_;  // the flow graph, trees and super blocks as arrays
  // The weights, then the three marks, in one block: what the coverage and
  // the weights touch of a function lies together.
  std::unique_ptr<int32_t[]> state_;
  std::span<int32_t> weights_;  // by super block id: the stored weight (0 before the first weight dump)
  std::span<uint8_t> covered_;  // by attribute id: 1 while the coverage says executed
  std::span<uint8_t> ignored_;  // by attribute id: 1 when the graph info excludes it
  std::span<uint8_t> counted_;  // by attribute id: 1 while neither covered nor ignored
  struct ExtraBlocks {
    std::deque<ExtraBlock> list;  // in the order coverage made them
    KeyIndex<ExtraBlock> index;   // by id, into the list
  };
  std::unique_ptr<ExtraBlocks> extra_blocks_;  // null until coverage makes the first
  std::unique_ptr<FunctionAnalysis::PathWeights>
      path_weights_;  // of counted_ while path_weights_valid_ (null before the first pair query)
  bool path_weights_valid_ = false;
  bool has_flow_objects_ = true;          // the objects are the function's state: it was never read, or they were made
  bool has_super_block_objects_ = false;  // super_block_table and the dominator graph are filled
  std::vector<Attribute*> attributes_;    // with the objects: by attribute id, the graph's blocks, then its decisions
  Arena<Block> block_store_;              // owns the blocks (block_table lists them)
  Arena<Decision> decision_store_;        // owns the decisions (decision_table lists them)
};

inline OutStream& operator<<(OutStream& os, const Function& function) { return function.print(os); }
