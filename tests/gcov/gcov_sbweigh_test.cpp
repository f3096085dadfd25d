// Converted real files fed to sbweigh: it must read them without complaint,
// see the same functions, blocks and decisions, and weigh the super blocks
// the way the programs' runs say (what did not run is what weighs).

#include "GcovTestSupport.h"

using namespace gcov_test;

namespace {

// Converts sample objects with the converter, then runs sbweigh on the graph and coverage files it
// writes and checks sbweigh's dumps against what the converter's own library builds from the same
// inputs. load_object runs the conversion and rebuilds the module in-process. It also parses
// sbweigh's super-block info and weight dumps with parse_dump into nested vectors of module,
// function and super block. function_index, super_block_of and weight_of then find a function by
// name, the super block that holds a block or decision, and that super block's weight. The tests
// compare counts, expect weight only where code did not run, compare piped input with file input,
// and check that hostile names come out escaped.
const std::string Gcov = SBWEIGH_GCOV_BIN;
const std::string Sbweigh = SBWEIGH_BIN;

// One parsed super block: id is the first word inside its braces and items are the words after it;
// -1 means no word has been read yet.
struct SuperBlock {
  int id = -1;
  std::vector<std::string> items;  // members (B3, D12) or the weight
};
using FunctionDump = std::vector<SuperBlock>;
using ModuleDump = std::vector<FunctionDump>;

// Reads a super blocks info or weights line: {{{0 B0 B2 } {1 D4 } } } ...
::testing::AssertionResult parse_dump(const std::string& line, std::vector<ModuleDump>& modules) {
  // Depth counts open braces: 1 opens a module, 2 a function and 3 a super block, and words are
  // only accepted at depth 3.
  int depth = 0;
  std::string word;
  // Ends the current word. The first word in a super block becomes its id and later ones become
  // items. For example, "{{{0 B0 B2 } } }" yields one module with one function whose super block 0
  // holds B0 and B2.
  auto flush = [&]() {
    if (word.empty()) return;
    SuperBlock& sb = modules.back().back().back();
    if (sb.id < 0)
      sb.id = std::stoi(word);
    else
      sb.items.push_back(word);
    word.clear();
  };
  for (char c : line) {
    if (c == '{') {
      flush();
      ++depth;
      if (depth == 1)
        modules.emplace_back();
      else if (depth == 2)
        modules.back().emplace_back();
      else if (depth == 3)
        modules.back().back().emplace_back();
      else
        return ::testing::AssertionFailure() << "too deep: " << line;
    } else if (c == '}') {
      flush();
      // A close with no matching open fails at once rather than reaching a level that was never
      // created.
      if (--depth < 0) return ::testing::AssertionFailure() << "unbalanced: " << line;
    } else if (c == ' ' || c == '\n') {
      flush();
    } else if (depth == 3) {
      word += c;
    } else {
      return ::testing::AssertionFailure() << "stray '" << c << "' in " << line;
    }
  }
  // Open braces left at the end, as in "{{{0 B1 }", fail the parse.
  if (depth != 0) return ::testing::AssertionFailure() << "unbalanced: " << line;
  return ::testing::AssertionSuccess();
}

struct Loaded {
  gcov::Module module;  // what the converter made
  std::string graph, coverage;
  std::vector<ModuleDump> info, weights;
};

// Converts the object at `base` (a path without extension) with the command,
// then asks sbweigh for the super blocks and their weights.
Loaded load_object(const std::string& base, const fs::path& dir) {
  Loaded l;
  // The outputs are named after the object's file name inside dir, so a base ending in "/switch"
  // gives dir/switch.graph and dir/switch.cov.
  std::string stem = fs::path(base).filename().string();
  l.graph = (dir / (stem + ".graph")).string();
  l.coverage = (dir / (stem + ".cov")).string();
  RunResult r = run({Gcov, "--graph", l.graph, "--coverage", l.coverage, base + ".gcno", base + ".gcda"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;

  // Rebuilds the module from the same notes and data files as a reference for function order and
  // counts. Each step is only an expectation, so a failure here lets the test go on.
  gcov::Notes notes;
  std::vector<gcov::FunctionCounts> counts;
  std::string np = base + ".gcno", dp = base + ".gcda";
  EXPECT_TRUE(gcov::read_notes_file(np, notes).is_ok());
  EXPECT_TRUE(gcov::read_data_file(dp, notes, np, counts).is_ok());
  EXPECT_TRUE(gcov::build_module(notes, &counts, np, l.module).is_ok());

  // Runs sbweigh once per dump. Each run must leave standard error empty and dump exactly one
  // module with one entry per converted function, which is the order the helpers index by.
  for (auto [dump, out] : {std::pair{"-dump_super_blocks_info", &l.info}, {"-dump_super_blocks_weights", &l.weights}}) {
    RunResult s =
        run({Sbweigh, "-read_module_graph_info", l.graph, "-read_module_coverage_info", l.coverage, dump}, dir);
    EXPECT_EQ(s.status, 0) << dump << ": " << s.err;
    EXPECT_EQ(s.err, "") << dump;
    EXPECT_TRUE(parse_dump(s.out, *out)) << dump;
    EXPECT_EQ(out->size(), 1u) << dump << ": one module";
    if (!out->empty()) {
      EXPECT_EQ(out->at(0).size(), l.module.functions.size()) << dump;
    }
  }
  return l;
}

// A one-file program as GCC 12 built it.
Loaded load(const std::string& name, const fs::path& dir) { return load_object(program(name), dir); }

size_t function_index(const gcov::Module& m, const std::string& name) {
  for (size_t i = 0; i < m.functions.size(); ++i)
    if (m.functions[i].name == name) return i;
  ADD_FAILURE() << "no function " << name;
  // After recording the failure it returns 0, so callers carry on with the first function.
  return 0;
}

// The super block of function `f` holding `item` (B3 or D12), or -1.
int super_block_of(const Loaded& l, size_t f, const std::string& item) {
  for (const SuperBlock& sb : l.info.at(0).at(f))
    for (const std::string& member : sb.items)
      if (member == item) return sb.id;
  // Returning -1 lets callers stop with ASSERT_GE(..., 0).
  return -1;
}

int weight_of(const Loaded& l, size_t f, int super_block) {
  for (const SuperBlock& sb : l.weights.at(0).at(f))
    if (sb.id == super_block) return std::stoi(sb.items.at(0));
  ADD_FAILURE() << "no weight for super block " << super_block;
  return -1;
}

// Every object of every compiler: sbweigh reads the conversion as written.
TEST(GcovWithSbweigh, ToolSeesTheBlocksAndDecisionsWritten) {
  fs::path dir = work_dir();
  std::vector<std::string> objects;
  for (const std::string& cc : compilers()) {
    for (const char* name : {"loop_zero", "loop_three", "switch", "early", "never", "exit", "cxx", "cxx_O2"})
      objects.push_back(program(cc, name));
    for (const char* name : {"multi", "multi_O2"})
      for (const char* o : {"main", "table"}) objects.push_back(object(cc, name, o));
  }
  for (const std::string& base : objects) {
    SCOPED_TRACE(base);
    Loaded l = load_object(base, dir);
    RunResult r = run({Sbweigh, "-read_module_graph_info", l.graph, "-dump_graph"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream dump(r.out);
    std::vector<std::string> blocks, decisions;
    for (std::string line; std::getline(dump, line);) {
      // Lines are picked by fixed prefixes; 18 and 21 are the prefix lengths including the tab, so
      // substr keeps just the number.
      if (line.rfind("Number of Blocks:\t", 0) == 0) blocks.push_back(line.substr(18));
      if (line.rfind("Number of Decisions:\t", 0) == 0) decisions.push_back(line.substr(21));
    }
    // There must be one such line per function, in module order.
    ASSERT_EQ(blocks.size(), l.module.functions.size());
    ASSERT_EQ(decisions.size(), l.module.functions.size());
    for (size_t i = 0; i < l.module.functions.size(); ++i) {
      EXPECT_EQ(blocks[i], std::to_string(l.module.functions[i].num_blocks));
      EXPECT_EQ(decisions[i], std::to_string(l.module.functions[i].decisions.size()));
    }
    // Every block and decision is in exactly one super block.
    for (size_t f = 0; f < l.module.functions.size(); ++f) {
      size_t members = 0;
      for (const SuperBlock& sb : l.info.at(0).at(f)) members += sb.items.size();
      // The members of all super blocks must add up to the function's blocks plus its decisions.
      EXPECT_EQ(members, size_t(l.module.functions[f].num_blocks) + l.module.functions[f].decisions.size());
    }
  }
}

TEST(GcovWithSbweigh, UnexecutedLoopBodyIsTheHeaviest) {
  fs::path dir = work_dir();
  int32_t loop_line = marker_line(source("loop.c"), "loop");
  for (bool ran : {false, true}) {
    Loaded l = load(ran ? "loop_three" : "loop_zero", dir);
    size_t f = function_index(l.module, "sum_to");
    const gcov::FunctionGraph& g = l.module.functions[f];
    int body = -1;
    // Decisions are numbered after the blocks, so decision d is item D(num_blocks + d); with 7
    // blocks, decision 2 is D9. The loop's taken branch carries the label "L<line>:taken".
    for (size_t d = 0; d < g.decisions.size(); ++d)
      if (g.decisions[d].label == cat("L", std::to_string(loop_line), ":taken"))
        body = super_block_of(l, f, cat("D", std::to_string(g.num_blocks + int32_t(d))));
    ASSERT_GE(body, 0);
    for (const SuperBlock& sb : l.weights.at(0).at(f)) {
      int w = std::stoi(sb.items.at(0));
      // When the loop ran three times every super block must weigh 0. When it ran zero times, only
      // the super block holding the body's decision may weigh.
      if (ran || sb.id != body) {
        EXPECT_EQ(w, 0) << "super block " << sb.id << " holds only what ran";
      } else {
        EXPECT_GT(w, 0) << "the loop body did not run";
      }
    }
  }
}

TEST(GcovWithSbweigh, CodeAfterExitWeighsAndCodeBeforeDoesNot) {
  fs::path dir = work_dir();
  Loaded l = load("exit", dir);
  size_t f = function_index(l.module, "main");
  const gcov::FunctionGraph& g = l.module.functions[f];
  auto block_on = [&](const char* marker) {
    int32_t line = marker_line(source("exit.c"), marker);
    // Starts at 2 to skip blocks 0 and 1, the entry and exit blocks, and returns the first block
    // with a line of the marker in the function's own file.
    for (int32_t b = 2; b < g.num_blocks; ++b)
      for (const gcov::SourceLine& l : g.block_lines[size_t(b)])
        if (l.file == g.file && l.line == line) return b;
    ADD_FAILURE() << "no block on @" << marker;
    return -1;
  };
  int after = super_block_of(l, f, cat("B", std::to_string(block_on("after"))));
  int call = super_block_of(l, f, cat("B", std::to_string(block_on("call"))));
  ASSERT_GE(after, 0);
  ASSERT_GE(call, 0);
  EXPECT_GT(weight_of(l, f, after), 0);
  EXPECT_EQ(weight_of(l, f, call), 0);
}

TEST(GcovWithSbweigh, NothingOfANeverCalledFunctionIsCovered) {
  fs::path dir = work_dir();
  Loaded l = load("never", dir);
  size_t f = function_index(l.module, "never_called");
  for (const SuperBlock& sb : l.info.at(0).at(f))
    EXPECT_GE(weight_of(l, f, sb.id), int(sb.items.size())) << "super block " << sb.id;
  size_t main_f = function_index(l.module, "main");
  // Every super block of main must weigh "0".
  for (const SuperBlock& sb : l.weights.at(0).at(main_f)) EXPECT_EQ(sb.items.at(0), "0");
}

TEST(GcovWithSbweigh, PipedOutputReadsLikeTheFiles) {
  fs::path dir = work_dir();
  Loaded l = load("switch", dir);
  RunResult files = run({Sbweigh, "-read_module_graph_info", l.graph, "-read_module_coverage_info", l.coverage,
                         "-dump_super_blocks_weights"},
                        dir);
  // Without output options the converter writes to standard output, which is piped into sbweigh
  // reading coverage from "-". Its dump must match the file-based run byte for byte.
  RunResult piped = run({Gcov, program("switch") + ".gcno", program("switch") + ".gcda"}, dir,
                        {Sbweigh, "-read_module_coverage_info", "-", "-dump_super_blocks_weights"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, files.out);
}

// Names that cannot be words (blanks, newlines, escape sequences, empty) in a
// crafted notes file: the graph file stays readable, one word per name.
TEST(GcovWithSbweigh, HostileNamesLeaveTheGraphReadable) {
  fs::path dir = work_dir();
  SynthFunction f;
  f.num_blocks = 5;
  f.arcs = {{0, 2, gcov::ArcFallthrough}, {2, 3, gcov::ArcFallthrough}, {2, 4, 0}, {3, 1, 0}, {4, 1, 0}};
  f.lines = {{2, {std::string("sub dir/in\nc lude\x1b.h"), 3u}}, {3, {std::string("my dir/f.c"), 11u}}};
  f.file = "my dir/f.c";
  std::vector<SynthFunction> functions;
  // Three functions share the same graph and differ only in name and ident.
  for (const char* name : {"a b\nc\x1b[31m", "", "ok"}) {
    f.name = name;
    functions.push_back(f);
    ++f.ident;
  }
  std::string notes = (dir / "in.gcno").string(), graph = (dir / "out.graph").string();
  write_bytes(notes, make_notes(functions));
  RunResult c = run({Gcov, "--graph", graph, notes}, dir);
  ASSERT_EQ(c.status, 0) << c.err;
  RunResult s = run({Sbweigh, "-read_module_graph_info", graph, "-dump_graph"}, dir);
  ASSERT_EQ(s.status, 0) << s.err;
  // The hostile names must appear in the dump in these escaped forms, with the empty name shown as
  // \x00.
  for (const char* word :
       {"a\\x20b\\nc\\x1b[31m", "\\x00", "L3@in\\nc\\x20lude\\x1b.h:taken", "L3@in\\nc\\x20lude\\x1b.h:fallthrough"})
    EXPECT_NE(s.out.find(word), std::string::npos) << word << " in " << s.out;
  // Apart from newline and tab, no control byte may reach the dump.
  for (char ch : s.out) EXPECT_TRUE(ch == '\n' || ch == '\t' || static_cast<unsigned char>(ch) >= 0x20);
}

}  // namespace
