// Sources: one object file's coverage files (the notes file and, when the
// program ran, the data file) read and converted by the GCC importer, which
// keeps what the report needs to point a person at the code: the source
// files, each function's file and display name, every line of every block in
// any file, and each decision's line, kind and target line (GcovMapping.h).
// Every use of the importer by the report goes through this file.
// Cost: linear in the size of the two files; memory bounded by what they
// hold, never by what a damaged count announces (the importer's readers).
#pragma once

#include <string>

#include "GcovMapping.h"
#include "Program.h"

namespace report {

// Reads `notes_path` and, unless `data_path` is empty, `data_path`, and
// converts them. Fails with one line naming the file and what is wrong.
Status read_object(const std::string& notes_path, const std::string& data_path, gcov::Module& module);

// The report's name for what taking a decision means.
BranchKind branch_kind(gcov::DecisionKind kind);

}  // namespace report
