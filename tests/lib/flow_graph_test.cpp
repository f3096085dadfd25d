// FlowGraph: entry and exit, marking walks, verify_flow_graph, the repair
// connect_entry_exit, and the block dominator graph.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "lib_test_support.h"
#include "weights/lib/FlowGraph.h"

namespace {

using libtest::Blocks;
using libtest::ids;
using libtest::keys;
using libtest::node_hash;
using libtest::partition_hash;
using libtest::partition_node_hash;
using libtest::predecessor_keys;
using libtest::successor_keys;
using Node = libtest::Node;
using Ids = std::vector<int32_t>;
using Edges = std::vector<std::pair<int32_t, int32_t>>;
using Successors = std::map<int32_t, Ids>;

// A flow graph of blocks with 97 buckets; `alone` nodes are added first.
struct Flow {
  // Lone nodes are added before any edge, so they are created first. add_edge creates the blocks'
  // nodes on first use.
  Flow(const Edges& edges, const Ids& alone = {}) {
    for (int32_t id : alone) graph.find_or_add_node(blocks[id]);
    for (auto [from, to] : edges) graph.add_edge(blocks[from], blocks[to]);
  }
  // Runs connect_entry_exit with 97-bucket tables for the partitions it builds. It returns true
  // when the graph ends up verified, whether or not it had to add edges, and false when it cannot
  // repair the graph.
  bool repair() { return graph.connect_entry_exit(97, partition_hash<97>, 97, partition_node_hash<97>); }
  // Keys in the graph's node-table order, used to check every item after a repair.
  Ids all_keys() const { return libtest::table_order(graph); }
  Blocks blocks;
  FlowGraph<Attribute> graph{97, node_hash<97>};
};

TEST(FlowGraph, EntryExitRootsAndLeavesInTableOrder) {
  // Roots 100 (bucket 3) and 7; leaves 98 (bucket 1) and 2.
  Flow flow({{7, 50}, {100, 50}, {50, 98}, {50, 2}});
  List<Node> nodes;
  // Each find_*_nodes call replaces the list's contents and returns the count, in table order
  // rather than edge order.
  EXPECT_EQ(flow.graph.find_root_nodes(nodes), 2);
  EXPECT_EQ(keys(nodes), (Ids{100, 7}));
  EXPECT_EQ(flow.graph.find_leaf_nodes(nodes), 2);
  EXPECT_EQ(keys(nodes), (Ids{98, 2}));
  // Entry and exit are the first root and the first leaf in table order, so 100 comes before 7 and
  // 98 before 2.
  EXPECT_EQ(flow.graph.find_entry_node()->key, 100);
  EXPECT_EQ(flow.graph.find_exit_node()->key, 98);
  EXPECT_EQ(flow.graph.find_entry_item(), flow.blocks[100]);
  EXPECT_EQ(flow.graph.find_exit_item(), flow.blocks[98]);
}

TEST(FlowGraph, MarkingWalks) {
  // 0 leads into the loop 1, 2; 3 enters that loop from outside at 2; 4 has only a self-edge.
  Flow flow({{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 4}});
  flow.graph.clear_marks();
  List<Node> unmarked;
  EXPECT_EQ(flow.graph.find_unmarked_nodes(unmarked), 5);

  // Forward from 0 reaches 0, 1 and 2 through the loop; no path from 0 leads to 3 or 4.
  flow.graph.mark_forward(flow.graph.find_node(flow.blocks[0]));
  EXPECT_EQ(flow.graph.find_unmarked_nodes(unmarked), 2);
  EXPECT_EQ(keys(unmarked), (Ids{3, 4}));

  flow.graph.clear_marks();
  // Backward from 1 reaches its predecessors 0 and 2, then 3 through 2. Only 4 stays unmarked.
  flow.graph.mark_backward(flow.graph.find_node(flow.blocks[1]));
  EXPECT_EQ(flow.graph.find_unmarked_nodes(unmarked), 1);
  EXPECT_EQ(keys(unmarked), Ids{4});

  // A marked node stops the walk.
  flow.graph.clear_marks();
  flow.graph.find_node(flow.blocks[1])->mark = 1;
  // 0 is marked and the walk stops at the already marked 1, so 2 is not reached although 1 leads
  // to it.
  flow.graph.mark_forward(flow.graph.find_node(flow.blocks[0]));
  EXPECT_EQ(flow.graph.find_unmarked_nodes(unmarked), 3);
  EXPECT_EQ(keys(unmarked), (Ids{2, 3, 4}));
}

TEST(FlowGraph, VerifyFlowGraph) {
  const struct {
    const char* name;
    Edges edges;
    Ids alone;
    bool verified;
  } cases[] = {
      {"one node is its own entry and exit", {}, {4}, true},
      {"chain", {{0, 1}, {1, 2}}, {}, true},
      {"diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, true},
      {"loop", {{0, 1}, {1, 2}, {2, 1}, {1, 3}}, {}, true},
      {"empty graph", {}, {}, false},
      {"two roots", {{0, 2}, {1, 2}}, {}, false},
      {"two leaves", {{0, 1}, {0, 2}}, {}, false},
      {"unreachable cycle", {{0, 1}, {1, 2}, {5, 6}, {6, 5}, {6, 2}}, {}, false},
      {"cycle that never reaches the exit", {{0, 1}, {0, 2}, {1, 3}, {3, 1}}, {}, false},
      {"every node on a cycle", {{0, 1}, {1, 0}}, {}, false},
      {"self-edge on the only start", {{0, 0}, {0, 1}}, {}, false},
  };
  // The passing cases have one root and one leaf, and every node lies on a path between them. Each
  // failing case lacks that. For example, the cycle 5, 6 is never reached from 0. In the last case
  // the self-edge gives 0 a predecessor, which leaves no root.
  for (const auto& c : cases) {
    Flow flow(c.edges, c.alone);
    EXPECT_EQ(flow.graph.verify_flow_graph(), c.verified) << c.name;
  }
  // A lone node is both root and leaf, so entry and exit are the same item.
  Flow single({}, {4});
  EXPECT_EQ(single.graph.find_entry_item(), single.graph.find_exit_item());
}

// A graph that fails verification, with the successor lists expected after the repair. Only the
// keys named in after are checked.
struct RepairCase {
  const char* name;
  Edges edges;
  Ids alone;
  Successors after;  // successor sets after the repair, for the nodes named
};

TEST(FlowGraph, ConnectEntryExitRepairs) {
  // In "two roots and two leaves", entry 0 gets an edge to the other root 1. Leaf 4 gets an edge
  // to the exit 3, the first leaf in the table. New successors follow the existing ones, as in 0:
  // {2, 1}.
  const RepairCase cases[] = {
      // The entry is the root first in the table (100 is in bucket 3).
      {"two roots: edge from the entry to the other root",
       {{7, 50}, {100, 50}, {50, 60}},
       {},
       {{100, {50, 7}}, {7, {50}}, {50, {60}}, {60, {}}}},
      // The exit is the leaf first in the table (98 is in bucket 1).
      {"two leaves: edge from the later leaf to the exit",
       {{0, 3}, {3, 98}, {3, 2}},
       {},
       {{0, {3}}, {3, {98, 2}}, {2, {98}}, {98, {}}}},
      // The cycle {98, 5} is entered at 98 (bucket 1), its first item.
      {"unreachable cycle: edge from the entry to its first item",
       {{0, 3}, {3, 10}, {5, 98}, {98, 5}, {98, 10}},
       {},
       {{0, {3, 98}}, {98, {5, 10}}, {5, {98}}}},
      {"cycle as a leaf part: edge from its first item to the exit",
       {{0, 1}, {1, 2}, {2, 1}, {0, 3}},
       {},
       {{0, {1, 3}}, {1, {2, 3}}, {2, {1}}, {3, {}}}},
      {"two roots and two leaves", {{0, 2}, {1, 2}, {2, 3}, {2, 4}}, {}, {{0, {2, 1}}, {1, {2}}, {4, {3}}, {3, {}}}},
      {"isolated node between entry and exit", {{0, 1}}, {5}, {{0, {1, 5}}, {5, {1}}, {1, {}}}},
      // The entry has no edges and is also the first leaf: once the entry's
      // edges are in, the exit looked up is 2, not the entry.
      {"entry without edges that is also the first leaf", {{1, 2}}, {0}, {{0, {1, 2}}, {1, {2}}, {2, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flow flow(c.edges, c.alone);
    // Every case must start unverified, so the repair has something to add.
    ASSERT_FALSE(flow.graph.verify_flow_graph());
    int32_t nodes_before = flow.graph.num_nodes();
    EXPECT_TRUE(flow.repair());
    EXPECT_TRUE(flow.graph.verify_flow_graph());
    // The repair only adds edges: it succeeds, the graph then verifies, and the node count stays
    // the same.
    EXPECT_EQ(flow.graph.num_nodes(), nodes_before);
    for (const auto& [key, successors] : c.after)
      EXPECT_EQ(successor_keys(flow.graph, key), successors) << "node " << key;
    for (int32_t key : flow.all_keys()) {
      // After the repair, no item still holds a partition handle from it.
      EXPECT_EQ(flow.blocks[key]->get_partition_handle(), nullptr) << "the repair's partitions are gone";
    }
  }
}

TEST(FlowGraph, ConnectEntryExitDoesNothingToAVerifiedGraph) {
  // A diamond already verifies, so the repair reports success and the graph keeps exactly its four
  // edges.
  Flow flow({{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  EXPECT_TRUE(flow.repair());
  EXPECT_EQ(flow.graph.num_edges(), 4);
}

// Each graph lacks a root, a leaf or both. In "an entry but no leaf", 0 is the only root, but each
// of its branches ends in a cycle, 1, 2 and 3, 4, so every node has successors.
TEST(FlowGraph, ConnectEntryExitReportsGraphsItCannotRepair) {
  const struct {
    const char* name;
    Edges edges;
  } cases[] = {
      {"empty graph", {}},
      {"every node on one cycle", {{0, 1}, {1, 2}, {2, 0}}},
      {"two cycles, no root", {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {1, 2}}},
      {"two separate cycles", {{0, 1}, {1, 0}, {2, 3}, {3, 2}}},
      {"an entry but no leaf", {{0, 1}, {1, 2}, {2, 1}, {0, 3}, {3, 4}, {4, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flow flow(c.edges);
    int32_t edges_before = flow.graph.num_edges();
    EXPECT_FALSE(flow.graph.verify_flow_graph());
    EXPECT_FALSE(flow.repair());
    EXPECT_FALSE(flow.graph.verify_flow_graph());
    EXPECT_EQ(flow.graph.num_edges(), edges_before) << "nothing to connect without an entry and an exit";
    // The handles are cleared even when the repair gives up.
    for (int32_t key : flow.all_keys()) EXPECT_EQ(flow.blocks[key]->get_partition_handle(), nullptr);
  }
}

TEST(FlowGraph, BlockDominatorGraph) {
  const struct {
    const char* name;
    Edges edges;
    Ids alone;
    Ids nodes;  // the dominator graph's node-table order
    Successors successors;
  } cases[] = {
      {"one node", {}, {4}, {4}, {{4, {}}}},
      // Pre-dominator children first (entry: exit, a, b by post-order
      // number), then post-dominator children (exit: a, b, entry).
      {"diamond",
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}},
       {},
       {0, 1, 2, 3},
       {{0, {3, 1, 2}}, {1, {}}, {2, {}}, {3, {1, 2, 0}}}},
      // h both dominates and post-dominates body: that edge is added once.
      {"loop", {{0, 1}, {1, 2}, {2, 1}, {1, 3}}, {}, {0, 1, 2, 3}, {{0, {1}}, {1, {2, 3, 0}}, {2, {}}, {3, {1}}}},
      {"chain", {{0, 1}, {1, 2}}, {}, {0, 1, 2}, {{0, {1}}, {1, {2, 0}}, {2, {1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flow flow(c.edges, c.alone);
    Graph<Attribute> dominators(97, node_hash<97>);
    // Each node's successors are its pre-dominator children, followed by any post-dominator
    // children not already present. In the loop, h gets body and exit from the pre tree, then only
    // entry from {body, entry}.
    flow.graph.make_dominator_graph(dominators);
    EXPECT_EQ(libtest::table_order(dominators), c.nodes);
    int32_t edges = 0;
    for (const auto& [key, successors] : c.successors) {
      EXPECT_EQ(successor_keys(dominators, key), successors) << "node " << key;
      edges += static_cast<int32_t>(successors.size());
      // make_dominator_graph records each item's node in the item's dominator_graph_node slot.
      EXPECT_EQ(flow.blocks[key]->dominator_graph_node, dominators.find_node(flow.blocks[key]));
      EXPECT_EQ(dominators.find_node(flow.blocks[key])->item, flow.blocks[key]);
    }
    // The listed successor lists sum to num_edges, so there is no edge beyond them, and the
    // repeated h->body was added only once.
    EXPECT_EQ(dominators.num_edges(), edges);
  }
}

TEST(FlowGraphDeathTest, DominatorGraphNeedsAVerifiedGraph) {
  // Two roots fail verification, and make_dominator_graph asserts that check in FlowGraph.h.
  EXPECT_DEATH(
      {
        Flow flow({{0, 2}, {1, 2}});
        Graph<Attribute> dominators(97, node_hash<97>);
        flow.graph.make_dominator_graph(dominators);
      },
      libtest::assertion_text("verify_flow_graph() == true", "FlowGraph.h"));
  // With every node on a cycle there is no root, so looking up the entry fails its assertion. The
  // exit lookup fails the same way on leaves.
  EXPECT_DEATH(
      {
        Flow flow({{0, 1}, {1, 0}});
        flow.graph.find_entry_node();
      },
      libtest::assertion_text("num_roots > 0", "FlowGraph.h"));
  EXPECT_DEATH(
      {
        Flow flow({{0, 1}, {1, 0}});
        flow.graph.find_exit_item();
      },
      libtest::assertion_text("num_leaves > 0", "FlowGraph.h"));
}

}  // namespace
