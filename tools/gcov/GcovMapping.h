// From GCC's model of a function (blocks and arcs, some arcs counted) to the
// tool's model (blocks, decisions and plain edges, each block or decision
// covered or not), and the two text forms of the result: the module graph
// info with positions and the module coverage info.
//
// Numbering: block b of the notes file is block b here; decision k (in the
// order decisions are made: notes arc order) has the id num_blocks + k. Both
// texts list blocks, then decisions, in that order. Every step is linear in
// the size of the function; nothing recurses.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GcovReader.h"

namespace gcov {

// Longest word (function name) the graph reader takes.
inline constexpr size_t MaxWordLength = 1023;

struct Position {
  int32_t start_line = 0;
  int32_t start_column = 0;  // 0: not known (the notes file has no columns for lines)
  int32_t end_line = 0;
  int32_t end_column = 0;
};

struct GraphDecision {
  int32_t source = 0;
  int32_t target = 0;
  Position position;
  std::string label;  // one word, e.g. L12:taken
  size_t arc = 0;     // index of its arc in NotesFunction::arcs
};

struct FunctionGraph {
  std::string name;  // one word: white space and control characters became '_'
  Position position;
  int32_t num_blocks = 0;
  std::vector<Position> blocks;            // block ids 0 .. num_blocks-1
  std::vector<GraphDecision> decisions;    // ids num_blocks, num_blocks+1, ...
  std::vector<std::pair<int32_t, int32_t>> edges;  // plain block-to-block edges
  size_t num_added_edges = 0;  // how many of `edges` (at the end) were added to reach the entry or the exit
};

// Values of one function's coverage record: > 0 covered (an execution count,
// capped at 2147483647), 0 not covered.
struct FunctionCoverage {
  std::vector<int32_t> blocks;
  std::vector<int32_t> decisions;
};

// A name as one word: white space and control characters become '_', an
// empty name becomes "_", and the result is cut to MaxWordLength bytes.
std::string sanitize_word(const std::string &text);

// The graph of one notes function (see the numbering above): a block with two
// or more out-arcs that are not fake is a branch and each such arc is a
// decision; every other arc, fake ones included, is a plain edge (self-loops
// dropped). Blocks the exit cannot be reached from get an edge to the exit,
// blocks the entry cannot reach get an edge from the entry (sinks and sources
// first, then ascending), so every block lies on a path from entry to exit.
FunctionGraph map_function(const NotesFunction &f);

// Flow conservation: fills in the counts of the tree arcs of `arc_counts`
// (one per arc of `f`, counted arcs given), treating the entry and exit as
// joined by an uncounted arc from exit to entry. Worklist over blocks, O(blocks
// + arcs). False when some count cannot be derived (the tree arcs do not form
// a spanning tree). Arithmetic wraps modulo 2^64; inconsistent data can give
// values of 2^63 or more, which the coverage reads as 0.
bool solve_arc_counts(const NotesFunction &f, std::vector<uint64_t> &arc_counts);

// Coverage values from the arc counts of every arc of `f` (after solving):
// a decision's value is its arc's count, a block's value the larger of the
// sums over its in-arcs and its out-arcs.
FunctionCoverage map_coverage(const NotesFunction &f, const FunctionGraph &graph,
                              const std::vector<uint64_t> &arc_counts);

// Everything not covered.
FunctionCoverage zero_coverage(const FunctionGraph &graph);

// The module graph info with positions (flag 1), one function per record.
std::string format_graph_info(int32_t module_id, const std::vector<FunctionGraph> &functions);

// The module coverage info, one record per function in the same order.
std::string format_coverage_info(int32_t module_id, const std::vector<FunctionCoverage> &functions);

// A converted module.
struct Module {
  std::vector<FunctionGraph> functions;
  std::vector<FunctionCoverage> coverage;  // all 0 without data
};

// Maps every function of `notes` in file order; with `counts` (from
// read_data) solves and maps the coverage, otherwise everything is 0.
Status build_module(const Notes &notes, const std::vector<FunctionCounts> *counts, const std::string &notes_name,
                    Module &module);

}  // namespace gcov
