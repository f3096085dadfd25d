// Report: what the report says, apart from how it is shown: coverage now and
// after the plan, every function and file with its coverage, every source
// line's state, the heaviest super block and the branches on it, and the
// plan's steps with where to aim. The renderers (TextReport.cpp,
// JsonReport.cpp, HtmlReport.cpp) only format it.
// Orders: functions and files in the program's order; steps by rank; a step's
// aims by file (the function's own first) and line, a branch before the lines
// it shares a line with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Plan.h"
#include "Program.h"

namespace report {

// Blocks and decisions that count: how many are covered, of how many.
struct Coverage {
  int64_t covered = 0;
  int64_t total = 0;
};

struct LineReport {
  uint8_t state = 0;   // 0: no code that counts, 1: not run, 2: run
  int32_t weight = 0;  // the heaviest super block with a member on the line, before the plan; 0: none
};

// A counted decision whose branch is on a line of a file: which arm it is
// (FunctionData::branches[decision] of Program::functions[function]) and
// whether it was taken.
struct LineBranch {
  int32_t line = 0;
  int32_t function = 0;
  int32_t decision = 0;
  bool covered = false;
};

struct FileReport {
  Coverage coverage;
  int32_t lines = 0;  // lines with code that counts
  int32_t lines_run = 0;
  int32_t functions = 0;  // functions it defines
  int32_t functions_entered = 0;
  int32_t heaviest = 0;
  std::vector<LineReport> by_line;   // by line number (entry 0 unused)
  std::vector<LineBranch> branches;  // by line, then in the program's order of functions and decisions
};

struct FunctionReport {
  Coverage coverage;
  bool entered = false;  // something in it ran
};

// One place to aim at: lines of a file, or an arm of a branch.
struct Aim {
  enum class Kind { Lines, Branch };
  Kind kind = Kind::Lines;
  int32_t file = -1;                              // Lines: index into Program::files (-1: not known)
  std::vector<std::pair<int32_t, int32_t>> runs;  // Lines: runs of consecutive lines, first and last
  Branch branch;                                  // Branch
};

struct StepReport {
  PlanStep step;
  int32_t blocks = 0;     // of step.weight, how many are blocks
  int32_t decisions = 0;  // and how many decisions
  Coverage after;         // all modules, after this step
  std::vector<Aim> aims;  // the target's own places
  // The branches outside the target that the step newly covers: a test that
  // reaches the target takes each of them (they lie on every path through it).
  std::vector<Aim> on_the_way;
};

struct Report {
  const Program* program = nullptr;
  Coverage now;
  Coverage after;                         // after the whole plan
  std::vector<FunctionReport> functions;  // by Program::functions index
  std::vector<FileReport> files;          // by Program::files index
  std::vector<StepReport> steps;
  int32_t top = 0;
  int32_t min_weight = 0;
};

// Words for people, the same in the text and the page: "44.4%" (tenths,
// rounded down: never more than is covered; "-" of nothing), "3 functions".
std::string percent(const Coverage& c);
std::string plural(int64_t n, const char* one, const char* many);

// The words that say which arm of a branch to take, the same in every form of
// the report, from the pieces each form writes its own way: `where` the
// branch's place ("numbers.c:17"; empty: none), `to` where the arm goes
// (" to line 18"; empty: none), `label` the graph info label. "take the jump
// at numbers.c:17 to line 18", "fall through at ...", "make the call at ...
// throw", "take the switch arm at ...", "take the branch at ...", "take the
// branch L12:else (line 12)".
std::string arm_to_take(BranchKind kind, const std::string& where, const std::string& to, const std::string& label);

// Builds the report of `program` with `steps` planned by `planner`.
Report make_report(const Program& program, const Planner& planner, std::vector<PlanStep> steps);

}  // namespace report
