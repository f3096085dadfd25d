// What sbweigh does when its answers cannot be written (a full disk, a closed
// standard output, a reader that quits), and how it shows names and words
// from its command line and its files in messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/SbweighUsage.h"
#include "tests/support/Subprocess.h"
#include "weights/lib/global.h"

namespace {

namespace fs = std::filesystem;
using files::write_text;
using subprocess::Output;

const std::string kSbweigh = std::getenv("SBWEIGH") ? std::getenv("SBWEIGH") : "sbweigh";  // ctest sets it

using sbweigh_test::kUsage;

const std::string kFull = "sbweigh: cannot write standard output: No space left on device\n";
const std::string kClosed = "sbweigh: cannot write standard output: Bad file descriptor\n";

// The files of this run of the tests, removed when they end.
const fs::path kWork = fs::temp_directory_path() / ("sbweigh-output-test-" + std::to_string(::getpid()));

class RemoveWork : public ::testing::Environment {
 public:
  void TearDown() override { fs::remove_all(kWork); }
};
const auto* const kRemoveWork = ::testing::AddGlobalTestEnvironment(new RemoveWork);

// A fresh directory for the running test.
fs::path work_dir() { return files::fresh_test_dir(kWork); }

// Module 1: if-then-else, in a file of the test's directory.
std::string ite_graph(const fs::path& dir) {
  fs::path path = dir / "ite.graph";
  write_text(path, "1 1 0\n4 2 2\n0 1 0\n0 2 0\n1 3\n2 3\n0\n");
  return path.string();
}

// A module of `count` one-block functions: its super blocks info runs to
// about 11 bytes a function, far beyond one buffer of standard output.
std::string many_functions(int count) {
  std::string text = "1 " + std::to_string(count) + " 0\n";
  for (int i = 0; i < count; ++i) text += "1 0 0 0\n";
  return text;
}

TEST(OutStream, KeepsTheFirstFailedWriteAndDropsTheRest) {
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    OutStream out(fd);
    out << "answer" << int32_t{42};
    EXPECT_FALSE(out.failed());  // still buffered
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), ENOSPC);
    EXPECT_EQ(out.str(), "");
    out << std::string(200000, 'x');  // more than a buffer: dropped, not written again
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), ENOSPC);
    EXPECT_EQ(out.str(), "");
  }
  ::close(fd);
  EXPECT_EQ(write_all(-1, "x", 1), EBADF);
}

// Every write failure is one line and status 1, whichever way the program runs
// and whatever else went wrong; in interactive mode the session ends at the
// line whose answer could not be written.
TEST(StandardOutput, AFailedWriteIsOneLineAndStatusOne) {
  fs::path dir = work_dir();
  const std::string ite = ite_graph(dir);
  const std::string big = (dir / "big.graph").string();
  write_text(big, many_functions(10000));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    Output out;
    std::string err;
  } cases[] = {
      {"full disk", {"-read_module_graph_info", ite}, "", Output::Path, kFull},
      {"closed standard output", {"-read_module_graph_info", ite}, "", Output::Closed, kClosed},
      {"answers beyond one buffer", {"-read_module_graph_info", big}, "", Output::Path, kFull},
      {"graph info from standard input", {"-dump_super_blocks_weights"}, many_functions(10000), Output::Path, kFull},
      {"interactive",
       {"-interactive"},
       "-read_module_graph_info " + ite + " -dump_super_blocks_info\n",
       Output::Path,
       kFull},
      {"interactive, closed",
       {"-interactive"},
       "-read_module_graph_info " + ite + " -find_num_super_blocks\n",
       Output::Closed,
       kClosed},
      {"interactive, the session ends at the failed line (the next would be an input error)",
       {"-interactive"},
       "-read_module_graph_info " + ite + " -find_num_super_blocks\n-find_block_pair_weight 7 0 0 0\n",
       Output::Path,
       kFull},
      {"interactive, beyond one buffer",
       {"-interactive"},
       "-read_module_graph_info " + big + " -dump_graph\n",
       Output::Path,
       kFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    subprocess::Launch launch{{kSbweigh}, c.input, c.out, "/dev/full"};
    launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
    subprocess::Ended ended = subprocess::run(launch);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.err);
  }
}

// A reader that quits early (`sbweigh ... | head`): the program ends without a
// word, by SIGPIPE as other command-line tools do, or with status 1 where
// SIGPIPE is ignored.
TEST(StandardOutput, AReaderThatQuitsEndsTheRunQuietly) {
  const std::string ite = ite_graph(work_dir());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    bool ignore_sigpipe;
    int status, signal;
  } cases[] = {
      {"command line", {"-read_module_graph_info", ite}, "", false, -1, SIGPIPE},
      {"command line, SIGPIPE ignored", {"-read_module_graph_info", ite}, "", true, 1, 0},
      {"interactive",
       {"-interactive"},
       "-read_module_graph_info " + ite + "\n-find_num_super_blocks\n",
       false,
       -1,
       SIGPIPE},
      {"interactive, SIGPIPE ignored",
       {"-interactive"},
       "-read_module_graph_info " + ite + "\n-find_num_super_blocks\n",
       true,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    subprocess::Launch launch{{kSbweigh}, c.input, Output::PipeWithoutReader, ""};
    launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
    launch.ignore_sigpipe = c.ignore_sigpipe;
    subprocess::Ended ended = subprocess::run(launch);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.signal, c.signal);
    EXPECT_EQ(ended.err, "");
  }
}

// Names and words from the command line, from interactive input and from
// files reach the terminal with their control bytes escaped: a newline cannot
// make a message two lines, an escape sequence cannot drive the terminal.
TEST(Messages, NamesAndWordsAreShownEscaped) {
  fs::path dir = work_dir();
  const std::string crafted = (dir / "bad\nname\x1b[31m.graph").string();
  write_text(crafted, "1 1 0\n\x1b[2J 0 0\n");
  const std::string shown = printable((dir / "bad").string()) + "\\nname\\x1b[31m.graph";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {"a file that cannot be opened",
       {"-read_module_graph_info", "no\nsuch\x1b[2J.graph"},
       "",
       "Cannot open file `no\\nsuch\\x1b[2J.graph'.\n" + kUsage},
      {"an unknown word", {"-x\x1b]0;title\x07"}, "", "Illegal argument `-x\\x1b]0;title\\x07'.\n" + kUsage},
      {"an unknown word on an interactive line",
       {"-interactive"},
       "-find\x1b[1mnum\r\n",
       "Illegal argument `-find\\x1b[1mnum\\r'.\n" + kUsage},
      {"a file's name and a token in it",
       {"-read_module_graph_info", crafted},
       "",
       "sbweigh: " + shown + ":2: module 1, function 0: block count: `\\x1b[2J' is not an integer\n"},
      {"a token from standard input",
       {},
       "1\x1b\\ 1 0\n",
       "sbweigh: standard input:1: module id: `1\\x1b\\\\' is not an integer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    subprocess::Launch launch{{kSbweigh}, c.input, Output::Capture, ""};
    launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
    subprocess::Ended ended = subprocess::run(launch);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.err);
  }
}

}  // namespace
