// The importer on real files: the C programs beside this file, compiled with
// this machine's gcc --coverage -O0 and run once each during the build (see
// CMakeLists.txt for the inputs). Markers like @loop in the sources name the
// lines the checks talk about.

#include <iterator>
#include <map>
#include <random>
#include <set>

#include "GcovTestSupport.h"

using namespace gcov_test;

namespace {

// Each program as built and run: its base name and its source.
const std::vector<std::pair<std::string, std::string>> Programs = {
    {"loop_zero", "loop.c"}, {"loop_three", "loop.c"}, {"switch", "switch.c"},
    {"early", "early.c"},    {"never", "never.c"},     {"exit", "exit.c"},
};

struct Converted {
  gcov::Notes notes;
  std::vector<gcov::FunctionCounts> counts;
  gcov::Module module;
  std::string source;

  const gcov::FunctionGraph &graph(const std::string &name) const { return module.functions.at(index(name)); }
  const gcov::FunctionCoverage &coverage(const std::string &name) const { return module.coverage.at(index(name)); }
  size_t index(const std::string &name) const {
    for (size_t i = 0; i < module.functions.size(); ++i)
      if (module.functions[i].name == name) return i;
    ADD_FAILURE() << "no function " << name;
    return module.functions.size();
  }
  int32_t line(const std::string &marker) const {
    int32_t l = marker_line(source, marker);
    EXPECT_GT(l, 0) << "no marker @" << marker << " in " << source;
    return l;
  }
};

Converted convert(const std::string &program_name, bool with_data = true) {
  Converted c;
  for (const auto &[name, file] : Programs)
    if (name == program_name) c.source = source(file);
  std::string notes_path = program(program_name) + ".gcno", data_path = program(program_name) + ".gcda";
  Status st = gcov::read_notes(notes_path, read_bytes(notes_path), c.notes);
  EXPECT_TRUE(st.is_ok()) << st.message();
  if (with_data) {
    st = gcov::read_data(data_path, read_bytes(data_path), c.notes, notes_path, c.counts);
    EXPECT_TRUE(st.is_ok()) << st.message();
  }
  st = gcov::build_module(c.notes, with_data ? &c.counts : nullptr, notes_path, c.module);
  EXPECT_TRUE(st.is_ok()) << st.message();
  return c;
}

// ---------------------------------------------------------------------------

TEST(GcovPrograms, FilesHaveTheLayoutTheReaderExpects) {
  // Checked on the raw bytes, apart from the reader: little-endian magic,
  // GCC 12.2's version, the stamp shared by the two files, a string length
  // that counts its NUL, and the data file's closing zero word.
  for (const auto &[name, file] : Programs) {
    Bytes notes = read_bytes(program(name) + ".gcno"), data = read_bytes(program(name) + ".gcda");
    ASSERT_GE(notes.size(), 24u) << name;
    ASSERT_GE(data.size(), 20u) << name;
    EXPECT_EQ(std::string(notes.begin(), notes.begin() + 8), std::string("oncg*22B", 8)) << name;
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8), std::string("adcg*22B", 8)) << name;
    EXPECT_TRUE(std::equal(notes.begin() + 8, notes.begin() + 12, data.begin() + 8)) << name << ": stamps differ";
    auto word = [&](size_t at) {
      return uint32_t(notes.at(at)) | uint32_t(notes.at(at + 1)) << 8 | uint32_t(notes.at(at + 2)) << 16 |
             uint32_t(notes.at(at + 3)) << 24;
    };
    uint32_t cwd_length = word(16);
    ASSERT_GT(cwd_length, 1u);
    EXPECT_EQ(notes.at(20 + cwd_length - 1), 0) << name << ": the working directory ends with its NUL";
    EXPECT_NE(notes.at(20 + cwd_length - 2), 0) << name;
    // No padding after the string: the next words follow at once, unaligned.
    EXPECT_LE(word(20 + cwd_length), 1u) << name << ": the has-unexecuted-blocks word";
    EXPECT_EQ(word(20 + cwd_length + 4), gcov::TagFunction) << name;
    EXPECT_EQ(std::vector<unsigned char>(data.end() - 4, data.end()), std::vector<unsigned char>(4, 0)) << name;
  }
}

TEST(GcovPrograms, EveryFunctionOfTheSourceIsConvertedInNotesOrder) {
  const std::map<std::string, std::set<std::string>> expected = {
      {"loop_zero", {"main", "sum_to"}}, {"switch", {"main", "name_of"}},   {"early", {"main", "parse"}},
      {"never", {"main", "never_called"}}, {"exit", {"main", "check"}},
  };
  for (const auto &[program_name, names] : expected) {
    Converted c = convert(program_name);
    std::set<std::string> got;
    for (size_t i = 0; i < c.module.functions.size(); ++i) {
      EXPECT_EQ(c.module.functions[i].name, c.notes.functions[i].name);
      got.insert(c.module.functions[i].name);
    }
    EXPECT_EQ(got, names) << program_name;
  }
}

// Block and decision counts, decision labels and covered decisions, as the
// source and its input say. Block counts are those of GCC 12 at -O0.
struct BranchCase {
  std::string program, function;
  int blocks;
  std::string branch;                      // marker of the branching line
  std::vector<std::string> labels;         // after "L<line>:"; markers in <> become their line
  std::vector<std::string> covered;        // the labels covered after the run
  size_t decisions;                        // in the whole function
};

std::string expand(const Converted &c, std::string text) {
  for (size_t open; (open = text.find('<')) != std::string::npos;) {
    size_t close = text.find('>', open);
    text.replace(open, close - open + 1, std::to_string(c.line(text.substr(open + 1, close - open - 1))));
  }
  return text;
}

TEST(GcovPrograms, BranchesBecomeLabelledDecisionsWithTheirCoverage) {
  const BranchCase cases[] = {
      {"loop_zero", "sum_to", 7, "loop", {"taken", "fallthrough"}, {"fallthrough"}, 2},
      {"loop_three", "sum_to", 7, "loop", {"taken", "fallthrough"}, {"taken", "fallthrough"}, 2},
      {"loop_zero", "main", 9, "main_arg", {"fallthrough", "taken"}, {"fallthrough"}, 2},
      {"switch", "name_of", 8, "switch",
       {"case_L<default>", "case_L<case1>", "case_L<case2>", "case_L<case5>"}, {"case_L<case2>"}, 4},
      {"early", "parse", 10, "null", {"fallthrough", "taken"}, {"fallthrough"}, 6},
      {"never", "never_called", 6, "never", {"fallthrough", "taken"}, {}, 2},
      {"exit", "check", 6, "check", {"fallthrough", "taken"}, {"fallthrough"}, 2},
  };
  for (const BranchCase &bc : cases) {
    SCOPED_TRACE(bc.program + " " + bc.function);
    Converted c = convert(bc.program);
    const gcov::FunctionGraph &g = c.graph(bc.function);
    const gcov::FunctionCoverage &cov = c.coverage(bc.function);
    EXPECT_EQ(g.num_blocks, bc.blocks);
    EXPECT_EQ(g.decisions.size(), bc.decisions);
    std::string prefix = cat("L", std::to_string(c.line(bc.branch)), ":");
    std::vector<std::string> labels;
    std::set<std::string> covered;
    for (size_t d = 0; d < g.decisions.size(); ++d) {
      if (g.decisions[d].label.rfind(prefix, 0) != 0) continue;
      labels.push_back(g.decisions[d].label);
      if (cov.decisions[d] > 0) covered.insert(g.decisions[d].label);
    }
    std::vector<std::string> want_labels;
    for (const std::string &l : bc.labels) want_labels.push_back(prefix + expand(c, l));
    std::set<std::string> want_covered;
    for (const std::string &l : bc.covered) want_covered.insert(prefix + expand(c, l));
    EXPECT_EQ(labels, want_labels);
    EXPECT_EQ(covered, want_covered);
  }
}

// True when block b of g lists `line` of the function's own file.
bool holds(const gcov::FunctionGraph &g, int32_t b, int32_t line) {
  for (const gcov::SourceLine &l : g.block_lines[size_t(b)])
    if (l.file == g.file && l.line == line) return true;
  return false;
}

// Which blocks ran: the blocks whose lines include a marker's line.
struct BlockCase {
  std::string program, function, marker;
  bool covered;
};

TEST(GcovPrograms, BlocksAreCoveredAsTheInputDecides) {
  const BlockCase cases[] = {
      {"loop_zero", "sum_to", "body", false}, {"switch", "name_of", "case5", false},
      {"loop_three", "sum_to", "body", true},  {"switch", "name_of", "case2", true},
      {"switch", "name_of", "case1", false},  {"switch", "name_of", "default", false},
      {"early", "parse", "early", true},       {"early", "parse", "rest", false},
      {"never", "never_called", "never", false}, {"exit", "check", "exit", true},
      {"exit", "main", "call", true},           {"exit", "main", "after", false},
  };
  for (const BlockCase &bc : cases) {
    SCOPED_TRACE(bc.program + " " + bc.function + " @" + bc.marker);
    Converted c = convert(bc.program);
    const gcov::FunctionGraph &g = c.graph(bc.function);
    const gcov::FunctionCoverage &cov = c.coverage(bc.function);
    int32_t line = c.line(bc.marker);
    int found = 0;
    for (int32_t b = 2; b < g.num_blocks; ++b) {
      if (holds(g, b, line)) {
        ++found;
        EXPECT_EQ(cov.blocks[size_t(b)] > 0, bc.covered) << "block " << b;
      }
    }
    EXPECT_GT(found, 0) << "no block on line " << line;
  }
}

TEST(GcovPrograms, NeverCalledFunctionIsUncoveredThroughout) {
  Converted c = convert("never");
  // Its counters were written in the negative-length form.
  EXPECT_TRUE(c.counts.at(c.index("never_called")).present);
  const gcov::FunctionCoverage &cov = c.coverage("never_called");
  for (int32_t v : cov.blocks) EXPECT_EQ(v, 0);
  for (int32_t v : cov.decisions) EXPECT_EQ(v, 0);
  for (int32_t v : c.coverage("main").blocks) EXPECT_EQ(v, 1);
}

TEST(GcovPrograms, ExitCallLeadsToTheExitBlockByAPlainEdge) {
  Converted c = convert("exit");
  const gcov::FunctionGraph &g = c.graph("check");
  int32_t line = c.line("exit");
  for (int32_t b = 2; b < g.num_blocks; ++b) {
    if (!holds(g, b, line)) continue;
    std::vector<int32_t> successors;
    for (const auto &[s, t] : g.edges)
      if (s == b) successors.push_back(t);
    for (const auto &d : g.decisions) EXPECT_NE(d.source, b);
    EXPECT_EQ(successors, std::vector<int32_t>{int32_t(gcov::ExitBlock)}) << "block " << b;
  }
  // The program ended inside check: main's code after the call never ran, yet
  // main's exit block counts the call that did not return.
  EXPECT_EQ(c.coverage("main").blocks[gcov::ExitBlock], 1);
}

TEST(GcovPrograms, DerivedCountsConserveFlowEverywhere) {
  for (const auto &[name, file] : Programs) {
    Converted c = convert(name);
    for (size_t i = 0; i < c.notes.functions.size(); ++i) {
      const gcov::NotesFunction &f = c.notes.functions[i];
      std::vector<uint64_t> arcs = c.counts[i].arc_counts;
      ASSERT_TRUE(gcov::solve_arc_counts(f, arcs)) << name << " " << f.name;
      std::vector<uint64_t> in(f.num_blocks, 0), out(f.num_blocks, 0);
      for (size_t a = 0; a < f.arcs.size(); ++a) {
        EXPECT_LT(arcs[a], uint64_t(1) << 32) << name << " " << f.name << " arc " << a;
        out[f.arcs[a].source] += arcs[a];
        in[f.arcs[a].target] += arcs[a];
      }
      for (uint32_t b = 2; b < f.num_blocks; ++b)
        EXPECT_EQ(in[b], out[b]) << name << " " << f.name << " block " << b;
      EXPECT_EQ(out[gcov::EntryBlock], in[gcov::ExitBlock]) << name << " " << f.name;
      if (f.name == "main") {
        EXPECT_EQ(out[gcov::EntryBlock], 1u) << name << ": main ran once";
      }
    }
  }
}

TEST(GcovPrograms, TextsReadBackAsOneConsistentModule) {
  for (const auto &[name, file] : Programs) {
    SCOPED_TRACE(name);
    Converted c = convert(name);
    TextGraph g;
    TextCoverage cov;
    ASSERT_TRUE(parse_graph(gcov::format_graph_info(12, c.module.functions), g));
    ASSERT_TRUE(parse_coverage(gcov::format_coverage_info(12, c.module.coverage), cov));
    EXPECT_EQ(g.module_id, 12);
    EXPECT_EQ(g.positions, 1);
    EXPECT_EQ(cov.module_id, 12);
    ASSERT_EQ(g.functions.size(), c.notes.functions.size());
    ASSERT_EQ(cov.functions.size(), g.functions.size());
    for (size_t i = 0; i < g.functions.size(); ++i) {
      const TextFunction &t = g.functions[i];
      EXPECT_EQ(t.name, c.notes.functions[i].name);
      EXPECT_EQ(size_t(t.num_blocks), cov.functions[i].first.size());
      EXPECT_EQ(t.decisions.size(), cov.functions[i].second.size());
      EXPECT_TRUE(on_entry_exit_paths(t));
      EXPECT_TRUE(t.ignored.empty());
      std::set<std::string> labels;
      for (size_t k = 0; k < t.decisions.size(); ++k) {
        const TextDecision &d = t.decisions[k];
        // At -O0 in one file every branch has an own line, and its label names it.
        std::string place = cat("L", std::to_string(d.position[0]));
        EXPECT_GT(d.position[0], 0) << d.label;
        EXPECT_EQ(d.label.rfind(place, 0), 0u) << d.label;
        EXPECT_TRUE(d.label[place.size()] == ':' || d.label[place.size()] == '#') << d.label;
        EXPECT_EQ(c.module.functions[i].decisions[k].line.line, d.position[0]) << d.label;
        EXPECT_TRUE(labels.insert(d.label).second) << "label used twice: " << d.label;
        EXPECT_EQ(d.ignored, 0);
      }
      for (const auto &p : t.blocks) EXPECT_LE(p[0], p[2]);
    }
  }
}

TEST(GcovPrograms, WithoutDataNothingIsCovered) {
  Converted c = convert("loop_three", false);
  Converted with = convert("loop_three");
  EXPECT_EQ(gcov::format_graph_info(0, c.module.functions), gcov::format_graph_info(0, with.module.functions));
  for (const gcov::FunctionCoverage &f : c.module.coverage) {
    for (int32_t v : f.blocks) EXPECT_EQ(v, 0);
    for (int32_t v : f.decisions) EXPECT_EQ(v, 0);
  }
}

// Cut anywhere, a data file is refused; a notes file too, unless the cut falls
// between two records (it then reads as a shorter, well-formed file).
TEST(GcovPrograms, TruncatedCopiesAreRefused) {
  for (const auto &[name, file] : Programs) {
    Bytes notes = read_bytes(program(name) + ".gcno"), data = read_bytes(program(name) + ".gcda");
    gcov::Notes full;
    ASSERT_TRUE(gcov::read_notes("x.gcno", notes, full).is_ok());
    std::set<size_t> boundaries;
    {
      size_t pos = 16 + 4 + (notes[16] | notes[17] << 8) + 4;
      while (pos < notes.size()) {
        boundaries.insert(pos);
        pos += 8 + (notes[pos + 4] | notes[pos + 5] << 8 | notes[pos + 6] << 16 | size_t(notes[pos + 7]) << 24);
      }
    }
    for (size_t cut = 0; cut < notes.size(); ++cut) {
      gcov::Notes n;
      Status st = gcov::read_notes("x.gcno", Bytes(notes.begin(), notes.begin() + long(cut)), n);
      if (boundaries.count(cut)) continue;  // may be fine
      EXPECT_FALSE(st.is_ok()) << name << ".gcno cut at " << cut;
      if (!st.is_ok()) {
        EXPECT_EQ(st.message().rfind("x.gcno: ", 0), 0u);
      }
    }
    for (size_t cut = 0; cut < data.size(); ++cut) {
      std::vector<gcov::FunctionCounts> counts;
      Status st = gcov::read_data("x.gcda", Bytes(data.begin(), data.begin() + long(cut)), full, "x.gcno", counts);
      EXPECT_FALSE(st.is_ok()) << name << ".gcda cut at " << cut;
    }
  }
}

}  // namespace

namespace {

// Real files with bytes and words overwritten at random (fixed seed): the
// readers must refuse or convert, never crash, and whatever converts must
// still put every block on a path from entry to exit.
TEST(GcovPrograms, SpoiledCopiesNeverCrashTheReaders) {
  std::mt19937 random(20261212);
  const uint32_t nasty[] = {0, 1, 2, 3, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xfffffff8u, 0x01430000, 0x01000000};
  int converted = 0, refused = 0;
  for (const auto &[name, file] : Programs) {
    const Bytes notes = read_bytes(program(name) + ".gcno"), data = read_bytes(program(name) + ".gcda");
    for (int round = 0; round < 400; ++round) {
      Bytes n = notes, d = data;
      Bytes &target = round % 2 ? d : n;
      for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
        size_t at = random() % target.size();
        if (random() % 2) {
          target[at] = static_cast<unsigned char>(random());
        } else {
          at -= at % 4;  // words of the header and of most records are aligned
          uint32_t v = nasty[random() % std::size(nasty)];
          for (int i = 0; i < 4 && at + i < target.size(); ++i) target[at + i] = static_cast<unsigned char>(v >> (8 * i));
        }
      }
      gcov::Notes parsed;
      std::vector<gcov::FunctionCounts> counts;
      gcov::Module module;
      bool ok = gcov::read_notes("x.gcno", n, parsed).is_ok() && gcov::read_data("x.gcda", d, parsed, "x.gcno", counts).is_ok() &&
                gcov::build_module(parsed, &counts, "x.gcno", module).is_ok();
      if (!ok) {
        ++refused;
        continue;
      }
      ++converted;
      TextGraph g;
      ASSERT_TRUE(parse_graph(gcov::format_graph_info(0, module.functions), g)) << name << " round " << round;
      for (const TextFunction &f : g.functions) ASSERT_TRUE(on_entry_exit_paths(f)) << name << " round " << round;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(converted, 0);
}

}  // namespace
