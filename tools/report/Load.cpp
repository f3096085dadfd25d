/*
 * Reads each module input into FunctionData entries appended to the shared Program, through either
 * the notes reader or the graph info reader. load remembers how many functions and files the
 * program held, and on failure cuts both back to those sizes and records the error. Each reader
 * appends the module to Program::modules only after every function is in, so the position a
 * function takes as its module is modules.size() at that time. file_index interns source paths
 * across all modules by normalized absolute path. set_counts then decides which blocks and
 * decisions count.
 */
#include "Load.h"

#include <algorithm>

#include "GcovMapping.h"
#include "Sources.h"
#include "weights/lib/global.h"

namespace report {

namespace fs = std::filesystem;

namespace {

// Makes the path absolute and lexically normal, falling back to normalizing it as given if
// absolute() fails. A trailing separator is dropped so that relative paths come out right: "/src/"
// normalizes to "/src/", whose filename is empty, so it becomes "/src"; the root "/" is kept as it
// is.
fs::path normalized_directory(const fs::path& directory) {
  std::error_code ec;
  fs::path path = fs::absolute(directory, ec).lexically_normal();
  if (ec) path = directory.lexically_normal();
  if (path.filename().empty() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  return path;
}

// Which attributes of `f` count (see the header): with a record (graph info
// inputs), every attribute it does not ignore; without, every block with a
// line and every decision whose branch or target has one.
void set_counts(FunctionData& f, const FunctionRecord* record) {
  // Attributes are laid out blocks first (0..nb-1), then decision i at nb+i; line_begin has one
  // more entry than there are attributes, and attribute a owns lines[line_begin[a],
  // line_begin[a+1]).
  const int32_t nb = f.analysis.num_blocks();
  f.counts.assign(static_cast<size_t>(f.analysis.num_attributes()), 1);
  if (record == nullptr) {
    // A block counts only if its line range is not empty, for example line_begin {0,2,2} makes
    // block 0 count and block 1 not.
    for (int32_t b = 0; b < nb; ++b) f.counts[b] = f.line_begin[b + 1] > f.line_begin[b];
    for (size_t i = 0; i < f.branches.size(); ++i)
      f.counts[nb + i] = f.branches[i].line.line > 0 || f.branches[i].target.line > 0;
    return;
  }
  // With a record, every attribute starts at 1 from the assign above, and only the ignored ones
  // drop to 0.
  for (int32_t b : record->ignored_blocks) f.counts[b] = 0;
  for (size_t i = 0; i < record->decisions.size(); ++i)
    if (record->decisions[i].ignored) f.counts[nb + i] = 0;
}

}  // namespace

Loader::Loader(Program& program, const fs::path& source_root)
    : program_(program), root_(normalized_directory(source_root)) {}

int32_t Loader::file_index(const std::string& name, const std::string& cwd) {
  fs::path path(name);
  // Relative names resolve against the notes file's working directory, or against the current
  // directory when it has none.
  if (path.is_relative()) path = cwd.empty() ? normalized_directory(".") / path : fs::path(cwd) / path;
  path = path.lexically_normal();
  // The new index is files.size() before the push_back below, so it is the position the new entry
  // takes; an existing path keeps its first index.
  auto [it, added] = file_index_.emplace(path.string(), static_cast<int32_t>(program_.files.size()));
  if (added) {
    fs::path relative = path.lexically_relative(root_);
    // A file counts as under the root when the relative path neither is empty nor starts with
    // "..": with root /src, /src/a/b.c shows as "a/b.c", while /usr/include/x.h gives
    // "../usr/include/x.h" and keeps its absolute path.
    bool under = !relative.empty() && *relative.begin() != "..";
    program_.files.push_back(FileData{path.string(), under ? relative.string() : path.string()});
  }
  return it->second;
}

void Loader::load(const ModuleInput& input, int32_t id) {
  const size_t functions = program_.functions.size();
  const size_t files = program_.files.size();
  Status status = input.kind == ModuleInput::Kind::Notes ? load_notes(input, id) : load_graph_info(input, id);
  if (status.is_ok()) return;
  program_.functions.resize(functions);
  // Files this module added that no function kept.
  while (program_.files.size() > files) {
    // The map entry goes too, so a later module that names the same file gets it a fresh index
    // matching its new position.
    file_index_.erase(program_.files.back().path);
    program_.files.pop_back();
  }
  program_.errors.push_back(FileError{input.path, status.message()});
}

Status Loader::load_notes(const ModuleInput& input, int32_t id) {
  gcov::Module converted;
  RETURN_IF_ERROR(read_object(input.path, input.data_path, converted));
  // All analyses are built before anything is appended, so a function that fails analysis leaves
  // the program untouched.
  std::vector<Analysis> analyses(converted.functions.size());
  for (size_t i = 0; i < analyses.size(); ++i) {
    Status built = analyse(converted.functions[i], analyses[i]);
    if (!built.is_ok()) {
      return Status::input_error(printable(input.path) + ": function " +
                                 printable(converted.functions[i].display_name) + ": " + built.message());
    }
  }

  std::vector<int32_t> file_of(converted.files.size());
  for (size_t i = 0; i < converted.files.size(); ++i) file_of[i] = file_index(converted.files[i], converted.cwd);
  // A line of 0 or less maps to a default SourceLine without reading file_of, so lines with no
  // position never index it.
  auto in_program = [&](const gcov::SourceLine& line) {
    return line.line > 0 ? SourceLine{file_of[line.file], line.line} : SourceLine{};
  };

  // The fourth value is the program's function count before this module, which is the index of the
  // module's first function, and the fifth is how many it adds.
  ModuleData module{id, input.path, input.data_path, static_cast<int32_t>(program_.functions.size()),
                    static_cast<int32_t>(converted.functions.size())};
  for (size_t i = 0; i < converted.functions.size(); ++i) {
    gcov::FunctionGraph& graph = converted.functions[i];
    FunctionData& f = program_.functions.emplace_back();
    f.module = static_cast<int32_t>(program_.modules.size());
    f.id = static_cast<int32_t>(i);
    f.name = std::move(graph.name);
    f.display_name = std::move(graph.display_name);
    f.start = SourceLine{file_of[graph.file], graph.position.start_line};
    f.analysis = std::move(analyses[i]);
    // Covered: a count above 0, as the coverage info is read.
    const gcov::FunctionCoverage& coverage = converted.coverage[i];
    // covered uses the same layout as counts: every block, then every decision.
    f.covered.reserve(coverage.blocks.size() + coverage.decisions.size());
    for (int32_t value : coverage.blocks) f.covered.push_back(value > 0);
    for (int32_t value : coverage.decisions) f.covered.push_back(value > 0);
    f.line_begin.reserve(f.covered.size() + 1);
    f.line_begin.push_back(0);
    for (const std::vector<gcov::SourceLine>& lines : graph.block_lines) {
      for (const gcov::SourceLine& line : lines)
        if (line.line > 0) f.lines.push_back(in_program(line));
      f.line_begin.push_back(static_cast<int32_t>(f.lines.size()));
    }
    f.branches.reserve(graph.decisions.size());
    for (gcov::GraphDecision& d : graph.decisions) {
      Branch& branch = f.branches.emplace_back();
      branch.kind = branch_kind(d.kind);
      branch.line = in_program(d.line);
      branch.target = in_program(d.target_line);
      branch.label = std::move(d.label);
      if (branch.line.line > 0) f.lines.push_back(branch.line);
      f.line_begin.push_back(static_cast<int32_t>(f.lines.size()));
    }
    // Notes carry no record, so counting follows the lines gathered above.
    set_counts(f, nullptr);
  }
  program_.modules.push_back(std::move(module));
  return Status::ok();
}

Status Loader::load_graph_info(const ModuleInput& input, int32_t id) {
  GraphModule analysed;
  RETURN_IF_ERROR(read_graph_module(input.path, input.data_path, analysed));

  ModuleData module{id, input.path, input.data_path, static_cast<int32_t>(program_.functions.size()),
                    static_cast<int32_t>(analysed.records.size())};
  for (size_t i = 0; i < analysed.records.size(); ++i) {
    const FunctionRecord& record = analysed.records[i];
    FunctionData& f = program_.functions.emplace_back();
    f.module = static_cast<int32_t>(program_.modules.size());
    f.id = static_cast<int32_t>(i);
    f.name = record.name;
    // A record without a name shows as "function " plus its position in the module.
    f.display_name = record.name.empty() ? "function " + std::to_string(i) : record.name;
    // Graph info carries no source file, so the file is -1 and negative start lines become 0.
    f.start = SourceLine{-1, std::max(record.position.start_line, 0)};
    f.analysis = std::move(analysed.analyses[i]);
    f.covered = std::move(analysed.covered[i]);
    auto line_of = [](const Position& p) { return SourceLine{-1, std::max(p.start_line, 0)}; };
    f.line_begin.push_back(0);
    for (int32_t b = 0; b < record.num_blocks; ++b) {
      if (record.with_positions() && record.block_positions[b].start_line > 0)
        f.lines.push_back(line_of(record.block_positions[b]));
      f.line_begin.push_back(static_cast<int32_t>(f.lines.size()));
    }
    for (size_t k = 0; k < record.decisions.size(); ++k) {
      Branch& branch = f.branches.emplace_back();
      branch.kind = BranchKind::Labelled;
      if (record.with_positions()) {
        branch.label = std::string(record.decision_labels[k]);
        branch.line = line_of(record.decision_positions[k]);
        // The target's line is the start line of the block the decision leads to.
        branch.target = line_of(record.block_positions[record.decisions[k].target]);
      }
      // Without positions a decision's branch line stays at its default, and a line is added only
      // when it is above 0.
      if (branch.line.line > 0) f.lines.push_back(branch.line);
      f.line_begin.push_back(static_cast<int32_t>(f.lines.size()));
    }
    set_counts(f, &record);
  }
  program_.modules.push_back(std::move(module));
  return Status::ok();
}

}  // namespace report
