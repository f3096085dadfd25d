// The analysis of one function as the report uses it: its super blocks with
// their members, the super block dominator graph's ancestor sets, and every
// super block's weight for a given set of counted attributes. Every use of the
// model by the report goes through this file.
//
// Built today over the model's Function, from graph info text read with the
// model's own readers, so the super blocks, their ids and member orders are
// exactly what `sbweigh` computes for the same text.
// Cost: reading and building are O(E log N) per function; weights() is
// O(N log N); ancestors() is linear in the ancestors' edges.
//
// Attribute ids are the model's: blocks 0 .. num_blocks-1, then decision i of
// the record with the id num_blocks + i.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "weights/Input.h"
#include "weights/Status.h"

class Attribute;
class Function;

namespace report {

// A source position; -1 everywhere when the input has none.
struct Position {
  int32_t start_line = -1;
  int32_t start_column = -1;
  int32_t end_line = -1;
  int32_t end_column = -1;
};

// One function as the graph info describes it (its plain edges are not kept:
// the report does not need them).
struct FunctionRecord {
  std::string name;                       // empty without positions
  Position position;                      // the function's start and end
  int32_t num_blocks = 0;                 // blocks 0 .. num_blocks-1
  std::vector<Position> block_positions;  // empty without positions, else one per block
  struct Decision {
    int32_t source = 0;
    int32_t target = 0;
    bool ignored = false;
    Position position;
    std::string label;  // empty without positions
  };
  std::vector<Decision> decisions;                  // decision i has the id num_blocks + i
  std::vector<int32_t> ignored_blocks;
};

struct ModuleAnalysis;

class Analysis {
 public:
  Analysis();
  ~Analysis();
  Analysis(Analysis&&) noexcept;
  Analysis& operator=(Analysis&&) noexcept;

  int32_t num_blocks() const { return num_blocks_; }
  int32_t num_attributes() const { return static_cast<int32_t>(super_block_of_.size()); }
  int32_t num_super_blocks() const { return static_cast<int32_t>(member_begin_.size()) - 1; }
  // The super block holding `attribute`.
  int32_t super_block_of(int32_t attribute) const { return super_block_of_[attribute]; }
  // Attribute ids in the model's member order, ignored ones included.
  std::span<const int32_t> members(int32_t super_block) const {
    return {members_.data() + member_begin_[super_block],
            static_cast<size_t>(member_begin_[super_block + 1] - member_begin_[super_block])};
  }
  // counted[a] == 1: attribute a is neither covered nor excluded. Fills the
  // weight of every super block: the counted attributes among its members
  // and those of all its ancestors. O(N log N).
  void weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const;
  // The super block and all its ancestors, the super block first.
  void ancestors(int32_t super_block, std::vector<int32_t>& out) const;

 private:
  friend Status analyse_graph_module(InputSource&, InputSource*, bool, ModuleAnalysis&);
  std::shared_ptr<void> owner_;  // keeps the model's objects alive
  Function* function_ = nullptr;
  int32_t num_blocks_ = 0;
  std::vector<Attribute*> attributes_;  // by attribute id
  std::vector<int32_t> super_block_of_;
  std::vector<int32_t> members_;       // members of super block 0, then 1, ...
  std::vector<int32_t> member_begin_;  // super block s: members_[member_begin_[s] .. member_begin_[s+1])
};

// One module of graph info with its coverage, read and analysed.
struct ModuleAnalysis {
  int32_t module_id = 0;
  std::vector<FunctionRecord> records;         // by function id
  std::vector<std::vector<uint8_t>> covered;   // covered[f][a]: 1 when attribute a of function f is covered
  std::vector<Analysis> analyses;              // by function id
};

// Reads one module of graph info from `graph` and, when `coverage` is not
// null, the matching coverage info, and analyses every function; `records`
// false leaves the records and covered marks empty (the caller has them).
// Fails on anything the model's readers refuse, with their message.
Status analyse_graph_module(InputSource& graph, InputSource* coverage, bool records, ModuleAnalysis& result);

}  // namespace report
