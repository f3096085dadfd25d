// The JSON form: every object's keys in their documented order with their
// types, and strings that stay valid JSON whatever bytes the names hold.

#include <algorithm>

#include "ReportTestSupport.h"

using namespace report_test;

namespace {

using Type = Json::Type;

// Keys and their types, in order.
using Schema = std::vector<std::pair<std::string, std::vector<Type>>>;

// The key list must equal the schema's in content and order. Each key that is present must also
// have one of its listed types.
void expect_schema(const Json& value, const Schema& schema, const std::string& where) {
  ASSERT_EQ(value.type, Type::Object) << where;
  std::vector<std::string> keys;
  for (const auto& [key, types] : schema) keys.push_back(key);
  EXPECT_EQ(value.keys(), keys) << where;
  for (const auto& [key, types] : schema) {
    // A missing key is already a failure of the key comparison, so it is skipped here rather than
    // indexed.
    if (!value.has(key)) continue;
    const Type type = value[key].type;
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << where << "." << key;
  }
}

// String-or-null is used for "file" and "data", which can be unknown.
const std::vector<Type> kNumber{Type::Number}, kString{Type::String}, kArray{Type::Array}, kObject{Type::Object},
    kStringOrNull{Type::String, Type::Null};

const Schema kCoverage = {{"covered", kNumber}, {"total", kNumber}};
const Schema kFunction = {{"module", kNumber},       {"id", kNumber},         {"name", kString},
                          {"display_name", kString}, {"file", kStringOrNull}, {"line", kNumber}};

// Removing one data file and adding an unreadable graph gives a report with a module without data
// and with one error, so the optional and error fields appear. The status is 1, but the JSON is
// still written.
TEST(ReportJson, KeysAndTypesAreTheDocumentedOnes) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  run_tally(dir, {"words", "to", "be"});
  fs::remove(dir / "numbers.gcda");
  write_text(dir / "broken.graph", "1 1 0\n");
  RunResult r =
      run({kReport, "--json", "--top", "100", "--source-root", kTallySources.string(), ".", "broken.graph"}, dir);
  EXPECT_EQ(r.status, 1);
  Json report;
  ASSERT_TRUE(parse_json(r.out, report));

  expect_schema(report,
                {{"format", kString},
                 {"coverage", kObject},
                 {"plan", kArray},
                 {"modules", kArray},
                 {"files", kArray},
                 {"never_entered", kObject},
                 {"errors", kArray}},
                "report");
  EXPECT_EQ(report["format"].text, "sbweigh-report 1");
  expect_schema(report["coverage"], {{"now", kObject}, {"after_plan", kObject}}, "coverage");
  expect_schema(report["coverage"]["now"], kCoverage, "coverage.now");
  expect_schema(report["coverage"]["after_plan"], kCoverage, "coverage.after_plan");

  bool lines = false, branch = false;
  // Each step's covered_after is the running total from the current coverage. For 40 now and gains
  // 5 and 3, the totals are 45 and 48.
  int64_t covered = report["coverage"]["now"]["covered"].number;
  for (const Json& step : report["plan"].items) {
    expect_schema(step,
                  {{"rank", kNumber},
                   {"gain", kNumber},
                   {"blocks", kNumber},
                   {"decisions", kNumber},
                   {"covered_after", kNumber},
                   {"function", kObject},
                   {"super_block", kNumber},
                   {"aim", kArray},
                   {"on_the_way", kArray}},
                  "plan[]");
    expect_schema(step["function"], kFunction, "plan[].function");
    // A step's gain is the number of blocks plus decisions it newly covers.
    EXPECT_EQ(step["gain"].number, step["blocks"].number + step["decisions"].number);
    covered += step["gain"].number;
    EXPECT_EQ(step["covered_after"].number, covered);
    // Branches on the way are checked with the same schema as branch aims.
    std::vector<Json> places = step["aim"].items;
    for (const Json& way : step["on_the_way"].items) {
      EXPECT_EQ(way["kind"].text, "branch");
      places.push_back(way);
    }
    for (const Json& aim : places) {
      if (aim["kind"].text == "lines") {
        lines = true;
        expect_schema(aim, {{"kind", kString}, {"file", kStringOrNull}, {"lines", kArray}}, "aim (lines)");
        // Each line run is a pair of first and last line, with first no greater than last.
        for (const Json& run : aim["lines"].items) {
          ASSERT_EQ(run.items.size(), 2u);
          EXPECT_LE(run[0].number, run[1].number);
        }
      } else {
        branch = true;
        EXPECT_EQ(aim["kind"].text, "branch");
        expect_schema(aim,
                      {{"kind", kString},
                       {"file", kStringOrNull},
                       {"line", kNumber},
                       {"arm", kString},
                       {"target_line", kNumber},
                       {"label", kString}},
                      "aim (branch)");
        const std::string arm = aim["arm"].text;
        EXPECT_TRUE(arm == "taken" || arm == "fallthrough" || arm == "throw" || arm == "case" || arm == "arm" ||
                    arm == "labelled")
            << arm;
      }
    }
  }
  EXPECT_TRUE(lines && branch) << "the sample's plan has both kinds of aims";
  // After the last step, the running total must equal the coverage after the plan.
  EXPECT_EQ(covered, report["coverage"]["after_plan"]["covered"].number);

  // broken.graph is not counted, so only the three sample modules remain.
  ASSERT_EQ(report["modules"].items.size(), 3u);
  for (const Json& m : report["modules"].items)
    expect_schema(m, {{"id", kNumber}, {"path", kString}, {"data", kStringOrNull}, {"functions", kNumber}},
                  "modules[]");
  ASSERT_EQ(report["files"].items.size(), 4u);
  for (const Json& f : report["files"].items)
    expect_schema(f,
                  {{"name", kString},
                   {"path", kString},
                   {"coverage", kObject},
                   {"lines", kNumber},
                   {"lines_run", kNumber},
                   {"functions", kNumber},
                   {"functions_entered", kNumber},
                   {"heaviest", kNumber}},
                  "files[]");
  // Files are listed with main.c first, and its path lies under the source root given.
  EXPECT_EQ(report["files"][0]["name"].text, "main.c");
  EXPECT_EQ(report["files"][0]["path"].text, (kTallySources / "main.c").string());
  expect_schema(report["never_entered"], {{"functions", kArray}, {"files", kArray}}, "never_entered");
  for (const Json& f : report["never_entered"]["functions"].items)
    expect_schema(f, kFunction, "never_entered.functions[]");
  for (const Json& f : report["never_entered"]["files"].items) EXPECT_EQ(f.type, Type::String);
  ASSERT_EQ(report["errors"].items.size(), 1u);
  expect_schema(report["errors"][0], {{"path", kString}, {"message", kString}}, "errors[]");
}

// Function names are bytes from a file: JSON keeps them exact where they are
// UTF-8 and replaces what is not; the text shows them printable.
TEST(ReportJson, NamesWithAnyBytesStayValid) {
  fs::path dir = work_dir();
  // The name holds a quote, a backslash, two control bytes, a valid UTF-8 pair, a stray byte and a
  // cut-off sequence.
  const std::string name = std::string("q\"b\\\x01\x7f") + "\xc3\xa9" + "\xff" + "\xe2\x82";
  write_text(dir / "odd.graph", "1 1 1\n" + name + " 1 1 2 1\n2 0 1\n1 0 1 0\n2 0 2 0\n0 1\n0\n");
  Json report = report_json(dir, {"odd.graph"});
  ASSERT_EQ(report["plan"].items.size(), 1u);
  // In JSON, the valid part stays exact, and each byte that is not valid UTF-8 becomes a
  // replacement character. That gives one for the stray byte and two for the cut-off pair.
  EXPECT_EQ(report["plan"][0]["function"]["name"].text,
            std::string("q\"b\\\x01\x7f") + "\xc3\xa9" + "\xef\xbf\xbd" + "\xef\xbf\xbd\xef\xbf\xbd");
  RunResult text = run({kReport, "odd.graph"}, dir);
  // In the text form, backslashes are doubled and control bytes become \x escapes. Other bytes,
  // including the quote and non-ASCII bytes, are written as they are.
  EXPECT_NE(text.out.find("q\"b\\\\\\x01\\x7f\xc3\xa9\xff\xe2\x82  line 1\n"), std::string::npos) << text.out;
}

}  // namespace
