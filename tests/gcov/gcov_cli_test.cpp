// The sbweigh-gcov command: where its outputs go, its options, and how it
// refuses bad input: one "sbweigh-gcov: " line on standard error, status 1,
// and no output file created or changed.

#include <functional>

#include "GcovTestSupport.h"

using namespace gcov_test;

namespace {

// Path of the command under test, fixed when the tests are built; every run below uses it as the
// first word of the command line.
const std::string Tool = SBWEIGH_GCOV_BIN;

// Works out the graph text the command should print for a program built by GCC 12 by calling the
// same library steps in this process: read the notes, build the module with no data, format it. A
// failing step is recorded with EXPECT, and text is still returned, so the comparison that follows
// also fails.
std::string expected_graph(const std::string& name, int32_t module_id) {
  gcov::Notes notes;
  std::string path = program(name) + ".gcno";
  EXPECT_TRUE(gcov::read_notes(path, read_bytes(path), notes).is_ok());
  gcov::Module module;
  EXPECT_TRUE(gcov::build_module(notes, nullptr, path, module).is_ok());
  return gcov::format_graph_info(module_id, module.functions);
}

// Sorted, so a comparison with a literal list does not depend on the order the directory yields
// its entries; only the top level is listed.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GcovCommand, WritesBothFilesAndNothingElse) {
  fs::path dir = work_dir();
  std::string graph = (dir / "loop.graph").string(), cov = (dir / "loop.cov").string();
  // The inputs stay in the programs directory and the outputs go into the fresh directory. The
  // last check shows that the run left nothing there besides the two named outputs.
  RunResult r = run({Tool, "--module-id", "4", "--graph", graph, "--coverage", cov, program("loop_zero") + ".gcno",
                     program("loop_zero") + ".gcda"},
                    dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_text(graph), expected_graph("loop_zero", 4));
  TextCoverage c;
  ASSERT_TRUE(parse_coverage(read_text(cov), c));
  EXPECT_EQ(c.module_id, 4);
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"loop.cov", "loop.graph"}));
}

// Outputs not sent to a file go to standard output, the graph first; the
// coverage is written when there is data or when --coverage asks for it.
TEST(GcovCommand, OutputsDefaultToStandardOutput) {
  fs::path dir = work_dir();
  std::string notes = program("loop_three") + ".gcno", data = program("loop_three") + ".gcda";
  std::string graph = expected_graph("loop_three", 0);

  // Given only the notes file, only the graph is written.
  RunResult graph_only = run({Tool, notes}, dir);
  ASSERT_EQ(graph_only.status, 0) << graph_only.err;
  EXPECT_EQ(graph_only.out, graph);

  RunResult both = run({Tool, notes, data}, dir);
  ASSERT_EQ(both.status, 0) << both.err;
  // The coverage follows the graph directly on standard output, so cutting at the graph's length
  // leaves exactly the coverage text. loop_three ran, so the first block of its first function has
  // a count above zero.
  ASSERT_EQ(both.out.substr(0, graph.size()), graph);
  TextCoverage c;
  ASSERT_TRUE(parse_coverage(both.out.substr(graph.size()), c));
  EXPECT_GT(c.functions.at(0).first.at(0), 0);

  std::string cov = (dir / "zero.cov").string();
  // "-" sends the graph to standard output on purpose, and the "=value" form names the coverage
  // file. With no data file, every block and decision value must be zero.
  RunResult zeros = run({Tool, "--graph", "-", "--coverage=" + cov, notes}, dir);
  ASSERT_EQ(zeros.status, 0) << zeros.err;
  EXPECT_EQ(zeros.out, graph);
  TextCoverage z;
  ASSERT_TRUE(parse_coverage(read_text(cov), z));
  ASSERT_FALSE(z.functions.empty());
  for (const auto& [blocks, decisions] : z.functions) {
    for (int64_t v : blocks) EXPECT_EQ(v, 0);
    for (int64_t v : decisions) EXPECT_EQ(v, 0);
  }
}

TEST(GcovCommand, HelpGoesToStandardOutput) {
  fs::path dir = work_dir();
  RunResult r = run({Tool, "--help"}, dir);
  EXPECT_EQ(r.status, 0);
  // rfind(..., 0) == 0 tests for a prefix.
  EXPECT_EQ(r.out.rfind("usage: sbweigh-gcov ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

// `start` must directly follow "sbweigh-gcov: " (the input's path and ": " for file errors, empty
// for command-line errors); `part` may appear anywhere in the message.
void expect_refused(const RunResult& r, const std::string& start, const std::string& part) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("sbweigh-gcov: " + start, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  // Without this check, an empty message would pass the test below, since size() - 1 wraps to
  // npos, the value find returns.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

TEST(GcovCommand, BadCommandLinesAreRefused) {
  fs::path dir = work_dir();
  std::string notes = program("never") + ".gcno";
  struct Case {
    std::vector<std::string> args;
    std::string part;
  } cases[] = {
      {{}, "expects a notes file"},
      {{notes, notes, notes}, "expects a notes file"},
      {{"--frobnicate", notes}, "unknown option '--frobnicate'"},
      {{notes, "--graph"}, "option --graph needs a value"},
      {{"--module-id", "-3", notes}, "is not a number from 0 to 2147483647"},
      {{"--module-id", "12x", notes}, "'12x' is not a number"},
      {{"--module-id=99999999999", notes}, "is not a number"},
      {{"--graph", (dir / "a").string(), "--coverage", (dir / "a").string(), notes}, "name the same file"},
      {{"--graph", notes, notes}, "would overwrite an input"},
  };
  // SCOPED_TRACE labels each failure with the expected text, so the failing case can be told from
  // the others.
  for (const Case& c : cases) {
    std::vector<std::string> words{Tool};
    words.insert(words.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.part);
    expect_refused(run(words, dir), "", c.part);
  }
  // No refused command line may create a file, not even the case whose two outputs name dir/a.
  EXPECT_EQ(files_in(dir), std::vector<std::string>{});
}

// Real files, spoiled one way each. The outputs exist beforehand and must
// come out untouched, with no temporary file left beside them.
struct Spoiled {
  const char* what;
  std::function<void(Bytes& notes, Bytes& data)> spoil;
  bool in_data;  // the message names the data file (else the notes file)
  const char* part;
};

// Writes and reads words least significant byte first, the order in which record_at reads the
// built files.
void put_word(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_word(const Bytes& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}

// Offset of the first record with `tag`.
size_t record_at(const Bytes& b, uint32_t tag) {
  // A data header is 16 bytes. A notes header is 16 bytes, then a string given as a byte length
  // plus its bytes, then one more word. Example: a length of 5 puts the first record at 16 + 4 + 5
  // + 4 = 29.
  size_t pos = get_word(b, 0) == gcov::NotesMagic ? 16 + 4 + get_word(b, 16) + 4 : 16;
  while (pos + 8 <= b.size() && get_word(b, pos) != tag) pos += 8 + get_word(b, pos + 4) % 0x80000000u;
  // Reports a missing tag but still returns the position, so the spoiling that follows writes at
  // or past the end and Bytes::at throws.
  EXPECT_LT(pos + 8, b.size()) << "no record " << tag;
  return pos;
}

TEST(GcovCommand, BadFilesAreRefusedWithoutTouchingTheOutputs) {
  // Read once; each case below changes its own copies.
  const Bytes notes = read_bytes(program("switch") + ".gcno"), data = read_bytes(program("switch") + ".gcda");
  const Bytes other_data = read_bytes(program("loop_zero") + ".gcda");
  const Bytes same_source_data = read_bytes(program("loop_three") + ".gcda");
  const Spoiled cases[] = {
      {"wrong magic", [](Bytes& n, Bytes&) { n[1] = 'X'; }, false, "bad magic"},
      {"wrong version", [](Bytes& n, Bytes&) { put_word(n, 4, 0x4131312a); }, false, "unsupported version 'A11*'"},
      {"notes cut inside a record", [](Bytes& n, Bytes&) { n.resize(n.size() / 2 + 1); }, false, "truncated"},
      {"data cut short", [](Bytes&, Bytes& d) { d.resize(d.size() - 3); }, true, "truncated"},
      {"record longer than the file",
       [](Bytes& n, Bytes&) { put_word(n, record_at(n, gcov::TagArcs) + 4, 0x7ffffff0); }, false,
       "longer than the file"},
      {"block out of range", [](Bytes& n, Bytes&) { put_word(n, record_at(n, gcov::TagArcs) + 12, 0x7fff); }, false,
       "block 32767 is out of range"},
      {"checksum mismatch", [](Bytes&, Bytes& d) { put_word(d, record_at(d, gcov::TagFunction) + 16, 1); }, true,
       "checksums of function"},
      {"arc count mismatch",
       [](Bytes&, Bytes& d) {
         // The ARC_COUNTS length word counts bytes, so taking 8 away drops one 64-bit counter.
         size_t at = record_at(d, gcov::TagArcCounts) + 4;
         put_word(d, at, get_word(d, at) - 8);
       },
       true, "arc counts, the notes file"},
      {"data of another program", [&](Bytes&, Bytes& d) { d = other_data; }, true, "does not match the notes file"},
      {"data of another compilation", [&](Bytes&, Bytes& d) { d = same_source_data; }, true, "stamp"},
  };
  for (const Spoiled& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = work_dir();
    // Each case gets a fresh directory and untouched copies, so one spoiling cannot leak into the
    // next case.
    Bytes n = notes, d = data;
    c.spoil(n, d);
    std::string np = (dir / "in.gcno").string(), dp = (dir / "in.gcda").string();
    std::string graph = (dir / "out.graph").string(), cov = (dir / "out.cov").string();
    write_bytes(np, n);
    write_bytes(dp, d);
    // The graph output already exists with known text, and the coverage output does not exist.
    // Afterwards the graph must still read "old", and no coverage or temporary file may appear.
    write_bytes(graph, {'o', 'l', 'd'});
    expect_refused(run({Tool, "--graph", graph, "--coverage", cov, np, dp}, dir), c.in_data ? dp + ": " : np + ": ",
                   c.part);
    EXPECT_EQ(read_text(graph), "old");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"in.gcda", "in.gcno", "out.graph"}));
  }
}

TEST(GcovCommand, MissingFilesAndUnwritableOutputsAreRefused) {
  fs::path dir = work_dir();
  std::string notes = program("never") + ".gcno", data = program("never") + ".gcda";
  expect_refused(run({Tool, (dir / "nothing.gcno").string()}, dir), (dir / "nothing.gcno").string() + ": ",
                 "cannot open");
  expect_refused(run({Tool, notes, (dir / "nothing.gcda").string()}, dir), (dir / "nothing.gcda").string() + ": ",
                 "cannot open");
  std::string cov = (dir / "out.cov").string(), graph = (dir / "no" / "such" / "dir" / "out.graph").string();
  // The graph's directory does not exist, so writing it fails. The coverage file could have been
  // written, yet the empty listing shows that it was not.
  expect_refused(run({Tool, "--coverage", cov, "--graph", graph, notes, data}, dir), graph + ": ", "cannot write");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{});
}

// Inputs without end, or announcing more than they hold, end with one line
// at once: nothing is read ahead of what the records announce and bring.
TEST(GcovCommand, EndlessAndLyingInputsAreRefusedWithinBoundedMemory) {
  fs::path dir = work_dir();
  // An endless input of zero bytes is refused by its header, which holds no valid magic.
  expect_refused(run({Tool, "/dev/zero"}, dir), "/dev/zero: ", "not a notes file");
  expect_refused(run({Tool, program("never") + ".gcno", "/dev/zero"}, dir), "/dev/zero: ", "not a data file");
  // A real header, then a record claiming 4 GB with a few bytes behind it.
  Bytes notes = read_bytes(program("never") + ".gcno");
  // The first function record's length word claims close to 4 GB, and the file is cut to 64 bytes
  // past that record's start.
  size_t first = record_at(notes, gcov::TagFunction);
  put_word(notes, first + 4, 0xfffffff0u);
  notes.resize(first + 64);
  std::string lying = (dir / "lying.gcno").string();
  write_bytes(lying, notes);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory needs more address space than a limit allows.
  expect_refused(run({Tool, lying}, dir), lying + ": ", "longer than the file");
#else
  // Under a 64 MB address space limit: the same message, not out of memory.
  expect_refused(run({"/bin/sh", "-c", "ulimit -v 65536 && exec \"$0\" \"$1\"", Tool, lying}, dir), lying + ": ",
                 "longer than the file");
#endif
}

}  // namespace
