// Damaged graph and coverage info, whole sessions driven through the Tool in
// memory: every run ends with status 0, or with status 1 and exactly one
// "sbweigh: " line on the error stream; nothing crashes or trips a check (the
// sanitizer build runs the same cases).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "weights/Tool.h"

namespace {

// Exit status of one run, together with everything it wrote to standard output and to the error
// stream.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Feeds `input` as standard input and captures both output streams in memory. argv points into the
// buffers of `words`, so `words` must stay alive until run returns. The program name comes first
// and a null pointer ends the list.
Outcome run_session(const std::vector<std::string>& args, const std::string& input) {
  InputSource standard_input(std::string_view(input), "standard input");
  OutStream out;
  OutStream err;
  std::vector<std::string> words{"sbweigh"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Tool tool(standard_input, out, err);
  tool.set_attribute_limit(5000);  // damaged counts stay cheap
  int status = tool.run(static_cast<int>(words.size()), argv.data());
  return {status, out.str(), err.str()};
}

// Splits on blanks and newlines. Repeated separators give empty pieces, and those are dropped.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \n", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) tokens.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return tokens;
}

// One to three edits of the tokens of one line each: a token dropped,
// doubled, replaced by a troublesome value, or the line cut short.
std::string damage(const std::string& text, std::mt19937& random) {
  // The loop runs up to and including text.size(), so text that ends in a newline yields a final
  // empty line. The join below then restores it: "a\n" becomes ["a"], [] and then "a\n" again.
  std::vector<std::vector<std::string>> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(split(text.substr(at, end - at)));
    at = end + 1;
  }
  const char* replacements[] = {"0",           "-1",         "1",           "2",    "3",          "7",  "2147483647",
                                "-2147483648", "2147483648", "99999999999", "x",    "4294967297", "+0", "-0",
                                "1e3",         "-",          "5000",        "4999", "97",         "194"};
  int edits = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < edits; ++i) {
    // When the chosen line has no tokens the edit is skipped, so a damaged text can end up with
    // fewer edits than drawn, or none at all.
    std::vector<std::string>& tokens = lines[random() % lines.size()];
    if (tokens.empty()) continue;
    size_t pick = random() % tokens.size();
    switch (random() % 5) {
      case 0:
        tokens.erase(tokens.begin() + static_cast<long>(pick));
        break;
      case 1:
        tokens.insert(tokens.begin() + static_cast<long>(pick), tokens[pick]);
        break;
      case 2:
        // This cuts the line before the chosen token. A pick of 0 empties the line but keeps its
        // place among the lines.
        tokens.resize(pick);
        break;
      default:
        tokens[pick] = replacements[random() % (sizeof replacements / sizeof *replacements)];
        break;
    }
  }
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t t = 0; t < lines[i].size(); ++t) result += (t == 0 ? "" : " ") + lines[i][t];
    if (i + 1 < lines.size()) result += '\n';
  }
  return result;
}

// Status 0 must leave the error stream empty. Status 1 must give exactly one line starting with
// "sbweigh: ". When usage_allowed is set, a message without that prefix passes instead if it
// contains the usage text.
void expect_clean_end(const Outcome& outcome, bool usage_allowed, const std::string& context) {
  SCOPED_TRACE(context);
  ASSERT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
  if (outcome.status == 0) {
    EXPECT_EQ(outcome.err, "");
    return;
  }
  const std::string& err = outcome.err;
  // rfind with start position 0 only matches at the very beginning, so it works as a prefix test.
  if (usage_allowed && err.rfind("sbweigh: ", 0) != 0) {
    EXPECT_NE(err.find("\nUsage: sbweigh "), std::string::npos) << err;
    return;
  }
  EXPECT_EQ(err.rfind("sbweigh: ", 0), 0u) << err;
  // The first newline must also be the last character, which proves there is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

const char kGraph[] = "1 2 0\n4 2 2 0 1 0 0 2 0 1 3 2 3 0\n3 1 2 1 1 0 0 1 1 2 1 2\n";
const char kPositionedGraph[] = "9 1 1\nmain 1 1 9 2\n2 1 0\n1 1 2 2\n3 1 4 1\n0 1 0 3 4 3 9 yes\n0\n";
const char kCoverage[] = "1 2 4 2 1 1 0 1 1 0 3 1 1 0 1 0\n";

TEST(Robustness, DamagedGraphInfo) {
  std::mt19937 random(4242);
  for (int round = 0; round < 1500; ++round) {
    // One round in three damages the positioned graph. Each damaged text goes through two
    // different command sets, and the text itself is the trace context. HasFatalFailure stops the
    // loop after the first fatal failure rather than repeating it for every round.
    std::string graph = damage(round % 3 == 0 ? kPositionedGraph : kGraph, random);
    expect_clean_end(run_session({"-dump_graph"}, graph), false, graph);
    expect_clean_end(run_session({"-dump_super_blocks_weights", "-find_num_super_blocks"}, graph), false, graph);
    if (HasFatalFailure()) return;
  }
}

TEST(Robustness, DamagedCoverageInfo) {
  std::mt19937 random(99);
  for (int round = 0; round < 1500; ++round) {
    std::string coverage = damage(kCoverage, random);
    // The intact graph comes before the damaged coverage in the same input text. This way only the
    // coverage reading meets broken data.
    std::string input = std::string(kGraph) + coverage;
    expect_clean_end(run_session({"-read_module_coverage_info", "-", "-dump_super_blocks_weights"}, input), false,
                     coverage);
    expect_clean_end(
        run_session({"-read_module_coverage_info", "-", "-find_block_decision_pair_weight", "1", "0", "1", "4"}, input),
        false, coverage);
    if (HasFatalFailure()) return;
  }
}

TEST(Robustness, DamagedSessions) {
  std::mt19937 random(7);
  const std::string session =
      "-read_module_graph_info -\n" + std::string(kGraph) + "-read_module_coverage_info -\n" + kCoverage +
      "-find_super_block_ancestors 1 1 1\n-find_block_pair_weight 1 0 1 2\n"
      "-find_block_decision_pair_weight 1 1 0 3\n-dump_module_super_blocks_weights 1\n-dump_graph\n";
  for (int round = 0; round < 1500; ++round) {
    // Damage can also hit the command words of the session itself. A run may then end in a usage
    // message, which is why usage_allowed is true here.
    std::string input = damage(session, random);
    expect_clean_end(run_session({"-interactive"}, input), true, input);
    if (HasFatalFailure()) return;
  }
}

TEST(Robustness, FileOpenerServesNamedInputs) {
  // Files named on command lines come from the opener when one is set; a
  // name it refuses is a file that cannot be opened.
  InputSource standard_input(std::string_view("-read_module_graph_info g\n-read_module_coverage_info c "
                                              "-dump_super_blocks_weights\n-read_module_graph_info /dev/zero\n"),
                             "standard input");
  OutStream out;
  OutStream err;
  Tool tool(standard_input, out, err);
  std::vector<std::string> opened;
  // Each requested name is recorded in the order asked. Only "g" and "c" are served from memory,
  // and any other name gets null.
  tool.set_file_opener([&opened](const std::string& name) -> std::unique_ptr<InputSource> {
    opened.push_back(name);
    if (name == "g") return std::make_unique<InputSource>(std::string_view(kGraph), name);
    if (name == "c") return std::make_unique<InputSource>(std::string_view(kCoverage), name);
    return nullptr;
  });
  std::string word0 = "sbweigh", word1 = "-interactive";
  char* argv[] = {word0.data(), word1.data(), nullptr};
  // The refused /dev/zero ends the session with status 1, after the earlier commands have already
  // run.
  EXPECT_EQ(tool.run(2, argv), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"g", "c", "/dev/zero"}));
  // This is the weight dump produced from the served g and c texts, before the failing read.
  EXPECT_EQ(out.str(), "{{{0 0} {1 0} {2 2} } {{0 1} {1 2} } } \n");
  // The error text starts with the cannot-open line and goes straight on to the usage text.
  EXPECT_EQ(err.str().rfind("Cannot open file `/dev/zero'.\nUsage: sbweigh ", 0), 0u) << err.str();
}

}  // namespace
