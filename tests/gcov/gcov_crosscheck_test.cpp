// The conversion of every sample object of every compiler against the
// compiler's own reader of the same files (gcov for GCC's, llvm-cov for
// Clang's): executed and unexecuted lines, the arcs on every branch line with
// their counts (and for gcov their fall-through and throw marks), and the
// functions' runs and blocks must agree, but for the readers' rules listed in
// GcovCrossCheck.h, each of which is met where README.md says.

#include <string>
#include <vector>

#include "GcovCrossCheck.h"
#include "GcovTestSupport.h"

using namespace gcov_test;

namespace {

// compiler -> its reader's program
std::map<std::string, std::string> readers() {
  std::map<std::string, std::string> map;
  std::string all = GCOV_READERS;
  for (size_t start = 0; start < all.size();) {
    size_t comma = std::min(all.find(',', start), all.size());
    std::string item = all.substr(start, comma - start);
    size_t eq = item.find('=');
    if (eq != std::string::npos) map[item.substr(0, eq)] = item.substr(eq + 1);
    start = comma + 1;
  }
  return map;
}

struct Checked {
  crosscheck::Report report;
  size_t misplaced = 0;
};

// Runs the reader on the object at `base` (in its directory, as a user would)
// and compares.
Checked check(const std::string& compiler, const std::string& reader, const std::string& base) {
  fs::path dir = fs::path(base).parent_path();
  std::string data = fs::path(base).filename().string() + ".gcda";
  bool gcc = compiler.rfind("gcc", 0) == 0;
  RunResult read = run(gcc ? std::vector<std::string>{reader, "-j", "-t", "-b", data}
                           : std::vector<std::string>{reader, "gcov", "-b", "-c", "-t", data},
                       dir);
  EXPECT_EQ(read.status, 0) << reader << " on " << base << ": " << read.err;

  Checked c;
  gcov::Notes notes;
  std::vector<gcov::FunctionCounts> counts;
  gcov::Module module;
  EXPECT_TRUE(gcov::read_notes_file(base + ".gcno", notes).is_ok());
  EXPECT_TRUE(gcov::read_data_file(base + ".gcda", notes, base + ".gcno", counts).is_ok());
  EXPECT_TRUE(gcov::build_module(notes, &counts, base + ".gcno", module).is_ok());
  crosscheck::Coverage reference;
  Status st = gcc ? crosscheck::read_gcov_json(read.out, reference) : crosscheck::read_llvm_cov(read.out, reference);
  EXPECT_TRUE(st.is_ok()) << st.message();
  crosscheck::Coverage ours = crosscheck::from_module(notes, counts, module, c.misplaced);
  c.report = crosscheck::compare(ours, reference);
  return c;
}

std::vector<std::string> objects_of(const std::string& compiler) {
  std::vector<std::string> objects;
  for (const char* name : {"loop_zero", "loop_three", "switch", "early", "never", "exit", "cxx", "cxx_O2"})
    objects.push_back(program(compiler, name));
  for (const char* name : {"multi", "multi_O2"})
    for (const char* o : {"main", "table"}) objects.push_back(object(compiler, name, o));
  return objects;
}

// gcov's JSON documents, one per data file, one after another, counts capped
// as the conversion caps them; anything that is not JSON or has no files is
// refused.
TEST(GcovCrossCheck, ReadsGcovsDocumentsOneAfterAnother) {
  const std::string first =
      R"({"gcc_version": "12.2.0", "files": [{"file": "a.c", "functions": [{"name": "f", "start_line": 3,)"
      R"( "execution_count": 2, "blocks": 4, "blocks_executed": 3}], "lines": [{"line_number": 4, "count": 2,)"
      R"( "branches": [{"count": 2, "fallthrough": true, "throw": false}, {"count": 0, "fallthrough": false,)"
      R"( "throw": true}]}, {"line_number": 5, "count": 0, "branches": []}]}]})";
  const std::string second = R"({"files": [{"file": "b.c", "lines": [{"line_number": 1, "count": 3000000000,)"
                             R"( "branches": [{"count": 3000000000}, {"count": 7}]}]}]})";
  crosscheck::Coverage read;
  ASSERT_TRUE(crosscheck::read_gcov_json(first + "\n" + second + "\n", read).is_ok());
  ASSERT_EQ(read.functions.count("f"), 1u);
  const crosscheck::Function& f = read.functions.at("f");
  EXPECT_EQ(f.start_line, 3);
  EXPECT_EQ(f.runs, 2u);
  EXPECT_EQ(f.blocks, 4);
  EXPECT_EQ(f.blocks_executed, 3);
  ASSERT_EQ(read.lines.size(), 3u);
  const crosscheck::Line& branching = read.lines.at({"a.c", 4});
  EXPECT_TRUE(branching.executed);
  EXPECT_EQ(branching.branches, (std::vector<crosscheck::Branch>{{0, false, true}, {2, true, false}}));  // sorted
  EXPECT_FALSE(read.lines.at({"a.c", 5}).executed);
  // Counts above the largest value the conversion writes read as that value.
  EXPECT_TRUE(read.lines.at({"b.c", 1}).executed);
  EXPECT_EQ(read.lines.at({"b.c", 1}).branches,
            (std::vector<crosscheck::Branch>{{7, false, false}, {2147483647, false, false}}));

  for (const char* bad : {"{\"files\": [}", "{\"files\": []} x", "{\"other\": 1}", "[1, 2,]"}) {
    crosscheck::Coverage refused;
    EXPECT_FALSE(crosscheck::read_gcov_json(bad, refused).is_ok()) << bad;
  }
  crosscheck::Coverage none;
  EXPECT_TRUE(crosscheck::read_gcov_json(" \n", none).is_ok());
  EXPECT_TRUE(none.lines.empty());
}

TEST(GcovCrossCheck, NoDifferenceWithTheCompilersReadersButTheirRules) {
  std::map<std::string, std::string> found = readers();
  if (found.empty()) GTEST_SKIP() << "no gcov or llvm-cov installed";
  for (const auto& [compiler, reader] : found)
    for (const std::string& base : objects_of(compiler)) {
      SCOPED_TRACE(base);
      Checked c = check(compiler, reader, base);
      EXPECT_EQ(c.report.unexplained(), 0u) << c.report.text();
      EXPECT_EQ(c.misplaced, 0u) << "decisions not on the line the reader shows them";
      EXPECT_GT(c.report.figures.lines, 0u);
      EXPECT_GT(c.report.figures.branch_lines, 0u);
      EXPECT_GT(c.report.figures.functions_run, 0u);
    }
}

// Whatever the compiler made of the code (-O2 included): no position outside
// its function's lines, no label twice in a function.
TEST(GcovCrossCheck, PositionsStayInTheirFunctionAndLabelsAreUnique) {
  for (const std::string& compiler : compilers())
    for (const std::string& base : objects_of(compiler)) {
      gcov::Notes notes;
      gcov::Module module;
      ASSERT_TRUE(gcov::read_notes_file(base + ".gcno", notes).is_ok());
      ASSERT_TRUE(gcov::build_module(notes, nullptr, base + ".gcno", module).is_ok());
      crosscheck::Placement p = crosscheck::check_placement(module);
      EXPECT_EQ(p.outside, 0u) << base << ": " << p.text();
      EXPECT_EQ(p.repeated_labels, 0u) << base << ": " << p.text();
      EXPECT_GT(p.decisions_placed, 0u) << base;
    }
}

// The examples README.md gives for the readers' rules.
TEST(GcovCrossCheck, TheRulesAreMetWhereDocumented) {
  std::map<std::string, std::string> found = readers();
  struct Example {
    const char *compiler, *program, *object;
    const char* rule;
    std::string example;  // a part of the first case met
  };
  std::string label = "multi/table.c:" + std::to_string(marker_line(source("multi/table.c"), "label"));
  const Example examples[] = {
      {"gcc-12", "multi", "table", "gcov counts a line by the entries", label},
      {"gcc-12", "exit", "exit", "gcov takes a function's last block", "check: 3/4 vs 4/4"},
      {"gcc-12", "cxx", "cxx", "gcov leaves out artificial functions", "C2Ev"},
      {"clang-16", "cxx", "cxx", "llvm-cov repeats", "stl_vector.h:366"},
  };
  for (const Example& e : examples) {
    if (!found.count(e.compiler)) continue;
    SCOPED_TRACE(std::string(e.compiler) + " " + e.program);
    Checked c = check(e.compiler, found[e.compiler], object(e.compiler, e.program, e.object));
    bool met = false;
    for (const crosscheck::Difference& d : c.report.differences)
      if (d.rule.find(e.rule) == 0 && d.example.find(e.example) != std::string::npos) met = true;
    EXPECT_TRUE(met) << c.report.text();
  }
}

}  // namespace
