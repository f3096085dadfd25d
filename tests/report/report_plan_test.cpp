// The plan, in process: its tie order, --top and --min-weight, what counts,
// and the incremental planner (one function recomputed per step) against a
// plain one that recomputes every function at every step.

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>

#include "Load.h"
#include "Plan.h"
#include "ReportTestSupport.h"

using namespace report_test;
using report::ModuleInput;
using report::Planner;
using report::PlanStep;
using report::Program;

namespace {

// An if-then-else with positions: entry (line L), then (L+2), else (L+4),
// join (L+6); the decisions on line L+1. Nothing covered, everything counts:
// the two arms weigh 4 each at first (entry, join, the arm's block and
// decision), 2 once the other arm ran.
std::string if_else(const std::string& name, int line, int then_line = -1, int else_line = -1) {
  if (then_line < 0) then_line = line + 2;
  if (else_line < 0) else_line = line + 4;
  auto pos = [](int l) { return std::to_string(l) + " 0 " + std::to_string(l) + " 0\n"; };
  const std::string branch = std::to_string(line + 1) + " 0 " + std::to_string(line + 1) + " 0 ";
  return name + " " + std::to_string(line) + " 1 " + std::to_string(line + 7) + " 1\n4 2 2\n" + pos(line) +
         pos(then_line) + pos(else_line) + pos(line + 6) + "0 1 0 " + branch + "then\n0 2 0 " + branch +
         "else\n1 3\n2 3\n0\n";
}

// Loads graph info modules (text, optional coverage text) into a program.
Program load(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& modules) {
  Program program;
  report::Loader loader(program, dir);
  for (size_t i = 0; i < modules.size(); ++i) {
    const fs::path graph = dir / std::string("m").append(std::to_string(i)).append(".graph");
    write_text(graph, modules[i].first);
    std::string coverage;
    if (!modules[i].second.empty()) {
      coverage = (dir / std::string("m").append(std::to_string(i)).append(".cov")).string();
      write_text(coverage, modules[i].second);
    }
    loader.load(ModuleInput{ModuleInput::Kind::GraphInfo, graph.string(), coverage}, static_cast<int32_t>(i + 1));
  }
  for (const auto& e : program.errors) ADD_FAILURE() << e.message;
  return program;
}

// (module id, function id, weight, first line of the target) per step.
using StepKey = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Where a super block starts: its blocks' lines and its decisions' targets.
int32_t first_line(const report::FunctionData& f, int32_t super_block) {
  int32_t line = std::numeric_limits<int32_t>::max();
  const int32_t nb = f.analysis.num_blocks();
  for (int32_t a : f.analysis.members(super_block)) {
    if (!f.counts[a]) continue;
    if (a >= nb) {
      if (f.branches[a - nb].target.line > 0) line = std::min(line, f.branches[a - nb].target.line);
      continue;
    }
    for (int32_t k = f.line_begin[a]; k < f.line_begin[a + 1]; ++k) line = std::min(line, f.lines[k].line);
  }
  return line;
}

std::vector<StepKey> keys(const Program& program, const std::vector<PlanStep>& steps) {
  std::vector<StepKey> out;
  for (const PlanStep& s : steps) {
    const report::FunctionData& f = program.functions[s.function];
    out.emplace_back(program.modules[f.module].id, f.id, s.weight, first_line(f, s.super_block));
  }
  return out;
}

TEST(ReportPlan, TiesGoToTheFirstModuleFunctionAndLine) {
  fs::path dir = work_dir();
  // Two modules of two functions each; in f1 the else arm comes first in the
  // source, in same_line both arms start on one line.
  const std::string module =
      "1 3 1\n" + if_else("f0", 10) + if_else("f1", 20, 24, 22) + if_else("same_line", 30, 32, 32);
  Program program = load(dir, {{module, ""}, {module, ""}});
  Planner planner(program);
  std::vector<PlanStep> steps = planner.plan(100, 1);
  const std::vector<StepKey> expected = {
      {1, 0, 4, 12}, {1, 1, 4, 22}, {1, 2, 4, 32}, {2, 0, 4, 12}, {2, 1, 4, 22}, {2, 2, 4, 32},
      {1, 0, 2, 14}, {1, 1, 2, 24}, {1, 2, 2, 32}, {2, 0, 2, 14}, {2, 1, 2, 24}, {2, 2, 2, 32},
  };
  EXPECT_EQ(keys(program, steps), expected);
  // Both arms of same_line start on line 32: the smaller super block id first.
  EXPECT_LT(steps[2].super_block, steps[8].super_block);
  for (const PlanStep& s : steps) EXPECT_EQ(static_cast<int32_t>(s.newly_covered.size()), s.weight);
}

TEST(ReportPlan, TopAndMinWeightCutThePlan) {
  fs::path dir = work_dir();
  Program program = load(dir, {{"1 3 1\n" + if_else("f0", 10) + if_else("f1", 20) + if_else("f2", 30), ""}});
  Planner planner(program);
  struct Case {
    int32_t top, min_weight;
    size_t steps;
  } cases[] = {
      {10, 1, 6}, {3, 1, 3}, {0, 1, 0}, {10, 4, 3}, {10, 3, 3}, {10, 5, 0}, {2, 4, 2}, {10, 0, 6},
  };
  for (const Case& c : cases) {
    std::vector<PlanStep> steps = planner.plan(c.top, c.min_weight);
    EXPECT_EQ(steps.size(), c.steps) << "top " << c.top << " min-weight " << c.min_weight;
    for (const PlanStep& s : steps) EXPECT_GE(s.weight, std::max(c.min_weight, 1));
  }
}

// Covered attributes and ignored ones are not weighed; a function whose
// coverage says it ran only partly is planned from where it is.
TEST(ReportPlan, StartsFromTheCoverageRead) {
  fs::path dir = work_dir();
  // f0: the then arm ran; f1: nothing ran, its else decision is ignored.
  std::string f1 = if_else("f1", 20);
  f1.replace(f1.find("0 2 0 21"), 8, "0 2 1 21");
  Program program = load(dir, {{"1 2 1\n" + if_else("f0", 10) + f1, "1 2\n4 2\n1 1 0 1\n1 0\n4 2\n0 0 0 0\n0 0\n"}});
  Planner planner(program);
  EXPECT_EQ(keys(program, planner.plan(10, 1)), (std::vector<StepKey>{{1, 1, 4, 22}, {1, 0, 2, 14}, {1, 1, 1, 24}}));
}

// The plain planner: every function's weights from scratch at every step,
// the best over all by the documented order.
std::vector<PlanStep> plain_plan(const Program& program, int32_t top) {
  std::vector<std::vector<uint8_t>> counted;
  for (const report::FunctionData& f : program.functions) {
    counted.emplace_back(f.counts.size());
    for (size_t a = 0; a < f.counts.size(); ++a) counted.back()[a] = f.counts[a] && !f.covered[a];
  }
  std::vector<PlanStep> steps;
  std::vector<int32_t> weights, ancestors;
  while (static_cast<int32_t>(steps.size()) < top) {
    // (weight, -function, -first line, -super block): the largest wins.
    std::tuple<int32_t, int32_t, int32_t, int32_t> best{0, 0, 0, 0};
    for (int32_t i = 0; i < static_cast<int32_t>(program.functions.size()); ++i) {
      const report::FunctionData& f = program.functions[i];
      f.analysis.weights(counted[i], weights);
      for (int32_t s = 0; s < static_cast<int32_t>(weights.size()); ++s)
        best = std::max(best, std::make_tuple(weights[s], -i, -first_line(f, s), -s));
    }
    if (std::get<0>(best) == 0) break;
    PlanStep& step = steps.emplace_back();
    step.function = -std::get<1>(best);
    step.super_block = -std::get<3>(best);
    step.weight = std::get<0>(best);
    const report::FunctionData& f = program.functions[step.function];
    f.analysis.ancestors(step.super_block, ancestors);
    for (int32_t s : ancestors)
      for (int32_t a : f.analysis.members(s))
        if (counted[step.function][a]) {
          counted[step.function][a] = 0;
          step.newly_covered.push_back(a);
        }
  }
  return steps;
}

// A random function of `nb` blocks: a chain 0 -> 1 -> ... with random plain
// edges and decisions forward and back (never into block 0, never out of the
// last block), random positions, some decisions ignored.
std::string random_function(std::mt19937& random, int id) {
  std::uniform_int_distribution<int> blocks(2, 24);
  const int nb = blocks(random);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<std::string> edges, decisions;
  for (int b = 0; b + 1 < nb; ++b) {
    if (pick(0, 2) == 0) {
      // A branch: two or three decisions out of b.
      const int arms = pick(2, 3);
      decisions.push_back(std::to_string(b) + " " + std::to_string(b + 1));
      for (int k = 1; k < arms; ++k) decisions.push_back(std::to_string(b) + " " + std::to_string(pick(1, nb - 1)));
    } else {
      edges.push_back(std::to_string(b) + " " + std::to_string(b + 1));
      if (pick(0, 4) == 0) edges.push_back(std::to_string(b) + " " + std::to_string(pick(1, nb - 1)));
    }
  }
  std::string text = std::string("g").append(std::to_string(id)) + " 1 0 100 0\n" + std::to_string(nb) + " " +
                     std::to_string(decisions.size()) + " " + std::to_string(edges.size()) + "\n";
  for (int b = 0; b < nb; ++b) {
    const int line = pick(1, 40);
    text += std::to_string(line) + " 0 " + std::to_string(line) + " 0\n";
  }
  for (size_t i = 0; i < decisions.size(); ++i) {
    const int line = pick(1, 40);
    text += decisions[i] + (pick(0, 9) == 0 ? " 1 " : " 0 ") + std::to_string(line) + " 0 " + std::to_string(line) +
            " 0 d" + std::to_string(i) + "\n";
  }
  for (const std::string& e : edges) text += e + "\n";
  return text + "0\n";
}

TEST(ReportPlan, OneFunctionRecomputedPerStepGivesThePlainPlan) {
  fs::path dir = work_dir();
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<std::string, std::string>> modules;
    for (int m = 0; m < 3; ++m) {
      const int functions = std::uniform_int_distribution<int>(1, 5)(random);
      std::string graph = std::to_string(m + 1) + " " + std::to_string(functions) + " 1\n";
      for (int f = 0; f < functions; ++f) graph += random_function(random, f);
      modules.emplace_back(graph, "");
    }
    Program program = load(dir, modules);
    ASSERT_EQ(program.modules.size(), 3u);
    // Some of it covered: mark at random (the planner reads the marks only).
    for (report::FunctionData& f : program.functions)
      for (auto& c : f.covered) c = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    Planner planner(program);
    std::vector<PlanStep> fast = planner.plan(1000, 1), plain = plain_plan(program, 1000);
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].function, plain[i].function) << "step " << i;
      EXPECT_EQ(fast[i].super_block, plain[i].super_block) << "step " << i;
      EXPECT_EQ(fast[i].weight, plain[i].weight) << "step " << i;
      EXPECT_EQ(fast[i].newly_covered, plain[i].newly_covered) << "step " << i;
    }
    // The plan ends with everything that counts covered.
    int64_t left = 0;
    for (const report::FunctionData& f : program.functions)
      for (size_t a = 0; a < f.counts.size(); ++a) left += f.counts[a] && !f.covered[a];
    int64_t gained = 0;
    for (const PlanStep& s : fast) gained += s.weight;
    EXPECT_EQ(gained, left);
  }
}

// From GCC's files: the entry and exit blocks (no line) neither count nor
// add to a weight. describe_numbers never ran, so every gain in it is the
// model's weight with everything counted, less those two blocks (the entry
// and the exit are ancestors of every super block).
TEST(ReportPlan, EntryAndExitBlocksOfGccDoNotCount) {
  Program program;
  report::Loader loader(program, kTallySources);
  loader.load(ModuleInput{ModuleInput::Kind::Notes, (kTallyDir / "numbers.gcno").string(), ""}, 1);
  ASSERT_TRUE(program.errors.empty()) << program.errors[0].message;
  const auto it = std::find_if(program.functions.begin(), program.functions.end(),
                               [](const report::FunctionData& f) { return f.name == "describe_numbers"; });
  ASSERT_NE(it, program.functions.end());
  const report::FunctionData& f = *it;
  EXPECT_EQ(f.counts[0], 0);  // GCC's entry block
  EXPECT_EQ(f.counts[1], 0);  // and exit block
  for (int32_t a = 0; a < f.num_attributes(); ++a) {
    if (f.counts[a] && a < f.analysis.num_blocks()) {
      EXPECT_GT(f.line_begin[a + 1], f.line_begin[a]) << "block " << a;
    }
  }

  std::vector<int32_t> model;
  f.analysis.weights(std::vector<uint8_t>(f.counts.size(), 1), model);
  Planner planner(program);
  const std::vector<int32_t>& weights = planner.initial_weights(static_cast<int32_t>(it - program.functions.begin()));
  ASSERT_EQ(weights.size(), model.size());
  for (size_t s = 0; s < model.size(); ++s) EXPECT_EQ(weights[s], model[s] - 2) << "super block " << s;
}

}  // namespace
