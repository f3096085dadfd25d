// Load: reads the modules the inputs name into a Program, one module at a
// time, each read in full before it joins: a file that cannot be read leaves
// the program as it was and is recorded in Program::errors.
//
// What counts (is weighed and covered): a block that is not ignored and
// holds at least one source line, a decision that is not ignored and whose
// branch or target has a line. GCC's entry and exit blocks hold no line, nor
// do other blocks a person cannot point at, so they neither count nor make a
// target look heavier. In graph info inputs every attribute that is not
// ignored counts, and a block's line is its start line.
// Cost: linear in the size of the files plus the analysis of each function.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "Inputs.h"
#include "Program.h"

namespace report {

class Loader {
 public:
  // Files are shown relative to `source_root` when they lie under it.
  Loader(Program& program, const std::filesystem::path& source_root);

  // Reads `input` as module `id`. On failure the program is unchanged and
  // the error is recorded.
  void load(const ModuleInput& input, int32_t id);

 private:
  Status load_notes(const ModuleInput& input, int32_t id);
  Status load_graph_info(const ModuleInput& input, int32_t id);
  // The program's file index of `name` (relative names are relative to `cwd`).
  int32_t file_index(const std::string& name, const std::string& cwd);

  Program& program_;
  std::filesystem::path root_;
  std::unordered_map<std::string, int32_t> file_index_;  // by absolute path
};

}  // namespace report
