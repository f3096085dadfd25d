// Modules, the function reader's rejections of bad graph info, and the
// registry kept by the graph info reader.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestSupport.h"
#include "weights/Tool.h"

namespace {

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

TEST(Module, ForwardedQueriesNeedTheFunction) {
  ModuleBuilder builder(6);
  ASSERT_NE(builder.add(records::kIfThenElse), nullptr);
  ASSERT_NE(builder.add(records::kLoopDecision), nullptr);
  int32_t weight = -1;
  ASSERT_TRUE(builder.module.find_block_pair_weight(1, 0, 2, weight).is_ok());
  EXPECT_EQ(weight, 3);
  ASSERT_TRUE(builder.module.find_block_decision_pair_weight(0, 1, 5, weight).is_ok());
  EXPECT_EQ(weight, 6);
  List<SuperBlock> ancestors;
  ASSERT_TRUE(builder.module.find_super_block_ancestors(1, 1, ancestors).is_ok());
  EXPECT_EQ(ancestors.size(), 2);

  EXPECT_EQ(builder.module.find_block_pair_weight(2, 0, 1, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(builder.module.find_block_decision_pair_weight(2, 0, 4, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(builder.module.find_super_block_ancestors(2, 0, ancestors).kind(), Status::Kind::InputError);
  EXPECT_EQ(builder.module.count_super_blocks(), 5);
}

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
  const char* name;
  const char* record;
  bool with_positions;
};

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

class RejectedRecords : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedRecords, AreInputErrors) {
  const RejectCase& c = GetParam();
  Status status = read_record(c.record, c.with_positions);
  EXPECT_EQ(status.kind(), Status::Kind::InputError);
  EXPECT_FALSE(status.message().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, RejectedRecords, ::testing::ValuesIn(kRejectCases),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(RejectedRecords, RepairableNeighboursAreAccepted) {
  // Close relatives of the rejected graphs that the repair does fix.
  for (const char* record :
       {"2 0 1  0 1  0", "4 0 4  0 1  1 2  2 1  2 3  0", "4 0 3  0 1  2 3  3 2  0", "3 0 0  0", "1 0 0  3 0 0 0"}) {
    Status status = read_record(record);
    EXPECT_TRUE(status.is_ok()) << record << ": " << status.message();
  }
}

TEST(RejectedRecords, SignedNumbersAndEveryWhiteSpace) {
  EXPECT_TRUE(read_record("+2\t+1\r\n-0\v0 +1\f0  +0").is_ok());
  EXPECT_TRUE(read_record("1 0 0 1 0 trailing words stay unread").is_ok());
}

TEST(RejectedRecords, AttributeLimitCountsBlocksPlusDecisions) {
  const char* record = "2 2 0  0 1 0  0 1 0  0";
  EXPECT_TRUE(read_record(record, false, 4).is_ok());
  EXPECT_EQ(read_record(record, false, 3).kind(), Status::Kind::InputError);
  EXPECT_EQ(read_record("4 0 3  0 1  1 2  2 3  0", false, 3).kind(), Status::Kind::InputError);
  // Counts far above the real limit are refused before anything is made.
  EXPECT_EQ(read_record("100000001 0 0").kind(), Status::Kind::InputError);
  EXPECT_EQ(read_record("50000000 50000001 0").kind(), Status::Kind::InputError);
  EXPECT_EQ(read_record("2147483647 2147483647 0").kind(), Status::Kind::InputError);
}

TEST(RejectedRecords, LongWordsAreReadWhole) {
  std::string name(3000, 'n');
  std::string label(1500, 'l');
  ModuleBuilder builder;
  Function* pFunction = builder.add(name + " 1 1 2 2  2 1 0  1 1 1 1  2 2 2 2  0 1 0 3 3 3 3 " + label + "  0", true);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(std::string(pFunction->name), name);
  ASSERT_NE(pFunction->find_decision(2), nullptr);
  EXPECT_EQ(std::string(pFunction->find_decision(2)->label), label);
}

// ------------------------------------------------------------ the registry

class Registry : public ::testing::Test {
 protected:
  Status read(const std::string& text) {
    InputSource in(text, "graph");
    return tool.read_module_graph_info(in);
  }
  std::string registered_ids() const {
    std::string ids;
    for (ListNode<Module>* p = tool.registered_modules().head; p != nullptr; p = p->next) {
      ids += std::to_string(p->item->id) + " ";
    }
    return ids;
  }

  InputSource standard_input{std::string_view(), "standard input"};
  OutStream out;
  OutStream err;
  Tool tool{standard_input, out, err};
};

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

}  // namespace
