// The model against the library: the object model a Function makes from its
// analysis (compact arrays) against the one the graph library's own
// operations build from the same flow graph objects (dominator trees as Tree
// objects merged into the block dominator graph, partitioned and condensed),
// with every weight found by walking the ancestor super blocks in the
// library's graph. Compared as full dumps on many random functions, repaired
// ones included, with random coverage and ignored marks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "weights/Function.h"
#include "weights/Module.h"
#include "weights/hash.h"
#include "weights/lib/IterHashTable.h"

namespace {

// The library route to the super blocks, into `function`'s own tables.
void compute_super_blocks_with_library(Function& function) {
  Graph<Attribute> dominator_graph(function.NumFlowGraphNodeBuckets, function.hash_flow_graph_node);
  function.flow_graph.make_dominator_graph(dominator_graph);
  dominator_graph.make_partitions(function.super_block_table);
  function.super_block_dominator_graph.make_condensed_graph(dominator_graph, function.super_block_table);
}

// Weight of every super block by walking its ancestors, in table order.
std::vector<int32_t> weights_by_walking(Function& function) {
  std::vector<int32_t> result;
  for (SuperBlock* pSuperBlock : function.super_block_table.items_in_order()) {
    List<SuperBlock> ancestors;
    int32_t count = function.super_block_dominator_graph.find_ancestor_items(pSuperBlock, ancestors);
    EXPECT_GT(count, 0);
    result.push_back(function.count_uncovered(ancestors));
  }
  return result;
}

std::string dump(const Function& function) {
  OutStream os;
  function.print(os);
  return os.str();
}

// A random function record (no positions): blocks, decisions and plain edges
// drawn at random, so that many need the repair and some cannot be repaired.
std::string random_function(std::mt19937& rng, int max_blocks) {
  std::uniform_int_distribution<int> blocks(1, max_blocks);
  int nb = blocks(rng);
  int nd = std::uniform_int_distribution<int>(0, nb)(rng);
  int ne = std::uniform_int_distribution<int>(0, nb + nb / 2)(rng);
  std::uniform_int_distribution<int> block(0, nb - 1);
  std::ostringstream text;
  text << nb << ' ' << nd << ' ' << ne << '\n';
  for (int d = 0; d < nd; ++d) text << block(rng) << ' ' << block(rng) << ' ' << (rng() % 5 == 0) << '\n';
  for (int e = 0; e < ne; ++e) {
    int source = block(rng);
    // Mostly forward edges, so that most graphs have an entry and an exit.
    int target = rng() % 4 == 0 ? block(rng) : std::min(nb - 1, source + 1 + static_cast<int>(rng() % 3));
    text << source << ' ' << target << '\n';
  }
  std::vector<int> ignored;
  for (int b = 0; b < nb; ++b) {
    if (rng() % 7 == 0) ignored.push_back(b);
  }
  text << ignored.size();
  for (int b : ignored) text << ' ' << b;
  text << '\n';
  return text.str();
}

void randomize_coverage(Function& function, std::mt19937& rng) {
  for (Block* pBlock : function.block_table.items_in_order()) {
    if (rng() % 3 == 0) {
      function.set_block_covered(pBlock->id);
    } else {
      function.set_block_uncovered(pBlock->id);
    }
  }
  for (Decision* pDecision : function.decision_table.items_in_order()) {
    Status marked =
        rng() % 3 == 0 ? function.set_decision_covered(pDecision->id) : function.set_decision_uncovered(pDecision->id);
    ASSERT_TRUE(marked.is_ok());
  }
}

void compare_on_random_functions(uint32_t seed, int count, int max_blocks) {
  std::mt19937 rng(seed);
  int compared = 0;
  for (int i = 0; i < count; ++i) {
    std::string record = random_function(rng, max_blocks);
    Module fast_module(1), slow_module(1);
    Function* fast = fast_module.create_function(0);
    Function* slow = slow_module.create_function(0);
    InputSource fast_in(record, "fast"), slow_in(record, "slow");
    Status fast_status = fast->read_graph(fast_in, false);
    Status slow_status = slow->read_graph(slow_in, false);
    ASSERT_EQ(fast_status.is_ok(), slow_status.is_ok()) << record;
    if (!fast_status.is_ok()) continue;
    ++compared;
    fast->compute_super_blocks();
    compute_super_blocks_with_library(*slow);
    ASSERT_EQ(dump(*fast), dump(*slow)) << record;

    for (int round = 0; round < 3; ++round) {
      std::mt19937 coverage_rng(seed * 31 + i * 7 + round);
      randomize_coverage(*fast, coverage_rng);
      std::mt19937 same_rng(seed * 31 + i * 7 + round);
      randomize_coverage(*slow, same_rng);
      fast->compute_super_block_weights();
      std::vector<int32_t> fast_weights;
      for (SuperBlock* pSuperBlock : fast->super_block_table.items_in_order()) {
        fast_weights.push_back(pSuperBlock->weight);
      }
      ASSERT_EQ(fast_weights, weights_by_walking(*slow)) << record;
    }
  }
  EXPECT_GT(compared, count / 4) << "too few random functions could be repaired";
}

TEST(ModelVsLibrary, SmallRandomFunctions) { compare_on_random_functions(1, 3000, 12); }

TEST(ModelVsLibrary, LargerRandomFunctions) { compare_on_random_functions(2, 400, 250); }

}  // namespace
