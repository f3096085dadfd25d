// Inputs: which files the command line names. A directory is searched, at any
// depth, for notes files (NAME.gcno); a notes file's data file is NAME.gcda
// beside it. Any other file is a module's graph info, its coverage info the
// file of the same stem with the extension .cov beside it. Naming a data file
// (.gcda) or a coverage info file (.cov) names its pair.
//
// Order: the command line's order; within a directory, the byte order of the
// paths found. A file named twice (by two arguments, or a directory and a
// file in it) is taken once, at its first place. Symbolic links to files are
// followed, links to directories are not. Cost: one visit per directory entry
// and a sort of the files found.
#pragma once

#include <string>
#include <vector>

#include "Program.h"
#include "weights/Status.h"

namespace report {

struct ModuleInput {
  enum class Kind { Notes, GraphInfo };
  Kind kind = Kind::Notes;
  std::string path;       // the notes file or the graph info file
  std::string data_path;  // its data file or coverage info; empty: there is none (nothing ran)
};

// Reads the whole file at `path` (any kind of file, read once: a pipe
// works). Fails with one line naming the file.
Status read_file(const std::string& path, std::vector<unsigned char>& bytes);

// Fills `inputs` in the order above. A path that does not exist fails the
// whole command (an argument error); a directory that cannot be searched
// is added to `errors` and the rest goes on.
Status find_inputs(const std::vector<std::string>& paths, std::vector<ModuleInput>& inputs,
                   std::vector<FileError>& errors);

}  // namespace report
