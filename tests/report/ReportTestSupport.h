// Helpers of the sbweigh-report tests: a fresh directory per test and a
// runner that captures status and output (tests/support), the tally sample
// run in a test's own directory, and the report's JSON read back
// (tests/support/Json.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Json.h"
#include "tests/support/Shell.h"

namespace report_test {

namespace fs = std::filesystem;
using files::read_text;
using files::write_text;
using json::Json;
using json::parse_json;
using shell::run;
using shell::RunResult;

inline const std::string kReport = REPORT_BIN;
inline const std::string kSbweigh = SBWEIGH_BIN;

// A fresh directory named after the running test.
inline fs::path work_dir() { return files::fresh_test_dir(REPORT_WORK_DIR); }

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
  std::vector<std::string> words{(kTallyDir / "tally").string()};
  words.insert(words.end(), args.begin(), args.end());
  std::string command = "GCOV_PREFIX=" + shell::quote(dir.string()) + " GCOV_PREFIX_STRIP=" + std::to_string(strip) +
                        " " + shell::command_of(words) + " >/dev/null 2>&1";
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
