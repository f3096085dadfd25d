// FunctionRecord: one function's record of the graph info, as read and
// validated: every block id names a block of the record (0..num_blocks-1),
// num_blocks >= 1 and blocks plus decisions within the limit the reader was
// given. Positions are there only when the module carries them.
// read_function_record reads one (Readers.cpp, beside the module readers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "weights/Input.h"
#include "weights/Status.h"

// From this many blocks plus decisions on, a function's record and the
// working arrays of its analysis are given back at once rather than kept
// for the next function.
constexpr int32_t kLargeRecord = 1 << 16;

// A source extent; -1 everywhere when the graph info has no positions.
struct Position {
  int32_t start_line = -1;
  int32_t start_column = -1;
  int32_t end_line = -1;
  int32_t end_column = -1;
};

// The decisions' labels, one text after the other in one string: a label
// costs its length and one offset rather than a string object each.
class LabelList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  void push_back(std::string_view label) {
    text_.append(label);
    ends_.push_back(text_.size());
  }
  // Every label's text, one after the other.
  std::string_view text() const { return text_; }
  // Room for `count` labels' offsets (their text grows as it comes).
  void reserve(size_t count) { ends_.reserve(count); }
  void clear() {
    text_.clear();
    ends_.clear();
  }

 private:
  std::string text_;
  std::vector<size_t> ends_;  // [i]: where label i ends in text_
};

struct FunctionRecord {
  struct Decision {
    int32_t source = 0;  // block ids
    int32_t target = 0;
    bool ignored = false;
  };

  std::string name;                                // empty without positions
  Position position;                               // all -1 without positions
  int32_t num_blocks = 0;                          // blocks 0 .. num_blocks-1
  std::vector<Position> block_positions;           // empty without positions, else one per block
  std::vector<Decision> decisions;                 // decision i has the id num_blocks + i
  std::vector<Position> decision_positions;        // empty without positions, else one per decision
  LabelList decision_labels;                       // empty without positions, else one per decision
  std::vector<std::pair<int32_t, int32_t>> edges;  // plain block-to-block edges, in record order
  std::vector<int32_t> ignored_blocks;             // in record order (repeats possible)

  bool with_positions() const { return !block_positions.empty(); }
  // Empties the record, keeping the room its lists have.
  void clear() {
    name.clear();
    position = Position();
    num_blocks = 0;
    block_positions.clear();
    decisions.clear();
    decision_positions.clear();
    decision_labels.clear();
    edges.clear();
    ignored_blocks.clear();
  }
  int32_t num_attributes() const { return num_blocks + static_cast<int32_t>(decisions.size()); }
};

// Reads the record of function `function_id` of module `module_id` from `in`. Fails on malformed input, on a block id
// that names no block, on more than `max_attributes` blocks plus decisions
// and on a record without blocks; a count allocates nothing ahead of its data.
Status read_function_record(InputSource& in, bool with_positions, int64_t max_attributes, int32_t module_id,
                            int32_t function_id, FunctionRecord& record);
