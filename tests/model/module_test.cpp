// Modules, the function reader's rejections of bad graph info, and the
// registry kept by the graph info reader.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestSupport.h"
#include "weights/Tool.h"

namespace {

// Two calls with id 0 return two distinct Functions, yet functions keeps one entry and
// find_function(0) returns the first, so a repeated id neither replaces nor joins the listed one;
// an id never created, such as 1, gives nullptr.
TEST(Module, CreateFunctionKeepsTheFirstOfAnId) {
  Module module(1);
  Function* pFirst = module.create_function(0);
  Function* pSecond = module.create_function(0);
  ASSERT_NE(pFirst, nullptr);
  ASSERT_NE(pSecond, nullptr);
  EXPECT_NE(pFirst, pSecond) << "a new Function is returned all the same";
  EXPECT_EQ(module.functions.size(), 1);
  EXPECT_EQ(module.find_function(0), pFirst);
  EXPECT_EQ(module.find_function(1), nullptr);
  delete pSecond;  // not listed, so not the module's
}

// Module-level queries take a function id first and forward to that function: queries naming
// functions 0 and 1 succeed, while any query naming function 2 fails with InputError.
TEST(Module, ForwardedQueriesNeedTheFunction) {
  ModuleBuilder builder(6);
  ASSERT_NE(builder.add(records::kIfThenElse), nullptr);
  ASSERT_NE(builder.add(records::kLoopDecision), nullptr);
  // Starting at -1 shows the call really wrote the weight, since both expected weights are
  // positive.
  int32_t weight = -1;
  ASSERT_TRUE(builder.module.find_block_pair_weight(1, 0, 2, weight).is_ok());
  EXPECT_EQ(weight, 3);
  ASSERT_TRUE(builder.module.find_block_decision_pair_weight(0, 1, 5, weight).is_ok());
  EXPECT_EQ(weight, 6);
  List<SuperBlock> ancestors;
  ASSERT_TRUE(builder.module.find_super_block_ancestors(1, 1, ancestors).is_ok());
  EXPECT_EQ(ancestors.size(), 2);

  // A missing function is reported through the Status kind of each forwarding query.
  EXPECT_EQ(builder.module.find_block_pair_weight(2, 0, 1, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(builder.module.find_block_decision_pair_weight(2, 0, 4, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(builder.module.find_super_block_ancestors(2, 0, ancestors).kind(), Status::Kind::InputError);
  // count_super_blocks takes no function id and answers for the module as a whole, here 5.
  EXPECT_EQ(builder.module.count_super_blocks(), 5);
}

// Coverage set in two different functions, a block of the first and a decision of the second, must
// both read 0 after one reset_coverage call on the module.
TEST(Module, ResetClearsEveryFunction) {
  ModuleBuilder builder(6);
  Function* pFirst = builder.add(records::kIfThenElse);
  Function* pSecond = builder.add(records::kLoopDecision);
  ASSERT_TRUE(pFirst && pSecond);
  pFirst->set_block_covered(0);
  ASSERT_TRUE(pSecond->set_decision_covered(3).is_ok());
  builder.module.reset_coverage();
  EXPECT_EQ(pFirst->find_block(0)->covered, 0);
  EXPECT_EQ(pSecond->find_decision(3)->covered, 0);
}

// ------------------------------------------------------------ rejected records

struct RejectCase {
  // Used as the generated test name, so each must be unique and use only letters, digits and
  // underscores.
  const char* name;
  // Record text in the function reader's format.
  const char* record;
  // Selects the format that starts with a name and four extent numbers and gives every block and
  // decision four position numbers, each decision also a label.
  bool with_positions;
};

// Without positions a record is: block count, decision count, edge count, then source, target and
// ignored flag per decision, source and target per edge, an ignored count and that many block ids.
// Decisions take ids after the blocks, so in DecisionTargetIsDecisionId id 2 is the first
// decision, not a block. IgnoredCountWrapsTo1 uses 4294967297, which is 2^32 + 1 and would become
// 1 if cut to 32 bits, making the record valid. In CycleEntryOneLeaf, B0 and B1 form a cycle that
// leads to B2, so no block lacks predecessors.
const RejectCase kRejectCases[] = {
    // The input ends early.
    {"EmptyRecord", "", false},
    {"EndsInCounts", "2 1", false},
    {"EndsInDecision", "2 1 0  0 1", false},
    {"EndsInEdge", "2 0 1  0", false},
    {"EndsInIgnoredList", "2 0 1  0 1  2 0", false},
    {"EndsBeforeIgnoredCount", "2 0 1  0 1", false},
    {"EndsInBlockPositions", "f 1 2 3 4  2 0 0  1 1 1 1  2 2", true},
    {"EndsBeforeLabel", "f 1 2 3 4  2 1 0  1 1 1 1  2 2 2 2  0 1 0 3 3 3 3", true},
    {"NoName", "", true},
    // Not an optionally signed decimal integer.
    {"WordForBlockCount", "x 0 0 0", false},
    {"DecimalPoint", "1.5 0 0 0", false},
    {"HexNumber", "0x1 0 0 0", false},
    {"SignAlone", "1 0 0 -", false},
    {"TwoSigns", "1 0 0 +-1", false},
    {"DoubleMinus", "1 0 0 --1", false},
    {"TrailingLetter", "2 1 0  0 1 0z  0", false},
    {"WordForPosition", "f 1 2 x 4  1 0 0  1 1 1 1  0", true},
    // Outside the signed 32-bit range.
    {"BlockCountTooLarge", "2147483648 0 0 0", false},
    {"BlockCountTooSmall", "-2147483649 0 0 0", false},
    {"IgnoredCountWrapsTo1", "1 0 0 4294967297 0", false},
    {"HugeIgnoredId", "1 0 0 1 99999999999999999999", false},
    // Block ids that name no block.
    {"DecisionSourceUnknown", "2 1 0  2 1 0  0", false},
    {"DecisionTargetUnknown", "2 1 0  0 2 0  0", false},
    {"DecisionSourceNegative", "2 1 0  -1 1 0  0", false},
    {"DecisionTargetIsDecisionId", "2 2 0  0 1 0  0 2 0  0", false},
    {"EdgeSourceUnknown", "2 0 1  5 1  0", false},
    {"EdgeTargetUnknown", "2 0 1  0 5  0", false},
    {"IgnoredUnknown", "2 0 1  0 1  1 2", false},
    {"IgnoredNegative", "2 0 1  0 1  1 -1", false},
    {"NegativeBlockCountWithDecisions", "-1 1 0  0 0 0  0", false},
    // Flow graphs the repair cannot bring to one entry and one exit.
    {"NoBlocks", "0 0 0  0", false},
    {"NegativeBlockCount", "-3 0 0  0", false},
    {"SelfEdgeOnly", "1 0 1  0 0  0", false},
    {"DecisionLoopOnly", "1 1 0  0 0 0  0", false},
    {"OneCycle", "2 0 2  0 1  1 0  0", false},
    {"TwoCyclesNothingEnters", "4 0 4  0 1  1 0  2 3  3 2  0", false},              // no root for the entry
    {"TwoCyclesNothingLeaves", "5 0 6  0 1  1 2  2 1  0 3  3 4  4 3  0", false},    // no leaf for the exit
    {"RootEdgeThenNoLeaf", "5 0 5  0 1  1 2  2 1  3 4  4 3  0", false},             // entry B0 exists, no exit
    {"CycleEntryOneLeaf", "3 0 3  0 1  1 0  1 2  0", false},                        // nothing to add, still no root
    {"CycleEntryTwoLeaves", "4 0 4  0 1  1 0  1 2  0 3  0", false},                 // a leaf edge, still no root
    {"TwoRootPartsOneCycleLeaf", "5 0 6  0 1  1 2  2 1  3 4  4 3  4 1  0", false},  // a root edge, still no leaf
};

// Needs no state; each parameter is one RejectCase.
class RejectedRecords : public ::testing::TestWithParam<RejectCase> {};

// Every case must fail as an input error and carry some message; the wording is not pinned here.
TEST_P(RejectedRecords, AreInputErrors) {
  const RejectCase& c = GetParam();
  Status status = read_record(c.record, c.with_positions);
  EXPECT_EQ(status.kind(), Status::Kind::InputError);
  EXPECT_FALSE(status.message().empty());
}

// The name generator reuses RejectCase::name, so each case reports under its own name.
INSTANTIATE_TEST_SUITE_P(Records, RejectedRecords, ::testing::ValuesIn(kRejectCases),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// Each passes: a chain B0->B1; a cycle B1,B2 between B0 and B3; a separate cycle B2,B3 beside the
// chain B0->B1, joined by the repair; three unconnected blocks; and one block listed three times
// as ignored, so repeated ignored ids are accepted.
TEST(RejectedRecords, RepairableNeighboursAreAccepted) {
  // Close relatives of the rejected graphs that the repair does fix.
  for (const char* record :
       {"2 0 1  0 1  0", "4 0 4  0 1  1 2  2 1  2 3  0", "4 0 3  0 1  2 3  3 2  0", "3 0 0  0", "1 0 0  3 0 0 0"}) {
    Status status = read_record(record);
    EXPECT_TRUE(status.is_ok()) << record << ": " << status.message();
  }
}

// Tab, carriage return, line feed, vertical tab and form feed all separate tokens, a leading plus
// or minus is taken, -0 reads as 0, and text after the last field is left unread.
TEST(RejectedRecords, SignedNumbersAndEveryWhiteSpace) {
  EXPECT_TRUE(read_record("+2\t+1\r\n-0\v0 +1\f0  +0").is_ok());
  EXPECT_TRUE(read_record("1 0 0 1 0 trailing words stay unread").is_ok());
}

// The third argument caps blocks plus decisions: the first record has 2 + 2 = 4, accepted at 4 and
// refused at 3, and four blocks alone are also refused at 3.
TEST(RejectedRecords, AttributeLimitCountsBlocksPlusDecisions) {
  const char* record = "2 2 0  0 1 0  0 1 0  0";
  EXPECT_TRUE(read_record(record, false, 4).is_ok());
  EXPECT_EQ(read_record(record, false, 3).kind(), Status::Kind::InputError);
  EXPECT_EQ(read_record("4 0 3  0 1  1 2  2 3  0", false, 3).kind(), Status::Kind::InputError);
  // Counts far above the real limit are refused before anything is made.
  EXPECT_EQ(read_record("100000001 0 0").kind(), Status::Kind::InputError);
  // 50000000 + 50000001 gives the same total, 100000001, as the record above, so the check applies
  // to the sum and not to each count alone.
  EXPECT_EQ(read_record("50000000 50000001 0").kind(), Status::Kind::InputError);
  // Each count fits 32 bits but their sum does not, so the total must be checked without wrapping.
  EXPECT_EQ(read_record("2147483647 2147483647 0").kind(), Status::Kind::InputError);
}

// A 3000-character name and a 1500-character label must come back unchanged, so words are not cut
// at any buffer length.
TEST(RejectedRecords, LongWordsAreReadWhole) {
  std::string name(3000, 'n');
  std::string label(1500, 'l');
  ModuleBuilder builder;
  // Two blocks and one decision, id 2, from B0 to B1 with positions 3 3 3 3 and the long label;
  // the final 0 is the ignored count.
  Function* pFunction = builder.add(name + " 1 1 2 2  2 1 0  1 1 1 1  2 2 2 2  0 1 0 3 3 3 3 " + label + "  0", true);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(std::string(pFunction->name), name);
  ASSERT_NE(pFunction->find_decision(2), nullptr);
  EXPECT_EQ(std::string(pFunction->find_decision(2)->label), label);
}

// ------------------------------------------------------------ the registry

class Registry : public ::testing::Test {
 protected:
  // Naming the source graph makes every message start with graph: followed by a line number.
  Status read(const std::string& text) {
    InputSource in(text, "graph");
    return tool.read_module_graph_info(in);
  }
  // Walks the registry list from its head in stored order; each id is followed by a space, hence
  // the trailing space in expected strings.
  std::string registered_ids() const {
    std::string ids;
    for (ListNode<Module>* p = tool.registered_modules().head; p != nullptr; p = p->next) {
      ids += std::to_string(p->item->id) + " ";
    }
    return ids;
  }

  // Standard input is empty, and out and err are checked to stay empty. These three are declared
  // before tool because members are built in declaration order and tool is built from them.
  InputSource standard_input{std::string_view(), "standard input"};
  OutStream out;
  OutStream err;
  Tool tool{standard_input, out, err};
};

// The header is module id, function count and a third value that is 0 in every record here without
// names and positions. A module fails as a whole: the second read has a valid first function, yet
// module 3 appears only after the fully valid read, and nothing is written to out or err.
TEST_F(Registry, BrokenModulesAreNeverRegistered) {
  EXPECT_EQ(read("3 1 0  2 1 0  0 7 0  0").kind(), Status::Kind::InputError);
  EXPECT_EQ(read("3 2 0  1 0 0 0  2 0 2 0 1 1 0 0").kind(), Status::Kind::InputError)
      << "the second function has no entry";
  EXPECT_EQ(read("3 1 0  1 0 0").kind(), Status::Kind::InputError);
  EXPECT_EQ(tool.find_module(3), nullptr);
  EXPECT_EQ(registered_ids(), "");
  ASSERT_TRUE(read("3 1 0  1 0 0 0").is_ok());
  EXPECT_EQ(registered_ids(), "3 ");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

// Module 3 is read twice; the second copy, with two functions, is not kept, so find_module(3)
// still has one function. Ids stay in reading order, 3 1 2, not sorted, and a function count of -4
// registers module 2 with no functions.
TEST_F(Registry, FirstModuleOfAnIdStaysInReadingOrder) {
  ASSERT_TRUE(read("3 1 0  1 0 0 0").is_ok());
  ASSERT_TRUE(read("1 0 0").is_ok());
  ASSERT_TRUE(read("3 2 0  1 0 0 0  1 0 0 0").is_ok());
  ASSERT_TRUE(read("2 -4 0").is_ok());
  EXPECT_EQ(registered_ids(), "3 1 2 ");
  ASSERT_NE(tool.find_module(3), nullptr);
  EXPECT_EQ(tool.find_module(3)->functions.size(), 1);
  EXPECT_EQ(tool.find_module(2)->functions.size(), 0);
}

// The message of a value that cannot be taken names the record, its index and
// the field, and the line of the token read last: numbers are read a group at
// a time (a position, a decision, an edge) and in runs (coverage values), so
// every place in a group and a run that crosses the reader's chunks is here.
TEST_F(Registry, ReadingMessagesNameTheValueAndItsLine) {
  // Three blocks, decisions 0->1 and 0->2, edge 1->2.
  const std::string kGraph = "1 1 0\n3 2 1\n0 1 0\n0 2 0\n1 2\n0\n";
  const std::string kPositions = "1 1 1\nf 1 1 9 2\n3 2 1\n1 1 1 1\n2 2 2 2\n3 3 3 3\n";
  // Two blocks and 1100 decisions 0->1: a run of decision values longer than a chunk.
  std::string many_decisions = "1 1 0\n2 1100 0\n";
  // Each line is one decision from B0 to B1, not ignored; with two blocks the decisions get ids 2
  // to 1101.
  for (int i = 0; i < 1100; ++i) many_decisions += "0 1 0\n";
  many_decisions += "0\n";
  // values(3, 1, "y") gives "1 \ny 1 ": only the bad token moves to a new line, so the expected
  // line number shows the reader counted lines across the whole run.
  auto values = [](int count, int bad_at, const std::string& bad) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == bad_at ? "\n" + bad : std::string("1")) + " ";
    return text;
  };
  struct Case {
    const char* name;
    std::string graph;
    std::string coverage;  // none when empty
    // Full expected text: source name and line, module and function, then the item with its id and
    // field.
    std::string message;
  };
  const Case cases[] = {
      {"block position, third field", "1 1 1\nf 1 1 9 2\n2 0 1\n1 1 1 1\n2 2 x 2\n", "",
       "graph:5: module 1, function 0: block 1 end line: `x' is not an integer"},
      {"block position cut short", "1 1 1\nf 1 1 9 2\n2 1 1\n1 1 1 1\n2 2 2\n", "",
       "graph:6: module 1, function 0: block 1 end column: the input ends early"},
      {"decision, its ignored flag", "1 1 0\n3 3 2\n0 1 0\n0 2 0\n1 2 yes\n", "",
       "graph:5: module 1, function 0: decision 5 ignored flag: `yes' is not an integer"},
      {"decision target checked after its flag", "1 1 0\n3 2 0\n0 1 0\n0 4\n1\n", "",
       "graph:5: module 1, function 0: decision 4: target block 4 is not a block of the function"},
      {"decision with positions, its target", kPositions + "0 1 0 4 4 4 4 yes\n0 7\n0 5 5 5 5 no\n", "",
       "graph:9: module 1, function 0: decision 4: target block 7 is not a block of the function"},
      {"decision with positions, its extent", kPositions + "0 1 0 4 4 4 4 yes\n0 2 0 5 5\n", "",
       "graph:9: module 1, function 0: decision 4 end line: the input ends early"},
      {"decision with positions, its label", kPositions + "0 1 0 4 4 4 4 yes\n0 2 0 5 5 5 5\n", "",
       "graph:9: module 1, function 0: decision 4 label: the input ends early"},
      {"edge, its target", "1 1 0\n3 0 3\n0 1\n1 2\n2 0.5\n0\n", "",
       "graph:5: module 1, function 0: edge 2 target block: `0.5' is not an integer"},
      {"edge source checked after its target", "1 1 0\n3 0 3\n0 1\n1 2\n3\n2\n0\n", "",
       "graph:6: module 1, function 0: edge 2: source block 3 is not a block of the function"},
      {"ignored block", "1 1 0\n3 2 1\n0 1 0\n0 2 0\n1 2\n2 1 9\n", "",
       "graph:6: module 1, function 0: ignored block 9 is not a block of the function"},
      {"block value", kGraph, "1 1\n3 2\n1 0\n+ 0 0\n",
       "coverage:4: coverage of module 1, function 0: block 2 value: `+' is not an integer"},
      {"decision value", kGraph, "1 1\n3 2\n1 0 2\n1 x\n",
       "coverage:4: coverage of module 1, function 0: decision 4 value: `x' is not an integer"},
      {"decision value out of range", kGraph, "1 1\n3 2\n1 0 1\n1 2147483648\n",
       "coverage:4: coverage of module 1, function 0: decision 4 value: `2147483648' is outside the 32-bit "
       "integer range"},
      {"decision values end", kGraph, "1 1\n3 2\n1 0 2\n1\n",
       "coverage:5: coverage of module 1, function 0: decision 4 value: the input ends early"},
      {"one value too many", kGraph, "1 1\n3 3\n1 0 2\n1 0\n1\n",
       "coverage:5: coverage of module 1, function 0: decision 5 is not a decision of the function"},
      {"a block's id as a decision", kGraph, "1 1\n2 3\n0 0 0 0\n",
       "coverage:3: coverage of module 1, function 0: decision 2 is not a decision of the function"},
      {"negative block count", kGraph, "1 1\n-1 2\n0 0\n",
       "coverage:3: coverage of module 1, function 0: decision -1 is not a decision of the function"},
      {"block values past a chunk", kGraph, "1 1\n1100 0\n" + values(1100, 1030, "y"),
       "coverage:4: coverage of module 1, function 0: block 1030 value: `y' is not an integer"},
      {"decision values past a chunk", many_decisions, "1 1\n2 1100\n0 0\n" + values(1100, 1030, "z"),
       "coverage:5: coverage of module 1, function 0: decision 1032 value: `z' is not an integer"},
  };
  // A new Tool per case keeps modules registered by earlier cases out of the next one; out and err
  // are shared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tool reader{standard_input, out, err};
    InputSource graph(c.graph, "graph");
    Status status = reader.read_module_graph_info(graph);
    // Coverage cases need the graph to read cleanly first, so the coverage error is the one
    // compared.
    if (!c.coverage.empty()) {
      ASSERT_TRUE(status.is_ok()) << status.message();
      InputSource coverage(c.coverage, "coverage");
      status = reader.read_module_coverage_info(coverage);
    }
    EXPECT_EQ(status.kind(), Status::Kind::InputError);
    EXPECT_EQ(status.message(), c.message);
  }
}

}  // namespace
