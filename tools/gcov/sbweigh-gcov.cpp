// sbweigh-gcov: converts the coverage files of GCC 11 and 12 and Clang 14
// and 16 (a .gcno notes file and, optionally, the matching .gcda data file)
// into the module graph info and the module coverage info that sbweigh reads.
//
// Everything is read, checked and converted in memory first; only then are
// the outputs written (OutputFiles.h: files replaced together or not at all,
// devices and FIFOs written into). Every failure, running out of memory
// included, is one "sbweigh-gcov: " line on standard error and status 1.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "GcovMapping.h"
#include "GcovReader.h"
#include "GcovText.h"
#include "OutputFiles.h"
#include "weights/lib/global.h"
#include "weights/lib/process.h"

namespace {

const char* const Usage =
    "usage: sbweigh-gcov [--module-id N] [--graph OUT.graph] [--coverage OUT.cov] FILE.gcno [FILE.gcda]";

const char* const Help =
    "Converts a notes file (and its data file) of GCC 11 or 12 or Clang 14 or 16 into sbweigh's module graph\n"
    "info and coverage info.\n"
    "\n"
    "  --module-id N       module id written into both outputs (default 0)\n"
    "  --graph OUT         write the graph info to OUT (default: standard output)\n"
    "  --coverage OUT      write the coverage info to OUT; without FILE.gcda every value is 0\n"
    "                      (default: standard output after the graph info, and only with FILE.gcda)\n"
    "  -                   as OUT: standard output\n";

struct Options {
  int32_t module_id = 0;
  std::string graph_path;     // empty or "-": standard output
  std::string coverage_path;  // empty: standard output when there is data, else not written
  bool coverage_given = false;
  std::string notes_path;
  std::string data_path;  // empty: no data file
};

// Ends the run with one line on standard error. Names and paths in `message`
// have been through printable().
[[noreturn]] void fail(const std::string& message) {
  write_error_line(message);
  std::exit(1);
}

// Writes the outputs; returns only when all are written.
void write_or_fail(const std::vector<gcov::Output>& outputs) {
  gcov::OutputResult written = gcov::write_outputs(outputs, "sbweigh-gcov");
  if (written.reader_gone) std::exit(1);  // standard output's reader has gone away: nothing to say
  if (!written.status.is_ok()) fail(written.status.message());
}

bool parse_module_id(const std::string& text, int32_t& id) {
  const char *begin = text.data(), *end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, id);
  return ec == std::errc() && ptr == end && id >= 0;
}

Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      write_or_fail({{"-", std::string(Usage) + "\n\n" + Help}});
      std::exit(0);
    }
    std::string name = arg, value;
    bool has_value = false;
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (name != "--module-id" && name != "--graph" && name != "--coverage")
      fail("unknown option '" + printable(arg) + "' (" + Usage + ")");
    if (!has_value) {
      if (i + 1 >= argc) fail("option " + name + " needs a value (" + Usage + ")");
      value = argv[++i];
    }
    if (name == "--module-id") {
      if (!parse_module_id(value, o.module_id))
        fail("--module-id: '" + printable(value) + "' is not a number from 0 to 2147483647");
    } else if (name == "--graph") {
      o.graph_path = value;
    } else {
      o.coverage_path = value;
      o.coverage_given = true;
    }
    if (value.empty()) fail("option " + name + " needs a non-empty value");
  }
  if (files.empty() || files.size() > 2)
    fail(std::string("expects a notes file and an optional data file (") + Usage + ")");
  o.notes_path = files[0];
  if (files.size() == 2) o.data_path = files[1];
  return o;
}

// The same file: the same inode when both exist, else the same name once
// made absolute and resolved as far as it exists.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec1, ec2;
  auto pa = std::filesystem::weakly_canonical(a, ec1), pb = std::filesystem::weakly_canonical(b, ec2);
  return ec1 || ec2 ? a == b : pa == pb;
}

// Converts as the command line asks; returns only on success.
void convert(const Options& o) {
  using gcov::is_standard_output;
  bool has_data = !o.data_path.empty();
  bool write_coverage = has_data || o.coverage_given;
  if (write_coverage && !is_standard_output(o.graph_path) && !is_standard_output(o.coverage_path) &&
      same_file(o.graph_path, o.coverage_path))
    fail("--graph and --coverage name the same file");
  for (const std::string* out : {&o.graph_path, &o.coverage_path})
    for (const std::string* in : {&o.notes_path, &o.data_path})
      if (!is_standard_output(*out) && !in->empty() && same_file(*out, *in))
        fail(printable(*out) + ": an output would overwrite an input");

  // The readers escape the paths in their messages.
  gcov::Notes notes;
  Status status = gcov::read_notes_file(o.notes_path, notes);
  if (!status.is_ok()) fail(status.message());

  std::vector<gcov::FunctionCounts> counts;
  if (has_data) {
    status = gcov::read_data_file(o.data_path, notes, o.notes_path, counts);
    if (!status.is_ok()) fail(status.message());
  }

  gcov::Module module;
  status = gcov::build_module(notes, has_data ? &counts : nullptr, o.notes_path, module);
  if (!status.is_ok()) fail(status.message());

  std::vector<gcov::Output> outputs;
  outputs.push_back({o.graph_path, gcov::format_graph_info(o.module_id, module.functions)});
  if (write_coverage) outputs.push_back({o.coverage_path, gcov::format_coverage_info(o.module_id, module.coverage)});
  module = gcov::Module();
  notes = gcov::Notes();
  write_or_fail(outputs);
}

}  // namespace

int main(int argc, char** argv) {
  set_program_name("sbweigh-gcov");
  // Standard input, output and error stay taken even when the caller closed
  // them (then read-only, so that a write fails), so that no file this
  // program opens can become one of them.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDONLY);
  // A file size limit makes the write fail instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  // Out of memory is said as such, whether the conversion lets std::bad_alloc
  // out or it escapes where none may.
  std::set_terminate(terminate_out_of_memory_or_abort);
  try {
    convert(parse_options(argc, argv));
  } catch (const std::bad_alloc&) {
    exit_out_of_memory();
  }
  return 0;
}
