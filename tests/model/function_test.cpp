// Super blocks, coverage marks and the three weights of a Function, on small
// flow graphs whose dominators can be worked out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// ------------------------------------------------------------ super blocks

struct SuperBlockCase {
  const char* name;
  const char* record;
  const char* info;     // print_super_blocks_info
  const char* weights;  // weights with nothing covered
};

const SuperBlockCase kSuperBlockCases[] = {
    {"OneBlock", records::kOneBlock, "{{0 B0 } } ", "{{0 1} } "},
    // Each block pre-dominates the next and post-dominates the previous.
    {"StraightLine", records::kStraightLine, "{{0 B0 B1 B2 } } ", "{{0 3} } "},
    {"IfThenElse", records::kIfThenElse, "{{0 B0 B3 } {1 B1 D4 } {2 B2 D5 } } ", "{{0 2} {1 4} {2 4} } "},
    {"LoopDecision", records::kLoopDecision, "{{0 B0 B1 B2 } {1 D3 } } ", "{{0 3} {1 4} } "},
    // Two if-then-else diamonds one after the other: B0, B3 and B6 run together.
    {"TwoDiamonds", "7 4 4  0 1 0  0 2 0  3 4 0  3 5 0  1 3  2 3  4 6  5 6  0",
     "{{0 B0 B3 B6 } {1 B1 D7 } {2 B2 D8 } {3 B4 D9 } {4 B5 D10 } } ", "{{0 3} {1 5} {2 5} {3 5} {4 5} } "},
    // Two decisions between the same blocks are two nodes with their own edges.
    {"TwoDecisionsSameBlocks", "2 2 0  0 1 0  0 1 0  0", "{{0 B0 B1 } {1 D2 } {2 D3 } } ", "{{0 2} {1 3} {2 3} } "},
    // Repaired: B0 and B1 both lack predecessors; the entry B0 gets an edge to B1.
    {"RepairedTwoRoots", "3 0 2  0 2  1 2  0", "{{0 B0 B2 } {1 B1 } } ", "{{0 2} {1 3} } "},
    // Repaired: B1 and B2 both lack successors; B2 gets an edge to the exit B1.
    {"RepairedTwoLeaves", "3 0 2  0 1  0 2  0", "{{0 B0 B1 } {1 B2 } } ", "{{0 2} {1 3} } "},
    // Repaired: the loop B2 <-> B3 is entered from B0 and left to B1.
    {"RepairedUnreachableLoop", "4 0 3  0 1  2 3  3 2  0", "{{0 B0 B1 } {1 B2 } {2 B3 } } ", "{{0 2} {1 3} {2 4} } "},
    // D4 (ignore flag 5) and B1 (ignored list) leave super block 1 with no
    // listed member and add nothing to any weight.
    {"IgnoredMembers", "4 2 2  0 1 5  0 2 0  1 3  2 3  1 1", "{{0 B0 B3 } {1 } {2 B2 D5 } } ", "{{0 2} {1 2} {2 4} } "},
};

class SuperBlocks : public ::testing::TestWithParam<SuperBlockCase> {};

TEST_P(SuperBlocks, InfoAndUncoveredWeights) {
  const SuperBlockCase& c = GetParam();
  ModuleBuilder builder;
  Function* pFunction = builder.add(c.record);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(info_of(*pFunction), c.info);
  EXPECT_EQ(weights_of(*pFunction), c.weights);
  // Every attribute of the flow graph belongs to exactly one super block.
  int32_t members = 0;
  for (SuperBlock* pSuperBlock : pFunction->super_block_table.items_in_order()) {
    for (ListNode<Attribute>* p = pSuperBlock->items.head; p != nullptr; p = p->next) {
      EXPECT_EQ(p->item->get_partition_handle(), pSuperBlock);
      ++members;
    }
  }
  EXPECT_EQ(members, pFunction->block_table.size() + pFunction->decision_table.size());
}

INSTANTIATE_TEST_SUITE_P(Graphs, SuperBlocks, ::testing::ValuesIn(kSuperBlockCases),
                         [](const ::testing::TestParamInfo<SuperBlockCase>& info) { return info.param.name; });

TEST(SuperBlocks, StoredWeightsAreZeroUntilComputed) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(stored_weights_of(*pFunction), "{{0 0} {1 0} {2 0} } ");
}

TEST(SuperBlocks, WeightsOfALargeFunctionInTableOrder) {
  // 400 diamonds one after the other: the joins are super block 0 (weight
  // 401), each arm with its decision one more (weight 403). The dump runs
  // past the stream's first buffers: every item whole, in table order.
  const int k = 400;
  std::string record;
  auto add = [&record](std::initializer_list<int> numbers) {
    for (int number : numbers) record.append(std::to_string(number)).append(" ");
  };
  add({3 * k + 1, 2 * k, 2 * k});
  for (int i = 0; i < k; ++i) add({3 * i, 3 * i + 1, 0, 3 * i, 3 * i + 2, 0});
  for (int i = 0; i < k; ++i) add({3 * i + 1, 3 * i + 3, 3 * i + 2, 3 * i + 3});
  add({0});
  ModuleBuilder builder;
  Function* pFunction = builder.add(record.c_str());
  ASSERT_NE(pFunction, nullptr);
  std::string expected = "{";
  for (SuperBlock* pSuperBlock : pFunction->super_block_table.items_in_order()) {
    const int id = pSuperBlock->id;
    expected.append("{").append(std::to_string(id)).append(" ");
    expected.append(std::to_string(id == 0 ? k + 1 : k + 3)).append("} ");
  }
  expected += "} ";
  EXPECT_EQ(pFunction->super_block_table.size(), 2 * k + 1);
  EXPECT_EQ(weights_of(*pFunction), expected);
}

TEST(SuperBlocks, IfThenElseDominatorGraphEdgesAndLeaves) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  const auto& graph = pFunction->super_block_dominator_graph;
  ASSERT_EQ(graph.num_nodes(), 3);
  GraphNode<SuperBlock>* pZero = graph.find_node_by_key(0);
  ASSERT_NE(pZero, nullptr);
  std::vector<int32_t> successors;
  for (auto* p = pZero->successors.head; p != nullptr; p = p->next) successors.push_back(p->item->key);
  EXPECT_EQ(successors, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(graph.find_node_by_key(1)->successors.size(), 0);
  EXPECT_EQ(graph.find_node_by_key(2)->successors.size(), 0);
  EXPECT_EQ(pZero->predecessors.size(), 0);
}

TEST(SuperBlocks, IgnoreFlagIsStoredAsOne) {
  ModuleBuilder builder;
  Function* pFunction = builder.add("2 1 0  0 1 5  0");
  ASSERT_NE(pFunction, nullptr);
  ASSERT_NE(pFunction->find_decision(2), nullptr);
  EXPECT_EQ(pFunction->find_decision(2)->ignored, 1);
}

// ------------------------------------------------------------ repair edges

struct RepairCase {
  const char* name;
  const char* record;
  int32_t block_id;
  const char* neighbours;  // print_control_neighbours of that block after the repair
};

const RepairCase kRepairCases[] = {
    // The entry B0 (first without predecessors) gets an edge to the other root.
    {"TwoRootsEntryToOther", "3 0 2  0 2  1 2  0", 0,
     "\tControl Successors   (2): B2 B1 \n\tControl Predecessors (0): \n"},
    // The later leaf B2 gets an edge to the exit B1 (the first leaf).
    {"TwoLeavesLaterToExit", "3 0 2  0 1  0 2  0", 2,
     "\tControl Successors   (1): B1 \n\tControl Predecessors (1): B0 \n"},
    // The unreachable loop's first member B2 is entered from B0 and leads to B1.
    {"UnreachableLoopEntered", "4 0 3  0 1  2 3  3 2  0", 0,
     "\tControl Successors   (2): B1 B2 \n\tControl Predecessors (0): \n"},
    {"UnreachableLoopLeft", "4 0 3  0 1  2 3  3 2  0", 2,
     "\tControl Successors   (2): B3 B1 \n\tControl Predecessors (2): B3 B0 \n"},
    // A graph that verifies gets no edge.
    {"SingleBlockUnchanged", records::kOneBlock, 0, "\tControl Successors   (0): \n\tControl Predecessors (0): \n"},
};

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, AddsTheExpectedEdges) {
  const RepairCase& c = GetParam();
  ModuleBuilder builder;
  Function* pFunction = builder.add(c.record);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_TRUE(pFunction->flow_graph.verify_flow_graph());
  const Block* pBlock = pFunction->find_block(c.block_id);
  ASSERT_NE(pBlock, nullptr);
  EXPECT_EQ(neighbours_of(*pFunction, *pBlock), c.neighbours);
}

INSTANTIATE_TEST_SUITE_P(Graphs, Repair, ::testing::ValuesIn(kRepairCases),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return info.param.name; });

// ------------------------------------------------------------ weights

TEST(Weights, LoopDecisionCoverageDoesNotSpread) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kLoopDecision);
  ASSERT_NE(pFunction, nullptr);
  int32_t weight = -1;
  EXPECT_EQ(weights_of(*pFunction), "{{0 3} {1 4} } ");
  ASSERT_TRUE(pFunction->find_block_pair_weight(0, 2, weight).is_ok());
  EXPECT_EQ(weight, 3);
  ASSERT_TRUE(pFunction->find_block_decision_pair_weight(0, 3, weight).is_ok());
  EXPECT_EQ(weight, 4);

  ASSERT_TRUE(pFunction->set_decision_covered(3).is_ok());
  EXPECT_EQ(weights_of(*pFunction), "{{0 3} {1 3} } ");
  ASSERT_TRUE(pFunction->find_block_decision_pair_weight(0, 3, weight).is_ok());
  EXPECT_EQ(weight, 3);
  for (int32_t block_id : {0, 1, 2}) EXPECT_EQ(pFunction->find_block(block_id)->covered, 0) << "B" << block_id;

  ASSERT_TRUE(pFunction->set_decision_uncovered(3).is_ok());
  EXPECT_EQ(weights_of(*pFunction), "{{0 3} {1 4} } ");
}

struct PairCase {
  int32_t first;   // a block id
  int32_t second;  // a block id, or a decision id when `decision`
  bool decision;
  int32_t weight;
};

TEST(Weights, IfThenElsePairs) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  const PairCase cases[] = {
      {1, 2, false, 6},                    // both branches: everything
      {0, 3, false, 2},                    // one super block: its own weight
      {3, 0, false, 2}, {1, 3, false, 4},  // super block 0 is an ancestor of 1: the weight of 1
      {3, 1, false, 4}, {1, 1, false, 4}, {0, 5, true, 4}, {1, 4, true, 4},  // B1 and D4 share super block 1
      {1, 5, true, 6},  {3, 4, true, 4},
  };
  for (const PairCase& c : cases) {
    int32_t weight = -1;
    Status status = c.decision ? pFunction->find_block_decision_pair_weight(c.first, c.second, weight)
                               : pFunction->find_block_pair_weight(c.first, c.second, weight);
    ASSERT_TRUE(status.is_ok()) << status.message();
    EXPECT_EQ(weight, c.weight) << "B" << c.first << (c.decision ? " D" : " B") << c.second;
  }
}

TEST(Weights, EverythingCoveredThenReset) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  for (int32_t id = 0; id < 4; ++id) pFunction->set_block_covered(id);
  for (int32_t id = 4; id < 6; ++id) ASSERT_TRUE(pFunction->set_decision_covered(id).is_ok());
  EXPECT_EQ(weights_of(*pFunction), "{{0 0} {1 0} {2 0} } ");
  int32_t weight = -1;
  ASSERT_TRUE(pFunction->find_block_pair_weight(1, 2, weight).is_ok());
  EXPECT_EQ(weight, 0);

  pFunction->reset_coverage();
  EXPECT_EQ(stored_weights_of(*pFunction), "{{0 0} {1 0} {2 0} } ") << "a reset leaves stored weights alone";
  EXPECT_EQ(weights_of(*pFunction), "{{0 2} {1 4} {2 4} } ");
  pFunction->set_block_uncovered(0);
  EXPECT_EQ(pFunction->find_block(0)->covered, 0);
}

TEST(Weights, CoverageChangesStoredWeightsOnlyWhenRecomputed) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(weights_of(*pFunction), "{{0 2} {1 4} {2 4} } ");
  pFunction->set_block_covered(0);
  ASSERT_TRUE(pFunction->set_decision_covered(5).is_ok());
  EXPECT_EQ(stored_weights_of(*pFunction), "{{0 2} {1 4} {2 4} } ");
  EXPECT_EQ(weights_of(*pFunction), "{{0 1} {1 3} {2 2} } ");
}

// A decision counts in the weight of its super block and of every super block
// below it; ignored, it counts in none; covered, likewise.
TEST(Weights, DecisionCountsInItsSuperBlockAndDescendants) {
  // D6: B0 -> B1 opens an inner diamond (D7: B1 -> B2, D8: B1 -> B3, both
  // joining at B4); D9: B0 -> B5 skips it; B4 -> B5.
  const std::string rest = "1 2 0  1 3 0  0 5 0  2 4  3 4  4 5  0";
  ModuleBuilder builder;
  Function* pPlain = builder.add("6 4 3  0 1 0  " + rest);
  Function* pIgnored = builder.add("6 4 3  0 1 1  " + rest);
  Function* pCovered = builder.add("6 4 3  0 1 0  " + rest);
  ASSERT_TRUE(pPlain && pIgnored && pCovered);
  ASSERT_TRUE(pCovered->set_decision_covered(6).is_ok());
  pPlain->compute_super_block_weights();
  pIgnored->compute_super_block_weights();
  pCovered->compute_super_block_weights();

  const SuperBlock* pHome = pPlain->find_decision(6)->get_partition_handle();
  ASSERT_NE(pHome, nullptr);
  int32_t below = 0;
  for (SuperBlock* pSuperBlock : pPlain->super_block_table.items_in_order()) {
    List<SuperBlock> ancestors;
    ASSERT_TRUE(pPlain->find_super_block_ancestors(pSuperBlock->id, ancestors).is_ok());
    bool counts = false;
    for (ListNode<SuperBlock>* p = ancestors.head; p != nullptr; p = p->next) counts |= p->item->id == pHome->id;
    below += counts ? 1 : 0;
    int32_t expected_drop = counts ? 1 : 0;
    const SuperBlock* pIgnoredTwin = pIgnored->super_block_table.find_key(pSuperBlock->id);
    const SuperBlock* pCoveredTwin = pCovered->super_block_table.find_key(pSuperBlock->id);
    ASSERT_TRUE(pIgnoredTwin && pCoveredTwin);
    EXPECT_EQ(pSuperBlock->weight - pIgnoredTwin->weight, expected_drop) << "super block " << pSuperBlock->id;
    EXPECT_EQ(pSuperBlock->weight - pCoveredTwin->weight, expected_drop) << "super block " << pSuperBlock->id;
  }
  EXPECT_EQ(below, 3) << "D6's super block and the two inner branches";
}

TEST(Weights, AncestorsStartWithTheSuperBlockAndGoUp) {
  ModuleBuilder builder;
  Function* pFunction = builder.add("6 4 3  0 1 0  1 2 0  1 3 0  0 5 0  2 4  3 4  4 5  0");
  ASSERT_NE(pFunction, nullptr);
  // The inner branch through D7 lies below D6's super block, which lies below
  // the super block of B0.
  const int32_t inner = pFunction->find_decision(7)->get_partition_handle()->id;
  const int32_t middle = pFunction->find_decision(6)->get_partition_handle()->id;
  const int32_t top = pFunction->find_block(0)->get_partition_handle()->id;
  List<SuperBlock> ancestors;
  ASSERT_TRUE(pFunction->find_super_block_ancestors(inner, ancestors).is_ok());
  std::vector<int32_t> ids;
  for (ListNode<SuperBlock>* p = ancestors.head; p != nullptr; p = p->next) ids.push_back(p->item->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{inner, middle, top}));

  ASSERT_TRUE(pFunction->find_super_block_ancestors(top, ancestors).is_ok());
  ASSERT_EQ(ancestors.size(), 1) << "a root lists only itself";
  EXPECT_EQ(ancestors.head->item->id, top);
}

TEST(Weights, AncestorsOfAMissingSuperBlockFail) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  List<SuperBlock> ancestors;
  ASSERT_TRUE(pFunction->find_super_block_ancestors(2, ancestors).is_ok());
  EXPECT_EQ(ancestors.size(), 2);
  Status status = pFunction->find_super_block_ancestors(3, ancestors);
  EXPECT_EQ(status.kind(), Status::Kind::InputError);
  EXPECT_EQ(ancestors.size(), 0) << "nothing is collected for a missing super block";
}

TEST(Weights, PairLookupsOfMissingAttributesFail) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  int32_t weight = 12345;
  EXPECT_EQ(pFunction->find_block_pair_weight(0, 9, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_pair_weight(9, 0, weight).kind(), Status::Kind::InputError);
  // Block and decision ids share one space: 4 is a decision, 3 a block.
  EXPECT_EQ(pFunction->find_block_pair_weight(0, 4, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_decision_pair_weight(0, 3, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_decision_pair_weight(4, 5, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(weight, 12345);
}

TEST(Weights, DecisionSettersNeedTheDecision) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(pFunction->set_decision_covered(6).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->set_decision_uncovered(3).kind(), Status::Kind::InputError) << "3 is a block";
  EXPECT_EQ(pFunction->find_decision(6), nullptr) << "no decision is created";
  EXPECT_EQ(pFunction->decision_table.size(), 2);
}

// ------------------------------------------------------------ coverage-made blocks

TEST(CoverageMadeBlocks, Block999NeverChangesAWeight) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kTenBlocks);
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(weights_of(*pFunction), "{{0 10} } ");
  pFunction->set_block_uncovered(999);
  ASSERT_NE(pFunction->find_block(999), nullptr);
  EXPECT_EQ(pFunction->block_table.size(), 11);
  EXPECT_EQ(weights_of(*pFunction), "{{0 10} } ");
  pFunction->set_block_covered(999);
  EXPECT_EQ(pFunction->find_block(999)->covered, 1);
  EXPECT_EQ(weights_of(*pFunction), "{{0 10} } ");
  EXPECT_EQ(info_of(*pFunction), "{{0 B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 } } ");

  int32_t weight = -1;
  EXPECT_EQ(pFunction->find_block_pair_weight(0, 999, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_pair_weight(999, 0, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(neighbours_of(*pFunction, *pFunction->find_block(999)),
            "\tControl Successors   (-1): \n\tControl Predecessors (-1): \n");
}

// Coverage naming block 4 of the if-then-else creates a block with the id of
// decision D4: a separate attribute with no flow graph node and no super block.
TEST(CoverageMadeBlocks, BlockWithADecisionsIdStaysApart) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  pFunction->set_block_covered(4);
  Block* pBlock = pFunction->find_block(4);
  Decision* pDecision = pFunction->find_decision(4);
  ASSERT_NE(pBlock, nullptr);
  ASSERT_NE(pDecision, nullptr);
  ASSERT_NE(static_cast<Attribute*>(pBlock), static_cast<Attribute*>(pDecision));
  EXPECT_EQ(pDecision->covered, 0);
  EXPECT_EQ(pBlock->get_partition_handle(), nullptr);
  EXPECT_EQ(weights_of(*pFunction), "{{0 2} {1 4} {2 4} } ") << "covering block 4 must not cover D4";

  EXPECT_EQ(neighbours_of(*pFunction, *pBlock), "\tControl Successors   (-1): \n\tControl Predecessors (-1): \n");
  EXPECT_EQ(neighbours_of(*pFunction, *pDecision),
            "\tControl Successors   (1): B1 \n\tControl Predecessors (1): B0 \n");

  int32_t weight = -1;
  EXPECT_EQ(pFunction->find_block_pair_weight(0, 4, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_pair_weight(4, 0, weight).kind(), Status::Kind::InputError);
  EXPECT_EQ(pFunction->find_block_decision_pair_weight(4, 5, weight).kind(), Status::Kind::InputError);
  ASSERT_TRUE(pFunction->find_block_decision_pair_weight(0, 4, weight).is_ok()) << "D4 itself is still there";
  EXPECT_EQ(weight, 4);
}

}  // namespace
