/*
 * read_object reads the notes file, then the data file when one is named, and has the GCC importer
 * build the module from both; branch_kind maps the importer's decision kinds onto the report's.
 */
#include "Sources.h"

#include <vector>

#include "GcovReader.h"

namespace report {

Status read_object(const std::string& notes_path, const std::string& data_path, gcov::Module& module) {
  gcov::Notes notes;
  RETURN_IF_ERROR(gcov::read_notes_file(notes_path, notes));
  std::vector<gcov::FunctionCounts> counts;
  if (!data_path.empty()) RETURN_IF_ERROR(gcov::read_data_file(data_path, notes, notes_path, counts));
  // With no data file, build_module gets null counts.
  return gcov::build_module(notes, data_path.empty() ? nullptr : &counts, notes_path, module);
}

BranchKind branch_kind(gcov::DecisionKind kind) {
  switch (kind) {
    case gcov::DecisionKind::Taken:
      return BranchKind::Taken;
    case gcov::DecisionKind::Fallthrough:
      return BranchKind::Fallthrough;
    case gcov::DecisionKind::Throw:
      return BranchKind::Throw;
    case gcov::DecisionKind::Case:
      return BranchKind::Case;
    case gcov::DecisionKind::Arm:
      // Arm, and any value not listed above, becomes BranchKind::Arm.
      break;
  }
  return BranchKind::Arm;
}

}  // namespace report
