// Program: everything the report reads, in memory: the modules (one per
// object file or graph info file, ids 1, 2, ... in input order), the source
// files they name, and every function with its analysis, which of its
// attributes count and are covered, and where each lies in the source.
// Functions are stored module after module, each module's in function-id
// order, so a function's index in `functions` orders functions the way the
// report does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Analysis.h"

namespace report {

// A line of a source file; file is an index into Program::files, line >= 1.
struct SourceLine {
  int32_t file = -1;  // -1: the input names no file (graph info inputs)
  int32_t line = 0;
};

// What taking a decision means for a person.
enum class BranchKind : uint8_t {
  Taken,        // the arm of a two-way branch that jumps
  Fallthrough,  // the arm of a two-way branch that falls through to the next code (after a
                // call that may throw: the call returned)
  Throw,        // the call that ends the block threw
  Case,         // an arm of a multi-way branch (a switch), going to its target line
  Arm,          // an arm of a two-way branch the compiler does not tell apart, going to its target line
  Labelled,     // known only by its label (graph info inputs)
};

struct Branch {
  BranchKind kind = BranchKind::Labelled;
  SourceLine line;    // where the branch is; line 0: none
  SourceLine target;  // first line of the code the arm goes to; line 0: none
  std::string label;  // the graph info label (e.g. L12:taken)
};

struct FunctionData {
  int32_t module = 0;  // index into Program::modules
  int32_t id = 0;      // function id within its module (graph info order)
  std::string name;    // as in the graph info; empty without positions
  std::string display_name;
  SourceLine start;  // the file that defines it and its first line
  Analysis analysis;
  std::vector<uint8_t> counts;   // by attribute: 1 when it counts (not ignored, has a source line)
  std::vector<uint8_t> covered;  // by attribute: 1 when the runs read covered it
  // The source lines of attribute a are lines[line_begin[a] .. line_begin[a+1]):
  // for a block every line it holds, for a decision its branch line.
  std::vector<int32_t> line_begin;
  std::vector<SourceLine> lines;
  std::vector<Branch> branches;  // by decision: attribute num_blocks + i is branches[i]

  int32_t num_attributes() const { return static_cast<int32_t>(counts.size()); }
};

struct ModuleData {
  int32_t id = 0;              // 1, 2, ... in input order
  std::string path;            // the notes file or graph info file
  std::string data_path;       // the data file or coverage info read; empty: none (never ran)
  int32_t first_function = 0;  // its functions are Program::functions[first_function, +num_functions)
  int32_t num_functions = 0;
};

struct FileData {
  std::string path;  // absolute, normalized: identifies the file
  std::string name;  // as shown: relative to the source root when under it, else the path
};

// A file that could not be read, and why: one line that names the file,
// every name in it already shown through printable().
struct FileError {
  std::string path;
  std::string message;
};

struct Program {
  std::vector<ModuleData> modules;
  std::vector<FileData> files;
  std::vector<FunctionData> functions;
  std::vector<FileError> errors;
};

}  // namespace report
