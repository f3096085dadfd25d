// The importer on real files: the programs beside this file, compiled with
// --coverage by each compiler installed (GCC 11 and 12, Clang 14 and 16) and
// run once each during the build (see CMakeLists.txt for the inputs).
// Markers like @loop in the sources name the lines the checks talk about.

#include <iterator>
#include <map>
#include <random>
#include <set>

#include "GcovTestSupport.h"

using namespace gcov_test;

namespace {

bool is_clang(const std::string& compiler) { return compiler.rfind("clang", 0) == 0; }

// Each one-file program as built and run: its name and its source.
const std::vector<std::pair<std::string, std::string>> Programs = {
    {"loop_zero", "loop.c"}, {"loop_three", "loop.c"}, {"switch", "switch.c"},
    {"early", "early.c"},    {"never", "never.c"},     {"exit", "exit.c"},
};

// Every object of every program: compiler, program, object (base paths via object()).
struct Object {
  std::string compiler, program, name;
  std::string path() const { return object(compiler, program, name); }
  std::string what() const { return compiler + "/" + program + "/" + name; }
};

std::vector<Object> all_objects() {
  std::vector<Object> objects;
  for (const std::string& cc : compilers()) {
    for (const auto& [name, file] : Programs) objects.push_back({cc, name, name});
    for (const char* p : {"multi", "multi_O2"})
      for (const char* o : {"main", "table"}) objects.push_back({cc, p, o});
    for (const char* p : {"cxx", "cxx_O2"}) objects.push_back({cc, p, p});
  }
  return objects;
}

struct Converted {
  gcov::Notes notes;
  std::vector<gcov::FunctionCounts> counts;
  gcov::Module module;
  std::string source;

  const gcov::FunctionGraph& graph(const std::string& name) const { return module.functions.at(index(name)); }
  const gcov::FunctionCoverage& coverage(const std::string& name) const { return module.coverage.at(index(name)); }
  size_t index(const std::string& name) const {
    for (size_t i = 0; i < module.functions.size(); ++i)
      if (module.functions[i].name == name) return i;
    ADD_FAILURE() << "no function " << name;
    return module.functions.size();
  }
  int32_t line(const std::string& marker) const {
    int32_t l = marker_line(source, marker);
    EXPECT_GT(l, 0) << "no marker @" << marker << " in " << source;
    return l;
  }
};

Converted convert_object(const std::string& base, bool with_data = true) {
  Converted c;
  std::string notes_path = base + ".gcno", data_path = base + ".gcda";
  Status st = gcov::read_notes_file(notes_path, c.notes);
  EXPECT_TRUE(st.is_ok()) << st.message();
  if (with_data) {
    st = gcov::read_data_file(data_path, c.notes, notes_path, c.counts);
    EXPECT_TRUE(st.is_ok()) << st.message();
  }
  st = gcov::build_module(c.notes, with_data ? &c.counts : nullptr, notes_path, c.module);
  EXPECT_TRUE(st.is_ok()) << st.message();
  return c;
}

Converted convert(const std::string& compiler, const std::string& program_name, bool with_data = true) {
  Converted c = convert_object(program(compiler, program_name), with_data);
  for (const auto& [name, file] : Programs)
    if (name == program_name) c.source = source(file);
  return c;
}

// ---------------------------------------------------------------------------

uint32_t word_at(const Bytes& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}

// The layouts as this machine's compilers write them, checked on the raw
// bytes, apart from the reader: the version word, the header fields, how
// strings and lengths are counted, and how the files end.
TEST(GcovPrograms, FilesHaveTheLayoutTheReaderExpects) {
  struct Expected {
    const char* compiler;
    const char* version;  // as the file's bytes hold it
    gcov::Layout layout;
    const char* described;
  } expected[] = {
      {"gcc-11", "*31B", gcov::Layout::Gcc11, "GCC 11.3"},
      {"gcc-12", "*22B", gcov::Layout::Gcc12, "GCC 12.2"},
      {"clang-14", "*804", gcov::Layout::Clang, "the GCC 4.8 layout"},
      {"clang-16", "*804", gcov::Layout::Clang, "the GCC 4.8 layout"},
  };
  for (const Expected& e : expected) {
    const std::vector<std::string> found = compilers();
    if (std::find(found.begin(), found.end(), e.compiler) == found.end()) continue;
    for (const auto& [name, file] : Programs) {
      SCOPED_TRACE(std::string(e.compiler) + " " + name);
      Bytes notes = read_bytes(program(e.compiler, name) + ".gcno"),
            data = read_bytes(program(e.compiler, name) + ".gcda");
      ASSERT_GE(notes.size(), 24u);
      ASSERT_GE(data.size(), 20u);
      EXPECT_EQ(std::string(notes.begin(), notes.begin() + 8), std::string("oncg") + e.version);
      EXPECT_EQ(std::string(data.begin(), data.begin() + 8), std::string("adcg") + e.version);
      gcov::Layout layout;
      ASSERT_TRUE(gcov::layout_of_version(word_at(notes, 4), layout));
      EXPECT_EQ(layout, e.layout);
      EXPECT_EQ(gcov::describe_version(word_at(notes, 4)), e.described);
      EXPECT_EQ(word_at(notes, 8), word_at(data, 8)) << "stamps differ";
      size_t after_header = 12;
      if (e.layout == gcov::Layout::Clang) {
        // No working directory: the first record follows the stamp; both
        // files end with a zero record (a zero tag and a zero length).
        EXPECT_EQ(word_at(notes, 12), gcov::TagFunction);
        EXPECT_EQ(Bytes(notes.end() - 8, notes.end()), Bytes(8, 0));
        EXPECT_EQ(Bytes(data.end() - 8, data.end()), Bytes(8, 0));
        EXPECT_NE(Bytes(data.end() - 12, data.end() - 8), Bytes(4, 0));
      } else {
        // GCC 12 adds a checksum word; the working directory's length counts
        // bytes with its NUL (GCC 12) or 4-byte words of NUL-padded text (GCC 11).
        if (e.layout == gcov::Layout::Gcc12) after_header += 4;
        uint32_t cwd_length = word_at(notes, after_header);
        size_t cwd_bytes = e.layout == gcov::Layout::Gcc12 ? cwd_length : 4 * size_t(cwd_length);
        ASSERT_GT(cwd_bytes, 1u);
        size_t cwd_end = after_header + 4 + cwd_bytes;
        EXPECT_EQ(notes.at(cwd_end - 1), 0) << "the working directory ends with a NUL";
        EXPECT_LE(word_at(notes, cwd_end), 1u) << "the has-unexecuted-blocks word";
        EXPECT_EQ(word_at(notes, cwd_end + 4), gcov::TagFunction);
        // The data file ends with one zero word, after a record that is not one.
        EXPECT_EQ(Bytes(data.end() - 4, data.end()), Bytes(4, 0));
        EXPECT_EQ(word_at(data, e.layout == gcov::Layout::Gcc12 ? 16 : 12), gcov::TagObjectSummary);
      }
    }
  }
}

TEST(GcovPrograms, EveryFileOfEveryCompilerConverts) {
  for (const Object& o : all_objects()) {
    SCOPED_TRACE(o.what());
    Converted c = convert_object(o.path());
    EXPECT_FALSE(c.module.functions.empty());
    for (size_t i = 0; i < c.module.functions.size(); ++i) {
      const gcov::FunctionGraph& g = c.module.functions[i];
      EXPECT_EQ(g.block_lines.size(), size_t(g.num_blocks));
      EXPECT_LT(size_t(g.file), c.module.files.size());
      EXPECT_EQ(c.module.files[size_t(g.file)], c.notes.files[c.notes.functions[i].file]);
    }
  }
}

TEST(GcovPrograms, EveryFunctionOfTheSourceIsConvertedInNotesOrder) {
  const std::map<std::string, std::set<std::string>> expected = {
      {"loop_zero", {"main", "sum_to"}},   {"switch", {"main", "name_of"}}, {"early", {"main", "parse"}},
      {"never", {"main", "never_called"}}, {"exit", {"main", "check"}},
  };
  for (const std::string& cc : compilers())
    for (const auto& [program_name, names] : expected) {
      Converted c = convert(cc, program_name);
      std::set<std::string> got;
      for (size_t i = 0; i < c.module.functions.size(); ++i) {
        EXPECT_EQ(c.module.functions[i].name, c.notes.functions[i].name);
        got.insert(c.module.functions[i].name);
      }
      EXPECT_EQ(got, names) << cc << " " << program_name;
    }
}

// Block and decision counts, decision labels and covered decisions, as the
// source and its input say. Block counts are those of GCC at -O0; Clang
// marks no arc as falling through, so its two-way arms are named by target.
struct BranchCase {
  std::string program, function;
  int blocks;
  std::string branch;                // marker of the branching line
  std::vector<std::string> labels;   // after "L<line>:"; markers in <> become their line
  std::vector<std::string> covered;  // the labels covered after the run
  size_t decisions;                  // in the whole function
};

std::string expand(const Converted& c, std::string text) {
  for (size_t open; (open = text.find('<')) != std::string::npos;) {
    size_t close = text.find('>', open);
    text.replace(open, close - open + 1, std::to_string(c.line(text.substr(open + 1, close - open - 1))));
  }
  return text;
}

void check_branches(const std::string& cc, const BranchCase& bc) {
  SCOPED_TRACE(cc + " " + bc.program + " " + bc.function);
  Converted c = convert(cc, bc.program);
  const gcov::FunctionGraph& g = c.graph(bc.function);
  const gcov::FunctionCoverage& cov = c.coverage(bc.function);
  if (bc.blocks) {
    EXPECT_EQ(g.num_blocks, bc.blocks);
  }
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
  for (const std::string& l : bc.labels) want_labels.push_back(prefix + expand(c, l));
  std::set<std::string> want_covered;
  for (const std::string& l : bc.covered) want_covered.insert(prefix + expand(c, l));
  std::sort(labels.begin(), labels.end());
  std::sort(want_labels.begin(), want_labels.end());
  EXPECT_EQ(labels, want_labels);
  EXPECT_EQ(covered, want_covered);
}

TEST(GcovPrograms, BranchesBecomeLabelledDecisionsWithTheirCoverage) {
  const BranchCase gcc_cases[] = {
      {"loop_zero", "sum_to", 7, "loop", {"taken", "fallthrough"}, {"fallthrough"}, 2},
      {"loop_three", "sum_to", 7, "loop", {"taken", "fallthrough"}, {"taken", "fallthrough"}, 2},
      {"loop_zero", "main", 9, "main_arg", {"fallthrough", "taken"}, {"fallthrough"}, 2},
      {"switch",
       "name_of",
       8,
       "switch",
       {"case_L<default>", "case_L<case1>", "case_L<case2>", "case_L<case5>"},
       {"case_L<case2>"},
       4},
      {"early", "parse", 10, "null", {"fallthrough", "taken"}, {"fallthrough"}, 6},
      {"never", "never_called", 6, "never", {"fallthrough", "taken"}, {}, 2},
      {"exit", "check", 6, "check", {"fallthrough", "taken"}, {"fallthrough"}, 2},
  };
  // Clang: arms named by the first line of their target; a switch's targets
  // start at their case's first statement.
  const BranchCase clang_cases[] = {
      {"loop_zero", "sum_to", 0, "loop", {"to_L<body>", "to_L<return>"}, {"to_L<return>"}, 2},
      {"loop_three", "sum_to", 0, "loop", {"to_L<body>", "to_L<return>"}, {"to_L<body>", "to_L<return>"}, 2},
      {"switch",
       "name_of",
       0,
       "switch",
       {"case_L<default_return>", "case_L<case1_return>", "case_L<case2_return>", "case_L<case5_return>"},
       {"case_L<case2_return>"},
       4},
      {"never", "never_called", 0, "never", {"to_L<never_return>", "to_L<never_zero>"}, {}, 2},
  };
  for (const std::string& cc : compilers()) {
    if (is_clang(cc)) {
      for (const BranchCase& bc : clang_cases) check_branches(cc, bc);
    } else {
      for (const BranchCase& bc : gcc_cases) check_branches(cc, bc);
    }
  }
}

// True when block b of g lists `line` of the function's own file.
bool holds(const gcov::FunctionGraph& g, int32_t b, int32_t line) {
  for (const gcov::SourceLine& l : g.block_lines[size_t(b)])
    if (l.file == g.file && l.line == line) return true;
  return false;
}

// Which blocks ran: the blocks whose lines include a marker's line.
struct BlockCase {
  std::string program, function, marker;
  bool covered;
  bool gcc_only;  // GCC ends a block at every call that may not return; Clang does not
};

TEST(GcovPrograms, BlocksAreCoveredAsTheInputDecides) {
  const BlockCase cases[] = {
      {"loop_zero", "sum_to", "body", false, false},
      {"switch", "name_of", "case5_return", false, false},
      {"loop_three", "sum_to", "body", true, false},
      {"switch", "name_of", "case2_return", true, false},
      {"switch", "name_of", "case1_return", false, false},
      {"switch", "name_of", "default_return", false, false},
      {"early", "parse", "early", true, false},
      {"early", "parse", "rest", false, false},
      {"never", "never_called", "never", false, false},
      {"exit", "check", "exit", true, false},
      {"exit", "main", "call", true, false},
      {"exit", "main", "after", false, true},
  };
  for (const std::string& cc : compilers())
    for (const BlockCase& bc : cases) {
      if (bc.gcc_only && is_clang(cc)) continue;
      SCOPED_TRACE(cc + " " + bc.program + " " + bc.function + " @" + bc.marker);
      Converted c = convert(cc, bc.program);
      const gcov::FunctionGraph& g = c.graph(bc.function);
      const gcov::FunctionCoverage& cov = c.coverage(bc.function);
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
  for (const std::string& cc : compilers()) {
    SCOPED_TRACE(cc);
    Converted c = convert(cc, "never");
    // GCC writes its counters in the negative-length form, Clang as zeros.
    EXPECT_TRUE(c.counts.at(c.index("never_called")).present);
    const gcov::FunctionCoverage& cov = c.coverage("never_called");
    for (int32_t v : cov.blocks) EXPECT_EQ(v, 0);
    for (int32_t v : cov.decisions) EXPECT_EQ(v, 0);
    for (int32_t v : c.coverage("main").blocks) EXPECT_EQ(v, 1);
  }
}

TEST(GcovPrograms, ExitCallLeadsToTheExitBlockByAPlainEdge) {
  for (const std::string& cc : compilers()) {
    if (is_clang(cc)) continue;  // Clang has no fake arcs: exit() ends its block's path like a return
    SCOPED_TRACE(cc);
    Converted c = convert(cc, "exit");
    const gcov::FunctionGraph& g = c.graph("check");
    int32_t line = c.line("exit");
    for (int32_t b = 2; b < g.num_blocks; ++b) {
      if (!holds(g, b, line)) continue;
      std::vector<int32_t> successors;
      for (const auto& [s, t] : g.edges)
        if (s == b) successors.push_back(t);
      for (const auto& d : g.decisions) EXPECT_NE(d.source, b);
      EXPECT_EQ(successors, std::vector<int32_t>{int32_t(gcov::ExitBlock)}) << "block " << b;
    }
    // The program ended inside check: main's code after the call never ran, yet
    // main's exit block counts the call that did not return.
    EXPECT_EQ(c.coverage("main").blocks[gcov::ExitBlock], 1);
  }
}

// C++: a call inside try gets a throw arm (GCC), templates give one function
// per instantiation with their own display names.
TEST(GcovPrograms, CxxCallsThrowAndTemplatesAreNamed) {
  for (const std::string& cc : compilers()) {
    SCOPED_TRACE(cc);
    Converted c = convert_object(program(cc, "cxx"));
    std::set<std::string> displayed;
    for (const gcov::FunctionGraph& g : c.module.functions) displayed.insert(g.display_name);
    for (const char* name : {"Stack<int>::pop()", "Stack<int>::push(int const&)",
                             "Stack<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
                             ">::push(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
                             "const&)",
                             "std::vector<int, std::allocator<int> >::value_type largest<std::vector<int, "
                             "std::allocator<int> > >(std::vector<int, std::allocator<int> > const&)"})
      EXPECT_EQ(displayed.count(name), 1u) << name;
    size_t index = 0;
    while (index < c.module.functions.size() && c.module.functions[index].display_name.rfind("apply(", 0) != 0) ++index;
    ASSERT_LT(index, c.module.functions.size()) << "no function apply";
    const gcov::FunctionGraph& apply = c.module.functions[index];
    const gcov::FunctionCoverage& cov = c.module.coverage[index];
    std::string file = c.module.files.at(size_t(apply.file));
    EXPECT_EQ(file.substr(file.size() - 12), "cxx/main.cpp");
    if (is_clang(cc)) continue;  // Clang marks no arc, so no throw arm is told apart
    // The pop that threw and the push that threw were both caught here.
    std::set<int32_t> thrown;
    for (size_t d = 0; d < apply.decisions.size(); ++d)
      if (apply.decisions[d].kind == gcov::DecisionKind::Throw && cov.decisions[d] > 0)
        thrown.insert(apply.decisions[d].line.line);
    EXPECT_EQ(thrown, (std::set<int32_t>{marker_line(source("cxx/main.cpp"), "pop"),
                                         marker_line(source("cxx/main.cpp"), "push")}));
  }
}

TEST(GcovPrograms, DerivedCountsConserveFlowEverywhere) {
  for (const Object& o : all_objects()) {
    Converted c = convert_object(o.path());
    for (size_t i = 0; i < c.notes.functions.size(); ++i) {
      const gcov::NotesFunction& f = c.notes.functions[i];
      std::vector<uint64_t> arcs = c.counts[i].arc_counts;
      ASSERT_TRUE(gcov::solve_arc_counts(f, arcs)) << o.what() << " " << f.name;
      std::vector<uint64_t> in(f.num_blocks, 0), out(f.num_blocks, 0);
      for (size_t a = 0; a < f.arcs.size(); ++a) {
        out[f.arcs[a].source] += arcs[a];
        in[f.arcs[a].target] += arcs[a];
      }
      for (uint32_t b = 2; b < f.num_blocks; ++b)
        EXPECT_EQ(in[b], out[b]) << o.what() << " " << f.name << " block " << b;
      EXPECT_EQ(out[gcov::EntryBlock], in[gcov::ExitBlock]) << o.what() << " " << f.name;
      if (f.name == "main") {
        EXPECT_EQ(out[gcov::EntryBlock], 1u) << o.what() << ": main ran once";
      }
    }
  }
}

TEST(GcovPrograms, TextsReadBackAsOneConsistentModule) {
  for (const Object& o : all_objects()) {
    SCOPED_TRACE(o.what());
    Converted c = convert_object(o.path());
    TextGraph g;
    TextCoverage cov;
    ASSERT_TRUE(parse_graph(gcov::format_graph_info(12, c.module.functions), g));
    ASSERT_TRUE(parse_coverage(gcov::format_coverage_info(12, c.module.coverage), cov));
    EXPECT_EQ(g.module_id, 12);
    EXPECT_EQ(g.positions, 1);
    EXPECT_EQ(cov.module_id, 12);
    ASSERT_EQ(g.functions.size(), c.notes.functions.size());
    ASSERT_EQ(cov.functions.size(), g.functions.size());
    bool one_file = o.program != "multi" && o.program != "multi_O2" && o.program != "cxx_O2";
    for (size_t i = 0; i < g.functions.size(); ++i) {
      const TextFunction& t = g.functions[i];
      const gcov::FunctionGraph& fg = c.module.functions[i];
      EXPECT_EQ(t.name, c.notes.functions[i].name);
      EXPECT_EQ(size_t(t.num_blocks), cov.functions[i].first.size());
      EXPECT_EQ(t.decisions.size(), cov.functions[i].second.size());
      EXPECT_TRUE(on_entry_exit_paths(t));
      EXPECT_TRUE(t.ignored.empty());
      // Positions stay within the function's own lines.
      auto inside = [&](int32_t line) { return line == 0 || (t.position[0] <= line && line <= t.position[2]); };
      for (const auto& p : t.blocks) {
        EXPECT_LE(p[0], p[2]);
        EXPECT_TRUE(inside(p[0]) && inside(p[2])) << t.name;
      }
      std::set<std::string> labels;
      for (size_t k = 0; k < t.decisions.size(); ++k) {
        const TextDecision& d = t.decisions[k];
        EXPECT_TRUE(inside(d.position[0])) << t.name << " " << d.label;
        EXPECT_TRUE(labels.insert(d.label).second) << "label used twice: " << d.label;
        EXPECT_EQ(d.ignored, 0);
        // In code of one file at -O0, every branch has an own line, and its label names it.
        if (!one_file) continue;
        std::string place = cat("L", std::to_string(d.position[0]));
        EXPECT_GT(d.position[0], 0) << d.label;
        EXPECT_EQ(d.label.rfind(place, 0), 0u) << d.label;
        EXPECT_TRUE(d.label[place.size()] == ':' || d.label[place.size()] == '#') << d.label;
        EXPECT_EQ(fg.decisions[k].line.line, d.position[0]) << d.label;
      }
    }
  }
}

TEST(GcovPrograms, WithoutDataNothingIsCovered) {
  for (const std::string& cc : compilers()) {
    Converted c = convert(cc, "loop_three", false);
    Converted with = convert(cc, "loop_three");
    EXPECT_EQ(gcov::format_graph_info(0, c.module.functions), gcov::format_graph_info(0, with.module.functions));
    for (const gcov::FunctionCoverage& f : c.module.coverage) {
      for (int32_t v : f.blocks) EXPECT_EQ(v, 0);
      for (int32_t v : f.decisions) EXPECT_EQ(v, 0);
    }
  }
}

// Cut anywhere, a data file is refused; a GCC notes file too, unless the cut
// falls between two records (it then reads as a shorter, well-formed file).
// Clang's notes end with a zero record, so every cut is refused.
TEST(GcovPrograms, TruncatedCopiesAreRefused) {
  for (const std::string& cc : compilers())
    for (const auto& [name, file] : Programs) {
      SCOPED_TRACE(cc + " " + name);
      Bytes notes = read_bytes(program(cc, name) + ".gcno"), data = read_bytes(program(cc, name) + ".gcda");
      gcov::Notes full;
      ASSERT_TRUE(gcov::read_notes("x.gcno", notes, full).is_ok());
      std::set<size_t> boundaries;
      if (full.layout != gcov::Layout::Clang) {
        size_t unit = full.layout == gcov::Layout::Gcc12 ? 1 : 4;
        size_t header = full.layout == gcov::Layout::Gcc12 ? 16 : 12;
        size_t pos = header + 4 + unit * word_at(notes, header) + 4;
        while (pos < notes.size()) {
          boundaries.insert(pos);
          pos += 8 + unit * word_at(notes, pos + 4);
        }
      }
      for (size_t cut = 0; cut < notes.size(); ++cut) {
        gcov::Notes n;
        Status st = gcov::read_notes("x.gcno", Bytes(notes.begin(), notes.begin() + long(cut)), n);
        if (boundaries.count(cut)) continue;  // may be fine
        EXPECT_FALSE(st.is_ok()) << ".gcno cut at " << cut;
        if (!st.is_ok()) {
          EXPECT_EQ(st.message().rfind("x.gcno: ", 0), 0u);
        }
      }
      for (size_t cut = 0; cut < data.size(); ++cut) {
        std::vector<gcov::FunctionCounts> counts;
        Status st = gcov::read_data("x.gcda", Bytes(data.begin(), data.begin() + long(cut)), full, "x.gcno", counts);
        EXPECT_FALSE(st.is_ok()) << ".gcda cut at " << cut;
      }
    }
}

// Real files with bytes and words overwritten at random (fixed seed): the
// readers must refuse or convert, never crash, and whatever converts must
// still put every block on a path from entry to exit.
TEST(GcovPrograms, SpoiledCopiesNeverCrashTheReaders) {
  std::mt19937 random(20261212);
  const uint32_t nasty[] = {0, 1, 2, 3, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xfffffff8u, 0x01430000, 0x01000000};
  int converted = 0, refused = 0;
  for (const std::string& cc : compilers())
    for (const auto& [name, file] : Programs) {
      const Bytes notes = read_bytes(program(cc, name) + ".gcno"), data = read_bytes(program(cc, name) + ".gcda");
      for (int round = 0; round < 200; ++round) {
        Bytes n = notes, d = data;
        Bytes& target = round % 2 ? d : n;
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
          size_t at = random() % target.size();
          if (random() % 2) {
            target[at] = static_cast<unsigned char>(random());
          } else {
            at -= at % 4;  // words of the header and of most records are aligned
            uint32_t v = nasty[random() % std::size(nasty)];
            for (int i = 0; i < 4 && at + i < target.size(); ++i)
              target[at + i] = static_cast<unsigned char>(v >> (8 * i));
          }
        }
        gcov::Notes parsed;
        std::vector<gcov::FunctionCounts> counts;
        gcov::Module module;
        bool ok = gcov::read_notes("x.gcno", n, parsed).is_ok() &&
                  gcov::read_data("x.gcda", d, parsed, "x.gcno", counts).is_ok() &&
                  gcov::build_module(parsed, &counts, "x.gcno", module).is_ok();
        if (!ok) {
          ++refused;
          continue;
        }
        ++converted;
        TextGraph g;
        ASSERT_TRUE(parse_graph(gcov::format_graph_info(0, module.functions), g))
            << cc << " " << name << " round " << round;
        for (const TextFunction& f : g.functions)
          ASSERT_TRUE(on_entry_exit_paths(f)) << cc << " " << name << " round " << round;
      }
    }
  EXPECT_GT(refused, 0);
  EXPECT_GT(converted, 0);
}

}  // namespace
