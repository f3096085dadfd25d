// Plan: the next tests to write, best first. Greedy: take the super block of
// greatest weight over every function of every module; a test that reaches
// it covers it and all its ancestors, so those count as covered from then
// on; recompute the weights of that function alone (no other function's
// change) and take the next, until `top` steps are taken or the heaviest
// left weighs less than `min_weight` (weights never grow along the plan).
//
// Ties, in this order: the greater weight; the function that comes first in
// the program (modules in id order, then functions in their module's order);
// within a function, the super block that starts first in the function's
// own file (the smallest line of its counted blocks and of the targets of its
// counted decisions; super blocks without such a line last), then the smaller
// super block id.
//
// Cost: the weights of every function once, O(N log N) over all attributes;
// then each step O(n log n) for the function it changes (n its attributes)
// plus O(log F) for the choice among F functions.
#pragma once

#include <cstdint>
#include <vector>

#include "Program.h"

namespace report {

struct PlanStep {
  int32_t function = 0;                // index into Program::functions
  int32_t super_block = 0;             // the target
  int32_t weight = 0;                  // attributes it newly covers
  std::vector<int32_t> newly_covered;  // their ids, in ancestor order
};

class Planner {
 public:
  explicit Planner(const Program& program);

  // Every super block's weight under the coverage read, by function.
  const std::vector<int32_t>& initial_weights(int32_t function) const { return initial_weights_[function]; }

  // The plan from the coverage read (each call starts afresh).
  std::vector<PlanStep> plan(int32_t top, int32_t min_weight) const;

 private:
  struct Best {
    int32_t weight = 0;
    int32_t super_block = -1;
  };
  // The heaviest super block of `function` by the tie order, from `weights`.
  Best best(int32_t function, const std::vector<int32_t>& weights) const;

  const Program& program_;
  std::vector<std::vector<int32_t>> initial_weights_;  // by function, by super block
  std::vector<std::vector<int32_t>> first_line_;       // by function, by super block; INT32_MAX: none
};

}  // namespace report
