// The probe plan of sbweigh-report on the tally sample built with gcc
// --coverage: for real runs, the coverage expanded from the probes that fired
// equals the coverage of all the counters (as the converter reads it); the
// plan never needs more probes than the dominator rule; hits files that name
// nothing are refused with one line.

#include "ReportTestSupport.h"

using namespace report_test;

namespace {

// The converter, run by `counters` once per module to get the reference coverage of every counter.
const std::string kGcov = GCOV_BIN;

// The values of a module coverage info, function by function: blocks then
// decisions, each a count (only > 0 matters).
std::vector<std::vector<int64_t>> coverage_values(const std::string& text) {
  std::istringstream in(text);
  int64_t module = 0, functions = 0;
  in >> module >> functions;
  // One vector per function; when the text ends early, failed extractions leave zeros in what is
  // left.
  std::vector<std::vector<int64_t>> values(static_cast<size_t>(functions));
  for (auto& f : values) {
    int64_t nb = 0, nd = 0;
    in >> nb >> nd;
    // Blocks first, then decisions, so the attribute numbers of the probe plan index straight into
    // this vector.
    f.resize(static_cast<size_t>(nb + nd));
    for (int64_t& v : f) in >> v;
  }
  return values;
}

// The modules of the sample as the report numbers them: paths in byte order.
const std::vector<std::string> kModulesInOrder = {"main", "numbers", "words"};

// Every counter's coverage of the runs in `dir`, module by module, as the
// converter reads it.
std::vector<std::vector<std::vector<int64_t>>> counters(const fs::path& dir) {
  std::vector<std::vector<std::vector<int64_t>>> result;
  for (size_t m = 0; m < kModulesInOrder.size(); ++m) {
    const std::string unit = kModulesInOrder[m];
    // The module id m + 1 matches the report's numbering of kModulesInOrder; the graph goes to
    // /dev/null and only the coverage info goes to stdout, and the relative notes and data paths
    // resolve in `dir`.
    RunResult r = run({kGcov, "--module-id", std::to_string(m + 1), "--graph", "/dev/null", "--coverage", "-",
                       unit + ".gcno", unit + ".gcda"},
                      dir);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(r.status, 0) << r.err;
    result.push_back(coverage_values(r.out));
  }
  return result;
}

TEST(ReportProbes, ExpandedCoverageEqualsTheCounters) {
  // Each session is a list of tally runs in one directory; the third includes an unknown command,
  // and the last runs tally once with no arguments.
  const std::vector<std::vector<std::vector<std::string>>> sessions = {
      {{"words", "to", "be", "or", "not", "to", "be"}},
      {{"numbers", "4", "8", "15", "16", "23", "42"}},
      {{"words"}, {"numbers", "7"}, {"bogus"}},
      {{}},
  };
  for (const auto& session : sessions) {
    fs::path dir = work_dir();
    copy_tally_notes(dir);
    for (const auto& args : session) run_tally(dir, args);
    // Indexed [module id - 1][function id][attribute].
    const auto truth = counters(dir);

    // The probes that fired: those the counters saw covered.
    Json plan = report_json(dir, {"--probes", "."});
    // The leading comment line is skipped by the expander, as the third refusal case below also
    // relies on.
    std::string hits = "# module function attribute\n";
    for (const Json& f : plan["functions"].items) {
      for (const Json& p : f["probes"].items) {
        const auto& values = truth[f["module"].number - 1][f["function"].number];
        // A probe goes into the hits only when its own counter ran, which is exactly what a probe
        // placed there would have recorded.
        if (values[p["attribute"].number] > 0) {
          hits += std::to_string(f["module"].number) + " " + std::to_string(f["function"].number) + " " +
                  std::to_string(p["attribute"].number) + "\n";
        }
      }
    }
    write_text(dir / "hits", hits);
    // The expander must rebuild every attribute's coverage from the fired probes alone, not only
    // the probes' own.
    RunResult r = run({kReport, "--expand-probes", "hits", "."}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // One coverage info after another, module by module.
    std::istringstream in(r.out);
    for (size_t m = 0; m < truth.size(); ++m) {
      int64_t module = 0, functions = 0;
      in >> module >> functions;
      ASSERT_EQ(module, static_cast<int64_t>(m + 1));
      ASSERT_EQ(functions, static_cast<int64_t>(truth[m].size()));
      for (size_t f = 0; f < truth[m].size(); ++f) {
        int64_t nb = 0, nd = 0;
        in >> nb >> nd;
        ASSERT_EQ(static_cast<size_t>(nb + nd), truth[m][f].size());
        for (size_t a = 0; a < truth[m][f].size(); ++a) {
          int64_t value = -1;
          in >> value;
          // Expanded values are 0 or 1, so the counters are reduced to covered or not before
          // comparing.
          EXPECT_EQ(value, truth[m][f][a] > 0 ? 1 : 0)
              << "module " << m + 1 << " function " << f << " attribute " << a << " in " << dir;
        }
      }
    }
  }
}

TEST(ReportProbes, FewerProbesThanTheDominatorRuleAndAllAttributes) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  Json plan = report_json(dir, {"--probes", "."});
  // keys() lists are compared as vectors, so the order of the keys is checked as well as their
  // names.
  EXPECT_EQ(plan.keys(), (std::vector<std::string>{"probes", "dominator_rule", "attributes", "functions"}));
  int64_t probes = 0, rule = 0, attributes = 0;
  for (const Json& f : plan["functions"].items) {
    EXPECT_EQ(f.keys(),
              (std::vector<std::string>{"module", "function", "name", "attributes", "dominator_rule", "probes"}));
    // A function's probe count may match the dominator rule's count, but never exceed it.
    EXPECT_LE(static_cast<int64_t>(f["probes"].items.size()), f["dominator_rule"].number) << f["name"].text;
    EXPECT_GE(f["probes"].items.size(), 1u) << "every function needs a probe to tell it ran";
    for (const Json& p : f["probes"].items) {
      EXPECT_EQ(p.keys(), (std::vector<std::string>{"attribute", "kind", "file", "line", "label"}));
      EXPECT_EQ(p["kind"].text, p["label"].text.empty() ? "block" : "decision");
    }
    probes += static_cast<int64_t>(f["probes"].items.size());
    rule += f["dominator_rule"].number;
    attributes += f["attributes"].number;
  }
  EXPECT_EQ(plan["probes"].number, probes);
  EXPECT_EQ(plan["dominator_rule"].number, rule);
  EXPECT_EQ(plan["attributes"].number, attributes);
  // Both are strict: on this sample the plan must beat the dominator rule, and the rule must beat
  // one probe per attribute.
  EXPECT_LT(probes, rule);
  EXPECT_LT(rule, attributes);

  RunResult text = run({kReport, "--probes", "."}, dir);
  ASSERT_EQ(text.status, 0) << text.err;
  // rfind at position 0 returning 0 means the text output starts with this summary.
  EXPECT_EQ(text.out.rfind("Probe plan: " + std::to_string(probes) + " probes for " + std::to_string(attributes) +
                               " blocks and decisions",
                           0),
            0u)
      << text.out;
  // The probe plan's text obeys the same 80-column limit as the report's text.
  for (const std::string& line : lines_of(text.out)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ReportProbes, HitsThatNameNothingAreRefused) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  // Each message names the line of the hits file it refers to; the third case counts the comment
  // and the blank line before the bad hit.
  const struct {
    const char* hits;
    const char* message;
  } cases[] = {
      {"9 0 0\n", "sbweigh-report: hits:1: module 9 was not read\n"},
      {"1 0 0\n1 7 0\n", "sbweigh-report: hits:2: module 1 has no function 7\n"},
      {"# a comment\n\n2 0 99999\n", "sbweigh-report: hits:3: function 0 of module 2 has no block or decision 99999\n"},
      {"1 0\n", "sbweigh-report: hits:1: a hit is three numbers: MODULE FUNCTION ATTRIBUTE\n"},
      {"1 0 3 4\n", "sbweigh-report: hits:1: more than three numbers (a hit is MODULE FUNCTION ATTRIBUTE)\n"},
      {"1 zero 3\n", "sbweigh-report: hits:1: not a number: `zero'\n"},
      {"1 0 -1\n", "sbweigh-report: hits:1: function 0 of module 1 has no block or decision -1\n"},
      {"1 0 \x1b[2J\n", "sbweigh-report: hits:1: not a number: `\\x1b[2J'\n"},
  };
  for (const auto& c : cases) {
    write_text(dir / "hits", c.hits);
    RunResult r = run({kReport, "--expand-probes", "hits", "."}, dir);
    // Every refusal exits with 1 and writes nothing to stdout, so no partial coverage follows the
    // error.
    EXPECT_EQ(r.status, 1) << c.hits;
    EXPECT_EQ(r.out, "") << c.hits;
    EXPECT_EQ(r.err, c.message);
  }
  // Only the first line of stderr is checked for the conflict message; anything after it is not
  // pinned down.
  RunResult both = run({kReport, "--probes", "--expand-probes", "hits", "."}, dir);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(lines_of(both.err)[0], "sbweigh-report: --probes and --expand-probes exclude each other");
  // A hits file that cannot be read is reported in exactly one line, whatever its wording.
  RunResult missing = run({kReport, "--expand-probes", "no-such-file", "."}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(lines_of(missing.err).size(), 1u) << missing.err;
}

}  // namespace
