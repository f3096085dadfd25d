/*
 * Turns command-line paths into module inputs, each pairing a notes or graph info file with its
 * data or coverage file, and reads whole files. find_inputs sorts each argument by file status and
 * extension. Directories go to find_notes, which walks the tree with an explicit stack and records
 * a directory it cannot search in `errors` without stopping. Every candidate passes through a
 * lambda that drops repeats by weakly canonical path, so a file stays at its first place.
 * read_file stands apart and reads in 64 KiB chunks until end of file.
 */
#include "Inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "weights/lib/global.h"

namespace report {

namespace fs = std::filesystem;

namespace {

// Compares only the last extension, dot included: "a.b.gcno" gives ".gcno".
bool has_extension(const std::string& path, const char* extension) { return fs::path(path).extension() == extension; }

// `path` with its extension replaced (the text before the last dot of the
// file name kept as given).
std::string with_extension(const std::string& path, const char* extension) {
  // A name with no extension gets one added: "dir/m" becomes "dir/m.cov", and "dir/m.cov" becomes
  // "dir/m.graph".
  return fs::path(path).replace_extension(extension).string();
}

// Whether something exists at `path` (a data file that is not a regular
// file is then named as unreadable rather than taken for no data).
bool exists(const std::string& path) {
  std::error_code ec;
  // With the error_code overload, a failed check gives false instead of throwing.
  return fs::exists(path, ec);
}

// The notes files under `root`, in byte order of their paths. Explicit stack,
// no recursion.
void find_notes(const std::string& root, std::vector<std::string>& found, std::vector<FileError>& errors) {
  std::vector<fs::path> directories{fs::path(root)};
  // Gathers the notes files of every directory searched, so the single sort below orders the whole
  // tree.
  std::vector<std::string> here;
  while (!directories.empty()) {
    fs::path directory = std::move(directories.back());
    directories.pop_back();
    std::error_code ec;
    fs::directory_iterator it(directory, ec), end;
    // On an error, increment(ec) ends the loop, and the entries already taken are kept.
    for (; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      std::error_code type_ec;
      // The symlink test comes first so that links to directories are not searched. If a type
      // query fails, its test is false and the entry is skipped.
      if (entry.is_symlink(type_ec) ? false : entry.is_directory(type_ec)) {
        directories.push_back(entry.path());
      } else if (entry.path().extension() == ".gcno" && entry.is_regular_file(type_ec)) {
        here.push_back(entry.path().string());
      }
    }
    if (ec) {
      errors.push_back(
          {directory.string(), printable(directory.string()) + ": cannot search the directory: " + ec.message()});
    }
  }
  std::sort(here.begin(), here.end());
  found.insert(found.end(), here.begin(), here.end());
}

}  // namespace

Status read_file(const std::string& path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Status::input_error(printable(path) + ": cannot open: " + std::strerror(errno));
  unsigned char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may change it.
  const int error = errno;
  std::fclose(file);
  if (failed) return Status::input_error(printable(path) + ": cannot read: " + std::strerror(error));
  return Status::ok();
}

Status find_inputs(const std::vector<std::string>& paths, std::vector<ModuleInput>& inputs,
                   std::vector<FileError>& errors) {
  inputs.clear();
  std::unordered_set<std::string> seen;  // canonical paths of the modules' main files
  auto add = [&](ModuleInput input) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(input.path, ec);
    // If canonicalization fails, the path as given is the key. A repeat is dropped without an
    // error.
    if (!seen.insert(ec ? input.path : canonical.string()).second) return;
    inputs.push_back(std::move(input));
  };
  for (const std::string& path : paths) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // status follows links, so a dangling link counts as missing.
    if (ec || !fs::exists(status)) {
      return Status::argument_error(
          printable(path) + ": " +
          (ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message()));
    }
    if (fs::is_directory(status)) {
      std::vector<std::string> notes;
      find_notes(path, notes, errors);
      for (std::string& n : notes) {
        std::string data = with_extension(n, ".gcda");
        add({ModuleInput::Kind::Notes, std::move(n), exists(data) ? data : ""});
      }
    } else if (has_extension(path, ".gcno") || has_extension(path, ".gcda")) {
      // "m.gcda" and "m.gcno" both give the notes file m.gcno and the data file m.gcda.
      std::string notes = with_extension(path, ".gcno"), data = with_extension(path, ".gcda");
      if (!exists(notes)) {
        return Status::argument_error(printable(path) + ": no notes file " + printable(notes) + " beside it");
      }
      add({ModuleInput::Kind::Notes, notes, exists(data) ? data : ""});
    } else {
      // "m.cov" names the graph file "m.graph". Any other name is the graph file itself, paired
      // with "m.cov".
      std::string graph = has_extension(path, ".cov") ? with_extension(path, ".graph") : path;
      std::string coverage = with_extension(graph, ".cov");
      if (!exists(graph)) {
        return Status::argument_error(printable(path) + ": no graph info file " + printable(graph) + " beside it");
      }
      // The comparison keeps a graph file from being taken as its own coverage info.
      add({ModuleInput::Kind::GraphInfo, graph, exists(coverage) && coverage != graph ? coverage : ""});
    }
  }
  return Status::ok();
}

}  // namespace report
