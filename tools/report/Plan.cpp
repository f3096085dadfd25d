/*
 * Plans the next tests greedily. The constructor computes, for each function, the weight of every
 * super block from the attributes that count and are not yet covered, and the first line of each
 * super block in the function's own file, which breaks ties. plan keeps a max-heap holding at most
 * one entry per function: its best super block. Each step pops the heaviest, clears the marks of
 * every member of that super block's ancestors, recomputes only that function's weights and pushes
 * its new best back.
 */
#include "Plan.h"

#include <limits>
#include <queue>
#include <utility>

#include "weights/lib/global.h"

namespace report {

namespace {

// The largest int32 stands for "no line", so super blocks without one lose every tie on position.
constexpr int32_t kNoLine = std::numeric_limits<int32_t>::max();

std::vector<uint8_t> counted_now(const FunctionData& f) {
  std::vector<uint8_t> counted(f.counts.size());
  // An attribute is still to cover when it counts and its coverage mark is 0.
  for (size_t a = 0; a < counted.size(); ++a) counted[a] = f.counts[a] && !f.covered[a];
  return counted;
}

}  // namespace

Planner::Planner(const Program& program) : program_(program) {
  const size_t n = program.functions.size();
  initial_weights_.resize(n);
  first_line_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const FunctionData& f = program.functions[i];
    f.analysis.weights(counted_now(f), initial_weights_[i]);
    std::vector<int32_t>& first = first_line_[i];
    first.assign(static_cast<size_t>(f.analysis.num_super_blocks()), kNoLine);
    const int32_t nb = f.analysis.num_blocks();
    auto consider = [&](int32_t super_block, const SourceLine& line) {
      // Only positive lines in the same file as the function's start are considered, keeping the
      // smallest.
      if (line.line > 0 && line.file == f.start.file && line.line < first[super_block]) first[super_block] = line.line;
    };
    for (int32_t a = 0; a < f.num_attributes(); ++a) {
      if (!f.counts[a]) continue;
      const int32_t s = f.analysis.super_block_of(a);
      // Decisions (ids from nb on) are placed by their target's line, blocks by each of their own
      // lines.
      if (a >= nb) {
        consider(s, f.branches[a - nb].target);
        continue;
      }
      for (int32_t k = f.line_begin[a]; k < f.line_begin[a + 1]; ++k) consider(s, f.lines[k]);
    }
  }
}

Planner::Best Planner::best(int32_t function, const std::vector<int32_t>& weights) const {
  const std::vector<int32_t>& first = first_line_[function];
  Best b;
  for (int32_t s = 0; s < static_cast<int32_t>(weights.size()); ++s) {
    if (weights[s] <= 0) continue;
    // Weights of 0 or less are skipped; because s rises, strict comparisons keep the lower id when
    // both weight and first line tie.
    if (b.super_block < 0 || weights[s] > b.weight || (weights[s] == b.weight && first[s] < first[b.super_block])) {
      b.weight = weights[s];
      b.super_block = s;
    }
  }
  return b;
}

std::vector<PlanStep> Planner::plan(int32_t top, int32_t min_weight) const {
  std::vector<PlanStep> steps;
  if (top <= 0) return steps;
  // Raising min_weight to at least 1 keeps zero-weight super blocks out of the plan.
  min_weight = std::max(min_weight, 1);
  // The heaviest super block of every function that has one: the greater
  // weight first, then the function that comes first.
  using Entry = std::pair<int32_t, int32_t>;  // (weight, -function)
  // std::pair orders by weight, then by -function, so (5,-2) pops before (5,-7): function 2 comes
  // first.
  std::priority_queue<Entry> heap;
  std::vector<Best> best_of(program_.functions.size());
  for (int32_t i = 0; i < static_cast<int32_t>(program_.functions.size()); ++i) {
    best_of[i] = best(i, initial_weights_[i]);
    if (best_of[i].weight >= min_weight) heap.emplace(best_of[i].weight, -i);
  }
  // The changed marks of the functions touched so far.
  std::vector<std::vector<uint8_t>> counted(program_.functions.size());
  std::vector<int32_t> weights, ancestors;
  while (static_cast<int32_t>(steps.size()) < top && !heap.empty()) {
    const int32_t i = -heap.top().second;
    heap.pop();
    const FunctionData& f = program_.functions[i];
    // A function's marks are copied on its first step only; later steps keep clearing the same
    // copy.
    if (counted[i].empty()) counted[i] = counted_now(f);
    PlanStep& step = steps.emplace_back();
    step.function = i;
    step.super_block = best_of[i].super_block;
    step.weight = best_of[i].weight;
    f.analysis.ancestors(step.super_block, ancestors);
    // Marks cleared here are exactly those the chosen weight counted, which the assert below
    // checks.
    for (int32_t s : ancestors)
      for (int32_t a : f.analysis.members(s))
        if (counted[i][a]) {
          counted[i][a] = 0;
          step.newly_covered.push_back(a);
        }
    WEIGHTS_ASSERT(static_cast<int32_t>(step.newly_covered.size()) == step.weight);
    f.analysis.weights(counted[i], weights);
    best_of[i] = best(i, weights);
    // The function was just popped, so pushing it again keeps at most one heap entry for it.
    if (best_of[i].weight >= min_weight) heap.emplace(best_of[i].weight, -i);
  }
  return steps;
}

}  // namespace report
