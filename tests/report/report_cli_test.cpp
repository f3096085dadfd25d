// The sbweigh-report command: its options, files it cannot read (named on
// standard error, one line each, the rest still reported, status 1), and
// writes that fail.

#include <signal.h>
#include <unistd.h>

#include <functional>

#include "ReportTestSupport.h"
#include "tests/support/Subprocess.h"

using namespace report_test;

namespace {

// Both the second standard error line of every option error and the first line of --help are
// compared with this string in full, so it must match the program's usage text exactly.
const std::string kUsage =
    "usage: sbweigh-report [--top N] [--json] [--min-weight W] [--source-root DIR] [--html OUT] PATH...";

// Option errors end in the usage line; errors about the paths given end after the message alone.
// In both, the status is 1 and nothing reaches standard output.
TEST(ReportCommand, ArgumentErrorsSayWhatIsWrong) {
  fs::path dir = work_dir();
  // An existing directory that holds neither notes nor graph info files gives the last case its
  // message.
  fs::create_directories(dir / "empty");
  // With the notes in place, "." is a readable path, so each case fails only because of the
  // argument it tests.
  copy_tally_notes(dir);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the first line of standard error
    bool usage;           // the usage line follows
  } cases[] = {
      {{"--frobnicate", "."}, "unknown option '--frobnicate'", true},
      {{"-x", "."}, "unknown option '-x'", true},
      {{".", "--top"}, "--top needs a value (N)", true},
      {{"--top", "many", "."}, "--top: 'many' is not a number from 0 to 2147483647", true},
      {{"--top=-1", "."}, "--top: '-1' is not a number from 0 to 2147483647", true},
      {{"--min-weight", "99999999999", "."}, "--min-weight: '99999999999' is not a number from 0 to 2147483647", true},
      {{"--json=yes", "."}, "--json takes no value", true},
      {{"--source-root=", "."}, "--source-root needs a directory", true},
      {{"--html=", "."}, "--html needs a file name", true},
      {{"--json", "--html", "-", "."}, "--json and --html - would both write to standard output", true},
      {{"--json"}, "no PATH given", true},
      {{"missing"}, "missing: No such file or directory", false},
      {{".", "missing.gcno"}, "missing.gcno: No such file or directory", false},
      {{"lonely.gcda"}, "lonely.gcda: No such file or directory", false},
      {{"empty"}, "no notes files (.gcno) or graph info files found", false},
  };
  // Each case runs the report in the test directory, so relative names such as "missing" and
  // "lonely.gcda" are looked up there.
  for (const Case& c : cases) {
    std::vector<std::string> words{kReport};
    words.insert(words.end(), c.args.begin(), c.args.end());
    RunResult r = run(words, dir);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = lines_of(r.err);
    // This is an assertion, so a wrong line count stops the case before lines[1] is read past the
    // end.
    ASSERT_EQ(lines.size(), c.usage ? 2u : 1u) << r.err;
    EXPECT_EQ(lines[0], "sbweigh-report: " + c.message);
    if (c.usage) {
      EXPECT_EQ(lines[1], kUsage);
    }
  }
}

// The usage line starts the help text, and --top written with "=" or after the path gives the same
// plan. A path that starts with a dash can be reached only after "--".
TEST(ReportCommand, HelpAndOptionForms) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  RunResult help = run({kReport, "--help"}, dir);
  EXPECT_EQ(help.status, 0);
  // rfind with start 0 matches only at offset 0, so this checks that the output begins with the
  // usage line and its newline.
  EXPECT_EQ(help.out.rfind(kUsage + "\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --min-weight W"), std::string::npos);
  // "--name=value" works as "--name value"; options may follow the paths; "--" ends them.
  Json a = report_json(dir, {"--top=2", "."});
  Json b = report_json(dir, {".", "--top", "2"});
  EXPECT_EQ(a["plan"].items.size(), 2u);
  EXPECT_EQ(b["plan"].items.size(), 2u);
  fs::create_directories(dir / "-odd");
  fs::copy_file(dir / "main.gcno", dir / "-odd" / "main.gcno");
  // Without "--", "-odd" would be read as an unknown option. After "--", it is a directory holding
  // one notes file.
  Json odd = report_json(dir, {"--", "-odd"});
  ASSERT_EQ(odd["modules"].items.size(), 1u);
  EXPECT_EQ(odd["modules"][0]["path"].text, "-odd/main.gcno");
}

// --min-weight keeps only plan steps whose gain reaches W, --top caps their number, and the
// default cap is 10.
TEST(ReportCommand, TopAndMinWeightOnTheCommandLine) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  // 1000 is above any step count the sample yields, so `all` holds the whole plan.
  Json all = report_json(dir, {"--top", "1000", "."});
  ASSERT_GE(all["plan"].items.size(), 5u);
  // The third step's gain becomes the threshold, so at least three steps pass it.
  const int64_t third = all["plan"][2]["gain"].number;
  Json heavy = report_json(dir, {"--top", "1000", "--min-weight", std::to_string(third), "."});
  size_t expected = 0;
  while (expected < all["plan"].items.size() && all["plan"][expected]["gain"].number >= third) ++expected;
  EXPECT_EQ(heavy["plan"].items.size(), expected);
  EXPECT_EQ(report_json(dir, {"--top", "0", "."})["plan"].items.size(), 0u);
  // When no --top is given, the plan is cut to 10 steps, or to the whole plan when it is shorter.
  EXPECT_EQ(report_json(dir, {"."})["plan"].items.size(), std::min<size_t>(10, all["plan"].items.size()));

  // A threshold that no step reaches is not an error: the status is 0 and the text report says so.
  RunResult none = run({kReport, "--min-weight", "100000", "."}, dir);
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("No target newly covers 100000 or more blocks and decisions.\n"), std::string::npos)
      << none.out;
}

// One bad file among good ones: named on standard error, the others reported.
TEST(ReportCommand, BadFilesAreNamedAndTheRestIsReported) {
  // This is a small well-formed graph info record. It is written as good.graph in every case and
  // as extra.graph in the coverage case.
  const std::string graph_ok = "1 1 1\nf 1 1 4 1\n2 0 1\n1 0 1 0\n2 0 2 0\n0 1\n0\n";
  struct Case {
    std::string name;
    std::string file;  // the broken file, relative to the directory
    std::function<void(const fs::path&)> damage;
    std::string message;     // in the error line, after the path of the file it names
    size_t modules;          // modules still reported
    std::string named = "";  // the file the message names, when not `file`
  } cases[] = {
      {"truncated notes", "numbers.gcno", [](const fs::path& p) { fs::resize_file(p, 100); }, "", 3},
      {"not a notes file", "numbers.gcno", [](const fs::path& p) { write_text(p, "hello, world\n"); }, "", 3},
      {"truncated data", "numbers.gcda", [](const fs::path& p) { fs::resize_file(p, 30); }, "", 3},
      {"data of another object", "numbers.gcda",
       [](const fs::path& p) { fs::copy_file(p.parent_path() / "main.gcda", p, fs::copy_options::overwrite_existing); },
       "", 3},
      {"data file is a directory", "numbers.gcda",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "cannot read", 3},
      {"graph info ends early", "extra.graph", [](const fs::path& p) { write_text(p, "7 1 0\n4 2"); }, "", 4},
      {"coverage of another module", "extra.graph",
       [&](const fs::path& p) {
         write_text(p, graph_ok);
         write_text(fs::path(p).replace_extension(".cov"), "2 1\n2 0\n1 1\n");
       },
       "coverage for module 2, which has not been read", 4, "extra.cov"},
  };
  // Each case gets a fresh directory and a fresh run of the sample, because the damage changes
  // files in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = work_dir();
    copy_tally_notes(dir);
    // The run leaves a .gcda beside each notes file, which the data cases then damage.
    run_tally(dir, {"words", "a", "b"});
    write_text(dir / "good.graph", graph_ok);
    c.damage(dir / c.file);
    RunResult r = run({kReport, "--json", ".", "good.graph", c.file}, dir);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // Damaged .gcno and .gcda files are reported under the module's notes file, which was found
    // through "." and so starts with "./".
    const bool notes = c.file.find(".graph") == std::string::npos;
    const std::string path = notes ? "./numbers.gcno" : c.file;
    // The stderr line names the damaged file itself, or the file given in `named` when that is
    // set. Files reached through "." carry the "./" prefix.
    const std::string named = c.named.empty() ? (notes ? "./" : "") + c.file : c.named;
    EXPECT_EQ(lines[0].rfind("sbweigh-report: " + named, 0), 0u) << lines[0];
    // When message is empty, find returns 0, so only the cases with message text check it here.
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    Json report;
    ASSERT_TRUE(parse_json(r.out, report));
    EXPECT_EQ(report["modules"].items.size(), c.modules);
    ASSERT_EQ(report["errors"].items.size(), 1u);
    EXPECT_EQ(report["errors"][0]["path"].text, path);
    // The JSON error message is the stderr line without the program prefix.
    EXPECT_EQ("sbweigh-report: " + report["errors"][0]["message"].text, lines[0]);
    // Module ids keep their places: the broken file's id is not reused.
    for (const Json& m : report["modules"].items) EXPECT_NE(m["path"].text, path);
  }
}

// When no file can be read, nothing is written to standard output. Standard error holds one line
// per file, in the order the files were given.
TEST(ReportCommand, NothingReadableGivesNoReport) {
  fs::path dir = work_dir();
  write_text(dir / "a.gcno", "not notes");
  write_text(dir / "b.graph", "1 1 0\n");
  RunResult r = run({kReport, "a.gcno", "b.graph"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind("sbweigh-report: a.gcno: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("sbweigh-report: b.graph:", 0), 0u) << lines[1];
}

// Names from the file system reach messages with control bytes escaped.
TEST(ReportCommand, NamesInMessagesArePrintable) {
  fs::path dir = work_dir();
  // The file name holds a newline and an escape sequence. Printed raw, these would split the
  // message or act on the terminal.
  write_text(dir / "bad\nname\x1b[2J.gcno", "not notes");
  RunResult r = run({kReport, "."}, dir);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  // Both the newline and the escape byte appear as backslash escapes, so the message stays on one
  // line.
  EXPECT_EQ(lines[0].rfind("sbweigh-report: ./bad\\nname\\x1b[2J.gcno: ", 0), 0u) << lines[0];
}

TEST(ReportCommand, FailedWritesAreErrorsAndAClosedPipeIsQuiet) {
  using subprocess::Output;
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  struct Case {
    const char* name;
    Output out;
    bool ignore_sigpipe;
    int status, signal;
    std::string err;
  } cases[] = {
      {"a full device", Output::Path, false, 1, 0,
       "sbweigh-report: cannot write standard output: No space left on device\n"},
      // A reader that has gone away: the report stops without a word, killed
      // by SIGPIPE or, when that is ignored, with status 1.
      {"a pipe nobody reads", Output::PipeWithoutReader, false, -1, SIGPIPE, ""},
      {"a pipe nobody reads, SIGPIPE ignored", Output::PipeWithoutReader, true, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is empty, and standard output is the kind the case names.
    subprocess::Launch launch{{kReport, dir.string()}, "", c.out, "/dev/full"};
    launch.ignore_sigpipe = c.ignore_sigpipe;
    subprocess::Ended ended = subprocess::run(launch);
    // A status of -1 together with the signal number marks a run killed by SIGPIPE rather than one
    // that exited.
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.signal, c.signal);
    EXPECT_EQ(ended.err, c.err);
  }
}

// The progress line: on a terminal, once the reading takes a moment (here a
// FIFO whose writer waits), rewritten in place and erased at the end; never
// when standard error is a file.
TEST(ReportCommand, ProgressLineOnlyOnATerminal) {
  // The script command gives the report a pseudo-terminal; without it, the test is skipped.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
  fs::path dir = work_dir();
  const std::string graph = "1 1 0\n2 0 1\n0 1\n0\n";
  for (const char* name : {"a.graph", "c.graph", "source.graph"}) write_text(dir / name, graph);
  // slow.graph becomes a FIFO and is second of three, so the progress line reads "2 of 3" while
  // the report waits on it.
  const std::string report = shell::quote(kReport) + " a.graph slow.graph c.graph";
  // The writer gives up after a while should the report never open the FIFO.
  const std::string writer = "(sleep 0.8; timeout 10 sh -c 'cat source.graph >slow.graph') & ";
  // The report's standard output goes to report.txt, so tty.out holds what was written to the
  // terminal, which is the progress line on standard error.
  RunResult tty = run({"bash", "-c",
                       "mkfifo slow.graph; " + writer + "script -qec " + shell::quote(report + " >report.txt") +
                           " /dev/null; wait; rm slow.graph"},
                      dir);
  // Each progress line starts with a carriage return and ends with the ANSI erase-to-end-of-line
  // sequence, so it overwrites the line before it.
  EXPECT_NE(tty.out.find("\rsbweigh-report: reading 2 of 3 files\x1b[K"), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find("\r\x1b[K"), std::string::npos) << "the line is erased: " << tty.out;
  EXPECT_NE(read_text(dir / "report.txt").find("in 3 modules"), std::string::npos);

  // Here the same run has standard error going to a file, where it must stay empty.
  RunResult file = run({"bash", "-c", "mkfifo slow.graph; " + writer + report + "; wait; rm slow.graph"}, dir);
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err, "");
  EXPECT_NE(file.out.find("in 3 modules"), std::string::npos);
}

// Graph info files are modules too; their coverage info is beside them.
TEST(ReportCommand, GraphInfoFilesWithAndWithoutCoverage) {
  fs::path dir = work_dir();
  const std::string graph =
      "5 1 1\nf 1 1 4 1\n4 2 2\n1 0 1 0\n2 0 2 0\n3 0 3 0\n4 0 4 0\n"
      "0 1 0 1 0 1 0 L1:then\n0 2 0 1 0 1 0 L1:else\n1 3\n2 3\n0\n";
  write_text(dir / "ite.graph", graph);
  // With no .cov beside the graph, "data" is null and nothing counts as covered.
  Json bare = report_json(dir, {"ite.graph"});
  EXPECT_EQ(bare["modules"][0]["data"].type, Json::Type::Null);
  EXPECT_EQ(bare["coverage"]["now"]["covered"].number, 0);
  EXPECT_EQ(bare["coverage"]["now"]["total"].number, 6);
  EXPECT_EQ(bare["plan"][0]["gain"].number, 4);

  write_text(dir / "ite.cov", "5 1\n4 2\n1 1 0 1\n1 0\n");
  // Naming either the graph file or its .cov gives the same module, whose path is the graph and
  // whose data is the coverage file.
  for (const char* name : {"ite.graph", "ite.cov"}) {
    Json covered = report_json(dir, {name});
    EXPECT_EQ(covered["modules"][0]["path"].text, "ite.graph");
    EXPECT_EQ(covered["modules"][0]["data"].text, "ite.cov");
    EXPECT_EQ(covered["coverage"]["now"]["covered"].number, 4);
    ASSERT_EQ(covered["plan"].items.size(), 1u);
    // With 4 of the 6 covered, the single plan step gains the remaining 2.
    EXPECT_EQ(covered["plan"][0]["gain"].number, 2);
    const Json& branch = covered["plan"][0]["aim"][0];
    EXPECT_EQ(branch["kind"].text, "branch");
    EXPECT_EQ(branch["label"].text, "L1:else");
    EXPECT_EQ(branch["file"].type, Json::Type::Null);
  }
  // The text form spells out the aim: the branch with its label and line, then the line it
  // reaches.
  RunResult text = run({kReport, "ite.graph"}, dir);
  EXPECT_NE(text.out.find("        take the branch L1:else (line 1)\n        reach line 3\n"), std::string::npos)
      << text.out;
}

}  // namespace
