// Where sbweigh-gcov's outputs go and what a failure leaves: standard output
// that cannot be written, devices, FIFOs and symbolic links written into,
// regular files replaced together or not at all (every step of the
// replacement failed or killed in turn), out of memory, and names with
// control bytes in messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "OutputFiles.h"
#include "tests/support/Files.h"
#include "tests/support/Subprocess.h"
#include "weights/lib/global.h"

namespace {

namespace fs = std::filesystem;
using files::read_file;
using files::write_text;
using subprocess::Output;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

const std::string kTool = SBWEIGH_GCOV_BIN;
// The sample as GCC 12 built and ran it (programs/COMPILER/PROGRAM/OBJECT).
const std::string kNotes = std::string(GCOV_PROGRAMS_DIR) + "/gcc-12/switch/switch.gcno";
const std::string kData = std::string(GCOV_PROGRAMS_DIR) + "/gcc-12/switch/switch.gcda";

// A fresh directory for the running test, apart from those of the other
// test programs.
fs::path work_dir() { return files::fresh_test_dir(GCOV_WORK_DIR, "output."); }

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

subprocess::Ended convert(std::vector<std::string> args, Output out = Output::Capture, std::string out_path = "") {
  args.insert(args.begin(), kTool);
  return subprocess::run({args, "", out, out_path});
}

// What the converter writes to standard output for the test program: the
// graph, then the coverage.
struct Expected {
  std::string graph, coverage;
};

const Expected& expected() {
  static const Expected texts = [] {
    Expected e;
    e.graph = convert({kNotes}).out;
    std::string both = convert({kNotes, kData}).out;
    EXPECT_EQ(both.rfind(e.graph, 0), 0u);
    e.coverage = both.substr(e.graph.size());
    EXPECT_FALSE(e.graph.empty());
    EXPECT_FALSE(e.coverage.empty());
    return e;
  }();
  return texts;
}

void expect_one_line(const subprocess::Ended& ended, const std::string& line) {
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "sbweigh-gcov: " + line + "\n");
}

// A device node like /dev/null or /dev/full (major 1, `minor`) made in `dir`;
// false when this system does not allow it (no privilege, a nodev mount).
bool make_device(const fs::path& path, unsigned minor) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// ---------------------------------------------------------------- standard output

TEST(StandardOutput, AFailedWriteIsOneLineAndStatusOne) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Output out;
    std::string line;
  } cases[] = {
      {"full disk", {kNotes, kData}, Output::Path, "cannot write standard output: No space left on device"},
      {"closed", {kNotes, kData}, Output::Closed, "cannot write standard output: Bad file descriptor"},
      {"help to a full disk", {"--help"}, Output::Path, "cannot write standard output: No space left on device"},
      {"help, closed", {"--help"}, Output::Closed, "cannot write standard output: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_one_line(convert(c.args, c.out, "/dev/full"), c.line);
  }
}

TEST(StandardOutput, AReaderThatQuitsEndsTheRunQuietly) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as in a shell");
    subprocess::Launch launch{{kTool, kNotes, kData}, "", Output::PipeWithoutReader, ""};
    launch.ignore_sigpipe = ignored;
    subprocess::Ended ended = subprocess::run(launch);
    EXPECT_EQ(ended.status, ignored ? 1 : -1);
    EXPECT_EQ(ended.signal, ignored ? 0 : SIGPIPE);
    EXPECT_EQ(ended.err, "");
  }
}

// ---------------------------------------------------------------- outputs that are not regular files

// A FIFO is written into (its reader gets the graph), never replaced.
TEST(Outputs, AFifoIsWrittenInto) {
  fs::path dir = work_dir();
  fs::path fifo = dir / "graph.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  std::string received;
  std::thread reader([&] { received = files::read_text(fifo); });  // the open waits for the writer
  subprocess::Ended ended = convert({"--graph", fifo.string(), kNotes});
  reader.join();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(received, expected().graph);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"graph.fifo"});
}

// Device nodes (made here, like /dev/null and /dev/full) are written into and
// stay device nodes, also through a symbolic link; a device that fails leaves
// the regular outputs alone.
TEST(Outputs, DevicesAreWrittenInto) {
  fs::path dir = work_dir();
  fs::path null = dir / "null", full = dir / "full", cov = dir / "out.cov";
  if (!make_device(null, 3) || !make_device(full, 7))
    GTEST_SKIP() << "cannot make and open device nodes here (needs CAP_MKNOD and a mount without nodev)";
  write_text(cov, "old coverage");

  subprocess::Ended ended = convert({"--graph", null.string(), "--coverage", cov.string(), kNotes, kData});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(read_file(cov), expected().coverage);

  fs::create_symlink("null", dir / "to-null");
  ended = convert({"--graph", (dir / "to-null").string(), kNotes});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(fs::is_symlink(dir / "to-null"));

  write_text(cov, "old coverage");
  expect_one_line(convert({"--graph", full.string(), "--coverage", cov.string(), kNotes, kData}),
                  full.string() + ": cannot write: No space left on device");
  EXPECT_EQ(read_file(cov), "old coverage");

  for (const fs::path& device : {null, full}) {
    struct stat info;
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << device;
  }
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"full", "null", "out.cov", "to-null"}));
}

// A symbolic link is followed to what it names, which is then the output: a
// regular file is replaced (keeping its permissions), a missing one created,
// a device written into; the link itself stays.
TEST(Outputs, SymbolicLinksAreFollowed) {
  fs::path dir = work_dir();
  write_text(dir / "target.graph", "old");
  fs::permissions(dir / "target.graph", fs::perms(0640));
  fs::create_directory(dir / "sub");
  fs::create_symlink("target.graph", dir / "to-file");
  fs::create_symlink("to-file", dir / "to-link");
  fs::create_symlink("sub/created.graph", dir / "to-missing");
  fs::create_symlink("sub", dir / "to-directory");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");

  struct Case {
    const char* link;
    const char* written;  // what gets the graph; null: the run fails
    std::string line;
  } cases[] = {
      {"to-file", "target.graph", ""},
      {"to-link", "target.graph", ""},
      {"to-missing", "sub/created.graph", ""},
      {"to-directory", nullptr, "cannot write: Is a directory"},
      {"loop-a", nullptr, "cannot write: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::path link = dir / c.link;
    subprocess::Ended ended = convert({"--graph", link.string(), kNotes});
    if (!c.line.empty()) {
      expect_one_line(ended, link.string() + ": " + c.line);
    } else {
      EXPECT_EQ(ended.status, 0) << ended.err;
    }
    if (c.written) {
      EXPECT_EQ(read_file(dir / c.written), expected().graph);
    }
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(fs::status(dir / "target.graph").permissions(), fs::perms(0640));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"loop-a", "loop-b", "sub", "target.graph", "to-directory",
                                                     "to-file", "to-link", "to-missing"}));
  EXPECT_EQ(names_in(dir / "sub"), std::vector<std::string>{"created.graph"});
}

// ---------------------------------------------------------------- replacing regular files

// A directory in the way of either output fails the run before anything is
// written; a file size limit fails it while the new files are written. Either
// way the old outputs stay as they were and nothing else is left.
TEST(Outputs, AFailedRunLeavesTheOldOutputs) {
  struct Case {
    const char* name;
    bool graph_is_directory, coverage_is_directory;
    long file_size_limit;
    std::string failing, reason;
  } cases[] = {
      {"a directory in the way of the coverage", false, true, 0, "out.cov", "Is a directory"},
      {"a directory in the way of the graph", true, false, 0, "out.graph", "Is a directory"},
      {"a file size limit", false, false, 64, "out.graph", "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = work_dir();
    fs::path graph = dir / "out.graph", cov = dir / "out.cov";
    if (c.graph_is_directory)
      fs::create_directory(graph);
    else
      write_text(graph, "old graph");
    if (c.coverage_is_directory)
      fs::create_directory(cov);
    else
      write_text(cov, "old coverage");
    subprocess::Launch launch{
        {kTool, "--graph", graph.string(), "--coverage", cov.string(), kNotes, kData}, "", Output::Capture, ""};
    launch.file_size_bytes = c.file_size_limit;
    expect_one_line(subprocess::run(launch), (dir / c.failing).string() + ": cannot write: " + c.reason);
    if (!c.graph_is_directory) {
      EXPECT_EQ(read_file(graph), "old graph");
    }
    if (!c.coverage_is_directory) {
      EXPECT_EQ(read_file(cov), "old coverage");
    }
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"out.cov", "out.graph"}));
  }
}

// The replacement step by step, in this process: with every combination of
// old outputs present, each step that changes a name fails in turn (the old
// outputs must come back exactly, nothing left over), and the process is
// killed at each step, also while it undoes a failure (what is left must be
// outputs that belong together, the old contents kept, and only files named
// as documented beside them).
struct Contents {
  std::optional<std::string> graph, coverage;
  bool operator==(const Contents&) const = default;
};

Contents contents_of(const fs::path& dir) { return {read_file(dir / "out.graph"), read_file(dir / "out.cov")}; }

void set_up(const fs::path& dir, const Contents& old) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (old.graph) write_text(dir / "out.graph", *old.graph);
  if (old.coverage) write_text(dir / "out.cov", *old.coverage);
}

std::vector<gcov::Output> new_outputs(const fs::path& dir, const Contents& fresh) {
  return {{(dir / "out.graph").string(), *fresh.graph}, {(dir / "out.cov").string(), *fresh.coverage}};
}

::testing::AssertionResult consistent(const fs::path& dir, const Contents& old, const Contents& fresh) {
  Contents seen = contents_of(dir);
  bool no_outputs = !seen.graph && !seen.coverage;
  bool old_part = seen.graph == old.graph && (seen.coverage == old.coverage || !seen.coverage);
  bool new_part = seen.graph == fresh.graph && (seen.coverage == fresh.coverage || !seen.coverage);
  if (!no_outputs && !old_part && !new_part)
    return ::testing::AssertionFailure() << "outputs that do not belong together: graph "
                                         << seen.graph.value_or("(none)") << ", coverage "
                                         << seen.coverage.value_or("(none)");
  static const std::regex kLeftover(R"(out\.(graph|cov)\.sbweigh-gcov-(new|old)-[0-9a-z]{6})");
  std::vector<std::string> kept_old;
  for (const std::string& name : names_in(dir)) {
    if (name == "out.graph" || name == "out.cov") continue;
    if (!std::regex_match(name, kLeftover)) return ::testing::AssertionFailure() << "a stray file " << name;
    if (name.find("-old-") != std::string::npos) kept_old.push_back(*read_file(dir / name));
  }
  if (seen == fresh) return ::testing::AssertionSuccess();
  for (const auto& [now, before] : {std::pair{seen.graph, old.graph}, std::pair{seen.coverage, old.coverage}}) {
    if (before && now != before && std::find(kept_old.begin(), kept_old.end(), *before) == kept_old.end())
      return ::testing::AssertionFailure() << "the old " << *before << " is lost";
  }
  return ::testing::AssertionSuccess();
}

TEST(Replacement, EveryStepFailedOrKilledLeavesOutputsThatBelongTogether) {
  const fs::path dir = work_dir() / "out";
  const Contents fresh{"new graph", "new coverage"};
  const Contents olds[] = {
      {"old graph", "old coverage"}, {"old graph", std::nullopt}, {std::nullopt, "old coverage"}, {}};
  for (const Contents& old : olds) {
    SCOPED_TRACE("old graph " + old.graph.value_or("(none)") + ", old coverage " + old.coverage.value_or("(none)"));
    // The steps of a run that succeeds.
    set_up(dir, old);
    int steps = 0;
    gcov::OutputResult result =
        gcov::write_outputs(new_outputs(dir, fresh), "sbweigh-gcov", [&] { return ++steps, 0; });
    ASSERT_TRUE(result.status.is_ok()) << result.status.message();
    EXPECT_EQ(contents_of(dir), fresh);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"out.cov", "out.graph"}));
    ASSERT_GT(steps, 1);

    for (int failing = -1; failing < steps; ++failing) {
      SCOPED_TRACE("step " + std::to_string(failing) + " fails");
      if (failing >= 0) {
        int count = 0;
        set_up(dir, old);
        result =
            gcov::write_outputs(new_outputs(dir, fresh), "sbweigh-gcov", [&] { return count++ == failing ? EIO : 0; });
        // Removing a backup after both files are in place may fail without harm.
        if (result.status.is_ok()) {
          EXPECT_EQ(contents_of(dir), fresh);
          EXPECT_TRUE(consistent(dir, old, fresh));
        } else {
          EXPECT_NE(result.status.message().find(": cannot write: Input/output error"), std::string::npos)
              << result.status.message();
          EXPECT_EQ(contents_of(dir), old);
          EXPECT_EQ(names_in(dir).size(), size_t(old.graph.has_value()) + old.coverage.has_value());
        }
      }
      for (int killed = failing + 1; killed < 100; ++killed) {
        set_up(dir, old);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          int call = 0;
          (void)gcov::write_outputs(new_outputs(dir, fresh), "sbweigh-gcov", [&] {
            if (call == killed) ::_exit(0);
            return call++ == failing ? EIO : 0;
          });
          ::_exit(1);  // not killed: this many steps were not taken
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        if (WEXITSTATUS(raw) != 0) break;
        EXPECT_TRUE(consistent(dir, old, fresh)) << "killed at step " << killed;
      }
    }
  }
}

// What a killed writer leaves beside an output is named after the program
// that writes it: the converter's documented names, the report's own.
TEST(Replacement, TheFilesAKilledRunLeavesNameTheirProgram) {
  const fs::path dir = work_dir();
  for (const char* program : {"sbweigh-gcov", "sbweigh-report"}) {
    SCOPED_TRACE(program);
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_text(dir / "page.html", "old page");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int call = 0;  // killed once the new contents are written beside the page
      (void)gcov::write_outputs({{(dir / "page.html").string(), "new page"}}, program, [&] {
        if (call++ == 1) ::_exit(0);
        return 0;
      });
      ::_exit(1);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_EQ(WEXITSTATUS(raw), 0);
    std::vector<std::string> names = names_in(dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "page.html");
    EXPECT_TRUE(std::regex_match(names[1], std::regex("page\\.html\\." + std::string(program) + "-new-[0-9a-z]{6}")))
        << names[1];
    EXPECT_EQ(read_file(dir / names[1]), "new page");
    EXPECT_EQ(read_file(dir / "page.html"), "old page");
  }
}

// ---------------------------------------------------------------- memory and messages

// Running out of memory is one line and status 1: a large function (a chain
// of 2,000,000 blocks, a 40 MB notes file) under a limit that a small
// conversion fits in easily.
TEST(Memory, RunningOutIsOneLine) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
  fs::path dir = work_dir();
  // Words little-endian; a string is its length with the NUL, then its bytes.
  auto word = [](std::string& to, uint32_t v) { to.append(reinterpret_cast<const char*>(&v), 4); };
  auto string = [&](std::string& to, const std::string& s) {
    word(to, uint32_t(s.size() + 1));
    to += s;
    to.push_back('\0');
  };
  auto record = [&](std::string& to, uint32_t tag, const std::string& payload) {
    word(to, tag);
    word(to, uint32_t(payload.size()));
    to += payload;
  };
  std::string notes, function, count, arcs;
  for (uint32_t v : {0x67636e6fu, 0x4232322au, 0x1234u, 0u}) word(notes, v);
  string(notes, "/tmp");
  word(notes, 1);
  for (uint32_t v : {1u, 0x11u, 0x22u}) word(function, v);
  string(function, "f");
  word(function, 0);
  string(function, "f.c");
  for (uint32_t v : {10u, 1u, 20u, 1u}) word(function, v);
  record(notes, 0x01000000, function);
  const uint32_t blocks = 2000000;
  word(count, blocks);
  record(notes, 0x01410000, count);
  for (uint32_t b = 0; b < blocks; ++b) {
    if (b == 1) continue;  // the exit block
    arcs.clear();
    for (uint32_t v : {b, b == 0 ? 2 : b + 1 == blocks ? 1 : b + 1, 0u}) word(arcs, v);
    record(notes, 0x01430000, arcs);
  }
  write_text(dir / "large.gcno", notes);

  const long limit_mb = 64;
  subprocess::Launch small{{kTool, kNotes, kData}, "", Output::Capture, ""};
  small.address_space_mb = limit_mb;
  EXPECT_EQ(subprocess::run(small).status, 0);

  subprocess::Launch large{{kTool, (dir / "large.gcno").string()}, "", Output::Capture, ""};
  large.address_space_mb = limit_mb;
  subprocess::Ended ended = subprocess::run(large);
  EXPECT_EQ(ended.out, "");
  // The readers and the mapping name the file they were at.
  const std::string large_file = printable((dir / "large.gcno").string());
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err.rfind("sbweigh-gcov: " + large_file + ": out of memory", 0), 0u) << ended.err;
  EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;

  large.args[1] = "/dev/zero";  // endless: never read whole
  ended = subprocess::run(large);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err.rfind("sbweigh-gcov: ", 0), 0u) << ended.err;
  EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;
  fs::remove(dir / "large.gcno");
}

TEST(Messages, NamesAndWordsAreShownEscaped) {
  fs::path dir = work_dir();
  const std::string crafted = (dir / "x\ny\x1b[31m").string();
  const std::string shown = printable(dir.string()) + "/x\\ny\\x1b[31m";
  write_text(crafted + ".gcno", "not a notes file at all");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"a notes file that cannot be opened",
       {crafted + ".missing"},
       shown + ".missing: cannot open: No such file or directory"},
      {"a damaged notes file", {crafted + ".gcno"}, shown + ".gcno: "},
      {"an unknown option", {"--\x1b[2J", kNotes}, "unknown option '--\\x1b[2J' ("},
      {"a module id", {"--module-id", "1\n2", kNotes}, "--module-id: '1\\n2' is not a number from 0 to 2147483647"},
      {"an output in a missing folder",
       {"--graph", crafted + "/out.graph", kNotes},
       shown + "/out.graph: cannot write: No such file or directory"},
      {"an output that is an input",
       {"--graph", crafted + ".gcno", crafted + ".gcno"},
       shown + ".gcno: an output would overwrite an input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    subprocess::Ended ended = convert(c.args);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err.rfind("sbweigh-gcov: " + c.line, 0), 0u) << ended.err;
    EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;
    EXPECT_EQ(ended.err.find('\x1b'), std::string::npos) << ended.err;
  }
}

}  // namespace
