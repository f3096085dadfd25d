// Helpers of the sbweigh-report tests: a fresh directory per test, a runner
// that captures status and output, the tally sample run in a test's own
// directory, and a small JSON reader that keeps the order of keys.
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

namespace report_test {

namespace fs = std::filesystem;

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

// ---------------------------------------------------------------------------
// JSON, read into a tree that keeps the order of keys. Numbers are integers
// (the report writes no others).

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<Json> items;                          // Array
  std::vector<std::pair<std::string, Json>> members;  // Object, in order

  bool has(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
  const Json& operator[](const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return m.second;
    static const Json missing;
    ADD_FAILURE() << "no key " << key;
    return missing;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (const auto& m : members) k.push_back(m.first);
    return k;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // Reads one value and checks nothing but white space follows.
  bool read(Json& value, std::string& error) {
    if (!parse(value, 0)) {
      error = error_ + " at byte " + std::to_string(i_);
      return false;
    }
    skip();
    if (i_ != s_.size()) {
      error = "text after the value at byte " + std::to_string(i_);
      return false;
    }
    return true;
  }

 private:
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool fail(const char* what) {
    error_ = what;
    return false;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(i_, n, word) != 0) return fail("bad literal");
    i_ += n;
    return true;
  }
  bool string(std::string& out) {
    if (s_[i_] != '"') return fail("expected a string");
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c < 0x20) return fail("raw control character in a string");
      if (c != '\\') {
        out += s_[i_++];
        continue;
      }
      if (++i_ >= s_.size()) return fail("string ends in an escape");
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return fail("short \\u escape");
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
          i_ += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    if (i_ >= s_.size()) return fail("unterminated string");
    ++i_;
    return true;
  }
  bool parse(Json& v, int depth) {
    if (depth > 64) return fail("nested too deep");
    skip();
    if (i_ >= s_.size()) return fail("unexpected end");
    const char c = s_[i_];
    if (c == 'n') return literal("null");
    if (c == 't') {
      v.type = Json::Type::Bool;
      v.boolean = true;
      return literal("true");
    }
    if (c == 'f') {
      v.type = Json::Type::Bool;
      return literal("false");
    }
    if (c == '"') {
      v.type = Json::Type::String;
      return string(v.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.type = Json::Type::Number;
      size_t used = 0;
      v.number = std::stoll(s_.substr(i_, 24), &used);
      i_ += used;
      return true;
    }
    const bool object = c == '{';
    if (!object && c != '[') return fail("unexpected character");
    v.type = object ? Json::Type::Object : Json::Type::Array;
    ++i_;
    skip();
    if (i_ < s_.size() && s_[i_] == (object ? '}' : ']')) {
      ++i_;
      return true;
    }
    for (;;) {
      skip();
      if (object) {
        std::string key;
        if (!string(key)) return false;
        skip();
        if (i_ >= s_.size() || s_[i_++] != ':') return fail("expected ':'");
        v.members.emplace_back(std::move(key), Json());
        if (!parse(v.members.back().second, depth + 1)) return false;
      } else {
        v.items.emplace_back();
        if (!parse(v.items.back(), depth + 1)) return false;
      }
      skip();
      if (i_ >= s_.size()) return fail("unexpected end");
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] == (object ? '}' : ']')) {
        ++i_;
        return true;
      }
      return fail("expected ',' or a closing bracket");
    }
  }

  const std::string& s_;
  size_t i_ = 0;
  std::string error_;
};

inline ::testing::AssertionResult parse_json(const std::string& text, Json& value) {
  std::string error;
  if (JsonReader(text).read(value, error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not JSON: " << error << "\n" << text.substr(0, 2000);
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
