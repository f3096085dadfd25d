// Whole runs of the sbweigh binary: arguments, input files and standard input
// in, standard output, standard error and the exit status out. One table of
// cases, one test body.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/SbweighUsage.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Set when the compiler defines __SANITIZE_ADDRESS__, which GCC does when building with
// -fsanitize=address. run_tool reads it to skip the address-space cap, because a capped sanitizer
// run would fail for reasons that have nothing to do with the case.
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

namespace fs = std::filesystem;

// One input file of a case. run_tool writes `content` under `name` inside the run's working
// directory, so a relative argument such as "ite.graph" in the case's words opens exactly this
// text.
struct File {
  std::string name;
  std::string content;
};

// One whole run of the tool and everything it must produce. Every field has a default, so each
// entry names only what differs. Designated initializers must follow declaration order, which is
// why every table lists its fields in this order.
struct Case {
  // Also becomes the gtest test name through case_name, so it must be unique within one
  // instantiation and use only letters, digits and underscores.
  std::string name{};
  // The words after the binary's path. run_tool hands them to execv as argv[1] onwards with no
  // shell in between, so blanks inside a word stay part of it, as in "-dump_graph " or " +1".
  std::vector<std::string> args{};
  std::vector<File> files{};  // written into the working directory of the run
  std::string input{};        // standard input
  std::string out{};          // expected standard output
  // Expected exit status. run_tool leaves -1 when the tool did not exit normally, so a killed run
  // never matches the default 0.
  int status = 0;
  std::string err{};                    // expected standard error, exactly (unless input_error)
  bool input_error = false;             // standard error is one line starting with "sbweigh: "
  std::vector<std::string> mentions{};  // texts that line contains
  std::vector<std::string> omits{};     // texts it does not contain
  bool merged = false;       // standard error goes where standard output goes; `out` is what both write, in order
  int address_space_mb = 0;  // a limit on the run's address space (0: none)
};

// gtest prints a parameter with a PrintTo found by argument-dependent lookup in the type's
// namespace. Printing only the name keeps 70000-character names and 80 KB modules out of failure
// messages and test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ------------------------------------------------------------ texts

using sbweigh_test::kUsage;

// Expected standard error for an argument error: the message, a newline, then the usage text. For
// example, usage_error("Illegal argument `-bogus'.") is that sentence, then "\n", then kUsage.
std::string usage_error(const std::string& message) { return message + "\n" + kUsage; }

// Emits '\r' before each '\n' and copies every other character unchanged, so "1 1\n4 2\n" becomes
// "1 1\r\n4 2\r\n". A text that already held "\r\n" would gain a second '\r'.
std::string crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Each copy is followed by one blank, so the result ends in a blank and the next text can follow
// at once. For example, repeat("-help", 2) is "-help -help ".
std::string repeat(const std::string& word, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += word + " ";
  return result;
}

// Module 5: one block.
const std::string kOne = "5 1 0\n1 0 0 0\n";
// Expected default dump of kOne: one function whose single super block holds only B0.
const std::string kOneInfo = "{{{0 B0 } } } \n";
// Module 1: if-then-else. D4: B0 -> B1, D5: B0 -> B2, B1 -> B3, B2 -> B3.
const std::string kIte = "1 1 0\n4 2 2\n0 1 0\n0 2 0\n1 3\n2 3\n0\n";
// kIte with each newline turned into one blank and no final newline. Cases use it to test a
// missing last newline, and interactive cases use it to let a command follow the data on the same
// line.
const std::string kIteFlat = "1 1 0 4 2 2 0 1 0 0 2 0 1 3 2 3 0";
// Default dump of kIte. Super block 0 holds B0 and B3, super block 1 holds B1 and D4, and super
// block 2 holds B2 and D5. Every brace level closes with " } ", and the line ends in a blank and a
// newline.
const std::string kIteInfo = "{{{0 B0 B3 } {1 B1 D4 } {2 B2 D5 } } } \n";
// Weights of kIte's three super blocks with no coverage read: 2, 4 and 4.
const std::string kIteWeights = "{{{0 2} {1 4} {2 4} } } \n";
// Module 2: B0 -> B1 -> B2 and the loop decision D3 from B1 to B1.
const std::string kLoop = "2 1 0\n3 1 2\n1 1 0\n0 1\n1 2\n0\n";
// kLoop flattened the same way kIteFlat flattens kIte.
const std::string kLoopFlat = "2 1 0 3 1 2 1 1 0 0 1 1 2 0";
// kLoop's two super blocks: B0, B1 and B2 together, and D3 alone.
const std::string kLoopInfo = "{{{0 B0 B1 B2 } {1 D3 } } } \n";
// kLoop's super block weights with no coverage: 3 for the blocks and 4 for D3.
const std::string kLoopWeights = "{{{0 3} {1 4} } } \n";
// Module 1 again: functions 0 to 2 of one block each, function 3 two diamonds
// in a row (super blocks 0: B0 B3 B6, 1: B1 D7, 2: B2 D8, 3: B4 D9, 4: B5 D10).
const std::string kFour = "1 4 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n7 4 4 0 1 0 0 2 0 3 4 0 3 5 0 1 3 2 3 4 6 5 6 0\n";

// Coverage of module 1's if-then-else: B0, B1, B3 and D4 covered.
const std::string kIteThen = "1 1\n4 2\n1 1 0 1\n1 0\n";
// After kIteThen is read, super blocks 0 and 1 weigh 0 and super block 2 still weighs 2, compared
// with 2, 4 and 4 in kIteWeights.
const std::string kIteThenWeights = "{{{0 0} {1 0} {2 2} } } \n";
// Coverage of kIte in which every value is 1. Every weight then falls to 0, as kIteAllWeights
// records.
const std::string kIteAll = "1 1\n4 2\n1 1 1 1\n1 1\n";
const std::string kIteAllWeights = "{{{0 0} {1 0} {2 0} } } \n";

// Exact -dump_graph output for kOne. The tabs, the blank after each list, the empty lines and the
// -1.-1 function positions are all compared byte for byte, so any change to the tool's dump format
// must be matched here.
const std::string kOneDump =
    "################### Module 5:  ###################\n"
    "\n"
    "Number of Functions:\t1\n"
    "Functions:\n"
    "\n"
    "******************* Function 0:  *******************\n"
    "\n"
    "Start Position:      -1.-1\n"
    "End Position:        -1.-1\n"
    "Number of Blocks:\t1\n"
    "Number of Decisions:\t0\n"
    "Number of Super Blocks:\t1\n"
    "Super Block Leaves (1): 0 \n"
    "\n"
    "Blocks:\n"
    "\n"
    "Block: 0\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: false\n\tignored: false\n"
    "\tControl Successors   (0): \n\tControl Predecessors (0): \n"
    "\n"
    "Decisions:\n"
    "\n"
    "\n"
    "Super Blocks:\n"
    "\n"
    "Super Block 0:\n\tAttributes (1): B0 \n\tDominator Graph Successors   (0): \n"
    "\tDominator Graph Predecessors (0): \n\tCurrent Weight: 0\n"
    "\n"
    "\n";

// Module 9 with positions: function `name` at 1.1-9.2, B0 -> D2 (`label`) -> B1.
std::string positioned_graph(const std::string& name, const std::string& label) {
  // Module 9 with its positions flag set. The name and label are spliced in as single words, so
  // cases can stretch them to 70000 and 1500 characters while every number around them stays
  // fixed. AnyNonZeroPositionsFlag depends on the header "9 1 1" being exactly the first five
  // characters.
  return "9 1 1\n" + name + " 1 1 9 2\n2 1 0\n1 1 2 2\n3 1 4 1\n0 1 0 3 4 3 9 " + label + "\n0\n";
}

// The -dump_graph text for positioned_graph with the same name and label. The positions in it
// (block 0 at 1.1 to 2.2, block 1 at 3.1 to 4.1, decision 2 at 3.4 to 3.9) must agree with the
// numbers in positioned_graph, so the two functions change together.
std::string positioned_dump(const std::string& name, const std::string& label) {
  return "################### Module 9:  ###################\n\nNumber of Functions:\t1\nFunctions:\n\n"
         "******************* Function 0: " +
         name +
         " *******************\n"
         "\n"
         "Start Position:      1.1\n"
         "End Position:        9.2\n"
         "Number of Blocks:\t2\n"
         "Number of Decisions:\t1\n"
         "Number of Super Blocks:\t1\n"
         "Super Block Leaves (1): 0 \n"
         "\n"
         "Blocks:\n"
         "\n"
         "Block: 0\n\tStart Position : 1.1\n\tEnd Position   : 2.2\n\tcovered: false\n\tignored: false\n"
         "\tControl Successors   (1): D2 \n\tControl Predecessors (0): \n"
         "Block: 1\n\tStart Position : 3.1\n\tEnd Position   : 4.1\n\tcovered: false\n\tignored: false\n"
         "\tControl Successors   (0): \n\tControl Predecessors (1): D2 \n"
         "\n"
         "Decisions:\n"
         "\n"
         "Decision: 2\n\tStart Position : 3.4\n\tEnd Position   : 3.9\n\tcovered: false\n\tignored: false\n"
         "\tSource Block: B0\n\tTarget Block: B1\n\tLabel: " +
         label +
         "\n"
         "\tControl Successors   (1): B1 \n\tControl Predecessors (1): B0 \n"
         "\n"
         "Super Blocks:\n"
         "\n"
         "Super Block 0:\n\tAttributes (3): B0 D2 B1 \n\tDominator Graph Successors   (0): \n"
         "\tDominator Graph Predecessors (0): \n\tCurrent Weight: 0\n"
         "\n"
         "\n";
}

// A module whose first function ignores B0 40000 times: about 80 KB of input.
std::string large_module() {
  // The module header announces two functions. The first function's record ends in the 40000 that
  // the loop below must match with exactly 40000 entries.
  std::string text = "1 2 0\n1 0 0 40000\n";
  // Writes "0 " nineteen times and then "0\n" on each twentieth entry. That gives 40000 entries of
  // two bytes each: 80000 bytes on 2000 lines.
  for (int i = 0; i < 40000; ++i) text += i % 20 == 19 ? "0\n" : "0 ";
  // The second function is kIteFlat without its module header "1 1 0 ". It ends without a newline
  // so callers can append a command on the same line.
  return text + "4 2 2 0 1 0 0 2 0 1 3 2 3 0";
}
// Default dump of large_module. The first function's only super block lists no member, and the
// second function's super blocks match the inner part of kIteInfo.
const std::string kLargeInfo = "{{{0 } } {{0 B0 B3 } {1 B1 D4 } {2 B2 D5 } } } \n";

// A line of 1500 characters: the first 1023 end exactly after the first
// option, the next option follows without a blank.
std::string long_line() {
  // 1001 blanks plus the 22 characters of "-find_num_super_blocks" make 1023 characters, so the
  // first option ends exactly at character 1023.
  std::string line = std::string(1001, ' ') + "-find_num_super_blocks";
  // Adding the 23 characters of "-dump_super_blocks_info" and 454 blanks gives 1023 + 23 + 454 =
  // 1500. The second option starts at character 1024 with no blank before it.
  line += "-dump_super_blocks_info" + std::string(454, ' ');
  return line;
}

// ------------------------------------------------------------ the cases

std::vector<Case> command_line_cases() {
  // Files shared by several cases. Each run writes its own copy into its own temporary directory,
  // so no case sees another case's files.
  const File ite{"ite.graph", kIte};
  const File loop{"loop.graph", kLoop};
  const File then{"then.cov", kIteThen};
  // Each entry is one run with output compared in full. For example, FindNumSuperBlocks expects 8
  // for kFour: 1 for each of the three one-block functions plus the 5 super blocks listed for
  // function 3. HelpReadsThenUsageThenDefaultDump expects the usage on standard error and the dump
  // on standard output together.
  return {
      // The default dump and where the graph comes from.
      {.name = "NoArgumentsReadStandardInput", .input = kIte, .out = kIteInfo},
      {.name = "DefaultDumpOfAFile", .args = {"-read_module_graph_info", "ite.graph"}, .files = {ite}, .out = kIteInfo},
      {.name = "DashIsStandardInput", .args = {"-read_module_graph_info", "-"}, .input = kLoop, .out = kLoopInfo},
      {.name = "LastGraphFileWins",
       .args = {"-read_module_graph_info", "ite.graph", "-read_module_graph_info", "loop.graph"},
       .files = {ite, loop},
       .out = kLoopInfo},
      {.name = "FileThenDashReadsStandardInput",
       .args = {"-read_module_graph_info", "ite.graph", "-read_module_graph_info", "-"},
       .files = {ite},
       .input = kLoop,
       .out = kLoopInfo},
      {.name = "OneModuleReadRestIgnored", .input = kIte + " 7 1 0 garbage", .out = kIteInfo},
      {.name = "LastLineWithoutNewline", .input = kIteFlat, .out = kIteInfo},
      {.name = "NoFunctions", .input = "7 0 0", .out = "{} \n"},
      {.name = "NegativeCountsMeanNone", .input = "5 1 0 1 -1 -5 -3", .out = kOneInfo},
      {.name = "NegativeFunctionCount", .args = {"-find_num_super_blocks"}, .input = "7 -3 0", .out = "0\n"},
      {.name = "HelpReadsThenUsageThenDefaultDump", .args = {"-help"}, .input = kIte, .out = kIteInfo, .err = kUsage},
      // The graph is read before the usage line: a broken one leaves only its error.
      {.name = "HelpAfterTheGraphIsRead", .args = {"-help"}, .input = "1 1", .status = 1, .input_error = true},
      // An option takes the words after it whatever they are.
      {.name = "OptionWordTakenAsANumber",
       .args = {"-find_super_block_ancestors", "1", "0", "-dump_graph"},
       .input = kIte,
       .out = "0 \n"},
      {.name = "HelpWithAQuery",
       .args = {"-find_block_pair_weight", "1", "0", "1", "2", "-help"},
       .input = kIte,
       .out = "6\n",
       .err = kUsage},

      // Every command.
      {.name = "DumpGraph", .args = {"-dump_graph"}, .input = kOne, .out = kOneDump},
      {.name = "DumpGraphWithPositions",
       .args = {"-dump_graph"},
       .input = positioned_graph("main", "yes"),
       .out = positioned_dump("main", "yes")},
      {.name = "WordsLongerThanTheBufferAreReadWhole",
       .args = {"-dump_graph"},
       .input = positioned_graph(std::string(70000, 'n'), std::string(1500, 'l')),
       .out = positioned_dump(std::string(70000, 'n'), std::string(1500, 'l'))},
      {.name = "AnyNonZeroPositionsFlag",
       .args = {"-dump_graph"},
       .input = "9 1 -7" + positioned_graph("main", "yes").substr(5),
       .out = positioned_dump("main", "yes")},
      {.name = "DumpSuperBlocksInfo", .args = {"-dump_super_blocks_info"}, .input = kLoop, .out = kLoopInfo},
      {.name = "DumpModuleSuperBlocksInfo",
       .args = {"-dump_module_super_blocks_info", "1"},
       .input = kIte,
       .out = kIteInfo},
      {.name = "FindNumSuperBlocks", .args = {"-find_num_super_blocks"}, .input = kFour, .out = "8\n"},
      {.name = "DumpSuperBlocksWeights", .args = {"-dump_super_blocks_weights"}, .input = kIte, .out = kIteWeights},
      {.name = "DumpModuleSuperBlocksWeights",
       .args = {"-dump_module_super_blocks_weights", "2"},
       .input = kLoop,
       .out = kLoopWeights},
      {.name = "AncestorsOfALeaf",
       .args = {"-find_super_block_ancestors", "1", "0", "2"},
       .input = kIte,
       .out = "2 0 \n"},
      {.name = "AncestorsOfARoot",
       .args = {"-find_super_block_ancestors", "1", "0", "0"},
       .input = kIte,
       .out = "0 \n"},
      {.name = "BlockPairWeight", .args = {"-find_block_pair_weight", "1", "0", "1", "2"}, .input = kIte, .out = "6\n"},
      {.name = "BlockPairInOneSuperBlock",
       .args = {"-find_block_pair_weight", "1", "0", "3", "0"},
       .input = kIte,
       .out = "2\n"},
      {.name = "BlockDecisionPairWeight",
       .args = {"-find_block_decision_pair_weight", "2", "0", "0", "3"},
       .input = kLoop,
       .out = "4\n"},
      {.name = "LoopBlockPairWeight",
       .args = {"-find_block_pair_weight", "2", "0", "0", "2"},
       .input = kLoop,
       .out = "3\n"},

      // Option precedence.
      {.name = "FindNumClearsDefaultDump", .args = {"-find_num_super_blocks"}, .input = kIte, .out = "3\n"},
      {.name = "WeightsDumpReplacesDefaultDump",
       .args = {"-dump_super_blocks_weights"},
       .input = kIte,
       .out = kIteWeights},
      {.name = "LastDumpWins", .args = {"-dump_graph", "-dump_super_blocks_info"}, .input = kIte, .out = kIteInfo},
      {.name = "LastOfFiveDumpsWins",
       .args = {"-dump_super_blocks_weights", "-dump_graph", "-dump_module_super_blocks_weights", "1",
                "-dump_module_super_blocks_info", "1"},
       .input = kIte,
       .out = kIteInfo},
      {.name = "FindNumKeepsEarlierWeightsDumpAndComesFirst",
       .args = {"-dump_super_blocks_weights", "-find_num_super_blocks"},
       .input = kIte,
       .out = "3\n" + kIteWeights},
      {.name = "FindNumKeepsEarlierModuleWeightsDump",
       .args = {"-dump_module_super_blocks_weights", "1", "-find_num_super_blocks"},
       .input = kIte,
       .out = "3\n" + kIteWeights},
      {.name = "FindNumCancelsEarlierModuleInfoDump",
       .args = {"-dump_module_super_blocks_info", "1", "-find_num_super_blocks"},
       .input = kIte,
       .out = "3\n"},
      {.name = "DumpAfterFindNumCancelsIt",
       .args = {"-find_num_super_blocks", "-dump_graph"},
       .input = kOne,
       .out = kOneDump},
      {.name = "WeightsDumpAfterFindNumCancelsIt",
       .args = {"-find_num_super_blocks", "-dump_super_blocks_weights"},
       .input = kIte,
       .out = kIteWeights},
      {.name = "AncestorsBeforePairWeight",
       .args = {"-read_module_graph_info", "four.graph", "-find_block_pair_weight", "0", "0", "1", "2",
                "-find_super_block_ancestors", "1", "3", "4"},
       .files = {{"four.graph", kFour}},
       .out = "4 0 \n"},
      {.name = "PairWeightBeforeBlockDecisionPair",
       .args = {"-find_block_decision_pair_weight", "1", "0", "0", "5", "-find_block_pair_weight", "1", "0", "1", "2"},
       .input = kIte,
       .out = "6\n"},
      {.name = "QueryStopsDumps",
       .args = {"-dump_graph", "-find_num_super_blocks", "-find_block_decision_pair_weight", "1", "0", "0", "5"},
       .input = kIte,
       .out = "4\n"},
      {.name = "FindSuperBlockStopsEverything",
       .args = {"-find_super_block", "3", "4", "-dump_graph"},
       .input = kIte,
       .out = ""},
      {.name = "FindSuperBlockStopsQueries",
       .args = {"-find_block_pair_weight", "1", "0", "1", "2", "-find_super_block", "3", "4"},
       .input = kIte,
       .out = ""},
      {.name = "FindSuperBlockStillReadsTheGraph",
       .args = {"-find_super_block", "3", "4"},
       .input = "1 1 0 4",
       .status = 1,
       .input_error = true},
      // Queries and module dumps share one stored module id and function id.
      {.name = "LastModuleIdWins",
       .args = {"-find_super_block_ancestors", "9", "0", "1", "-dump_module_super_blocks_info", "1"},
       .input = kIte,
       .out = "1 0 \n"},
      {.name = "LastFunctionIdWins",
       .args = {"-find_super_block_ancestors", "1", "5", "0", "-find_block_pair_weight", "1", "0", "1", "2"},
       .input = kIte,
       .out = "0 \n"},

      // Numbers on the command line convert as atoi does, clamped to 32 bits.
      {.name = "NumberWithTrailingText",
       .args = {"-dump_module_super_blocks_info", "1abc"},
       .input = kIte,
       .out = kIteInfo},
      {.name = "NumberWithLeadingBlanksAndSign",
       .args = {"-find_block_pair_weight", " +1", "0", "\t1", "2x"},
       .input = kIte,
       .out = "6\n"},
      {.name = "WordIsZero",
       .args = {"-dump_module_super_blocks_weights", "none"},
       .input = "0 1 0 1 0 0 0",
       .out = "{{{0 1} } } \n"},
      {.name = "LargeNumberClampsToMax",
       .args = {"-dump_module_super_blocks_info", "99999999999"},
       .input = "2147483647 1 0 1 0 0 0",
       .out = kOneInfo},
      {.name = "SmallNumberClampsToMin",
       .args = {"-dump_module_super_blocks_info", "-99999999999"},
       .input = "-2147483648 1 0 1 0 0 0",
       .out = kOneInfo},
      {.name = "ClampedIdsFailTheirTests",
       .args = {"-find_block_pair_weight", "1", "0", "4294967296", "0"},
       .input = kIte,
       .status = 1,
       .input_error = true,
       .mentions = {"2147483647"}},
      {.name = "FindSuperBlockNonZero", .args = {"-find_super_block", "-1", "+2x"}, .input = kIte, .out = ""},

      // Coverage.
      {.name = "CoverageFromAFile",
       .args = {"-read_module_graph_info", "ite.graph", "-read_module_coverage_info", "then.cov",
                "-dump_super_blocks_weights"},
       .files = {ite, then},
       .out = kIteThenWeights},
      {.name = "CoverageLeavesTheInfoDump",
       .args = {"-read_module_coverage_info", "then.cov"},
       .files = {then},
       .input = kIte,
       .out = kIteInfo},
      {.name = "CoverageAfterGraphOnStandardInput",
       .args = {"-read_module_coverage_info", "-", "-dump_super_blocks_weights"},
       .input = kIte + kIteThen,
       .out = kIteThenWeights},
      {.name = "BothOnStandardInput",
       .args = {"-dump_module_super_blocks_weights", "1", "-read_module_coverage_info", "-", "-read_module_graph_info",
                "-"},
       .input = kIteFlat + " " + kIteAll,
       .out = kIteAllWeights},
      {.name = "ResetBeforeCoverageEitherOrder",
       .args = {"-read_module_coverage_info", "then.cov", "-reset_coverage", "-dump_super_blocks_weights"},
       .files = {then},
       .input = kIte,
       .out = kIteThenWeights},
      {.name = "CoverageValuesAboveZeroCover",
       .args = {"-read_module_coverage_info", "c.cov", "-dump_super_blocks_weights"},
       .files = {{"c.cov", "1 1 4 2 5 -1 0 7 2 -3"}},
       .input = kIte,
       .out = "{{{0 0} {1 1} {2 2} } } \n"},
      {.name = "CoverageNegativeCounts",
       .args = {"-read_module_coverage_info", "c.cov", "-dump_super_blocks_weights"},
       .files = {{"c.cov", "1 1 -4 -2"}},
       .input = kIte,
       .out = kIteWeights},
      {.name = "LastCoverageFileWins",
       .args = {"-read_module_coverage_info", "all.cov", "-read_module_coverage_info", "then.cov",
                "-dump_super_blocks_weights"},
       .files = {then, {"all.cov", kIteAll}},
       .input = kIte,
       .out = kIteThenWeights},
      {.name = "CoverageWithoutFunctions",
       .args = {"-read_module_coverage_info", "c.cov", "-dump_super_blocks_weights"},
       .files = {{"c.cov", "1 0"}},
       .input = kIte,
       .out = kIteWeights},
      // Blocks 4 and 5 are created by the coverage; covering block 4 does not
      // cover decision D4.
      {.name = "CoverageCreatesBlocks",
       .args = {"-read_module_coverage_info", "c.cov", "-dump_super_blocks_weights"},
       .files = {{"c.cov", "1 1 6 0 1 1 1 1 1 1"}},
       .input = kIte,
       .out = "{{{0 0} {1 1} {2 1} } } \n"},
      {.name = "DecisionBesideACoverageMadeBlockOfItsId",
       .args = {"-read_module_coverage_info", "c.cov", "-find_block_decision_pair_weight", "1", "0", "0", "4"},
       .files = {{"c.cov", "1 1 6 0 1 1 1 1 1 1"}},
       .input = kIte,
       .out = "1\n"},

      // Input formats.
      {.name = "CrlfFiles",
       .args = {"-read_module_graph_info", "ite.graph", "-read_module_coverage_info", "then.cov",
                "-dump_super_blocks_weights"},
       .files = {{"ite.graph", crlf(kIte)}, {"then.cov", crlf(kIteThen)}},
       .out = kIteThenWeights},
      {.name = "EveryWhiteSpace",
       .args = {"-dump_super_blocks_info"},
       .input = "\r\n\t1\v1\f0\r4 2 2\t\t0 1 0\r\n0 2 0 1 3 2 3 0\r\n",
       .out = kIteInfo},
      {.name = "SignedNumbers", .input = "+1 +1 -0 +4 +2 +2 0 +1 0 0 +2 -0 1 3 2 3 +0", .out = kIteInfo},
      {.name = "ExtremeModuleId",
       .args = {"-dump_module_super_blocks_info", "-2147483648"},
       .input = "-2147483648 1 0 1 0 0 0",
       .out = kOneInfo},
      {.name = "LargeInput", .input = large_module(), .out = kLargeInfo},
      {.name = "MergedUsageBeforeTheDump", .args = {"-help"}, .input = kIte, .out = kUsage + kIteInfo, .merged = true},
      {.name = "MergedAnswerBeforeTheError",
       .args = {"-dump_module_super_blocks_weights", "41", "-find_num_super_blocks"},
       .input = kIte,
       .out = "3\n",
       .status = 1,
       .input_error = true,
       .mentions = {"41"},
       .merged = true},
  };
}

std::vector<Case> argument_error_cases() {
  // Every argument error keeps kIte on standard input and expects status 1 and exactly message
  // plus usage on standard error. `out` stays empty, so these cases also require that nothing
  // reaches standard output.
  auto error = [](std::string name, std::vector<std::string> args, const std::string& message) {
    return Case{
        .name = std::move(name), .args = std::move(args), .input = kIte, .status = 1, .err = usage_error(message)};
  };
  // Some options here take the next word as a value even when it looks like an option. So
  // "-read_module_graph_info -dump_graph" expects "Cannot open file `-dump_graph'.", and
  // "-interactive" followed by a bad word still fails before any session starts.
  return {
      error("IllegalArgument", {"-module"}, "Illegal argument `-module'."),
      error("OptionsAreCaseSensitive", {"-Dump_graph"}, "Illegal argument `-Dump_graph'."),
      error("DashAlone", {"-"}, "Illegal argument `-'."),
      error("OptionWithATrailingBlank", {"-dump_graph "}, "Illegal argument `-dump_graph '."),
      error("OptionWordTakenAsAFileName", {"-read_module_graph_info", "-dump_graph"},
            "Cannot open file `-dump_graph'."),
      error("EmptyFileName", {"-read_module_graph_info", ""}, "Cannot open file `'."),
      error("IllegalAfterGoodOptions", {"-dump_graph", "-find_num_super_blocks", "graph"}, "Illegal argument `graph'."),
      error("GraphFileMissingArgument", {"-dump_graph", "-read_module_graph_info"},
            "-read_module_graph_info argument expects a file-name in the next argument"),
      error("CoverageFileMissingArgument", {"-read_module_coverage_info"},
            "-read_module_coverage_info argument expects a file-name in the next argument"),
      error("ModuleInfoMissingArgument", {"-dump_module_super_blocks_info"},
            "-dump_module_super_blocks_info argument expects a module_id as the next argument"),
      error("ModuleWeightsMissingArgument", {"-dump_module_super_blocks_weights"},
            "-dump_module_super_blocks_weights argument expects a module_id as the next argument"),
      error("FindSuperBlockMissingArguments", {"-find_super_block", "3"},
            "-find_super_block argument expects line and column numbers in the following two arguments"),
      error("AncestorsMissingArguments", {"-find_super_block_ancestors", "1", "0"},
            "-find_super_block_ancestors argument expects module-id , function-id, and super_block id as the "
            "following three arguments"),
      error("PairWeightMissingArguments", {"-find_block_pair_weight", "1", "2", "3"},
            "-find_block_pair_weight argument expects module-id, function-id, and two block ids in the following "
            "four arguments"),
      error("BlockDecisionPairMissingArguments", {"-find_block_decision_pair_weight", "1", "2", "3"},
            "-find_block_decision_pair_weight argument expects module-id, function-id, block-id, and decision-id in "
            "the following four arguments"),
      error("FindSuperBlockZeroLine", {"-find_super_block", "0", "5"}, "Illegal line and/or column numbers"),
      error("FindSuperBlockZeroColumn", {"-find_super_block", "5", "0"}, "Illegal line and/or column numbers"),
      error("FindSuperBlockWordIsZero", {"-find_super_block", "x", "5"}, "Illegal line and/or column numbers"),
      error("GraphFileCannotBeOpened", {"-read_module_graph_info", "missing.graph"},
            "Cannot open file `missing.graph'."),
      error("CoverageFileCannotBeOpened", {"-read_module_coverage_info", "missing.cov", "-dump_graph"},
            "Cannot open file `missing.cov'."),
      error("FirstErrorIsReported", {"-read_module_graph_info", "missing.graph", "-bogus"},
            "Cannot open file `missing.graph'."),
      error("ErrorsAreFoundBeforeInteractiveMode", {"-interactive", "-find_super_block", "0", "1"},
            "Illegal line and/or column numbers"),
      error("InteractiveCommandLineOpensItsFiles", {"-interactive", "-read_module_graph_info", "missing.graph"},
            "Cannot open file `missing.graph'."),
  };
}

std::vector<Case> input_error_cases() {
  // The line says where: the input's name ("standard input" or the file).
  auto graph = [](std::string name, std::string input, std::vector<std::string> mentions = {}) {
    // Graph-input cases always read from standard input, so besides the case's own mentions the
    // error line must name "standard input".
    mentions.push_back("standard input");
    // No arguments are given, so these runs use the default dump. Only the error line and status 1
    // are checked, and standard output must stay empty.
    return Case{.name = std::move(name),
                .input = std::move(input),
                .status = 1,
                .input_error = true,
                .mentions = std::move(mentions)};
  };
  // Coverage cases read kIte from standard input and the coverage from c.cov. The error line must
  // name c.cov. The trailing -dump_graph would add output, so an empty expected `out` also shows
  // the run stopped at the coverage.
  auto coverage = [](std::string name, std::string cov, std::vector<std::string> mentions = {}) {
    mentions.push_back("c.cov");
    return Case{.name = std::move(name),
                .args = {"-read_module_coverage_info", "c.cov", "-dump_graph"},
                .files = {{"c.cov", std::move(cov)}},
                .input = kIte,
                .status = 1,
                .input_error = true,
                .mentions = std::move(mentions)};
  };
  // A query on module 1 (the if-then-else): `mentions` names the id of the
  // first failing test, `omits` an id tested later.
  auto query = [](std::string name, std::vector<std::string> args, std::vector<std::string> mentions,
                  std::vector<std::string> omits = {}) {
    // The error line must hold each text in `mentions` and none in `omits`. For example,
    // AncestorsModuleIdFirst passes -5, -6 and -7 and expects only "-5", so the tool must stop at
    // the first id it rejects.
    return Case{.name = std::move(name),
                .args = std::move(args),
                .input = kIte,
                .status = 1,
                .input_error = true,
                .mentions = std::move(mentions),
                .omits = std::move(omits)};
  };
  // The limit cases announce counts with no data behind them. "1 1 0 100000001 0 0" ends right
  // after the counts, and its line must name the limit 100000000. UsageBeforeACoverageError uses
  // the "<one sbweigh line>" marker to expect the usage text followed by one error line.
  return {
      // Graph info that ends early, is not an integer, or leaves 32 bits.
      graph("EmptyStandardInput", ""),
      {.name = "GraphFileErrorNamesTheFile",
       .args = {"-read_module_graph_info", "bad.graph"},
       .files = {{"bad.graph", "1 1 0\n2 0 1\n0 7\n0\n"}},
       .status = 1,
       .input_error = true,
       .mentions = {"bad.graph", "7"}},
      graph("GraphEndsInHeader", "1 1"),
      graph("GraphEndsInRecord", "1 1 0\n4 2 2\n0 1 0\n"),
      graph("GraphEndsBeforeLabel", "9 1 1\nf 1 1 9 2\n2 1 0\n1 1 2 2\n3 1 4 1\n0 1 0 3 4 3 9"),
      graph("ModuleIdNotAnInteger", "one 1 0 1 0 0 0", {"one"}),
      graph("CountNotAnInteger", "1 1 0 4 2 2 0 1 0 0 2 zero 1 3 2 3 0", {"zero"}),
      graph("DecimalPointInRecord", "1 1 0 1 0 0 0.0"),
      graph("ModuleIdAbove32Bits", "2147483648 1 0 1 0 0 0", {"2147483648"}),
      graph("FunctionCountBelow32Bits", "1 -2147483649 0", {"-2147483649"}),
      graph("IgnoredCountAbove32Bits", "1 1 0 1 0 0 4294967297 0"),
      // Block ids that name no block, negative block counts with decisions.
      graph("DecisionSourceUnknown", "1 1 0 2 1 0 2 1 0 0"),
      graph("DecisionTargetUnknown", "1 1 0 2 1 0 0 -1 0 0"),
      graph("EdgeSourceUnknown", "1 1 0 2 0 1 3 1 0"),
      graph("EdgeTargetUnknown", "1 1 0 2 0 1 0 2 0"),
      graph("IgnoredBlockUnknown", "1 1 0 2 0 1 0 1 1 5"),
      graph("NegativeBlockCountWithDecisions", "1 1 0 -2 2 0 0 0 0 0 0 0 0"),
      // Flow graphs that cannot be brought to one entry and one exit.
      graph("FunctionWithoutBlocks", "1 1 0 0 0 0 0"),
      graph("NegativeBlockCountAlone", "1 1 0 -1 0 0 0"),
      graph("EveryNodeOnOneCycle", "1 1 0 2 1 1 0 1 0 1 0 0"),
      graph("CyclesNothingEntersNoEntry", "1 1 0 4 0 4 0 1 1 0 2 3 3 2 0"),
      graph("CyclesNothingLeavesNoExit", "1 1 0 5 0 6 0 1 1 2 2 1 0 3 3 4 4 3 0"),
      graph("EntryEdgeAddedThenNoExit", "1 1 0 5 0 5 0 1 1 2 2 1 3 4 4 3 0"),
      graph("CycleAtTheEntryUnrepaired", "1 1 0 3 0 3 0 1 1 0 1 2 0"),
      graph("CycleAtTheEntryTwoLeaves", "1 1 0 4 0 4 0 1 1 0 1 2 0 3 0"),
      graph("SecondFunctionBroken", "1 2 0 1 0 0 0 1 0 1 0 0 0"),
      // Counts above 100,000,000 blocks plus decisions, with no data behind them.
      graph("TooManyBlocks", "1 1 0 100000001 0 0", {"100000000"}),
      graph("TooManyBlocksAndDecisions", "1 1 0 50000000 50000001 0"),
      graph("LargestCounts", "1 1 0 2147483647 2147483647 2147483647"),

      // Coverage info.
      coverage("CoverageForUnreadModule", "3 1 4 2 1 1 1 1 1 1", {"3"}),
      coverage("CoverageForMissingFunction", "1 2 4 2 1 1 1 1 1 1 4 2 1 1 1 1 1 1"),
      coverage("CoverageForMissingDecision", "1 1 4 3 1 1 1 1 1 1 1", {"6"}),
      coverage("CoverageDecisionIdOfABlock", "1 1 3 1 1 1 1 1", {"3"}),
      coverage("CoverageEndsEarly", "1 1 4 2 1 1 1 1 1"),
      coverage("EmptyCoverage", ""),
      coverage("CoverageNotAnInteger", "1 1 4 2 1 1 1 yes 1 1", {"yes"}),
      coverage("CoverageAbove32Bits", "1 1 4 2 1 1 1 1 1 2147483648", {"2147483648"}),
      coverage("CoverageTooManyValues", "1 1 100000001 0", {"100000000"}),
      coverage("CoverageLargestCounts", "1 1 2147483647 2147483647"),

      // Queries, each test in its order: ids below 0, then the module, the
      // function and what the function lacks.
      query("AncestorsModuleIdFirst", {"-find_super_block_ancestors", "-5", "-6", "-7"}, {"-5"}, {"-6", "-7"}),
      query("AncestorsFunctionIdSecond", {"-find_super_block_ancestors", "1", "-6", "-7"}, {"-6"}, {"-7"}),
      query("AncestorsSuperBlockIdThird", {"-find_super_block_ancestors", "1", "0", "-7"}, {"-7"}),
      query("AncestorsNegativeBeforeModule", {"-find_super_block_ancestors", "41", "0", "-7"}, {"-7"}, {"41"}),
      query("AncestorsUnknownModule", {"-find_super_block_ancestors", "41", "77", "0"}, {"41"}, {"77"}),
      query("AncestorsMissingFunction", {"-find_super_block_ancestors", "1", "77", "33"}, {"77"}, {"33"}),
      query("AncestorsMissingSuperBlock", {"-find_super_block_ancestors", "1", "0", "33"}, {"33"}),
      query("PairModuleIdFirst", {"-find_block_pair_weight", "-5", "-6", "-7", "-8"}, {"-5"}, {"-6", "-7", "-8"}),
      query("PairFunctionIdSecond", {"-find_block_pair_weight", "1", "-6", "-7", "-8"}, {"-6"}, {"-7", "-8"}),
      query("PairFirstBlockIdThird", {"-find_block_pair_weight", "1", "0", "-7", "-8"}, {"-7"}, {"-8"}),
      query("PairSecondBlockIdFourth", {"-find_block_pair_weight", "1", "0", "0", "-8"}, {"-8"}),
      query("PairNegativeBeforeModule", {"-find_block_pair_weight", "41", "0", "0", "-8"}, {"-8"}, {"41"}),
      query("PairUnknownModule", {"-find_block_pair_weight", "41", "77", "55", "66"}, {"41"}, {"77", "55", "66"}),
      query("PairMissingFunction", {"-find_block_pair_weight", "1", "77", "55", "66"}, {"77"}, {"55", "66"}),
      query("PairMissingFirstBlock", {"-find_block_pair_weight", "1", "0", "55", "66"}, {"55"}, {"66"}),
      query("PairMissingSecondBlock", {"-find_block_pair_weight", "1", "0", "0", "66"}, {"66"}),
      query("PairDecisionIdIsNoBlock", {"-find_block_pair_weight", "1", "0", "0", "5"}, {"5"}),
      query("BlockDecisionModuleIdFirst", {"-find_block_decision_pair_weight", "-5", "-6", "-7", "-8"}, {"-5"},
            {"-6", "-7", "-8"}),
      query("BlockDecisionFunctionIdSecond", {"-find_block_decision_pair_weight", "1", "-6", "-7", "-8"}, {"-6"},
            {"-7", "-8"}),
      query("BlockDecisionBlockIdThird", {"-find_block_decision_pair_weight", "1", "0", "-7", "-8"}, {"-7"}, {"-8"}),
      query("BlockDecisionDecisionIdFourth", {"-find_block_decision_pair_weight", "1", "0", "0", "-8"}, {"-8"}),
      query("BlockDecisionUnknownModule", {"-find_block_decision_pair_weight", "41", "77", "55", "66"}, {"41"},
            {"77", "55", "66"}),
      query("BlockDecisionMissingFunction", {"-find_block_decision_pair_weight", "1", "77", "55", "66"}, {"77"},
            {"55", "66"}),
      query("BlockDecisionMissingBlock", {"-find_block_decision_pair_weight", "1", "0", "55", "66"}, {"55"}, {"66"}),
      query("BlockDecisionMissingDecision", {"-find_block_decision_pair_weight", "1", "0", "0", "66"}, {"66"}),
      query("BlockDecisionBlockIdIsNoDecision", {"-find_block_decision_pair_weight", "1", "0", "0", "3"}, {}),
      query("ModuleInfoUnknownModule", {"-dump_module_super_blocks_info", "41"}, {"41"}),
      query("ModuleWeightsUnknownModule", {"-dump_module_super_blocks_weights", "-41"}, {"-41"}),
      // A block that only the coverage created belongs to no super block, also
      // when a decision carries its id.
      {.name = "PairWithCoverageMadeBlock",
       .args = {"-read_module_coverage_info", "c.cov", "-find_block_pair_weight", "1", "0", "0", "5"},
       .files = {{"c.cov", "1 1 6 0 1 1 1 1 1 1"}},
       .input = kIte,
       .status = 1,
       .input_error = true},
      {.name = "PairWithCoverageMadeBlockOfADecisionsId",
       .args = {"-read_module_coverage_info", "c.cov", "-find_block_pair_weight", "1", "0", "4", "0"},
       .files = {{"c.cov", "1 1 6 0 1 1 1 1 1 1"}},
       .input = kIte,
       .status = 1,
       .input_error = true},
      {.name = "BlockDecisionWithCoverageMadeBlock",
       .args = {"-read_module_coverage_info", "c.cov", "-find_block_decision_pair_weight", "1", "0", "4", "5"},
       .files = {{"c.cov", "1 1 5 0 1 1 1 1 1"}},
       .input = kIte,
       .status = 1,
       .input_error = true},

      // What was written before an input error stays; nothing follows it.
      {.name = "OutputBeforeAFailedModuleDumpStays",
       .args = {"-dump_module_super_blocks_weights", "41", "-find_num_super_blocks"},
       .input = kIte,
       .out = "3\n",
       .status = 1,
       .input_error = true,
       .mentions = {"41"}},
      {.name = "UsageBeforeACoverageError",
       .args = {"-help", "-read_module_coverage_info", "c.cov"},
       .files = {{"c.cov", "1 1 4 2 1 1"}},
       .input = kIte,
       .status = 1,
       .err = kUsage + "<one sbweigh line>"},
  };
}

std::vector<Case> interactive_cases() {
  // Files for the interactive sessions. Command lines on standard input name them by their
  // relative paths.
  const File ite{"ite.graph", kIte};
  const File loop{"loop.graph", kLoop};
  const File one{"one.graph", kOne};
  const File then{"then.cov", kIteThen};
  // A passing session: only "-interactive" on the command line, status 0 and an empty standard
  // error. Every command arrives through `input`.
  auto session = [](std::string name, std::vector<File> files, std::string input, std::string out) {
    return Case{.name = std::move(name),
                .args = {"-interactive"},
                .files = std::move(files),
                .input = std::move(input),
                .out = std::move(out)};
  };
  // A failing session. Without `err` it expects one "sbweigh: " line; with `err` it expects
  // exactly that text, such as an argument error's usage message.
  auto failing = [](std::string name, std::vector<File> files, std::string input, std::string out,
                    std::string err = "") {
    // `.err = err` copies instead of moving. Braced initializers run in order, and `.input_error =
    // err.empty()` reads err afterwards; a move would leave err empty and always turn on the
    // one-line check.
    return Case{.name = std::move(name),
                .args = {"-interactive"},
                .files = std::move(files),
                .input = std::move(input),
                .out = std::move(out),
                .status = 1,
                .err = err,
                .input_error = err.empty()};
  };
  // Expected outputs run through the whole session in order. EmptyRegistry expects "0\n" for the
  // count, an empty line for each of the two super block dumps and nothing for -dump_graph with no
  // module read. SecondModuleOfAnIdIsLeftOut expects 3, so the second module with id 1 adds
  // nothing.
  return {
      session("EmptyInput", {}, "", ""),
      session("EmptyRegistry", {},
              "-find_num_super_blocks\n-dump_super_blocks_info\n-dump_super_blocks_weights\n"
              "-dump_graph\n",
              "0\n\n\n"),
      session("NoDefaultDumpOnALine", {ite}, "-read_module_graph_info ite.graph\n\n", ""),
      session("EmptyAndBlankLinesDoNothing", {one},
              "\n-read_module_graph_info one.graph\n \t  \n\n-find_num_super_blocks\n\t\n", "1\n"),
      session("LastLineWithoutNewline", {one}, "-read_module_graph_info one.graph\n-find_num_super_blocks", "1\n"),
      // Nothing else of the command line runs: no graph is read, no dump.
      {.name = "CommandLineOptionsAreNotRun",
       .args = {"-dump_graph", "-interactive", "-read_module_graph_info", "ite.graph", "-find_num_super_blocks"},
       .files = {ite},
       .input = "-find_num_super_blocks\n",
       .out = "0\n"},
      session("InteractiveOnALineDoesNothing", {}, "-interactive -find_num_super_blocks\n-interactive\n", "0\n"),
      {.name = "HelpOnALine",
       .args = {"-interactive"},
       .input = "-help\n-find_num_super_blocks\n",
       .out = "0\n",
       .err = kUsage},
      session("ModulesAccumulateInReadingOrder", {ite, loop},
              "-read_module_graph_info loop.graph\n-read_module_graph_info ite.graph -find_num_super_blocks\n"
              "-dump_super_blocks_info\n-dump_super_blocks_weights\n-dump_module_super_blocks_info 1\n",
              "5\n{{{0 B0 B1 B2 } {1 D3 } } } {{{0 B0 B3 } {1 B1 D4 } {2 B2 D5 } } } \n"
              "{{{0 3} {1 4} } } {{{0 2} {1 4} {2 4} } } \n" +
                  kIteInfo),
      session("SecondModuleOfAnIdIsLeftOut", {ite, {"other.graph", "1 2 0 1 0 0 0 1 0 0 0"}},
              "-read_module_graph_info ite.graph\n-read_module_graph_info other.graph\n"
              "-dump_super_blocks_info -find_num_super_blocks\n"
              "-read_module_coverage_info -\n1 1 4 2 1 1 1 1 1 1\n-dump_super_blocks_weights\n",
              "3\n" + kIteAllWeights),
      // A module whose id is taken is still read to its end.
      session("TakenIdStillReadWhole", {ite},
              "-read_module_graph_info ite.graph\n-read_module_graph_info -\n1 1 0 3 1 2 1 1 0 0 1 1 2 0 "
              "-find_num_super_blocks\n",
              "3\n"),
      // The data follows the line that asks for it; the rest of the line on
      // which the data ends is the next command line.
      session("DataOnStandardInput", {},
              "-read_module_graph_info - -find_num_super_blocks\n" + kIte.substr(0, kIte.size() - 1) +
                  " -dump_super_blocks_info\n"
                  "-read_module_coverage_info -\n1 1 4 2 1 1 0 1 1 0\t-dump_super_blocks_weights "
                  "-find_num_super_blocks\n"
                  "-find_block_pair_weight 1 0 1 2\n",
              "3\n" + kIteInfo + "3\n" + kIteThenWeights + "2\n"),
      session("DataReadsChain", {},
              "-read_module_graph_info -\n" + kIteFlat + " -read_module_graph_info -\n" + kLoopFlat +
                  "    -dump_super_blocks_info\n",
              "{{{0 B0 B3 } {1 B1 D4 } {2 B2 D5 } } } {{{0 B0 B1 B2 } {1 D3 } } } \n"),
      session("LargeDataOnStandardInput", {},
              "-read_module_graph_info -\n" + large_module() + " -dump_super_blocks_info\n-find_num_super_blocks\n",
              kLargeInfo + "4\n"),
      session("CoverageReplacesTheMarksItLists", {ite, then, {"part.cov", "1 1 2 0 0 0"}},
              "-read_module_graph_info ite.graph\n-read_module_coverage_info then.cov -dump_super_blocks_weights\n"
              "-read_module_coverage_info part.cov -dump_super_blocks_weights\n"
              "-reset_coverage -dump_module_super_blocks_weights 1\n",
              kIteThenWeights + "{{{0 1} {1 2} {2 3} } } \n" + kIteWeights),
      session("ResetRunsBeforeCoverageOnALine", {ite, then, {"all.cov", kIteAll}},
              "-read_module_graph_info ite.graph\n-read_module_coverage_info all.cov\n"
              "-read_module_coverage_info then.cov -reset_coverage -dump_super_blocks_weights\n",
              kIteThenWeights),
      session("GraphAndCoverageDataAfterOneLine", {},
              "-read_module_coverage_info - -read_module_graph_info -\n" + kIteFlat +
                  "\n1 1 4 2 1 1 0 1 1 0 -dump_super_blocks_weights\n",
              kIteThenWeights),
      session("DataEndsTheInput", {}, "-read_module_graph_info - -find_num_super_blocks\n" + kIteFlat, "3\n"),
      session(
          "DataOnOneLongLine", {},
          [] {
            // large_module with every newline turned into a blank. The 80000 bytes of data and the
            // command after them then form one line far longer than 1023 characters.
            std::string data = large_module();
            std::replace(data.begin(), data.end(), '\n', ' ');
            return "-read_module_graph_info -\n" + data + " -find_num_super_blocks\n";
          }(),
          "4\n"),
      // Selecting a file again opens it again: the first module again, left out.
      session("SameFileReadAgainStartsOver", {{"two.graph", kIte + kLoop}},
              "-read_module_graph_info two.graph\n-read_module_graph_info two.graph\n-dump_super_blocks_info\n",
              kIteInfo),
      session("LinesOf1500CharactersAreSplitAt1023", {one}, "-read_module_graph_info one.graph\n" + long_line() + "\n",
              "1\n" + kOneInfo),
      // 120 words, the last query's four ids after word 100; then 111 words.
      {.name = "MoreThan100Words",
       .args = {"-interactive"},
       .files = {one},
       .input = "-read_module_graph_info one.graph\n" + repeat("-find_block_pair_weight 9 9 9 9", 23) +
                "-find_block_pair_weight 5 0 0 0\n" + repeat("-help", 110) + "-dump_super_blocks_weights\n",
       .out = "1\n{{{0 1} } } \n",
       .err = kUsage},

      // A bad line ends the session; what was written before stays.
      failing("IllegalWordEndsTheSession", {}, "-find_num_super_blocks\n-bogus\n-find_num_super_blocks\n", "0\n",
              usage_error("Illegal argument `-bogus'.")),
      failing("ArgumentErrorOnALine", {one},
              "-read_module_graph_info one.graph -find_num_super_blocks\n-find_block_pair_weight 5 0 0\n"
              "-find_num_super_blocks\n",
              "1\n",
              usage_error("-find_block_pair_weight argument expects module-id, function-id, and two block ids in "
                          "the following four arguments")),
      // Command lines split on blanks and tabs only.
      failing("CarriageReturnBelongsToTheWord", {}, "-find_num_super_blocks\r\n", "",
              usage_error("Illegal argument `-find_num_super_blocks\\r'.")),
      failing("MissingFileOnALine", {}, "-find_num_super_blocks\n-read_module_graph_info nothing.graph\n", "0\n",
              usage_error("Cannot open file `nothing.graph'.")),
      failing("QueryErrorEndsTheSession", {one},
              "-read_module_graph_info one.graph\n-find_num_super_blocks\n-find_block_pair_weight 5 0 0 1\n"
              "-find_num_super_blocks\n",
              "1\n"),
      failing("BrokenModuleEndsTheSession", {one, {"bad.graph", "6 1 0 2 0 2 0 1 1 0 0"}},
              "-read_module_graph_info one.graph\n-dump_super_blocks_info\n"
              "-read_module_graph_info bad.graph -dump_super_blocks_info\n-dump_super_blocks_info\n",
              kOneInfo),
      failing("DataEndsEarly", {}, "-find_num_super_blocks\n-read_module_graph_info -\n1 1 0\n4 2\n", "0\n"),
      failing("CoverageErrorBeforeTheLinesDumps", {ite, {"bad.cov", "1 1 4 3 1 1 1 1 1 1 1"}},
              "-read_module_graph_info ite.graph -dump_super_blocks_info\n"
              "-dump_super_blocks_weights -read_module_coverage_info bad.cov\n-dump_super_blocks_info\n",
              kIteInfo),
      failing("ErrorAfterEarlierCommandsOfItsLine", {},
              "-dump_module_super_blocks_weights 3 -find_num_super_blocks\n-find_num_super_blocks\n", "0\n"),

      // Both streams into one: every answer is out before the next message.
      {.name = "MergedHelpBetweenAnswers",
       .args = {"-interactive"},
       .input = "-find_num_super_blocks\n-help\n-find_num_super_blocks\n",
       .out = "0\n" + kUsage + "0\n",
       .merged = true},
      {.name = "MergedErrorAfterAnswers",
       .args = {"-interactive"},
       .files = {one},
       .input = "-read_module_graph_info one.graph -dump_super_blocks_info\n-find_num_super_blocks\n"
                "-find_block_pair_weight 5 0 0 3\n-find_num_super_blocks\n",
       .out = kOneInfo + "1\n",
       .status = 1,
       .input_error = true,
       .merged = true},
      {.name = "MergedIllegalWordAfterAnswers",
       .args = {"-interactive"},
       .input = "-find_num_super_blocks\n-bogus\n",
       .out = "0\n" + usage_error("Illegal argument `-bogus'."),
       .status = 1,
       .merged = true},
  };
}

// ------------------------------------------------------------ running

struct Result {
  // Everything the tool wrote to standard output. In a merged run this also holds standard error.
  std::string out;
  // Standard error. It stays empty in a merged run because run_tool reads no second file then.
  std::string err;
  // Stays -1 when the tool was killed or never started, so it cannot equal any expected status.
  int status = -1;
  // Signal number that ended the tool, or 0 if it exited on its own.
  int signal = 0;
};

// Makes a private temporary directory, writes the case's files into its work subdirectory and
// starts the binary named by SBWEIGH. It feeds the case's input through a pipe, waits for the exit
// and reads back the captured streams. Any setup failure records a gtest failure and returns the
// default Result, whose status -1 then fails the test's checks too.
Result run_tool(const Case& c) {
  const char* binary = std::getenv("SBWEIGH");
  if (binary == nullptr) ADD_FAILURE() << "SBWEIGH is not set";
  Result result;
  // ADD_FAILURE records the failure without returning, so this second test ends the run.
  if (binary == nullptr) return result;

  // mkdtemp replaces the trailing XXXXXX in place, so `pattern` holds the new directory's name
  // afterwards. data() gives the writable buffer it needs.
  std::string pattern = (fs::temp_directory_path() / "sbweigh-tool-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return result;
  }
  const fs::path root(pattern);
  // work becomes the tool's current directory and holds only the case's files.
  const fs::path work = root / "work";
  fs::create_directory(work);
  for (const File& file : c.files) files::write_text(work / file.name, file.content);
  // The captured streams live in root beside work, not inside it, so they never show up among the
  // files the tool can open by relative name.
  const fs::path out_path = root / "stdout";
  const fs::path err_path = root / "stderr";

  // argv[0] is the binary path itself. argv points into the buffers of `words`, so `words` must
  // outlive execv. The list ends with nullptr, as execv requires.
  std::vector<std::string> words{binary};
  words.insert(words.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  signal(SIGPIPE, SIG_IGN);  // the tool may stop reading before the input ends
  // input[1] is the parent's writing end, and input[0] becomes the tool's standard input.
  int input[2];
  if (pipe(input) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored SIGPIPE would survive execv, so the child restores the default before the tool
    // starts.
    signal(SIGPIPE, SIG_DFL);
    // Both files are opened before chdir, so their paths resolve against the test's directory
    // rather than work.
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // dup shares one open file description, so both streams share one file offset. Writes from
    // standard output and standard error then land in the order they are made, which the merged
    // cases compare.
    int err_fd = c.merged ? dup(out_fd) : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The address sanitizer reserves more address space than any cap allows.
    if (c.address_space_mb > 0 && !kUnderAddressSanitizer) {
      rlimit limit{};
      // Megabytes shifted left by 20 give bytes: 8192 becomes 8589934592. Setting both the soft
      // and hard limit keeps the tool from raising it.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(c.address_space_mb) << 20;
      setrlimit(RLIMIT_AS, &limit);
    }
    // 126 marks a setup failure in the child and 127 a failed execv. The test reports either as a
    // wrong exit status.
    if (out_fd < 0 || err_fd < 0 || chdir(work.c_str()) != 0) _exit(126);
    // After the three dup2 calls the originals are closed. Above all, input[1] must be closed: if
    // the tool held a writing end of its own input, it would never see end of file.
    dup2(input[0], STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    close(out_fd);
    close(err_fd);
    // The timer carries across execv, so it limits the tool itself.
    alarm(120);  // a hanging run ends with SIGALRM
    execv(binary, argv.data());
    _exit(127);
  }
  // Closing the reading end here means that once the tool exits, no reader is left. A write then
  // fails with EPIPE instead of blocking.
  close(input[0]);
  // A single write may take only part of the input, so the loop resumes at `written` until
  // everything is sent. It retries on EINTR and stops on any other failure, such as EPIPE after
  // the tool stopped reading.
  size_t written = 0;
  while (written < c.input.size()) {
    ssize_t n = write(input[1], c.input.data() + written, c.input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the tool closed its input
    written += static_cast<size_t>(n);
  }
  // After the last byte, this close is the end of input that the tool reads.
  close(input[1]);
  int wait_status = 0;
  // Retries waitpid on EINTR and stops on success or on any other error.
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Only a normal exit sets status, so a signal leaves -1 and sets `signal` instead.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  // The files are read after the child has exited, so they hold everything it wrote.
  result.out = files::read_text(out_path);
  if (!c.merged) result.err = files::read_text(err_path);
  std::error_code ignored;
  // The error_code overload does not throw, so a failed cleanup neither ends the test nor hides
  // its result.
  fs::remove_all(root, ignored);
  return result;
}

// Value-parameterized fixture with no state of its own. Every instantiation below feeds it one
// table of Case values.
class Sbweigh : public ::testing::TestWithParam<Case> {};

// Runs one case and checks the signal, standard output, exit status and standard error, in that
// order. Standard error is checked either as exact text or, for input errors, as one "sbweigh: "
// line with required and forbidden texts.
TEST_P(Sbweigh, Run) {
  const Case& c = GetParam();
  // An ASSERT here stops the test with one clear message, instead of the ADD_FAILURE inside
  // run_tool followed by a string of mismatches.
  ASSERT_NE(std::getenv("SBWEIGH"), nullptr) << "SBWEIGH names the sbweigh binary (ctest sets it)";
  Result r = run_tool(c);
  // A run killed by the 120-second alarm or by a crash stops here. Every later comparison would
  // only repeat the failure.
  ASSERT_EQ(r.signal, 0) << "the tool ended by signal " << r.signal << "; standard error:\n" << r.err;
  if (c.merged && c.input_error) {
    // What was written before the error, then the error line.
    ASSERT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    // This split is reached only if the ASSERT passed, so r.out is at least c.out.size() long. The
    // remainder, the error line, then goes through the same checks as a separate standard error.
    r.err = r.out.substr(c.out.size());
    r.out.resize(c.out.size());
  }
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status) << "standard error:\n" << r.err;
  std::string err = r.err;
  // An expected err that ends in this marker means: exactly the text before it, then one input
  // error line that is checked like input_error cases.
  const std::string one_line_marker = "<one sbweigh line>";
  bool input_error = c.input_error;
  // The size test comes first because compare with a start past the end would throw
  // std::out_of_range.
  if (!input_error && c.err.size() >= one_line_marker.size() &&
      c.err.compare(c.err.size() - one_line_marker.size(), one_line_marker.size(), one_line_marker) == 0) {
    // The expected text up to the marker, then one input error line.
    std::string head = c.err.substr(0, c.err.size() - one_line_marker.size());
    // Once this holds, err has at least head.size() characters, so the substr below cannot throw.
    ASSERT_EQ(err.substr(0, head.size()), head);
    err = err.substr(head.size());
    input_error = true;
  }
  // For cases that are not input errors, standard error must match exactly, and an empty c.err
  // demands that nothing was written there.
  if (!input_error) {
    EXPECT_EQ(err, c.err);
    return;
  }
  // rfind starting at position 0 can only match at the very start, so this checks that err begins
  // with "sbweigh: ".
  EXPECT_EQ(err.rfind("sbweigh: ", 0), 0u) << err;
  // err.back() on an empty string is undefined, so an empty err stops here first.
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n') << err;
  // The first newline must be the last character, so the line is whole and single.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line:\n" << err;
  // "sbweigh: \n" is 10 characters, so the line must hold at least one character of message.
  EXPECT_GT(err.size(), std::string("sbweigh: \n").size()) << "the line says nothing";
  // Each mentioned text, such as the rejected id or the input's name, must appear somewhere in the
  // line.
  for (const std::string& text : c.mentions)
    EXPECT_NE(err.find(text), std::string::npos) << "no " << text << ": " << err;
  // Each omitted text must be absent, which proves the tool reported only its first failed test.
  for (const std::string& text : c.omits) EXPECT_EQ(err.find(text), std::string::npos) << "has " << text << ": " << err;
}

// A front end that sends one line, waits for its answer, then sends the next:
// every answer must be out before the tool reads further than its line (and,
// after data on standard input, than the data and the rest of its line).
class Conversation {
 public:
  // Starts the tool with only "-interactive" and sends both of its output streams into one pipe,
  // so answers and messages arrive in the order they were written. If SBWEIGH is unset or a pipe
  // fails, pid_ stays -1 and started() reports false.
  Conversation() {
    const char* binary = std::getenv("SBWEIGH");
    if (binary == nullptr) return;
    int to_tool[2], from_tool[2];
    if (pipe(to_tool) != 0 || pipe(from_tool) != 0) return;
    // Ignored in the test process, so a send after the tool has exited returns an error instead of
    // killing the test.
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ == 0) {
      // Restored before execl, because an ignored signal disposition would carry into the tool.
      signal(SIGPIPE, SIG_DFL);
      // The same writing end serves as both standard output and standard error, which puts usage
      // text and answers into one ordered stream.
      dup2(to_tool[0], STDIN_FILENO);
      dup2(from_tool[1], STDOUT_FILENO);
      dup2(from_tool[1], STDERR_FILENO);
      // All four original descriptors are closed in the child. A leftover to_tool[1] would keep
      // the tool from ever seeing end of input after finish.
      close(to_tool[0]);
      close(to_tool[1]);
      close(from_tool[0]);
      close(from_tool[1]);
      alarm(120);
      execl(binary, binary, "-interactive", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent keeps only its own ends. An open from_tool[1] here would keep receive from seeing
    // end of file after the tool exits.
    close(to_tool[0]);
    close(from_tool[1]);
    to_tool_ = to_tool[1];
    from_tool_ = from_tool[0];
  }
  // Reaps the child if finish was not called. Closing the input first lets the tool end on its own
  // before waitpid.
  ~Conversation() {
    if (to_tool_ >= 0) close(to_tool_);
    if (from_tool_ >= 0) close(from_tool_);
    if (pid_ > 0) finish();
  }

  bool started() const { return pid_ > 0; }

  // Loops over partial writes and retries on EINTR. On any other failure it returns silently,
  // leaving the following receive comparison to report the problem.
  void send(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
      ssize_t n = write(to_tool_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<size_t>(n);
    }
  }

  // Everything the tool writes until `expected_size` bytes came or it has
  // been quiet for the timeout.
  std::string receive(size_t expected_size, int timeout_ms = 20000) {
    // A single read may bring more than expected_size bytes. Those are kept, so extra output shows
    // up as a mismatch.
    std::string text;
    while (text.size() < expected_size) {
      pollfd ready{from_tool_, POLLIN, 0};
      // The timeout applies to each wait for new bytes. Zero means the tool stayed quiet and a
      // negative value is an error; both end the loop with what has arrived so far.
      if (poll(&ready, 1, timeout_ms) <= 0) break;
      char buffer[4096];
      ssize_t n = read(from_tool_, buffer, sizeof buffer);
      // A read of 0 means every writing end is closed, that is, the tool has exited.
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  // Ends the input and returns the exit status (-1 after a signal).
  int finish() {
    // Closing the input is what makes the tool's interactive loop reach end of file and exit.
    if (to_tool_ >= 0) close(to_tool_);
    to_tool_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Resetting pid_ keeps the destructor from waiting a second time.
    pid_ = -1;
    // Returns the exit code after a normal exit and -1 after a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // -1 means no child is running, or it has already been reaped by finish.
  pid_t pid_ = -1;
  // -1 once closed, so finish and the destructor never close it twice.
  int to_tool_ = -1;
  // Stays open after finish, so receive can still drain whatever the tool wrote before it exited.
  int from_tool_ = -1;
};

// Talks to one interactive tool process line by line and waits for each answer before sending
// more. A tool that buffers its output or reads ahead would stall one of these receives until the
// timeout.
TEST(Conversation, EachAnswerComesBeforeTheNextLineIsSent) {
  ASSERT_NE(std::getenv("SBWEIGH"), nullptr) << "SBWEIGH names the sbweigh binary (ctest sets it)";
  Conversation tool;
  ASSERT_TRUE(tool.started());
  tool.send("-read_module_graph_info -\n");
  // The module data arrives on its own line, and the command after it shares the line where the
  // data ends.
  tool.send(kIteFlat + " -find_num_super_blocks\n");
  // 3 is kIte's super block count, which must arrive before anything more is sent.
  EXPECT_EQ(tool.receive(2), "3\n");
  tool.send("-dump_super_blocks_info\n");
  EXPECT_EQ(tool.receive(kIteInfo.size()), kIteInfo);
  // Coverage data follows its command on the next line. Its expected weights match kIteThen's,
  // since it is the same numbers written on one line.
  tool.send("-read_module_coverage_info -\n1 1 4 2 1 1 0 1 1 0\n");
  tool.send("-dump_super_blocks_weights\n");
  EXPECT_EQ(tool.receive(kIteThenWeights.size()), kIteThenWeights);
  // Data arriving in pieces, a number cut in two.
  tool.send("-read_module_graph_info -\n2");
  // Pauses 50 ms between pieces so they are likely to reach the tool in separate reads.
  usleep(50000);
  tool.send("2 1 0 3");
  usleep(50000);
  tool.send(" 1 2 1 1 0 0 1 1 2 0 -find_num_super_blocks\n");
  // 5 is kIte's three super blocks plus the new module's two.
  EXPECT_EQ(tool.receive(2), "5\n");
  // Module 22 can be found only if both pieces were read as one number. The expected 3 matches
  // LoopBlockPairWeight's answer for the same ids.
  tool.send("-find_block_pair_weight 22 0 0 2\n");
  EXPECT_EQ(tool.receive(2), "3\n");
  tool.send("-help\n");
  // The usage text comes through the same pipe, since standard error shares it.
  EXPECT_EQ(tool.receive(kUsage.size()), kUsage);
  // Closing the input must end the session with status 0.
  EXPECT_EQ(tool.finish(), 0);
  // The tool has exited, so read returns end of file at once and anything written after the end of
  // input would appear here.
  EXPECT_EQ(tool.receive(1, 100), "") << "nothing after the end of input";
}

// Counts announced without the data behind them: the reader must meet the
// end of its input before it builds anything, within a capped address space.
std::vector<Case> bound_cases() {
  // Both runs cap the address space at 8192 MB. Announcing 100000000 blocks must then fail as an
  // input error at the end of the data, not as an allocation failure or a signal. Under the
  // address sanitizer no cap is set, and only the error line is checked.
  return {
      // Six numbers announce 100,000,000 blocks (the limit) and then end;
      // building them first would take about 23 GB.
      {.name = "TruncatedInputAtTheBlockLimit",
       .input = "1 1 0 100000000 0 0",
       .status = 1,
       .input_error = true,
       .address_space_mb = 8192},
      {.name = "TruncatedCoverageAtTheBlockLimit",
       .args = {"-read_module_graph_info", "g", "-read_module_coverage_info", "-"},
       .files = {{"g", "1 1 0 1 0 0 0"}},
       .input = "1 1 100000000 0 1 1",
       .status = 1,
       .input_error = true,
       .address_space_mb = 8192},
  };
}

// Test names come from Case::name, so a failing case reads like
// "CommandLine/Sbweigh.Run/DumpGraph".
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Each table is built once when its instantiation registers. Its name becomes the prefix that
// keeps equal case names, such as LastLineWithoutNewline, apart across tables.
INSTANTIATE_TEST_SUITE_P(CommandLine, Sbweigh, ::testing::ValuesIn(command_line_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(ArgumentErrors, Sbweigh, ::testing::ValuesIn(argument_error_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(InputErrors, Sbweigh, ::testing::ValuesIn(input_error_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Interactive, Sbweigh, ::testing::ValuesIn(interactive_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Bounds, Sbweigh, ::testing::ValuesIn(bound_cases()), case_name);

}  // namespace
