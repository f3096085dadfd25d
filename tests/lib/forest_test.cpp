// Forest and Tree: the refusal of a second parent, subtree pre-order, and the
// single root of a tree.
#include "weights/lib/Forest.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib_test_support.h"
#include "weights/lib/Tree.h"

namespace {

using libtest::Blocks;
using libtest::ids;
using libtest::keys;
using libtest::literal;
using libtest::node_hash;
using libtest::table_order;
using Node = libtest::Node;
using Ids = std::vector<int32_t>;

TEST(ForestDeathTest, RefusesASecondParentEvenTheSameEdge) {
  const struct {
    const char* name;
    int32_t second_parent;
  } cases[] = {{"another parent", 3}, {"the same edge again", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Node form.
    EXPECT_DEATH(
        {
          Blocks blocks;
          Forest<Attribute> forest(97, node_hash<97>);
          forest.add_edge(blocks[1], blocks[2]);
          forest.add_edge(forest.find_or_add_node(blocks[c.second_parent]), forest.find_node(blocks[2]));
        },
        libtest::assertion_text("!(num_predecessors(pTarget) > 0)", "Forest.h"));
    // Item form.
    EXPECT_DEATH(
        {
          Blocks blocks;
          Forest<Attribute> forest(97, node_hash<97>);
          forest.add_edge(blocks[1], blocks[2]);
          forest.add_edge(blocks[c.second_parent], blocks[2]);
        },
        libtest::assertion_text("!(num_predecessors(pTargetValue) > 0)", "Forest.h"));
  }
}

TEST(Forest, EdgeToANewTargetCreatesTargetBeforeSource) {
  Blocks blocks;
  Forest<Attribute> forest(97, node_hash<97>);
  forest.add_edge(blocks[3], blocks[100]);  // one bucket
  forest.add_edge(blocks[3], blocks[6]);    // a known source may take more children
  EXPECT_EQ(table_order(forest), (Ids{100, 3, 6}));
  EXPECT_EQ(libtest::successor_keys(forest, 3), (Ids{100, 6}));
}

TEST(Forest, SubtreesInPreOrderChildrenInEdgeOrder) {
  Blocks blocks;
  Forest<Attribute> forest(97, node_hash<97>);
  // r = 1 with children a = 5 then b = 2; a has child c = 9; a second tree 7 -> 8.
  forest.add_edge(blocks[1], blocks[5]);
  forest.add_edge(blocks[1], blocks[2]);
  forest.add_edge(blocks[5], blocks[9]);
  forest.add_edge(blocks[7], blocks[8]);

  const struct {
    int32_t start;
    Ids subtree;
  } cases[] = {{1, {1, 5, 9, 2}}, {5, {5, 9}}, {2, {2}}, {7, {7, 8}}, {8, {8}}};
  for (const auto& c : cases) {
    List<Attribute> items;
    items.append(blocks[8]);  // emptied first
    EXPECT_EQ(forest.find_subtree_items(blocks[c.start], items), static_cast<int32_t>(c.subtree.size()));
    EXPECT_EQ(ids(items), c.subtree);
    List<Node> nodes;
    EXPECT_EQ(forest.find_descendent_nodes(forest.find_node(blocks[c.start]), nodes),
              static_cast<int32_t>(c.subtree.size()));
    EXPECT_EQ(keys(nodes), c.subtree);
  }

  List<Attribute> untouched;
  untouched.append(blocks[2]);
  EXPECT_EQ(forest.find_subtree_items(blocks[4], untouched), -1);
  EXPECT_EQ(ids(untouched), Ids{2});
}

// A key object finds the subtree, but the list holds the forest's own items.
TEST(Forest, SubtreeListsTheGraphsOwnItems) {
  Blocks blocks;
  Forest<Attribute> forest(97, node_hash<97>);
  forest.add_edge(blocks[1], blocks[2]);
  Block key(1, nullptr);  // a key object with the id of the root
  List<Attribute> items;
  ASSERT_EQ(forest.find_subtree_items(&key, items), 2);
  EXPECT_EQ(items.head->item, blocks[1]) << "the node's item, not the key object";
  EXPECT_EQ(items.tail->item, blocks[2]);
}

TEST(Tree, FindRootItem) {
  Blocks blocks;
  Tree<Attribute> empty(97, node_hash<97>);
  EXPECT_EQ(empty.find_root_item(), nullptr);

  Tree<Attribute> single(97, node_hash<97>);
  single.add_node(blocks[4]);
  EXPECT_EQ(single.find_root_item(), blocks[4]);

  Tree<Attribute> tree(97, node_hash<97>);
  tree.add_edge(blocks[100], blocks[3]);  // 3 comes first in the table
  tree.add_edge(blocks[100], blocks[5]);
  EXPECT_EQ(tree.find_root_item(), blocks[100]);
}

TEST(TreeDeathTest, FindRootItemReportsMultipleRoots) {
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        Blocks blocks;
        Tree<Attribute> tree(97, node_hash<97>);
        tree.add_node(blocks[1]);
        tree.add_node(blocks[2]);
        tree.find_root_item();
      },
      ::testing::ExitedWithCode(1), libtest::error_report("Tree::find_root_item() : A tree with multiple roots!"));
}

TEST(TreeDeathTest, FindRootItemReportsATreeWithoutRoot) {
  // Each node has one parent, so the forest takes the cycle.
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        Blocks blocks;
        Tree<Attribute> tree(97, node_hash<97>);
        tree.add_edge(blocks[1], blocks[2]);
        tree.add_edge(blocks[2], blocks[1]);
        tree.find_root_item();
      },
      ::testing::ExitedWithCode(1), libtest::error_report("Tree::find_root_item() : A non-empty tree without a root!"));
}

}  // namespace
