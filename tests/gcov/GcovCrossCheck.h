// The converter checked against the compilers' own readers of the same files:
// gcov's JSON form (gcov -j -t -b, for GCC's files) and llvm-cov's text form
// (llvm-cov gcov -b -c -t, for Clang's). Both sides are brought to the same
// shape, line by line (executed or not, the branches shown on it with their
// counts) and function by function (runs, blocks, blocks executed), and
// compared. Every difference either falls under a rule of the reference
// reader, described where it is detected with the reason the converter is
// right, or counts as unexplained.
//
// Used by the tests on the project's samples and by bench/gcov-sqlite on a
// large code base. Linear in the size of both inputs (plus map lookups).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GcovMapping.h"
#include "GcovReader.h"
#include "weights/Status.h"

namespace crosscheck {

struct Branch {
  uint64_t count = 0;
  bool fallthrough = false;  // gcov only
  bool thrown = false;       // gcov only: the arc to an exception handler
  bool operator<(const Branch& o) const {
    return std::tie(count, fallthrough, thrown) < std::tie(o.count, o.fallthrough, o.thrown);
  }
  bool operator==(const Branch& o) const = default;
};

// The rules of the reference readers under which they differ from the
// conversion, and the conversion is right (README.md gives an example of
// each). The first three are gcov's (GCC's files), the last llvm-cov's.
enum Rule {
  // gcov counts a line on which blocks end (their largest line of a run of
  // lines of one file) by the arcs entering those blocks from blocks that do
  // not end there, not by the blocks that merely pass through it. A goto
  // label whose fall-through block never ran reads as not executed although
  // the block the label starts ran; so does, at -O2, a line of inlined code
  // on which a copy that never ran ends.
  EntriesOfEndingBlocks,
  // gcov takes a function's last block for its exit block (the exit block
  // came last in older layouts; block 1 is the exit now): it leaves the last
  // block out of its line's entries and its branches unshown, and counts the
  // exit block instead of it among the blocks executed.
  LastBlockAsExit,
  // gcov leaves out the functions the notes file marks artificial (implicit
  // constructors and destructors), and the lines only they hold; they are
  // code that runs, so the conversion keeps them (FunctionGraph::artificial).
  ArtificialFunctions,
  // llvm-cov shows a block's arcs on its last line once for every time that
  // line is listed for the block; the conversion has each arc once.
  RepeatedLastLine,
  NumRules
};

struct Line {
  bool executed = false;
  std::vector<Branch> branches;  // sorted
  // The conversion's side only: what gcov's rules make of the same blocks;
  // [r]: with the rules 0 to r applied.
  bool exists_by_rule[NumRules] = {};
  bool executed_by_rule[NumRules] = {};
  std::vector<Branch> branches_by_rule[NumRules];
};

struct Function {
  int32_t start_line = 0;
  uint64_t runs = 0;
  int32_t blocks = -1;                   // without entry and exit; -1: not given
  int32_t blocks_executed = -1;          // -1: not given
  int32_t percent_executed = -1;         // llvm-cov gives a percentage only
  int32_t blocks_executed_by_rule = -1;  // the conversion's side: with LastBlockAsExit
  bool artificial = false;               // the conversion's side
};

// One side of the comparison.
struct Coverage {
  std::map<std::pair<std::string, int32_t>, Line> lines;  // (file, line)
  std::map<std::string, Function> functions;              // by name as in the notes file
  bool flags = true;                                      // branches carry fall-through and throw marks
};

// The readers' outputs read into one side. Counts above 2147483647 read as
// 2147483647, the largest value the conversion writes.

// gcov -j -t -b output: one JSON document per data file (several may follow
// each other).
Status read_gcov_json(const std::string& text, Coverage& out);

// llvm-cov gcov -b -c -t output: the annotated sources one after another.
Status read_llvm_cov(const std::string& text, Coverage& out);

// The converter's side for one converted object (`counts`: as read from its
// data file): a line is executed when a block that holds it ran. Branches go
// where the reference reader puts them: gcov shows a branch block's arcs on
// the largest line of each run of lines of one file that it holds, llvm-cov
// on the last line listed. `misplaced` counts decisions whose `line` is not
// one of those. The *_by_rule fields apply gcov's rules (Rule), one more at
// each index, to the same blocks.
Coverage from_module(const gcov::Notes& notes, const std::vector<gcov::FunctionCounts>& counts,
                     const gcov::Module& module, size_t& misplaced);

struct Figures {
  size_t lines = 0, executed = 0, unexecuted = 0;  // lines both sides have, by the reference's verdict
  size_t branch_lines = 0, arcs = 0, taken = 0;    // lines with branches on both, their arcs
  size_t functions = 0, functions_run = 0;
};

struct Difference {
  std::string kind;  // what differs
  std::string rule;  // the reference's rule that explains it; empty: unexplained
  size_t count = 0;
  std::string example;  // the first case met
};

struct Report {
  Figures figures;
  std::vector<Difference> differences;
  size_t unexplained() const;
  std::string text() const;
};

// Compares the two sides.
Report compare(const Coverage& ours, const Coverage& reference);

// The graph info's positions and labels, checked: positions within their
// function's lines (line 0 meaning none), labels unique within a function.
struct Placement {
  size_t blocks = 0, blocks_placed = 0, decisions = 0, decisions_placed = 0;
  size_t outside = 0;          // positions outside their function's lines
  size_t repeated_labels = 0;  // labels met before in their function
  int32_t longest_block = 0;   // lines of the longest block position
  std::string example;         // the first fault met
  std::string text() const;
};
Placement check_placement(const gcov::Module& module);

// Lines inside the position of a block that ran which the reference shows as
// not run (the first found in `example`). The issue before positions were
// runs: a block's range covered lines of other blocks.
size_t unrun_lines_in_run_positions(const gcov::Module& module, const Coverage& reference, std::string& example);

}  // namespace crosscheck
