#include "Sources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace report {

namespace {

Status read_bytes(const std::string& path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Status::input_error(path + ": cannot open: " + std::strerror(errno));
  unsigned char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return Status::input_error(path + ": cannot read: " + std::strerror(error));
  return Status::ok();
}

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
  RETURN_IF_ERROR(read_bytes(notes_path, bytes));
  gcov::Notes notes;
  RETURN_IF_ERROR(converted(gcov::read_notes(notes_path, bytes, notes)));
  std::vector<gcov::FunctionCounts> counts;
  if (!data_path.empty()) {
    RETURN_IF_ERROR(read_bytes(data_path, bytes));
    RETURN_IF_ERROR(converted(gcov::read_data(data_path, bytes, notes, notes_path, counts)));
  }
  bytes = std::vector<unsigned char>();
  RETURN_IF_ERROR(converted(gcov::build_module(notes, data_path.empty() ? nullptr : &counts, notes_path, module)));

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
