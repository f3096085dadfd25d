/*
 * Builds the Report that every renderer formats. make_report walks each function's counted
 * attributes once, summing coverage per function, per file and overall, setting each line's state
 * and weight, and collecting each decision's arms by line. Then it replays the plan's steps in
 * order, adding each step's weight to a running coverage and turning the target super block's
 * members, and the other decisions the step newly covers, into aims through aims_of. percent,
 * plural and arm_to_take supply words shared by every form of the report.
 */
#include "Report.h"

#include <algorithm>
#include <span>
#include <tuple>

namespace report {

namespace {

// Places for `attributes` of `f`: the lines of the counted blocks, in runs
// per file, and the arms of the counted decisions, in the order above.
std::vector<Aim> aims_of(const FunctionData& f, std::span<const int32_t> attributes) {
  const int32_t nb = f.analysis.num_blocks();
  std::vector<SourceLine> lines;
  std::vector<Aim> aims;
  for (int32_t a : attributes) {
    if (!f.counts[a]) continue;
    // Attributes from num_blocks on are decisions. A decision whose branch has no line is filed
    // under the function's start file.
    if (a >= nb) {
      Aim& aim = aims.emplace_back();
      aim.kind = Aim::Kind::Branch;
      aim.branch = f.branches[a - nb];
      aim.file = aim.branch.line.line > 0 ? aim.branch.line.file : f.start.file;
      continue;
    }
    // Block lines are only gathered here; they are merged into runs after the sort.
    for (int32_t k = f.line_begin[a]; k < f.line_begin[a + 1]; ++k) lines.push_back(f.lines[k]);
  }
  // The function's own file ranks first (false before true), then the others by file index: with
  // start file 3, file 3 comes before file 1.
  auto file_rank = [&](int32_t file) { return std::make_pair(file != f.start.file, file); };
  std::sort(lines.begin(), lines.end(), [&](const SourceLine& x, const SourceLine& y) {
    return std::make_pair(file_rank(x.file), x.line) < std::make_pair(file_rank(y.file), y.line);
  });
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line shared by two blocks is kept once.
    if (i > 0 && lines[i].file == lines[i - 1].file && lines[i].line == lines[i - 1].line) continue;
    // Lines are sorted by file, so each file gets exactly one Lines aim.
    if (i == 0 || lines[i].file != lines[i - 1].file) {
      Aim& aim = aims.emplace_back();
      aim.kind = Aim::Kind::Lines;
      aim.file = lines[i].file;
    }
    // The Lines aim of this file is the last one added: the Branch aims were
    // all added above, before any Lines aim.
    auto& runs = aims.back().runs;
    if (!runs.empty() && runs.back().second + 1 == lines[i].line)
      runs.back().second = lines[i].line;
    else
      runs.emplace_back(lines[i].line, lines[i].line);
  }
  auto key = [&](const Aim& aim) {
    int32_t line = aim.kind == Aim::Kind::Branch ? aim.branch.line.line : aim.runs.front().first;
    // The final flag is false for a Branch, so a branch sorts before a Lines aim that starts on
    // the same line.
    return std::make_tuple(file_rank(aim.file), line, aim.kind == Aim::Kind::Lines);
  };
  std::stable_sort(aims.begin(), aims.end(), [&](const Aim& x, const Aim& y) { return key(x) < key(y); });
  return aims;
}

}  // namespace

std::string percent(const Coverage& c) {
  if (c.total == 0) return "-";
  // Integer tenths rounded down: 2 of 3 gives 666 tenths, so "66.6%".
  const int64_t tenths = c.covered * 1000 / c.total;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string arm_to_take(BranchKind kind, const std::string& where, const std::string& to, const std::string& label) {
  const std::string at = where.empty() ? "" : " at " + where;
  switch (kind) {
    case BranchKind::Taken:
      return "take the jump" + at + to;
    case BranchKind::Fallthrough:
      return "fall through" + at + to;
    case BranchKind::Throw:
      return "make the call" + at + " throw";
    case BranchKind::Case:
      return "take the switch arm" + at + to;
    case BranchKind::Arm:
      return "take the branch" + at + to;
    case BranchKind::Labelled:
      break;
  }
  // Labelled arms ignore `to` and put the place in parentheses after the label.
  return "take the branch " + label + (where.empty() ? "" : " (" + where + ")");
}

Report make_report(const Program& program, const Planner& planner, std::vector<PlanStep> steps) {
  Report report;
  report.program = &program;
  report.functions.resize(program.functions.size());
  report.files.resize(program.files.size());

  for (size_t i = 0; i < program.functions.size(); ++i) {
    const FunctionData& f = program.functions[i];
    FunctionReport& fr = report.functions[i];
    const std::vector<int32_t>& weights = planner.initial_weights(static_cast<int32_t>(i));
    for (int32_t a = 0; a < f.num_attributes(); ++a) {
      // entered also counts covered attributes that do not count.
      fr.entered = fr.entered || f.covered[a];
      if (!f.counts[a]) continue;
      ++fr.coverage.total;
      fr.coverage.covered += f.covered[a];
      const int32_t weight = weights[f.analysis.super_block_of(a)];
      // Lines: a line ran when a block on it ran; its weight is the heaviest
      // super block with a member on it; the attribute belongs to the file
      // of its first line.
      const bool block = a < f.analysis.num_blocks();
      for (int32_t k = f.line_begin[a]; k < f.line_begin[a + 1]; ++k) {
        const SourceLine& line = f.lines[k];
        if (line.file < 0) continue;
        FileReport& file = report.files[line.file];
        if (file.by_line.size() <= static_cast<size_t>(line.line)) file.by_line.resize(line.line + 1);
        LineReport& lr = file.by_line[line.line];
        // A run block wins over one that did not run, so state only rises. Decisions never set
        // state but still raise the weight.
        if (block) lr.state = std::max<uint8_t>(lr.state, f.covered[a] ? 2 : 1);
        lr.weight = std::max(lr.weight, weight);
        // Each attribute adds to the coverage of one file only, the file of its first line, even
        // when its lines span several files.
        if (k == f.line_begin[a]) {
          ++file.coverage.total;
          file.coverage.covered += f.covered[a];
        }
        if (!block)
          file.branches.push_back(
              LineBranch{line.line, static_cast<int32_t>(i), a - f.analysis.num_blocks(), f.covered[a] != 0});
      }
    }
    report.now.total += fr.coverage.total;
    report.now.covered += fr.coverage.covered;
    if (f.start.file >= 0) {
      FileReport& file = report.files[f.start.file];
      ++file.functions;
      file.functions_entered += fr.entered;
    }
  }
  for (FileReport& file : report.files) {
    // Stable, so arms on one line stay in the order of functions and decisions.
    std::stable_sort(file.branches.begin(), file.branches.end(),
                     [](const LineBranch& x, const LineBranch& y) { return x.line < y.line; });
    for (const LineReport& line : file.by_line) {
      file.lines += line.state != 0;
      file.lines_run += line.state == 2;
      file.heaviest = std::max(file.heaviest, line.weight);
    }
  }

  // Coverage total stays fixed while each step adds its weight to covered.
  Coverage running = report.now;
  for (PlanStep& step : steps) {
    StepReport& sr = report.steps.emplace_back();
    const FunctionData& f = program.functions[step.function];
    for (int32_t a : step.newly_covered) (a < f.analysis.num_blocks() ? sr.blocks : sr.decisions) += 1;
    running.covered += step.weight;
    sr.after = running;
    sr.aims = aims_of(f, f.analysis.members(step.super_block));
    std::vector<int32_t> way;
    for (int32_t a : step.newly_covered)
      if (a >= f.analysis.num_blocks() && f.analysis.super_block_of(a) != step.super_block) way.push_back(a);
    sr.on_the_way = aims_of(f, way);
    // Moved last: the lines above still read step.newly_covered and step.super_block.
    sr.step = std::move(step);
  }
  report.after = running;
  return report;
}

}  // namespace report
