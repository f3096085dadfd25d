// sbweigh-report on the tally sample (examples/report) built with gcc
// --coverage: the first target is the one the source makes obvious, writing
// that test covers at least what was announced, and objects that never ran
// are reported as never entered.

#include "ReportTestSupport.h"

using namespace report_test;

namespace {

const std::string kRoot = kTallySources.string();

// The sample run as a first test would: counting words only.
fs::path words_only() {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  run_tally(dir, {"words", "to", "be", "or", "not", "to", "be"});
  return dir;
}

// The plan step that names `function` of `module`'s super block, or null.
const Json* find_step(const Json& report, int64_t module, int64_t function, int64_t super_block) {
  for (const Json& step : report["plan"].items)
    if (step["function"]["module"].number == module && step["function"]["id"].number == function &&
        step["super_block"].number == super_block)
      return &step;
  return nullptr;
}

TEST(ReportSample, FirstTargetIsTheEndOfTheNumbersCommand) {
  fs::path dir = words_only();
  Json report = report_json(dir, {"--source-root", kRoot, "."});
  ASSERT_FALSE(report["plan"].items.empty());
  const Json& first = report["plan"][0];
  EXPECT_EQ(first["function"]["name"].text, "describe_numbers");
  EXPECT_EQ(first["function"]["file"].text, "numbers.c");
  EXPECT_EQ(first["function"]["line"].number, tally_line("numbers.c", "int describe_numbers"));
  // Reaching the function's last statement runs all of it that always runs.
  const int32_t end = tally_line("numbers.c", "return 0;");
  ASSERT_FALSE(first["aim"].items.empty());
  const Json& aim = first["aim"][0];
  EXPECT_EQ(aim["kind"].text, "lines");
  EXPECT_EQ(aim["file"].text, "numbers.c");
  EXPECT_EQ(aim["lines"][0][0].number, end);
  // Everything in the function but the loop's branches and bodies: well
  // ahead of the rest.
  EXPECT_GE(first["gain"].number, 10);
  EXPECT_GT(first["gain"].number, report["plan"][1]["gain"].number);
}

TEST(ReportSample, WritingTheFirstTestCoversAtLeastItsGain) {
  fs::path dir = words_only();
  Json before = report_json(dir, {"--top", "100", "."});
  const Json& first = before["plan"][0];
  const int64_t module = first["function"]["module"].number, function = first["function"]["id"].number,
                super_block = first["super_block"].number;
  ASSERT_NE(find_step(before, module, function, super_block), nullptr);

  // The test the target asks for: the numbers command.
  run_tally(dir, {"numbers", "4", "8", "15", "16", "23", "42"});
  Json after = report_json(dir, {"--top", "100", "."});
  EXPECT_EQ(find_step(after, module, function, super_block), nullptr) << "the target is still listed";
  EXPECT_EQ(after["coverage"]["now"]["total"].number, before["coverage"]["now"]["total"].number);
  EXPECT_GE(after["coverage"]["now"]["covered"].number,
            before["coverage"]["now"]["covered"].number + first["gain"].number);
  for (const Json& f : after["never_entered"]["functions"].items) EXPECT_NE(f["name"].text, "describe_numbers");
  // The plan covers everything left, step by step.
  EXPECT_EQ(after["coverage"]["after_plan"]["covered"].number, after["coverage"]["after_plan"]["total"].number);
}

// An object whose program never ran has no data file: nothing in it is
// covered, and it reads like a data file of zeros.
TEST(ReportSample, AnObjectThatNeverRanIsNeverEntered) {
  fs::path dir = words_only();
  Json with_zeros = report_json(dir, {"--source-root", kRoot, "."});
  fs::remove(dir / "numbers.gcda");
  Json without = report_json(dir, {"--source-root", kRoot, "."});

  ASSERT_EQ(without["modules"].items.size(), 3u);
  const Json& numbers = without["modules"][1];
  EXPECT_EQ(numbers["path"].text, "./numbers.gcno");
  EXPECT_EQ(numbers["data"].type, Json::Type::Null);
  EXPECT_EQ(with_zeros["modules"][1]["data"].text, "./numbers.gcda");

  std::vector<std::string> files;
  for (const Json& f : without["never_entered"]["files"].items) files.push_back(f.text);
  EXPECT_EQ(files, std::vector<std::string>{"numbers.c"});
  std::vector<std::string> functions;
  for (const Json& f : without["never_entered"]["functions"].items)
    functions.push_back(f["name"].text + " " + std::to_string(f["module"].number));
  EXPECT_EQ(functions, (std::vector<std::string>{"usage 1", "describe_numbers 2", "larger 2"}));

  EXPECT_EQ(without["coverage"]["now"]["covered"].number, with_zeros["coverage"]["now"]["covered"].number);
  EXPECT_EQ(without["coverage"]["now"]["total"].number, with_zeros["coverage"]["now"]["total"].number);
  EXPECT_EQ(without["plan"][0]["gain"].number, with_zeros["plan"][0]["gain"].number);
}

// Nothing ran at all: every function is a target or never entered, and the
// report still says where to aim.
TEST(ReportSample, NothingRanAtAll) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  Json report = report_json(dir, {"--source-root", kRoot, "."});
  EXPECT_EQ(report["coverage"]["now"]["covered"].number, 0);
  EXPECT_GT(report["coverage"]["now"]["total"].number, 0);
  EXPECT_EQ(report["never_entered"]["functions"].items.size(), 6u);  // larger twice: words.o and numbers.o
  EXPECT_EQ(report["never_entered"]["files"].items.size(), 4u);
  EXPECT_EQ(report["plan"][0]["function"]["name"].text, "describe_numbers");
}

// A target after a branch names the branch a test must take on the way.
TEST(ReportSample, TargetsNameTheBranchesOnTheWay) {
  fs::path dir = words_only();
  Json report = report_json(dir, {"--top", "100", "--source-root", kRoot, "."});
  const int32_t usage_call = tally_line("main.c", "return usage();"), check = tally_line("main.c", "if (argc < 3)");
  const Json* step = nullptr;
  for (const Json& s : report["plan"].items)
    for (const Json& aim : s["aim"].items)
      if (aim["kind"].text == "lines" && aim["file"].text == "main.c" && aim["lines"][0][0].number == usage_call)
        step = &s;
  ASSERT_NE(step, nullptr) << "no target at main.c:" << usage_call;
  ASSERT_EQ((*step)["on_the_way"].items.size(), 1u);
  const Json& branch = (*step)["on_the_way"][0];
  EXPECT_EQ(branch["file"].text, "main.c");
  EXPECT_EQ(branch["line"].number, check);
  EXPECT_EQ(branch["target_line"].number, usage_call);
}

// Text for people: at most 80 columns, the walk-through's words.
TEST(ReportSample, TextFitsEightyColumns) {
  fs::path dir = words_only();
  RunResult r = run({kReport, "--source-root", kRoot, "--top", "20", "."}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const std::string& line : lines_of(r.out)) EXPECT_LE(line.size(), 80u) << line;
  const std::string numbers = "numbers.c:" + std::to_string(tally_line("numbers.c", "return 0;"));
  EXPECT_NE(r.out.find("describe_numbers  numbers.c:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("reach " + numbers + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Files never entered: numbers.c\n"), std::string::npos) << r.out;
}

// The README's walk-through, run as written: the output it shows is the
// output the program gives (with this machine's GCC).
std::string readme_output_after(const std::string& readme, const std::string& command) {
  const size_t at = readme.find(command + "\n```\n");
  if (at == std::string::npos) return "(no such command in README.md: " + command + ")";
  const size_t start = readme.find("```\n", at + command.size() + 5);
  const size_t end = readme.find("```\n", start + 4);
  return readme.substr(start + 4, end - start - 4);
}

TEST(ReportSample, TheReadmeWalkThroughShowsWhatTheProgramWrites) {
  const std::string readme = read_text(fs::path(README_PATH));
  fs::path dir = words_only();
  RunResult first = run({kReport, "--source-root", kRoot, "."}, dir);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, readme_output_after(readme, "build/sbweigh-report --source-root \"$work\" \"$work\""));
  run_tally(dir, {"numbers", "4", "8", "15", "16", "23", "42"});
  RunResult second = run({kReport, "--source-root", kRoot, "--top", "3", "."}, dir);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, readme_output_after(readme, "build/sbweigh-report --source-root \"$work\" --top 3 \"$work\""));
}

// Files are shown relative to the source root when under it (the current
// directory by default), else by their absolute path.
TEST(ReportSample, SourceRootDecidesHowFilesAreShown) {
  fs::path dir = words_only();
  const std::string absolute = (kTallySources / "numbers.c").string();
  struct Case {
    fs::path cwd;
    std::vector<std::string> options;
    std::string shown;
  } cases[] = {
      {dir, {"--source-root", kRoot}, "numbers.c"},
      {dir, {"--source-root", kRoot + "/"}, "numbers.c"},
      {dir, {"--source-root", (kTallySources / "..").string()}, "report/numbers.c"},
      {dir, {}, absolute},
      {kTallySources, {}, "numbers.c"},
      {kTallySources / "..", {}, "report/numbers.c"},
      {dir, {"--source-root", dir.string()}, absolute},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(dir.string());
    Json report = report_json(c.cwd, args);
    EXPECT_EQ(report["plan"][0]["function"]["file"].text, c.shown) << c.cwd << " " << c.options.size();
  }
}

// Module ids follow the command line, and a directory's files their byte order.
TEST(ReportSample, ModuleIdsFollowTheCommandLineAndTheSortedDirectory) {
  fs::path dir = words_only();
  fs::create_directories(dir / "sub");
  for (const char* unit : {"words", "main"}) {
    fs::rename(dir / (std::string(unit) + ".gcno"), dir / "sub" / (std::string(unit) + ".gcno"));
    fs::rename(dir / (std::string(unit) + ".gcda"), dir / "sub" / (std::string(unit) + ".gcda"));
  }
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> modules;
  } cases[] = {
      {{"."}, {"./numbers.gcno", "./sub/main.gcno", "./sub/words.gcno"}},
      {{"sub", "numbers.gcno"}, {"sub/main.gcno", "sub/words.gcno", "numbers.gcno"}},
      {{"sub/words.gcda", "."}, {"sub/words.gcno", "./numbers.gcno", "./sub/main.gcno"}},
  };
  for (const Case& c : cases) {
    Json report = report_json(dir, c.paths);
    std::vector<std::string> modules;
    for (size_t i = 0; i < report["modules"].items.size(); ++i) {
      EXPECT_EQ(report["modules"][i]["id"].number, static_cast<int64_t>(i + 1));
      modules.push_back(report["modules"][i]["path"].text);
    }
    EXPECT_EQ(modules, c.modules);
  }
}

}  // namespace
