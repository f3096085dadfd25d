// Deep and wide graphs through the whole library with the default stack: a
// straight chain of a million nodes and one node branching 100,000 ways into
// a join. The results are checked in full; nothing is timed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib_test_support.h"
#include "weights/hash.h"
#include "weights/lib/FlowGraph.h"

namespace {

using libtest::Blocks;
using Node = libtest::Node;
using Partition = libtest::Partition;

// Checks that `node`'s successor keys are exactly `expected`.
void expect_successors(const Node* pNode, const std::vector<int32_t>& expected) {
  ASSERT_EQ(pNode->successors.size(), static_cast<int32_t>(expected.size())) << "node " << pNode->key;
  size_t i = 0;
  for (ListNode<Node>* p = pNode->successors.head; p != nullptr; p = p->next, ++i) {
    ASSERT_EQ(p->item->key, expected[i]) << "node " << pNode->key << ", successor " << i;
  }
}

TEST(Scale, MillionNodeChain) {
  constexpr int32_t N = 1000000;
  Blocks blocks;
  std::vector<Attribute*> item(N);
  for (int32_t i = 0; i < N; ++i) item[static_cast<size_t>(i)] = blocks.make(i);
  FlowGraph<Attribute> flow(NumFlowGraphNodeBuckets, hash_flow_graph_node);
  for (int32_t i = 0; i + 1 < N; ++i) flow.add_edge(item[static_cast<size_t>(i)], item[static_cast<size_t>(i) + 1]);
  ASSERT_EQ(flow.num_nodes(), N);
  ASSERT_TRUE(flow.verify_flow_graph());

  // Node 0 starts the only walk: node i finishes N - i-th.
  {
    List<Node> order;
    flow.number_nodes(order);
    int32_t i = 0, wrong = 0;
    for (ListNode<Node>* p = order.head; p != nullptr; p = p->next, ++i) {
      if (p->item->key != i || p->item->post_order_number != N - i) ++wrong;
    }
    EXPECT_EQ(i, N);
    EXPECT_EQ(wrong, 0) << "nodes out of place or misnumbered";
  }

  // The walks reach along the whole chain.
  {
    List<Attribute> items;
    ASSERT_EQ(flow.find_descendent_items(item[0], items), N);
    ASSERT_EQ(flow.find_ancestor_items(item[N - 1], items), N);
    ASSERT_EQ(items.tail->item, item[0]);
  }

  // Each node dominates the next and post-dominates the previous one.
  Graph<Attribute> dominators(NumFlowGraphNodeBuckets, hash_flow_graph_node);
  flow.make_dominator_graph(dominators);
  ASSERT_EQ(dominators.num_nodes(), N);
  ASSERT_EQ(dominators.num_edges(), 2 * (N - 1));
  expect_successors(dominators.find_node(item[0]), {1});
  expect_successors(dominators.find_node(item[N - 1]), {N - 2});
  int32_t wrong = 0;
  for (int32_t i = 1; i + 1 < N; ++i) {
    const NodeSet<Attribute>& successors = item[static_cast<size_t>(i)]->dominator_graph_node->successors;
    if (successors.size() != 2 || successors.head->item->key != i + 1 || successors.tail->item->key != i - 1) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "nodes whose successors are not the next and the previous node";

  // So the whole block dominator graph is one super block: the partition walk
  // goes the length of the chain.
  HashTable<Partition> super_blocks(NumSuperBlockBuckets, hash_super_block);
  ASSERT_EQ(dominators.make_partitions(super_blocks), 1);
  Partition* pOnly = item[0]->get_partition_handle();
  ASSERT_NE(pOnly, nullptr);
  EXPECT_EQ(pOnly->items.size(), N);
  EXPECT_EQ(item[N / 2]->get_partition_handle(), pOnly);
  libtest::delete_partitions(super_blocks);
}

TEST(Scale, HundredThousandWayBranch) {
  constexpr int32_t K = 100000;
  constexpr int32_t join = K + 1;
  Blocks blocks;
  std::vector<Attribute*> item(static_cast<size_t>(join) + 1);
  for (int32_t i = 0; i <= join; ++i) item[static_cast<size_t>(i)] = blocks.make(i);
  FlowGraph<Attribute> flow(NumFlowGraphNodeBuckets, hash_flow_graph_node);
  for (int32_t i = 1; i <= K; ++i) flow.add_edge(item[0], item[static_cast<size_t>(i)]);
  for (int32_t i = 1; i <= K; ++i) flow.add_edge(item[static_cast<size_t>(i)], item[join]);
  ASSERT_TRUE(flow.verify_flow_graph());

  // The walk from 0 meets the join through branch 1: join 1, branch i gets
  // i + 1, node 0 last.
  {
    List<Node> order;
    flow.number_nodes(order);
    ASSERT_EQ(order.size(), K + 2);
    EXPECT_EQ(order.head->item->key, 0);
    EXPECT_EQ(order.tail->item->key, join);
    EXPECT_EQ(flow.find_node(item[0])->post_order_number, K + 2);
    EXPECT_EQ(flow.find_node(item[join])->post_order_number, 1);
    for (int32_t i = 1; i <= K; ++i) ASSERT_EQ(flow.find_node(item[static_cast<size_t>(i)])->post_order_number, i + 1);
  }
  {
    HashTable<Partition> parts(NumSuperBlockBuckets, hash_super_block);
    EXPECT_EQ(flow.make_partitions(parts), K + 2);
    libtest::delete_partitions(parts);
  }

  // 0 dominates everything, the join post-dominates everything; children in
  // post-order number: the join (1) before the branches, 0 (K + 2) last.
  Graph<Attribute> dominators(NumFlowGraphNodeBuckets, hash_flow_graph_node);
  flow.make_dominator_graph(dominators);
  std::vector<int32_t> from_entry{join}, from_join;
  for (int32_t i = 1; i <= K; ++i) {
    from_entry.push_back(i);
    from_join.push_back(i);
  }
  from_join.push_back(0);
  expect_successors(dominators.find_node(item[0]), from_entry);
  expect_successors(dominators.find_node(item[join]), from_join);
  EXPECT_EQ(dominators.num_edges(), 2 * (K + 1));

  // The entry and the join form one super block; every branch is its own.
  HashTable<Partition> super_blocks(NumSuperBlockBuckets, hash_super_block);
  EXPECT_EQ(dominators.make_partitions(super_blocks), K + 1);
  EXPECT_EQ(item[0]->get_partition_handle(), item[join]->get_partition_handle());
  EXPECT_EQ(item[0]->get_partition_handle()->items.size(), 2);
  libtest::delete_partitions(super_blocks);
}

}  // namespace
