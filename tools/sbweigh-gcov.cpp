// sbweigh-gcov: converts GCC's coverage files (a .gcno notes file and,
// optionally, the matching .gcda data file) into the module graph info and
// the module coverage info that sbweigh reads.
//
// Everything is read, checked and converted in memory first; only then are
// the outputs written, each to a temporary file in the target's directory
// that is renamed over the target, so a failure leaves no half-written file.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "GcovMapping.h"
#include "GcovReader.h"
#include "GcovText.h"

namespace {

// Printed after a blank line by -h and --help, and appended in parentheses to most argument
// errors, so its wording is part of those messages.
const char *const Usage =
    "usage: sbweigh-gcov [--module-id N] [--graph OUT.graph] [--coverage OUT.cov] FILE.gcno [FILE.gcda]";

const char *const Help =
    "Converts a GCC notes file (and its data file) into sbweigh's module graph info and coverage info.\n"
    "\n"
    "  --module-id N       module id written into both outputs (default 0)\n"
    "  --graph OUT         write the graph info to OUT (default: standard output)\n"
    "  --coverage OUT      write the coverage info to OUT; without FILE.gcda every value is 0\n"
    "                      (default: standard output after the graph info, and only with FILE.gcda)\n"
    "  -                   as OUT: standard output\n";

// The choices the command line makes; parse_options fills it and main reads it once.
struct Options {
  int32_t module_id = 0;
  std::string graph_path;     // empty or "-": standard output
  // Written only when a data file is given or --coverage is named; '-' also means standard output.
  std::string coverage_path;  // empty: standard output when there is data, else not written
  // Set only by --coverage, so naming it without a data file still writes coverage (all zero, per
  // Help), while leaving it out writes none.
  bool coverage_given = false;
  std::string notes_path;
  std::string data_path;  // empty: no data file
};

// Exits at once with status 1, so any temporary file must be removed before the call; main does
// this with remove_temps.
[[noreturn]] void fail(const std::string &message) {
  std::fprintf(stderr, "sbweigh-gcov: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

// from_chars rejects leading spaces, '+' and values outside int32_t, ptr == end rejects trailing
// text such as "12x", and id >= 0 rejects "-1", which parses.
bool parse_module_id(const std::string &text, int32_t &id) {
  const char *begin = text.data(), *end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, id);
  return ec == std::errc() && ptr == end && id >= 0;
}

Options parse_options(int argc, char **argv) {
  Options o;
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // After "--" every word is a file; "-", empty words and words not starting with '-' are files
    // too, so "-" can never be an option.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Help wins at once with status 0, even if later words are invalid.
    if (arg == "-h" || arg == "--help") {
      std::printf("%s\n\n%s", Usage, Help);
      std::exit(0);
    }
    std::string name = arg, value;
    bool has_value = false;
    size_t eq = arg.find('=');
    // Only the "--name=value" form splits; "-graph=x" stays whole and is then rejected as unknown.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (name != "--module-id" && name != "--graph" && name != "--coverage")
      fail("unknown option '" + arg + "' (" + Usage + ")");
    if (!has_value) {
      // A value in the next word is taken whatever it starts with, so "--graph -" means standard
      // output.
      if (i + 1 >= argc) fail("option " + name + " needs a value (" + Usage + ")");
      value = argv[++i];
    }
    if (name == "--module-id") {
      if (!parse_module_id(value, o.module_id))
        fail("--module-id: '" + value + "' is not a number from 0 to 2147483647");
    } else if (name == "--graph") {
      o.graph_path = value;
    } else {
      o.coverage_path = value;
      o.coverage_given = true;
    }
    // Reached only after a value has been used, but fail exits first; "--module-id=" gets the
    // number message instead, because from_chars rejects an empty string.
    if (value.empty()) fail("option " + name + " needs a non-empty value");
  }
  // One or two files: the notes file, then the optional data file.
  if (files.empty() || files.size() > 2) fail(std::string("expects a notes file and an optional data file (") + Usage + ")");
  o.notes_path = files[0];
  if (files.size() == 2) o.data_path = files[1];
  return o;
}

// An empty path is how an unnamed output says standard output.
bool is_stdout(const std::string &path) { return path.empty() || path == "-"; }

// An output file being written: a temporary file beside the target.
struct PendingFile {
  std::string target;
  std::string temp;
};

// Failures of remove are ignored; this only runs on the way to fail.
void remove_temps(const std::vector<PendingFile> &pending) {
  for (const PendingFile &p : pending) std::remove(p.temp.c_str());
}

// Writes `text` to a new temporary file next to `target`; false with `error` set on failure.
bool write_temp(const std::string &target, const std::string &text, PendingFile &pending, std::string &error) {
  // Names are 48 random bits as 12 hex digits after ".tmp", e.g. "out.graph.tmp00a1b2c3d4e5"; mode
  // "wbx" creates exclusively, so a taken name (EEXIST) tries another, up to 16 times, and any
  // other error stops.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    std::string temp = target + suffix;
    std::FILE *file = std::fopen(temp.c_str(), "wbx");  // fails if the name is taken
    if (!file) {
      if (errno == EEXIST) continue;
      error = target + ": cannot write: " + std::strerror(errno);
      return false;
    }
    // Recorded before writing; on failure below this function removes the temporary itself and the
    // caller never adds it to its list.
    pending = PendingFile{target, temp};
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved now because fclose may change errno; a close error counts only when the write itself
    // succeeded, since it can report buffered data that failed to reach the file.
    int write_error = errno;
    if (std::fclose(file) != 0 && ok) {
      ok = false;
      write_error = errno;
    }
    if (!ok) {
      std::remove(temp.c_str());
      error = target + ": cannot write: " + std::strerror(write_error);
      return false;
    }
    return true;
  }
  error = target + ": cannot create a temporary file beside it";
  return false;
}

// weakly_canonical resolves the part of each path that exists and normalises the rest, so
// "dir/../a.gcno" matches "a.gcno"; if either call fails, only identical strings match.
bool same_file(const std::string &a, const std::string &b) {
  std::error_code ec1, ec2;
  auto pa = std::filesystem::weakly_canonical(a, ec1), pb = std::filesystem::weakly_canonical(b, ec2);
  return ec1 || ec2 ? a == b : pa == pb;
}

}  // namespace

int main(int argc, char **argv) {
  Options o = parse_options(argc, argv);
  bool has_data = !o.data_path.empty();
  // Coverage is produced when there is data or when --coverage was named.
  bool write_coverage = has_data || o.coverage_given;
  // Both outputs going to standard output is allowed: they are concatenated, graph first.
  if (write_coverage && !is_stdout(o.graph_path) && !is_stdout(o.coverage_path) && same_file(o.graph_path, o.coverage_path))
    fail("--graph and --coverage name the same file");
  // Every file output is checked against every named input; an absent data file (empty path) is
  // skipped.
  for (const std::string *out : {&o.graph_path, &o.coverage_path})
    for (const std::string *in : {&o.notes_path, &o.data_path})
      if (!is_stdout(*out) && !in->empty() && same_file(*out, *in)) fail(*out + ": an output would overwrite an input");

  gcov::Notes notes;
  Status status = gcov::read_notes_file(o.notes_path, notes);
  if (!status.is_ok()) fail(status.message());

  std::vector<gcov::FunctionCounts> counts;
  if (has_data) {
    // The counts can only be read against the notes already read, so this order is required.
    status = gcov::read_data_file(o.data_path, notes, o.notes_path, counts);
    if (!status.is_ok()) fail(status.message());
  }

  gcov::Module module;
  // A null counts pointer is how build_module is told there is no data file.
  status = gcov::build_module(notes, has_data ? &counts : nullptr, o.notes_path, module);
  if (!status.is_ok()) fail(status.message());

  std::string graph_text = gcov::format_graph_info(o.module_id, module.functions);
  std::string coverage_text = write_coverage ? gcov::format_coverage_info(o.module_id, module.coverage) : "";

  // Files first (temporaries, then renames), standard output last.
  std::vector<PendingFile> pending;
  std::string error;
  std::string to_stdout;
  // Holds references to the locals above, in the order graph then coverage, which is also the
  // order they reach standard output.
  struct Output {
    const std::string &path;
    const std::string &text;
    bool wanted;
  } outputs[] = {{o.graph_path, graph_text, true}, {o.coverage_path, coverage_text, write_coverage}};
  for (const Output &out : outputs) {
    if (!out.wanted) continue;
    if (is_stdout(out.path)) {
      to_stdout += out.text;
      continue;
    }
    PendingFile file;
    // Temporaries already made are removed before exiting; the one that failed has been removed by
    // write_temp.
    if (!write_temp(out.path, out.text, file, error)) {
      remove_temps(pending);
      fail(error);
    }
    pending.push_back(file);
  }
  // Renames run only after every temporary is written; if one fails, the temporaries from it
  // onward are removed, but targets renamed before it keep their new contents.
  for (size_t i = 0; i < pending.size(); ++i) {
    std::error_code ec;
    std::filesystem::rename(pending[i].temp, pending[i].target, ec);
    if (ec) {
      remove_temps(std::vector<PendingFile>(pending.begin() + i, pending.end()));
      fail(pending[i].target + ": cannot write: " + ec.message());
    }
  }
  // Standard output is written last, once every file is in place; the fflush makes a write error
  // show up here rather than going unreported after exit status 0.
  if (!to_stdout.empty()) {
    if (std::fwrite(to_stdout.data(), 1, to_stdout.size(), stdout) != to_stdout.size() || std::fflush(stdout) != 0)
      fail(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return 0;
}
