// Helpers of the sbweigh-report tests: a fresh directory per test, a runner
// that captures status and output, the tally sample run in a test's own
// directory, and the report's JSON read back (tests/support/Json.h).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Json.h"

namespace report_test {

namespace fs = std::filesystem;
using json::Json;
using json::parse_json;

inline const std::string kReport = REPORT_BIN;
inline const std::string kSbweigh = SBWEIGH_BIN;

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A fresh directory named after the running test.
inline fs::path work_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::path(REPORT_WORK_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct RunResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `words` in the directory `dir` (standard input empty). `stdout_to`: a shell
// redirection target for standard output instead of capturing it; `pipe_to`:
// a shell command standard output is piped into.
inline RunResult run(const std::vector<std::string>& words, const fs::path& dir, const std::string& stdout_to = "",
                     const std::string& pipe_to = "") {
  std::string command = "cd " + shell_quote(dir.string()) + " && ";
  for (const std::string& w : words) command += shell_quote(w) + " ";
  // The captured outputs go beside the test directories, never into `dir`
  // (which may be the source tree).
  static int runs = 0;
  const std::string stem = "run." + std::to_string(::getpid()) + "." + std::to_string(++runs);
  const fs::path out = fs::path(REPORT_WORK_DIR) / (stem + ".stdout"), err = fs::path(REPORT_WORK_DIR) / (stem + ".stderr");
  command += "</dev/null 2>" + shell_quote(err.string());
  if (!pipe_to.empty())
    command += " | " + pipe_to + " >" + shell_quote(out.string());
  else
    command += " >" + (stdout_to.empty() ? shell_quote(out.string()) : stdout_to);
  const int raw = std::system(("bash -c " + shell_quote(command)).c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------
// The tally sample: its notes files copied into a directory, and runs whose
// data files land beside them.

inline const fs::path kTallyDir = TALLY_DIR;
inline const fs::path kTallySources = TALLY_SOURCE_DIR;
inline const std::vector<std::string> kTallyUnits = {"main", "words", "numbers"};

// Copies the sample's notes files into `dir`.
inline void copy_tally_notes(const fs::path& dir) {
  for (const std::string& unit : kTallyUnits)
    fs::copy_file(kTallyDir / (unit + ".gcno"), dir / (unit + ".gcno"), fs::copy_options::overwrite_existing);
}

// Runs the sample with `args`; its data files go to `dir` (runs add up).
inline void run_tally(const fs::path& dir, const std::vector<std::string>& args) {
  const int strip = static_cast<int>(std::distance(kTallyDir.begin(), kTallyDir.end())) - 1;  // without the root
  std::string command = "GCOV_PREFIX=" + shell_quote(dir.string()) + " GCOV_PREFIX_STRIP=" + std::to_string(strip) +
                        " " + shell_quote((kTallyDir / "tally").string());
  for (const std::string& a : args) command.append(1, ' ').append(shell_quote(a));
  command += " >/dev/null 2>&1";
  std::system(command.c_str());
  for (const std::string& unit : kTallyUnits)
    ASSERT_TRUE(fs::exists(dir / (unit + ".gcda"))) << "the run left no " << unit << ".gcda in " << dir;
}

// The 1-based line of the sample's `file` holding `text` (the first such line
// at or after `after`); 0 when none.
inline int32_t tally_line(const std::string& file, const std::string& text, int32_t after = 1) {
  std::ifstream in(kTallySources / file);
  std::string line;
  for (int32_t number = 1; std::getline(in, line); ++number)
    if (number >= after && line.find(text) != std::string::npos) return number;
  return 0;
}

// Runs sbweigh-report with `args` and --json; the parsed report. Expects status 0.
inline Json report_json(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {kReport, "--json"});
  RunResult r = run(args, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Json value;
  EXPECT_TRUE(parse_json(r.out, value));
  return value;
}

}  // namespace report_test
