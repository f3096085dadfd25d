#include "Sources.h"

#include <string_view>
#include <unordered_map>

#include "Inputs.h"
#include "weights/lib/global.h"

namespace report {

namespace {

Status converted(const gcov::Status& status) {
  return status.ok() ? Status::ok() : Status::input_error(status.error);
}

// The arm a converter label names: "L12:taken", "L12:fallthrough", "L30:case_L33".
BranchKind kind_of_label(std::string_view label) {
  const size_t colon = label.find(':');
  const std::string_view arm = colon == std::string_view::npos ? label : label.substr(colon + 1);
  if (arm == "taken") return BranchKind::Taken;
  if (arm == "fallthrough") return BranchKind::Fallthrough;
  return BranchKind::Case;
}

}  // namespace

Status read_object(const std::string& notes_path, const std::string& data_path, gcov::Module& module,
                   SourceModule& sources) {
  sources = SourceModule();
  std::vector<unsigned char> bytes;
  // The importer names the files in its messages as given.
  const std::string notes_name = printable(notes_path), data_name = printable(data_path);
  RETURN_IF_ERROR(read_file(notes_path, bytes));
  gcov::Notes notes;
  RETURN_IF_ERROR(converted(gcov::read_notes(notes_name, bytes, notes)));
  std::vector<gcov::FunctionCounts> counts;
  if (!data_path.empty()) {
    RETURN_IF_ERROR(read_file(data_path, bytes));
    RETURN_IF_ERROR(converted(gcov::read_data(data_name, bytes, notes, notes_name, counts)));
  }
  bytes = std::vector<unsigned char>();
  RETURN_IF_ERROR(converted(gcov::build_module(notes, data_path.empty() ? nullptr : &counts, notes_name, module)));

  sources.cwd = notes.cwd;
  std::unordered_map<std::string, int32_t> file_index;
  sources.functions.resize(notes.functions.size());
  for (size_t i = 0; i < notes.functions.size(); ++i) {
    const gcov::NotesFunction& f = notes.functions[i];
    const gcov::FunctionGraph& graph = module.functions[i];
    SourceFunction& source = sources.functions[i];
    auto [it, added] = file_index.emplace(f.file, static_cast<int32_t>(sources.files.size()));
    if (added) sources.files.push_back(f.file);
    source.file = it->second;
    source.display_name = f.name;
    source.block_lines.resize(f.num_blocks);
    for (const auto& [block, line] : f.lines)
      source.block_lines[block].push_back(SourceLine{source.file, static_cast<int32_t>(line)});
    source.decisions.reserve(graph.decisions.size());
    for (const gcov::GraphDecision& d : graph.decisions) {
      Branch& branch = source.decisions.emplace_back();
      branch.kind = kind_of_label(d.label);
      branch.label = d.label;
      // The converter puts a branch without lines on the function's first line.
      if (!source.block_lines[d.source].empty()) branch.line = SourceLine{source.file, d.position.start_line};
      if (!source.block_lines[d.target].empty()) branch.target = source.block_lines[d.target].front();
    }
  }
  return Status::ok();
}

}  // namespace report
