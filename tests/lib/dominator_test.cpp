// PreDominatorTree and PostDominatorTree on small flow graphs: roots, children
// and their order, the items' tree node slots, and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "lib_test_support.h"
#include "weights/lib/FlowGraph.h"
#include "weights/lib/PostDominatorTree.h"
#include "weights/lib/PreDominatorTree.h"

namespace {

using libtest::Blocks;
using libtest::literal;
using libtest::node_hash;
using libtest::successor_keys;
using Node = libtest::Node;
using Ids = std::vector<int32_t>;
using Edges = std::vector<std::pair<int32_t, int32_t>>;
using Children = std::map<int32_t, Ids>;  // tree node -> its children in order

// One flow graph and the two trees expected from it: edges are added in order after the lone nodes
// in alone, and pre and post map a tree node's key to its children in the order the tree keeps
// them. A key missing from a map is expected to have no children.
struct TreeCase {
  const char* name;
  Edges edges;
  Ids alone;
  int32_t pre_root;
  Children pre;
  int32_t post_root;
  Children post;
};

// Builds a fresh tree of the given type over a verified flow graph and checks it node by node in
// the flow graph's table order. slot is a member pointer, so the same check reads
// pre_dominator_node or post_dominator_node on each item.
template <class DominatorTreeType>
void expect_tree(Blocks& blocks, FlowGraph<Attribute>& flow, int32_t root, const Children& children,
                 Node* Attribute::*slot) {
  DominatorTreeType tree(97, node_hash<97>);
  tree.make_dominator_tree(flow);
  // Each flow node must get exactly one tree node before the per-key checks below make sense.
  ASSERT_EQ(tree.num_nodes(), flow.num_nodes());
  EXPECT_EQ(tree.find_root_item(), blocks[root]);
  int32_t edges = 0;
  for (int32_t key : libtest::table_order(flow)) {
    Attribute* item = blocks[key];
    Node* pTreeNode = tree.find_node(item);
    ASSERT_NE(pTreeNode, nullptr);
    // The tree writes its node into the item's slot, and the node points back at its item, so both
    // links are checked.
    EXPECT_EQ(item->*slot, pTreeNode) << "item " << key;
    EXPECT_EQ(pTreeNode->item, item);
    auto expected = children.find(key);
    EXPECT_EQ(successor_keys(tree, key), expected == children.end() ? Ids{} : expected->second) << "node " << key;
    edges += pTreeNode->successors.size();
  }
  // A tree over n nodes has n - 1 edges. In the chain 0, 1, 2 these are 0->1 and 1->2, so no node
  // has a second parent and none is left out.
  EXPECT_EQ(edges, flow.num_nodes() - 1);
}

TEST(DominatorTrees, SmallFlowGraphs) {
  const TreeCase cases[] = {
      {"one node", {}, {5}, 5, {}, 5, {}},
      {"chain entry, a, exit", {{0, 1}, {1, 2}}, {}, 0, {{0, {1}}, {1, {2}}}, 2, {{2, {1}}, {1, {0}}}},
      // Post-order numbers: exit 1, a 2, b 3, entry 4; children come in that
      // order whatever order the search met them in.
      {"diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, 0, {{0, {3, 1, 2}}}, 3, {{3, {1, 2, 0}}}},
      {"loop entry, h, body, exit",
       {{0, 1}, {1, 2}, {2, 1}, {1, 3}},
       {},
       0,
       {{0, {1}}, {1, {2, 3}}},
       3,
       {{3, {1}}, {1, {2, 0}}}},
      // The search from the entry meets a first; b has the smaller number.
      {"child order by post-order number",
       {{0, 1}, {0, 2}, {1, 2}, {2, 3}},
       {},
       0,
       {{0, {2, 1}}, {2, {3}}},
       3,
       {{3, {2}}, {2, {1, 0}}}},
      // Table order 98, 100, 3, 4, 5, 6; numbers 5:1, 3:2, 6:3, 4:4, 98:5, 100:6.
      {"entry and exit late in the table",
       {{100, 4}, {4, 5}, {4, 6}, {5, 98}, {6, 98}, {98, 4}, {6, 3}},
       {},
       100,
       {{100, {4}}, {4, {5, 6, 98}}, {6, {3}}},
       3,
       {{3, {6}}, {6, {4}}, {4, {98, 100}}, {98, {5}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Blocks blocks;
    FlowGraph<Attribute> flow(97, node_hash<97>);
    // Lone nodes go in first, so the one-node case has its node 5 although it has no edges.
    for (int32_t id : c.alone) flow.find_or_add_node(blocks[id]);
    for (auto [from, to] : c.edges) flow.add_edge(blocks[from], blocks[to]);
    // Both trees are built only on graphs that pass this check; a failure stops the case before
    // any tree is made.
    ASSERT_TRUE(flow.verify_flow_graph());
    expect_tree<PreDominatorTree<Attribute>>(blocks, flow, c.pre_root, c.pre, &Attribute::pre_dominator_node);
    expect_tree<PostDominatorTree<Attribute>>(blocks, flow, c.post_root, c.post, &Attribute::post_dominator_node);
  }
}

// A flow graph for the refusals below.
struct Flow {
  // Only edges: each add_edge creates the blocks' nodes on first use.
  explicit Flow(const Edges& edges) {
    for (auto [from, to] : edges) graph.add_edge(blocks[from], blocks[to]);
  }
  Blocks blocks;
  FlowGraph<Attribute> graph{97, node_hash<97>};
};

// Computing into a tree that already holds nodes ends in an error report and exit code 1, for both
// tree types. The report goes to standard output, which is sent to the error stream here so
// EXPECT_EXIT can match it.
TEST(DominatorTreesDeathTest, SecondComputationIsAnError) {
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        Flow flow({{0, 1}});
        PreDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
        tree.make_dominator_tree(flow.graph);
      },
      ::testing::ExitedWithCode(1), libtest::error_report("DominatorTree::make_dominator_tree() : nonempty tree!"));
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        Flow flow({{0, 1}});
        PostDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
        tree.make_dominator_tree(flow.graph);
      },
      ::testing::ExitedWithCode(1), libtest::error_report("DominatorTree::make_dominator_tree() : nonempty tree!"));
}

// With roots 0 and 1 and the edges 0->2 and 1->2, the pre tree counts 2 of 3 nodes and fails its
// count check.
TEST(DominatorTreesDeathTest, UnreachableVertexAndMissingRoot) {
  // Two roots: the search from the first cannot reach the second.
  EXPECT_DEATH(
      {
        Flow flow({{0, 2}, {1, 2}});
        PreDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
      },
      libtest::assertion_text("N == numNodes"));
  // Leaves 1 and 2: the exit is 1, first in the table, and the backward search from it meets only
  // 1 and 0, again 2 of 3 nodes.
  EXPECT_DEATH(
      {
        Flow flow({{0, 1}, {0, 2}});
        PostDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
      },
      libtest::assertion_text("N == numNodes"));
  // In the cycle 0, 1 every node has a predecessor, so there is no root to start the pre tree
  // from.
  EXPECT_DEATH(
      {
        Flow flow({{0, 1}, {1, 0}});
        PreDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
      },
      libtest::assertion_text("num_roots > 0"));
  // The same cycle has no node without successors, so the post tree finds no leaf.
  EXPECT_DEATH(
      {
        Flow flow({{0, 1}, {1, 0}});
        PostDominatorTree<Attribute> tree(97, node_hash<97>);
        tree.make_dominator_tree(flow.graph);
      },
      libtest::assertion_text("num_leaves > 0"));
}

}  // namespace
