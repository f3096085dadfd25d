// The readers and the mapping on notes and data files made by hand: byte
// order, names, line lists, the joins to entry and exit, flow conservation,
// and every kind of bad input the readers must turn into a message.

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "GcovNames.h"
#include "GcovTestSupport.h"

// The largest single allocation since the last reset, to check that reading
// claims no memory ahead of the data. Replaces the global operator new of
// this test program.
std::atomic<size_t> largest_allocation{0};

void* allocate(size_t size) {
  size_t seen = largest_allocation.load();
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace gcov_test;
using gcov::ArcFake;
using gcov::ArcFallthrough;
using gcov::ArcOnTree;

namespace {

struct Result {
  Status status;
  gcov::Module module;
  std::string graph, coverage;
};

// Reads and converts; `data` empty: no data file.
Result convert(const std::vector<unsigned char>& notes_bytes, const std::vector<unsigned char>& data_bytes = {}) {
  Result r;
  gcov::Notes notes;
  r.status = gcov::read_notes("f.gcno", notes_bytes, notes);
  if (!r.status.is_ok()) return r;
  std::vector<gcov::FunctionCounts> counts;
  if (!data_bytes.empty()) {
    r.status = gcov::read_data("f.gcda", data_bytes, notes, "f.gcno", counts);
    if (!r.status.is_ok()) return r;
  }
  r.status = gcov::build_module(notes, data_bytes.empty() ? nullptr : &counts, "f.gcno", r.module);
  if (!r.status.is_ok()) return r;
  r.graph = gcov::format_graph_info(3, r.module.functions);
  r.coverage = gcov::format_coverage_info(3, r.module.coverage);
  return r;
}

// if (c) then-block else else-block: 0 -> 2, 2 -> 3 (fallthrough) | 4, 3 -> 5, 4 -> 5, 5 -> 1.
SynthFunction diamond() {
  SynthFunction f;
  f.num_blocks = 6;
  f.arcs = {{0, 2, ArcFallthrough},
            {2, 3, ArcFallthrough},
            {2, 4, ArcOnTree},
            {3, 5, ArcOnTree},
            {4, 5, ArcOnTree | ArcFallthrough},
            {5, 1, ArcOnTree}};
  f.lines = {{2, {std::string("f.c"), 10u, 12u}},
             {3, {std::string("f.c"), 13u}},
             {4, {std::string("f.c"), 15u}},
             {5, {std::string("f.c"), 16u}}};
  return f;
}

TEST(GcovReader, BigEndianFilesConvertLikeLittleEndianOnes) {
  SynthFunction f = diamond();
  Result little = convert(make_notes({f}, false), make_data({f}, {{{7, 5}}}, false));
  Result big = convert(make_notes({f}, true), make_data({f}, {{{7, 5}}}, true));
  ASSERT_TRUE(little.status.is_ok()) << little.status.message();
  ASSERT_TRUE(big.status.is_ok()) << big.status.message();
  EXPECT_EQ(little.graph, big.graph);
  EXPECT_EQ(little.coverage, big.coverage);
  EXPECT_EQ(little.coverage, "3 1\n6 2\n7 7 7 5 2 7\n5 2\n");
}

TEST(GcovReader, DiamondMapsToTwoDecisionsWithLinesAndLabels) {
  Result r = convert(make_notes({diamond()}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  EXPECT_EQ(r.graph,
            "3 1 1\n"
            "\n"
            "f 10 1 20 1\n"
            "6 2 4\n"
            "0 0 0 0\n"    // entry: no line
            "0 0 0 0\n"    // exit likewise
            "10 0 10 0\n"  // lines 10 and 12: the run of the first
            "13 0 13 0\n"
            "15 0 15 0\n"
            "16 0 16 0\n"
            "2 3 0 12 0 12 0 L12:fallthrough\n"
            "2 4 0 12 0 12 0 L12:taken\n"
            "0 2\n"
            "3 5\n"
            "4 5\n"
            "5 1\n"
            "0\n");
  // Without data every value is 0.
  EXPECT_EQ(r.coverage, "3 1\n6 2\n0 0 0 0 0 0\n0 0\n");
}

// Names are escaped reversibly into one word; people get C++ names demangled.
TEST(GcovReader, NamesBecomeSingleWordsAndDisplayNames) {
  struct Case {
    std::string name, word, display;
  } cases[] = {
      {"ns::f(int, char const*)", "ns::f(int,\\x20char\\x20const*)", "ns::f(int, char const*)"},
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e", "a\tb\nc\rd\\e"},
      {"\x1b[31m\x7f", "\\x1b[31m\\x7f", "\x1b[31m\x7f"},
      {"", "\\x00", ""},
      {std::string(2000, 'x'), std::string(2000, 'x'), std::string(2000, 'x')},
      {"_ZN2ns1fEiPKc", "_ZN2ns1fEiPKc", "ns::f(int, char const*)"},
      {"_Z1fv(broken", "_Z1fv(broken", "_Z1fv(broken"},
  };
  for (const Case& c : cases) {
    SynthFunction f = diamond();
    f.name = c.name;
    Result r = convert(make_notes({f}));
    ASSERT_TRUE(r.status.is_ok()) << r.status.message();
    TextGraph g;
    ASSERT_TRUE(parse_graph(r.graph, g));
    EXPECT_EQ(g.functions.at(0).name, c.word);
    EXPECT_EQ(r.module.functions.at(0).display_name, c.display);
  }
}

// A name whose demangled text would double with each back-reference (here
// 2^25 times): left as it is, at once.
TEST(GcovReader, DemanglingIsBounded) {
  // _Z1fP1PIS_IS_I...S_IiiES0_ES1_E...: P<int, int>, then P<X, X> around it, 25 times.
  std::string name = "_Z1fP1PI";
  for (int i = 0; i < 24; ++i) name += "S_I";
  name += "iiE";
  for (int i = 0; i < 24; ++i) {
    name += 'S';
    name += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i];
    name += "_E";
  }
  gcov::Demangler demangler;
  EXPECT_EQ(demangler.display_name(name), name);
  EXPECT_EQ(demangler.display_name("_Z1fP1PIS_IiiES0_E"), "f(P<P<int, int>, P<int, int> >*)");
}

// One function that meets every placement rule: f in f.c, lines 10 to 20.
SynthFunction placement_fixture() {
  using S = std::string;
  SynthFunction f;
  f.num_blocks = 13;
  f.arcs = {{0, 2, ArcFallthrough},
            {2, 3, ArcFallthrough},
            {2, 4, 0},  // a two-way branch
            {3, 5, ArcFallthrough},
            {4, 5, ArcFallthrough},
            {4, 6, 0},  // a branch in inlined code only
            {5, 6, 0},
            {5, 7, 0},
            {5, 8, 0},
            {5, 12, 0},  // a switch; 7 and 12 start on one line
            {6, 7, ArcFallthrough},
            {6, 9, 0},  // two branches on line 16
            {7, 9, ArcFallthrough},
            {7, 10, 0},
            {8, 10, ArcFallthrough},
            {8, 11, 0},  // a branch block without lines
            {9, 10, ArcFallthrough},
            {9, 11, 0},
            {9, 1, ArcFake},  // a call with a handler
            {10, 1, 0},
            {11, 1, 0},
            {12, 1, 0}};
  f.lines = {{2, {S("f.c"), 10u, 12u, 13u}},  // two runs: 10, and 12-13
             {3, {S("f.c"), 14u, S("inl.h"), 3u, 4u, S("f.c"), 15u}},
             {4, {S("inl.h"), 5u}},
             {5, {S("f.c"), 17u, 30u}},  // 30: inlined from later in f.c
             {6, {S("f.c"), 16u}},
             {7, {S("f.c"), 18u, 19u}},
             {9, {S("f.c"), 16u}},
             {10, {S("sub/frag.inc"), 2u}},
             {11, {S("f.c"), 19u, 18u}},
             {12, {S("f.c"), 18u}}};
  return f;
}

TEST(GcovReader, PositionsAndLabelsNameOnlyLinesTheBlockHolds) {
  Result r = convert(make_notes({placement_fixture()}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  const gcov::FunctionGraph& g = r.module.functions.at(0);
  using P = std::array<int32_t, 2>;
  auto lines = [](const gcov::Position& p) { return P{p.start_line, p.end_line}; };
  // Blocks: the run of own lines around the first one listed; none without an own line.
  const P blocks[] = {{0, 0},   {0, 0}, {10, 10}, {14, 15}, {0, 0},   {17, 17}, {16, 16},
                      {18, 19}, {0, 0}, {16, 16}, {0, 0},   {18, 19}, {18, 18}};
  ASSERT_EQ(g.blocks.size(), std::size(blocks));
  for (size_t b = 0; b < std::size(blocks); ++b) EXPECT_EQ(lines(g.blocks[b]), blocks[b]) << "block " << b;

  struct Expected {
    const char* label;
    P position;
    gcov::DecisionKind kind;
  };
  using K = gcov::DecisionKind;
  const Expected decisions[] = {
      {"L13:fallthrough", {13, 13}, K::Fallthrough},
      {"L13:taken", {13, 13}, K::Taken},
      {"L5@inl.h:fallthrough", {0, 0}, K::Fallthrough},  // no own line: no position
      {"L5@inl.h:taken", {0, 0}, K::Taken},
      {"L30:case_L16", {17, 17}, K::Case},     // gcov's line is outside f: the block's own line
      {"L30:case_L18_B7", {17, 17}, K::Case},  // two targets start on line 18
      {"L30:case_B8", {17, 17}, K::Case},
      {"L30:case_L18_B12", {17, 17}, K::Case},
      {"L16#1:fallthrough", {16, 16}, K::Fallthrough},
      {"L16#1:taken", {16, 16}, K::Taken},
      {"L19:fallthrough", {19, 19}, K::Fallthrough},
      {"L19:taken", {19, 19}, K::Taken},
      {"B8:fallthrough", {0, 0}, K::Fallthrough},
      {"B8:taken", {0, 0}, K::Taken},
      {"L16#2:fallthrough", {16, 16}, K::Fallthrough},
      {"L16#2:throw", {16, 16}, K::Throw},
  };
  ASSERT_EQ(g.decisions.size(), std::size(decisions));
  for (size_t d = 0; d < std::size(decisions); ++d) {
    EXPECT_EQ(g.decisions[d].label, decisions[d].label) << "decision " << d;
    EXPECT_EQ(lines(g.decisions[d].position), decisions[d].position) << decisions[d].label;
    EXPECT_EQ(g.decisions[d].kind, decisions[d].kind) << decisions[d].label;
  }
}

// The source information keeps every line, with its file.
TEST(GcovReader, SourceInformationKeepsEveryLineAndFile) {
  Result r = convert(make_notes({placement_fixture()}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  const gcov::Module& m = r.module;
  EXPECT_EQ(m.files, (std::vector<std::string>{"f.c", "inl.h", "sub/frag.inc"}));
  EXPECT_EQ(m.cwd, "/tmp");
  const gcov::FunctionGraph& g = m.functions.at(0);
  EXPECT_EQ(g.file, 0);
  using L = gcov::SourceLine;
  EXPECT_EQ(g.block_lines.at(3), (std::vector<L>{{0, 14}, {1, 3}, {1, 4}, {0, 15}}));
  EXPECT_EQ(g.block_lines.at(11), (std::vector<L>{{0, 19}, {0, 18}}));
  EXPECT_TRUE(g.block_lines.at(8).empty());
  // Lines and target lines of a few decisions: the inlined branch, the switch, the fragment.
  EXPECT_EQ(g.decisions.at(2).line, (L{1, 5}));
  EXPECT_EQ(g.decisions.at(4).line, (L{0, 30}));
  EXPECT_EQ(g.decisions.at(4).target_line, (L{0, 16}));
  EXPECT_EQ(g.decisions.at(12).line.line, 0);
  EXPECT_EQ(g.decisions.at(13).target_line, (L{0, 19}));
  EXPECT_EQ(g.decisions.at(11).target_line, (L{2, 2}));
}

TEST(GcovReader, MultiWayBranchesNameTheirTargets) {
  SynthFunction f;
  f.num_blocks = 7;
  f.arcs = {{0, 2, ArcFallthrough}, {2, 3, 0}, {2, 4, 0}, {2, 5, 0}, {2, 6, ArcOnTree},
            {3, 1, ArcOnTree},      {4, 1, 0}, {5, 1, 0}, {6, 1, 0}};
  f.lines = {{2, {std::string("f.c"), 30u}},
             {3, {std::string("f.c"), 31u}},
             {4, {std::string("f.c"), 31u}},
             {5, {std::string("f.c"), 33u}}};
  Result r = convert(make_notes({f}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  TextGraph g;
  ASSERT_TRUE(parse_graph(r.graph, g));
  std::vector<std::string> labels;
  for (const auto& d : g.functions[0].decisions) labels.push_back(d.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"L30:case_L31_B3", "L30:case_L31_B4", "L30:case_L33", "L30:case_B6"}));
}

TEST(GcovReader, FakeArcsAreEdgesAndBranchesIgnoreThem) {
  // Block 2 calls something that may not return (fake arc to the exit) and
  // falls through to 3; block 3 calls exit(): its only arc is fake.
  SynthFunction f;
  f.num_blocks = 5;
  f.arcs = {{0, 2, ArcFallthrough}, {2, 3, ArcFallthrough},      {2, 1, ArcOnTree | ArcFake},
            {3, 4, ArcFallthrough}, {3, 1, ArcOnTree | ArcFake}, {4, 1, ArcOnTree}};
  Result r = convert(make_notes({f}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  TextGraph g;
  ASSERT_TRUE(parse_graph(r.graph, g));
  EXPECT_TRUE(g.functions[0].decisions.empty());
  EXPECT_EQ(g.functions[0].edges,
            (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 3}, {2, 1}, {3, 4}, {3, 1}, {4, 1}}));
}

TEST(GcovReader, EveryBlockIsJoinedToEntryAndExit) {
  // 3: no arc enters it (a setjmp receiver); 4 -> 4 only: an endless loop;
  // 5 -> 6 and 6 has no arc out; 7 <-> 8: a cycle nothing enters or leaves.
  SynthFunction f;
  f.num_blocks = 9;
  f.arcs = {{0, 2, ArcFallthrough},
            {2, 4, 0},
            {2, 1, ArcOnTree},
            {3, 1, ArcOnTree | ArcFake},
            {4, 4, 0},
            {5, 6, 0},
            {7, 8, 0},
            {8, 7, 0}};
  Result r = convert(make_notes({f}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  TextGraph g;
  ASSERT_TRUE(parse_graph(r.graph, g));
  const TextFunction& t = g.functions[0];
  EXPECT_TRUE(on_entry_exit_paths(t));
  // The self-loop is dropped; sinks and sources are joined first, so the chain
  // 5 -> 6 gets one edge at each end and the cycle one edge each way.
  EXPECT_EQ(t.edges, (std::vector<std::pair<int32_t, int32_t>>{
                         {0, 2}, {3, 1}, {5, 6}, {7, 8}, {8, 7}, {4, 1}, {6, 1}, {7, 1}, {0, 3}, {0, 5}, {0, 7}}));
  EXPECT_EQ(r.module.functions[0].num_added_edges, 6u);
}

TEST(GcovReader, TwoBlocksAndNoArcStillMakeAPath) {
  SynthFunction f;
  f.num_blocks = 2;
  Result r = convert(make_notes({f}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  TextGraph g;
  ASSERT_TRUE(parse_graph(r.graph, g));
  EXPECT_EQ(g.functions[0].edges, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
}

// ---------------------------------------------------------------------------
// Flow conservation.

struct SolveCase {
  const char* what;
  SynthFunction f;
  std::vector<uint64_t> counted;   // the counters, for the arcs not on the tree in order
  std::vector<uint64_t> expected;  // every arc
};

std::vector<SolveCase> solve_cases() {
  std::vector<SolveCase> cases;
  cases.push_back({"diamond", diamond(), {7, 5}, {7, 5, 2, 5, 2, 7}});
  // for (i = 0; i < n; i++): 2 -> 4 test, 4 -> 3 body (tree), 3 -> 4, 4 -> 5 exit.
  SynthFunction loop;
  loop.num_blocks = 6;
  loop.arcs = {{0, 2, ArcFallthrough},
               {2, 4, ArcOnTree},
               {3, 4, ArcFallthrough},
               {4, 3, ArcOnTree},
               {4, 5, ArcOnTree | ArcFallthrough},
               {5, 1, ArcOnTree}};
  cases.push_back({"loop run twice, 3 turns in all", loop, {2, 3}, {2, 2, 3, 3, 2, 2}});
  cases.push_back({"loop never run", loop, {0, 0}, {0, 0, 0, 0, 0, 0}});
  // Block 3 has no arc in: its count comes from the exit side.
  SynthFunction receiver;
  receiver.num_blocks = 5;
  receiver.arcs = {
      {0, 2, ArcFallthrough}, {2, 4, 0}, {2, 1, ArcOnTree | ArcFake}, {3, 1, ArcOnTree}, {4, 1, ArcOnTree}};
  cases.push_back({"block without arcs in", receiver, {4, 3}, {4, 3, 1, 0, 3}});
  // A counted self-loop: 2 -> 2 turns 6 times.
  SynthFunction spin;
  spin.num_blocks = 3;
  spin.arcs = {{0, 2, ArcOnTree}, {2, 2, 0}, {2, 1, 0}};
  cases.push_back({"self-loop", spin, {6, 1}, {1, 6, 1}});
  return cases;
}

TEST(GcovSolve, DerivesTreeArcsFromConservation) {
  for (const SolveCase& c : solve_cases()) {
    gcov::Notes notes;
    ASSERT_TRUE(gcov::read_notes("f.gcno", make_notes({c.f}), notes).is_ok()) << c.what;
    std::vector<gcov::FunctionCounts> counts;
    auto st = gcov::read_data("f.gcda", make_data({c.f}, {c.counted}), notes, "f.gcno", counts);
    ASSERT_TRUE(st.is_ok()) << c.what << ": " << st.message();
    std::vector<uint64_t> arc_counts = counts[0].arc_counts;
    ASSERT_TRUE(gcov::solve_arc_counts(notes.functions[0], arc_counts)) << c.what;
    EXPECT_EQ(arc_counts, c.expected) << c.what;
  }
}

TEST(GcovSolve, InconsistentCountsReadAsNotCovered) {
  // The diamond with a then-count larger than the whole: the else arc
  // 2 -> 4 comes out "negative" and reads as 0.
  SynthFunction f = diamond();
  Result r = convert(make_notes({f}), make_data({f}, {{{1, 4}}}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  TextCoverage c;
  ASSERT_TRUE(parse_coverage(r.coverage, c));
  EXPECT_EQ(c.functions[0].second, (std::vector<int64_t>{4, 0}));
  for (int64_t v : c.functions[0].first) EXPECT_GE(v, 0);
}

TEST(GcovSolve, TreeArcsOnACycleCannotBeDerived) {
  // 2 <-> 3 both on the tree: their common part is never determined.
  SynthFunction f;
  f.num_blocks = 4;
  f.arcs = {{0, 2, 0}, {2, 3, ArcOnTree}, {2, 1, 0}, {3, 2, ArcOnTree}};
  Result r = convert(make_notes({f}), make_data({f}, {{{1, 1}}}));
  ASSERT_FALSE(r.status.is_ok());
  EXPECT_NE(r.status.message().find("f.gcno: function 'f'"), std::string::npos) << r.status.message();
  EXPECT_NE(r.status.message().find("cannot be derived"), std::string::npos) << r.status.message();
}

TEST(GcovSolve, NegativeLengthMeansAllZero) {
  SynthFunction f = diamond(), g = diamond();
  g.ident = 2;
  g.name = "g";
  Result r = convert(make_notes({f, g}), make_data({f, g}, {{{3, 1}}, std::nullopt}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  EXPECT_EQ(r.coverage, "3 2\n6 2\n3 3 3 1 2 3\n1 2\n6 2\n0 0 0 0 0 0\n0 0\n");
}

TEST(GcovSolve, FunctionsMissingFromTheDataCountZero) {
  SynthFunction f = diamond(), g = diamond();
  g.ident = 2;
  Result r = convert(make_notes({f, g}), make_data({g}, {{{3, 1}}}));
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
  EXPECT_EQ(r.coverage, "3 2\n6 2\n0 0 0 0 0 0\n0 0\n6 2\n3 3 3 1 2 3\n1 2\n");
}

// GCC writes an empty FUNCTION record for a function whose counters another
// object file holds (a discarded copy of an inline function): no counts here.
TEST(GcovSolve, EmptyFunctionRecordsHoldNoCounts) {
  SynthFunction f = diamond(), g = diamond();
  g.ident = 2;
  for (uint32_t version : {Version, VersionGcc11}) {
    FileBuilder b(false, layout_of(version));
    b.word(gcov::DataMagic);
    b.word(version);
    b.word(0x1234);
    if (version == Version) b.word(0);
    b.end_record(b.begin_record(gcov::TagFunction));  // f: counters elsewhere
    size_t r = b.begin_record(gcov::TagFunction);
    for (uint32_t w : {g.ident, g.lineno_checksum, g.cfg_checksum}) b.word(w);
    b.end_record(r);
    r = b.begin_record(gcov::TagArcCounts);
    for (uint32_t w : {3u, 0u, 1u, 0u}) b.word(w);
    b.end_record(r);
    b.word(0);
    Result res = convert(make_notes({f, g}, false, 0x1234, version), b.bytes);
    ASSERT_TRUE(res.status.is_ok()) << res.status.message();
    EXPECT_EQ(res.coverage, "3 2\n6 2\n0 0 0 0 0 0\n0 0\n6 2\n3 3 3 1 2 3\n1 2\n");
  }
}

// ---------------------------------------------------------------------------
// Bad input: every case must fail with a message naming the file and the fault.

void put_word(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}

// Byte offset of the payload of the n-th record with `tag` in a little-endian file.
size_t payload_of(const Bytes& b, uint32_t tag, int nth = 0) {
  auto word = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  gcov::Layout layout = layout_of(word(4));
  size_t unit = layout == gcov::Layout::Gcc12 ? 1 : 4;
  size_t pos = layout == gcov::Layout::Gcc12 ? 16 : 12;  // after the stamp (and GCC 12's checksum)
  if (word(0) == gcov::NotesMagic && layout != gcov::Layout::Clang)
    pos += 4 + unit * word(pos) + 4;  // the working directory, the unexecuted-blocks word
  while (pos + 8 <= b.size()) {
    uint32_t t = word(pos), length = word(pos + 4);
    if (t == tag && nth-- == 0) return pos + 8;
    if (t == 0) break;
    pos += 8 + (int32_t(length) < 0 ? 0 : unit * length);
  }
  ADD_FAILURE() << "no record " << tag;
  return 0;
}

struct BadCase {
  const char* what;
  std::function<void(Bytes& notes, Bytes& data)> spoil;
  const char* file;     // the file the message must name
  const char* message;  // a part of the message
};

TEST(GcovBadInput, EveryFaultIsReportedWithFileAndReason) {
  SynthFunction f = diamond();
  const Bytes good_notes = make_notes({f}), good_data = make_data({f}, {{{7, 5}}});
  SynthFunction g = diamond();
  g.ident = 9;
  BadCase cases[] = {
      {"empty notes", [](Bytes& n, Bytes&) { n.clear(); }, "f.gcno", "truncated"},
      {"bad magic", [](Bytes& n, Bytes&) { n[0] = 'x'; }, "f.gcno", "bad magic"},
      {"data file as notes", [&](Bytes& n, Bytes&) { n = good_data; }, "f.gcno", "is a data file"},
      {"notes file as data", [&](Bytes&, Bytes& d) { d = good_notes; }, "f.gcda", "is a notes file"},
      {"version of GCC 9", [](Bytes& n, Bytes&) { put_word(n, 4, 0x4139332a); }, "f.gcno",
       "unsupported version 'A93*'"},
      {"version of another major", [](Bytes& n, Bytes&) { put_word(n, 4, 0x4233302a); }, "f.gcno",
       "unsupported version"},
      {"other version, shorter header",
       [](Bytes& n, Bytes&) {
         put_word(n, 4, 0x4138322a);
         n.resize(12);
       },
       "f.gcno", "unsupported version 'A82*'"},
      {"header cut in the cwd", [](Bytes& n, Bytes&) { n.resize(22); }, "f.gcno", "truncated"},
      {"record header cut", [](Bytes& n, Bytes&) { n.resize(n.size() + 4, 0); }, "f.gcno", "record header"},
      {"record longer than the file", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagLines, 3) - 4, 4000); },
       "f.gcno", "longer than the file"},
      {"function fields past its length",
       [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagFunction) - 4, 20); }, "f.gcno",
       "run past its length"},
      {"arcs record of odd length", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagArcs) - 4, 10); },
       "f.gcno", "bad length"},
      {"arc target out of range", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagArcs) + 4, 6); }, "f.gcno",
       "block 6 is out of range"},
      {"arc source out of range", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagArcs), 60); }, "f.gcno",
       "source block 60 is out of range"},
      {"lines block out of range", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagLines), 6); }, "f.gcno",
       "block 6 is out of range"},
      {"arc into the entry", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagArcs, 1) + 4, 0); }, "f.gcno",
       "enters the entry block"},
      {"arc out of the exit", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagArcs, 1), 1); }, "f.gcno",
       "leaves the exit block"},
      {"one block", [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagBlocks), 1); }, "f.gcno", "has 1 blocks"},
      {"more blocks than the arcs can touch",
       [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagBlocks), 100000); }, "f.gcno",
       "claims 100000 blocks but has only 6 arcs"},
      {"line number out of range",
       [](Bytes& n, Bytes&) { put_word(n, payload_of(n, gcov::TagLines) + 4 + 4 + 4 + 4, 0x80000000u); }, "f.gcno",
       "line 2147483648 is out of range"},
      {"lines after the end of the list",
       [](Bytes& n, Bytes&) {
         size_t p = payload_of(n, gcov::TagLines);
         put_word(n, p - 4, n[p - 4] + 4u);  // one word more: the next record's tag
       },
       "f.gcno", "bytes follow the end of its line list"},
      {"arcs before blocks",
       [](Bytes& n, Bytes&) {
         size_t blocks = payload_of(n, gcov::TagBlocks) - 8;
         put_word(n, blocks, 0x01470000);  // the BLOCKS record becomes an unknown one
       },
       "f.gcno", "comes before the BLOCKS record"},
      {"stamp of another compilation", [](Bytes&, Bytes& d) { put_word(d, 8, 0x999); }, "f.gcda",
       "does not match the notes file f.gcno"},
      {"version differs", [](Bytes&, Bytes& d) { put_word(d, 4, 0x4232312a); }, "f.gcda", "differs from the notes"},
      {"function unknown to the notes",
       [&](Bytes&, Bytes& d) {
         d = make_data({g}, {{{7, 5}}});
       },
       "f.gcda", "ident 0x00000009 is not in the notes file f.gcno"},
      {"cfg checksum differs", [](Bytes&, Bytes& d) { put_word(d, payload_of(d, gcov::TagFunction) + 8, 0x23); },
       "f.gcda", "checksums of function 'f'"},
      {"line checksum differs", [](Bytes&, Bytes& d) { put_word(d, payload_of(d, gcov::TagFunction) + 4, 0); },
       "f.gcda", "do not match the notes file f.gcno"},
      {"fewer counts than counted arcs", [&](Bytes&, Bytes& d) { d = make_data({f}, {{{7}}}); }, "f.gcda",
       "has 1 arc counts, the notes file f.gcno expects 2"},
      {"more zero counts than counted arcs",
       [](Bytes&, Bytes& d) {
         size_t p = payload_of(d, gcov::TagArcCounts);
         put_word(d, p - 4, uint32_t(-32));
         d.resize(p);
         d.insert(d.end(), {0, 0, 0, 0});
       },
       "f.gcda", "has 4 arc counts"},
      {"counts of odd length", [](Bytes&, Bytes& d) { put_word(d, payload_of(d, gcov::TagArcCounts) - 4, 20); },
       "f.gcda", "8 bytes per count"},
      {"negative length elsewhere",
       [](Bytes&, Bytes& d) { put_word(d, payload_of(d, gcov::TagObjectSummary) - 4, uint32_t(-8)); }, "f.gcda",
       "negative length"},
      {"no end marker", [](Bytes&, Bytes& d) { d.resize(d.size() - 4); }, "f.gcda", "without its end marker"},
      {"bytes after the end marker", [](Bytes&, Bytes& d) { d.push_back(0); }, "f.gcda", "follow the end marker"},
      {"counts without a function",
       [](Bytes&, Bytes& d) { put_word(d, payload_of(d, gcov::TagFunction) - 8, 0x01a30000); }, "f.gcda",
       "does not follow a FUNCTION record"},
      {"function twice",
       [](Bytes&, Bytes& d) {
         size_t p = payload_of(d, gcov::TagFunction) - 8;
         Bytes copy(d.begin() + long(p), d.end() - 4);
         d.insert(d.end() - 4, copy.begin(), copy.end());
       },
       "f.gcda", "second record of function 'f'"},
      {"function without counts",
       [](Bytes&, Bytes& d) {
         size_t p = payload_of(d, gcov::TagArcCounts) - 8;
         put_word(d, p, 0x01a30000);  // an unknown counter kind instead
       },
       "f.gcda", "has no ARC_COUNTS record"},
  };
  for (const BadCase& c : cases) {
    Bytes notes = good_notes, data = good_data;
    c.spoil(notes, data);
    Result r = convert(notes, data);
    ASSERT_FALSE(r.status.is_ok()) << c.what;
    const std::string& e = r.status.message();
    EXPECT_EQ(e.rfind(std::string(c.file) + ": ", 0), 0u) << c.what << ": " << e;
    EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
    EXPECT_EQ(e.find('\n'), std::string::npos) << c.what << ": " << e;
  }
}

TEST(GcovBadInput, UnknownNotesRecordsAreSkipped) {
  Bytes notes = make_notes({diamond()});
  size_t lines = payload_of(notes, gcov::TagLines) - 8;
  put_word(notes, lines, 0x01470000);
  Result r = convert(notes);
  ASSERT_TRUE(r.status.is_ok()) << r.status.message();
}

// ---------------------------------------------------------------------------
// The three layouts.

const uint32_t Versions[] = {VersionGcc11, Version, VersionClang};

TEST(GcovLayouts, EveryLayoutReadsTheSameFunctionInEitherByteOrder) {
  SynthFunction f = diamond();
  Result reference = convert(make_notes({f}), make_data({f}, {{{7, 5}}}));
  ASSERT_TRUE(reference.status.is_ok()) << reference.status.message();
  for (uint32_t version : Versions)
    for (bool big : {false, true}) {
      SCOPED_TRACE(gcov::version_text(version) + (big ? " big-endian" : " little-endian"));
      Result r = convert(make_notes({f}, big, 0x1234, version), make_data({f}, {{{7, 5}}}, big, 0x1234, version));
      ASSERT_TRUE(r.status.is_ok()) << r.status.message();
      EXPECT_EQ(r.coverage, reference.coverage);
      std::string graph = reference.graph;
      if (version == VersionClang) {
        // The start line only: no columns, the end where the function's lines end.
        EXPECT_EQ(r.module.cwd, "");
        graph.replace(graph.find("f 10 1 20 1"), 11, "f 10 0 16 0");
      }
      EXPECT_EQ(r.graph, graph);
    }
}

// Every layout refuses a version it does not read with one line naming it
// and the versions read; each layout's own endings are checked.
TEST(GcovLayouts, VersionsAndEndingsAreChecked) {
  SynthFunction f = diamond();
  struct Case {
    const char* what;
    Bytes notes, data;
    const char* part;
  };
  auto with_version = [](Bytes b, uint32_t v) {
    put_word(b, 4, v);
    return b;
  };
  const Bytes clang_notes = make_notes({f}, false, 0x1234, VersionClang);
  const Bytes clang_data = make_data({f}, {{{7, 5}}}, false, 0x1234, VersionClang);
  Bytes no_zero_record(clang_notes.begin(), clang_notes.end() - 8);
  Bytes extra_after_end = clang_data;
  extra_after_end.push_back(0);
  Bytes gcc_zero_tag = make_notes({f});
  gcc_zero_tag.insert(gcc_zero_tag.end(), 8, 0);
  Bytes clang_negative = clang_data;
  put_word(clang_negative, payload_of(clang_negative, gcov::TagArcCounts) - 4, uint32_t(-4));
  const Case cases[] = {
      {"GCC 13",
       with_version(make_notes({f}), 0x4233322a),
       {},
       "unsupported version 'B32*' (GCC 13.2); the versions read are"},
      {"GCC 4.7", with_version(make_notes({f}), 0x3430372a), {}, "unsupported version '407*' (the GCC 4.7 layout)"},
      {"experimental GCC 12", with_version(make_notes({f}), 0x42323265), {}, "unsupported version 'B22e'"},
      {"garbage version", with_version(make_notes({f}), 0x01020304), {}, "unsupported version 0x01020304;"},
      {"Clang notes without the zero record", no_zero_record, {}, "without its end marker"},
      {"Clang data with a byte after the end", clang_notes, extra_after_end, "follow the end marker"},
      {"a zero tag in GCC notes", gcc_zero_tag, {}, "zero tag"},
      {"negative length from Clang", clang_notes, clang_negative, "negative length"},
  };
  for (const Case& c : cases) {
    Result r = convert(c.notes, c.data);
    ASSERT_FALSE(r.status.is_ok()) << c.what;
    EXPECT_NE(r.status.message().find(c.part), std::string::npos) << c.what << ": " << r.status.message();
  }
}

// A length word announces; only the bytes behind it are read into memory.
// Each file is a real header and a record claiming up to 16 GB (lengths in
// words) with 32 bytes behind it.
TEST(GcovBadInput, AnnouncedLengthsClaimNoMemoryAheadOfTheData) {
  SynthFunction f = diamond();
  for (uint32_t version : Versions) {
    SCOPED_TRACE(gcov::version_text(version));
    const Bytes notes = make_notes({f}, false, 0x1234, version),
                data = make_data({f}, {{{7, 5}}}, false, 0x1234, version);
    struct Case {
      const char* what;
      Bytes notes, data;
    };
    auto claim = [](Bytes b, size_t length_at) {
      // Data files' lengths are signed: the largest positive one there.
      put_word(b, length_at, b[0] == 'o' ? 0xfffffff0u : 0x7ffffff0u);
      b.resize(length_at + 4 + 32, 0x55);
      return b;
    };
    std::vector<Case> cases = {
        {"a function record", claim(notes, payload_of(notes, gcov::TagFunction) - 4), {}},
        {"a lines record", claim(notes, payload_of(notes, gcov::TagLines) - 4), {}},
        {"a counter record", notes, claim(data, payload_of(data, gcov::TagArcCounts) - 4)},
    };
    if (version != VersionClang) {
      size_t cwd = version == Version ? 16 : 12;  // the working directory's length word
      cases.push_back({"the working directory", claim(notes, cwd), {}});
      cases.push_back({"a summary record", notes, claim(data, payload_of(data, gcov::TagObjectSummary) - 4)});
    }
    for (const Case& c : cases) {
      largest_allocation = 0;
      Result r = convert(c.notes, c.data);
      size_t largest = largest_allocation;
      ASSERT_FALSE(r.status.is_ok()) << c.what;
      EXPECT_TRUE(r.status.message().find("longer than the file") != std::string::npos ||
                  r.status.message().find("truncated") != std::string::npos)
          << c.what << ": " << r.status.message();
      EXPECT_LT(largest, size_t(1) << 20) << c.what;
    }
  }
}

// Every name from a file reaches a message with its control bytes escaped.
TEST(GcovBadInput, NamesInMessagesAreEscaped) {
  SynthFunction f = diamond();
  f.name = "evil\n\x1b[31mred\x7f";
  Bytes data = make_data({f}, {{{7, 5}}});
  put_word(data, payload_of(data, gcov::TagFunction) + 8, 0x23);  // a checksum that differs
  gcov::Notes notes;
  ASSERT_TRUE(gcov::read_notes("in\tdir/f.gcno", make_notes({f}), notes).is_ok());
  std::vector<gcov::FunctionCounts> counts;
  Status st = gcov::read_data("in\tdir/f\x1b.gcda", data, notes, "in\tdir/f.gcno", counts);
  ASSERT_FALSE(st.is_ok());
  EXPECT_EQ(st.message(),
            "in\\tdir/f\\x1b.gcda: FUNCTION record at byte 32: the checksums of function "
            "'evil\\n\\x1b[31mred\\x7f' (0x00000011, 0x00000023) do not match the notes file in\\tdir/f.gcno "
            "(0x00000011, 0x00000022)");
}

}  // namespace
