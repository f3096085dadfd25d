// From a compiler's model of a function (blocks and arcs, some arcs counted,
// lines per block) to the tool's model (blocks, decisions and plain edges,
// each block or decision covered or not), with the source information the
// text forms cannot hold: the file table, each function's file, every line of
// every block, and each decision's line, meaning and target line.
//
// Numbering: block b of the notes file is block b here; decision k (in the
// order decisions are made: notes arc order) has the id num_blocks + k. Every
// step is linear in the size of the function (labels: expected linear, through
// hash sets); nothing recurses.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GcovReader.h"
#include "weights/Status.h"

namespace gcov {

// A place in the graph info: line 0 means "no line" (see GcovSource.h for
// which lines a position may name). Columns are 0 but for a function's own.
struct Position {
  int32_t start_line = 0;
  int32_t start_column = 0;
  int32_t end_line = 0;
  int32_t end_column = 0;
};

// A line of a source file. `file` indexes Module::files; line 0: none.
struct SourceLine {
  int32_t file = 0;
  int32_t line = 0;
  bool operator==(const SourceLine&) const = default;
};

// What a decision means to a person. A branch is a block with two or more
// arcs out that are not fake; each such arc is one decision of one kind:
enum class DecisionKind : uint8_t {
  Taken,        // a two-way branch (if, loop test, &&, ||, ?:): the arm that jumps
  Fallthrough,  // ... the arm that falls through to the next block; after a call
                // that has a Throw arm: the call returned
  Throw,        // the call that ends the block threw: the arm to its exception handler
  Case,         // an arm of a branch with three or more arms (a switch), known by its target
  Arm,          // an arm of a two-way branch that the file does not tell apart (Clang
                // marks no fall-through arc), known by its target
};

// The word a label uses for a kind: "taken", "fallthrough", "throw", "case", "to".
const char* kind_word(DecisionKind kind);

struct GraphDecision {
  int32_t source = 0;
  int32_t target = 0;
  Position position;
  std::string label;  // one word, unique within the function, e.g. L12:taken
  size_t arc = 0;     // index of its arc in NotesFunction::arcs
  DecisionKind kind = DecisionKind::Arm;
  SourceLine line;         // where gcov shows the branch; line 0: the source block has no line
  SourceLine target_line;  // the first line of the target block; line 0: none
};

struct FunctionGraph {
  std::string name;          // one word: the notes name through escape_word
  std::string display_name;  // for people: demangled when possible, else the notes name (any byte but NUL)
  int32_t file = 0;          // index into Module::files: the file that defines the function
                             // (its header for a function defined in a header)
  bool artificial = false;   // made by the compiler (implicit constructors and the like; GCC marks them)
  Position position;
  int32_t num_blocks = 0;
  std::vector<Position> blocks;                      // block ids 0 .. num_blocks-1
  std::vector<std::vector<SourceLine>> block_lines;  // by block id: every line listed for it, any file, notes order
  std::vector<GraphDecision> decisions;              // ids num_blocks, num_blocks+1, ...
  std::vector<std::pair<int32_t, int32_t>> edges;    // plain block-to-block edges
  size_t num_added_edges = 0;  // how many of `edges` (at the end) were added to reach the entry or the exit
};

// Values of one function's coverage record: > 0 covered (an execution count,
// capped at 2147483647), 0 not covered.
struct FunctionCoverage {
  std::vector<int32_t> blocks;
  std::vector<int32_t> decisions;
};

// The graph of one notes function (see the numbering above), without source
// information: a block with two or more out-arcs that are not fake is a
// branch and each such arc is a decision; every other arc, fake ones
// included, is a plain edge (self-loops dropped, repeats written once).
// Blocks the exit cannot be reached from get an edge to the exit, blocks the
// entry cannot reach get an edge from the entry (sinks and sources first,
// then ascending), so every block lies on a path from entry to exit.
FunctionGraph map_graph(const NotesFunction& f);

// map_graph, then the names (escape_word, the demangler's display name) and
// the source information of GcovSource.h, for a function `f` of `notes`.
class Demangler;
FunctionGraph map_function(const NotesFunction& f, const Notes& notes, Demangler& demangler);

// Flow conservation: fills in the counts of the tree arcs of `arc_counts`
// (one per arc of `f`, counted arcs given), treating the entry and exit as
// joined by an uncounted arc from exit to entry. Worklist over blocks, O(blocks
// + arcs). False when some count cannot be derived (the tree arcs do not form
// a spanning tree). Arithmetic wraps modulo 2^64; inconsistent data can give
// values of 2^63 or more, which the coverage reads as 0.
bool solve_arc_counts(const NotesFunction& f, std::vector<uint64_t>& arc_counts);

// Coverage values from the arc counts of every arc of `f` (after solving):
// a decision's value is its arc's count, a block's value the larger of the
// sums over its in-arcs and its out-arcs.
FunctionCoverage map_coverage(const NotesFunction& f, const FunctionGraph& graph,
                              const std::vector<uint64_t>& arc_counts);

// Everything not covered.
FunctionCoverage zero_coverage(const FunctionGraph& graph);

// A converted module.
struct Module {
  std::vector<std::string> files;  // source file names as the notes file gives them (Notes::files)
  std::string cwd;                 // the compilation directory (relative names are relative to it); may be empty
  std::vector<FunctionGraph> functions;
  std::vector<FunctionCoverage> coverage;  // all 0 without data
};

// Maps every function of `notes` in file order; with `counts` (from
// read_data) solves and maps the coverage, otherwise everything is 0.
// `notes_name` (as given) names the notes file in messages; running out of
// memory is a failure too.
Status build_module(const Notes& notes, const std::vector<FunctionCounts>* counts, const std::string& notes_name,
                    Module& module);

}  // namespace gcov
