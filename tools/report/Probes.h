// Probes: fewer probes for the same coverage. The probe plan of every
// function (the attributes to instrument, weights/lib/kernels/ProbePlan.h,
// where the rule is proved), counted against every block and decision and
// against the dominator rule on the same graphs; and the way back: from the
// probes a run fired to the coverage info of every block and decision.
// Orders: modules and functions in the program's order, a function's probes
// by attribute id. Costs: planning O(N + E) per function, expansion O(N).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Program.h"
#include "weights/Status.h"

namespace report {

struct FunctionProbes {
  std::vector<int32_t> probes;  // attribute ids, ascending: a block wherever its super block has one
  int32_t dominator_rule = 0;   // what the dominator rule would instrument in the function
};

struct ProbePlanReport {
  std::vector<FunctionProbes> functions;  // by Program::functions index
  int64_t probes = 0;                     // all functions
  int64_t dominator_rule = 0;
  int64_t attributes = 0;  // every block and decision
};

ProbePlanReport plan_probes(const Program& program);

// For people (80 columns) and for tools (JSON; the schema is in
// tools/report/README.md).
std::string render_probes_text(const Program& program, const ProbePlanReport& plan);
std::string render_probes_json(const Program& program, const ProbePlanReport& plan);

// Reads the probes that fired from the hits file at `path` (its format is in
// tools/report/README.md: one "MODULE FUNCTION ATTRIBUTE" per line) into
// fired[function index]. Fails with the file, the line and what is wrong.
Status read_hits(const std::string& path, const Program& program, std::vector<std::vector<int32_t>>& fired);

// The module coverage info of every module, one after another in module
// order: 1 for every block and decision that a run firing `fired` covered.
std::string expand_to_coverage_info(const Program& program, const std::vector<std::vector<int32_t>>& fired);

}  // namespace report
