// sbweigh-report --html on the command line: where the page goes, beside the
// report on standard output, and a page that cannot be written. What the page
// shows is checked in a browser (html_test.py).

#include "ReportTestSupport.h"

using namespace report_test;

namespace {

const std::string kRoot = kTallySources.string();

bool is_page(const std::string& text) {
  return text.rfind("<!DOCTYPE html>\n", 0) == 0 && text.size() > 16 && text.substr(text.size() - 8) == "</html>\n";
}

TEST(ReportHtmlCommand, ThePageGoesToItsFileOrToStandardOutput) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  run_tally(dir, {"words", "a", "b"});
  const std::string text = run({kReport, "--source-root", kRoot, "."}, dir).out;

  // Beside the text report, or beside the JSON one.
  RunResult with_text = run({kReport, "--source-root", kRoot, "--html", "page.html", "."}, dir);
  EXPECT_EQ(with_text.status, 0) << with_text.err;
  EXPECT_EQ(with_text.err, "");
  EXPECT_EQ(with_text.out, text);
  const std::string page = read_text(dir / "page.html");
  EXPECT_TRUE(is_page(page)) << page.substr(0, 200);

  RunResult with_json = run({kReport, "--json", "--source-root", kRoot, "--html=other.html", "."}, dir);
  EXPECT_EQ(with_json.status, 0) << with_json.err;
  Json json;
  EXPECT_TRUE(parse_json(with_json.out, json));
  EXPECT_EQ(read_text(dir / "other.html"), page);

  // Instead of the text.
  RunResult alone = run({kReport, "--source-root", kRoot, "--html", "-", "."}, dir);
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, page);

  // An existing page is replaced, keeping its permissions.
  write_text(dir / "page.html", "old");
  fs::permissions(dir / "page.html", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(run({kReport, "--source-root", kRoot, "--html", "page.html", "."}, dir).status, 0);
  EXPECT_EQ(read_text(dir / "page.html"), page);
  EXPECT_EQ(fs::status(dir / "page.html").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A page that cannot be written is one line and status 1; the report on
// standard output is still whole, and nothing is left where the page was to go.
TEST(ReportHtmlCommand, APageThatCannotBeWrittenIsAnError) {
  fs::path dir = work_dir();
  copy_tally_notes(dir);
  fs::create_directories(dir / "a directory");
  const std::string text = run({kReport, "."}, dir).out;
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {"missing/page.html", "No such file or directory"},
      {"a directory", "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RunResult r = run({kReport, "--html", c.path, "."}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, text);
    EXPECT_EQ(r.err, "sbweigh-report: " + c.path + ": cannot write: " + c.reason + "\n");
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_empty(dir / "a directory"));
}

}  // namespace
