// Commands run through the shell for tests: words quoted for it, and a run
// in a directory that captures the exit status, standard output and standard
// error (through files beside nothing the test looks at, removed afterwards).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace shell {

namespace fs = std::filesystem;

// `word` as one word of a shell command, whatever bytes it holds.
inline std::string quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words quoted and joined by blanks.
inline std::string command_of(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& w : words) {
    if (!command.empty()) command += ' ';
    command += quote(w);
  }
  return command;
}

struct RunResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `words` in `dir` with standard input empty. With `then`, a second
// command reads the first one's standard output: `out` is the second one's,
// `status` the second one's, `err` what both wrote to standard error.
inline RunResult run(const std::vector<std::string>& words, const fs::path& dir,
                     const std::vector<std::string>& then = {}) {
  static int runs = 0;
  const std::string stem = "sbweigh-test-run." + std::to_string(::getpid()) + "." + std::to_string(++runs);
  const fs::path out = fs::temp_directory_path() / (stem + ".stdout");
  const fs::path err = fs::temp_directory_path() / (stem + ".stderr");
  std::string command = "cd " + quote(dir.string()) + " && { " + command_of(words);
  if (!then.empty()) command += " | " + command_of(then);
  command += "; } </dev/null >" + quote(out.string()) + " 2>" + quote(err.string());
  const int raw = std::system(("bash -c " + quote(command)).c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = files::read_text(out);
  r.err = files::read_text(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

}  // namespace shell
