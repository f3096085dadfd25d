// Sources: one object file's coverage files (the notes file and, when the
// program ran, the data file) converted by the GCC importer, with what the
// report needs to point a person at the code: the source files, each
// function's file, every line of every block, each decision's branch line,
// kind and target line. Every use of the importer by the report goes
// through this file.
//
// Today the importer's graph carries positions and labels only, so the lines
// come from the notes file itself: a block's lines are those the notes list
// for it in the function's own file (lines of other files are not known
// here), a decision's line is the one its label names.
// Cost: linear in the size of the two files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GcovMapping.h"
#include "Program.h"

namespace report {

struct SourceFunction {
  int32_t file = -1;         // index into SourceModule::files
  std::string display_name;  // the name a person knows the function by
  // By block id: every line the block holds (file indexes into SourceModule::files).
  std::vector<std::vector<SourceLine>> block_lines;
  std::vector<Branch> decisions;  // by decision, the graph's order; labels filled
};

struct SourceModule {
  std::vector<std::string> files;  // as the notes file names them
  std::string cwd;                 // the compilation directory: relative names are relative to it
  std::vector<SourceFunction> functions;
};

// Reads `notes_path` and, unless `data_path` is empty, `data_path`, and
// converts them. Fails with one line naming the file and what is wrong.
Status read_object(const std::string& notes_path, const std::string& data_path, gcov::Module& module,
                   SourceModule& sources);

}  // namespace report
