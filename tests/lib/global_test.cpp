// Truth values, line ends, string copies, word splitting and the two fatal
// paths (the "Error: " report and the consistency check).
#include "weights/lib/global.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib_test_support.h"
#include "weights/hash.h"

namespace {

using libtest::literal;

TEST(Global, BoolPrintsTrueOnlyForOne) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "false"}, {1, "true"}, {2, "false"}, {-1, "false"}};
  for (const auto& c : cases) {
    OutStream os;
    os << static_cast<Bool>(c.value);
    EXPECT_EQ(os.str(), c.text) << "value " << c.value;
  }
}

TEST(Global, IntegersPrintAsTheirDecimalDigits) {
  // Around each change in the count of digits, both signs, and the ends of
  // both widths; written through the stream and straight into its buffer.
  std::vector<int64_t> values = {0, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX, INT64_MIN + 1};
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (int64_t v : {power - 1, power, power + 1, 10 * power - 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int64_t value : values) {
    OutStream os;
    os << value;
    if (value >= INT32_MIN && value <= INT32_MAX) os << ' ' << static_cast<int32_t>(value);
    os << ' ';
    char* out = os.room(OutStream::kLongestInteger);
    os.advance_to(OutStream::put_integer(out, value));
    const std::string digits = std::to_string(value);
    std::string expected = digits;
    if (value >= INT32_MIN && value <= INT32_MAX) expected.append(" ").append(digits);
    expected.append(" ").append(digits);
    EXPECT_EQ(os.str(), expected);
  }
}

TEST(Global, RoomKeepsWhatTheStreamHolds) {
  // Many short items, each in room asked for anew, past the buffer's first size.
  OutStream os;
  std::string expected;
  for (int32_t i = 0; i < 100000; ++i) {
    char* out = os.room(OutStream::kLongestInteger + 1);
    out = OutStream::put_integer(out, i);
    *out++ = ' ';
    os.advance_to(out);
    expected += std::to_string(i) + " ";
  }
  EXPECT_EQ(os.str(), expected);
}

TEST(Global, PrintableEscapesWhatCouldActOnATerminal) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"main", "main"},
      {"a b", "a b"},
      {"two\nlines", "two\\nlines"},
      {"cr\r tab\t", "cr\\r tab\\t"},
      {"back\\slash", "back\\\\slash"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},    // UTF-8 text stays
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},    // U+009B, a terminal's CSI
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is text
      {"cut\xc2", "cut\xc2"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(Global, WriteLineEndWritesOneNewline) {
  OutStream os;
  os << "a";
  write_line_end(write_line_end(os)) << "b";
  EXPECT_EQ(os.str(), "a\n\nb");
}

TEST(Global, CopyStringCopiesAndTurnsNullIntoEmpty) {
  char* empty = copy_string(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  delete[] empty;

  const char* original = "-dump_graph";
  char* copy = copy_string(original);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  delete[] copy;
}

TEST(Global, SplitIntoWordsCutsAtBlanksAndTabsOnly) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"  -dump_graph\t\t-find_num_super_blocks ", {"-dump_graph", "-find_num_super_blocks"}},
      {"", {}},
      {" \t \t", {}},
      {"one", {"one"}},
      {"a b\tc", {"a", "b", "c"}},
      // Only blanks and tabs separate: line ends and form feeds stay in words.
      {"-dump_graph\n", {"-dump_graph\n"}},
      {"a\r\nb c", {"a\r\nb", "c"}},
      {"x\fy", {"x\fy"}},
      {"\n", {"\n"}},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    char* words[16] = {};
    int count = split_into_words(line.c_str(), words);
    ASSERT_EQ(count, static_cast<int>(c.words.size())) << "line \"" << c.line << "\"";
    EXPECT_EQ(count_words(line.c_str()), count);
    for (int i = 0; i < count; ++i) EXPECT_STREQ(words[i], c.words[i].c_str());
    EXPECT_EQ(words[count], nullptr) << "nothing stored past the words";
    EXPECT_EQ(line, c.line) << "the line itself is not changed";
    free_words(count, words);
  }
}

TEST(GlobalDeathTest, ReportErrorWritesToTheStreamAndExitsWithOne) {
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        report_error("something went wrong", standard_output());
      },
      ::testing::ExitedWithCode(1), libtest::error_report("something went wrong"));
}

TEST(GlobalDeathTest, FailedCheckNamesConditionSourceAndLine) {
  // A table without buckets fails the constructor's check in the library header.
  EXPECT_DEATH(
      {
        HashTable<Block> table(0, hash_block);
        (void)table;
      },
      libtest::assertion_text("count > 0", "HashTable.h"));
}

}  // namespace
