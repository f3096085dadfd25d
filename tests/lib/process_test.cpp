// What the programs' main functions share: their lines on standard error,
// named after the program, and the ending when memory runs out.
#include "weights/lib/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

// What `write` puts on standard error, read back from a temporary file.
template <typename Write>
std::string standard_error_of(Write write) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "(no temporary file)";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(file), STDERR_FILENO);
  write();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(Process, ErrorLinesStartWithTheProgramsName) {
  const struct {
    const char* program;
    std::string message;
    bool bare;
    std::string line;
  } cases[] = {
      {"sbweigh", "x.graph: no such file", false, "sbweigh: x.graph: no such file\n"},
      {"sbweigh-gcov", "a.gcno: not a notes file", false, "sbweigh-gcov: a.gcno: not a notes file\n"},
      {"sbweigh-report", "usage: sbweigh-report PATH...", true, "usage: sbweigh-report PATH...\n"},
      {"sbweigh-report", "", false, "sbweigh-report: \n"},
  };
  for (const auto& c : cases) {
    set_program_name(c.program);
    EXPECT_EQ(standard_error_of([&] { write_error_line(c.message, c.bare); }), c.line) << c.program;
  }
  EXPECT_EQ(cannot_write_standard_output(ENOSPC), "cannot write standard output: No space left on device");
}

TEST(ProcessDeathTest, OutOfMemoryIsOneLineAndStatusOne) {
  set_program_name("sbweigh-report");
  EXPECT_EXIT(exit_out_of_memory(), ::testing::ExitedWithCode(1), "^sbweigh-report: out of memory\n$");
  // A std::bad_alloc that escapes where none may ends the same way.
  EXPECT_EXIT(
      {
        std::set_terminate(terminate_out_of_memory_or_abort);
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EXIT(
      {
        std::set_terminate(terminate_out_of_memory_or_abort);
        try {
          throw std::bad_alloc();
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::ExitedWithCode(1), "^sbweigh-report: out of memory\n$");
}

}  // namespace
