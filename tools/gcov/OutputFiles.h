// A program's outputs, written so that a failure loses nothing: standard
// output, existing devices and FIFOs (written into, as cp and compilers do),
// and regular files, which are replaced together or not at all. Symbolic
// links are followed to the file they name, which is then the output.
//
// Order: every output is checked first (a directory in the way fails before
// anything is written); then standard output and the outputs written into,
// in the order given; then every regular file is written to a temporary file
// beside it, and only when all are complete are they put in place. The cost
// is the size of the texts, plus a few renames.
//
// Putting files in place: with several of them (the graph, then the coverage
// that belongs to it), the old files of every later output are first moved
// aside to backups (the first output's old file stays, with a second name as
// its backup), then the outputs go in place in order, and on a failure
// everything is put back as it was. An interruption (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) waits until the files are written and in place. Even a process
// killed outright between two steps never leaves an output beside an earlier
// one it does not belong to: at every moment the outputs present are either
// a leading part of the old ones or a leading part of the new ones (the graph
// and no coverage, say), and what is missing lies beside it, under names that
// start with the writing program's name (sbweigh-gcov for the converter):
//   NAME.PROGRAM-new-XXXXXX   new contents not yet in place
//   NAME.PROGRAM-old-XXXXXX   the previous contents of NAME
// Only a killed process leaves such files; they may be deleted, or renamed
// back to NAME.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "weights/Status.h"

namespace gcov {

// One output: where it goes and what it holds. An empty path or "-" is
// standard output.
struct Output {
  std::string path;
  std::string text;
};

// The result of writing the outputs. On a failure `status` says which output
// could not be written and why ("PATH: cannot write: REASON", the path shown
// through printable()); `reader_gone` is set when the failure is only that
// standard output is a pipe whose reader has quit (nothing needs saying).
struct OutputResult {
  ::Status status;
  bool reader_gone = false;
};

// Called before every change of a name in the file system that the writing
// makes (creating a temporary file, linking, renaming, removing), for tests:
// a result other than 0 makes that change fail with that errno.
using FileSystemHook = std::function<int()>;

// Writes every output as described above, `program` naming the temporary
// files. The outputs name different files.
OutputResult write_outputs(const std::vector<Output>& outputs, std::string_view program,
                           const FileSystemHook& hook = nullptr);

// True when `path` names standard output.
bool is_standard_output(const std::string& path);

}  // namespace gcov
