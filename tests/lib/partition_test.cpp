// make_partitions, GraphPartition and CondensedGraph: the parts, their
// numbering and member order, the partition handles, and the condensed edges.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib_test_support.h"
#include "weights/lib/CondensedGraph.h"
#include "weights/lib/Graph.h"
#include "weights/lib/GraphPartition.h"

namespace {

using libtest::Blocks;
using libtest::ids;
using libtest::literal;
using libtest::node_hash;
using libtest::partition_hash;
using libtest::partition_node_hash;
using Partition = libtest::Partition;
using Ids = std::vector<int32_t>;
using Edges = std::vector<std::pair<int32_t, int32_t>>;

// A graph of blocks (97 buckets), its partition table and condensed graph.
struct Partitioned {
  // Ids in alone become nodes with no edges; each edge then links the blocks with those ids.
  Partitioned(const Edges& edges, const Ids& alone) {
    for (int32_t id : alone) graph.find_or_add_node(blocks[id]);
    for (auto [from, to] : edges) graph.add_edge(blocks[from], blocks[to]);
  }
  // Frees the partitions that make_partitions put into table, through the libtest helper.
  ~Partitioned() { libtest::delete_partitions(table); }

  // The member ids of every partition, in table order.
  std::vector<Ids> parts() const {
    std::vector<Ids> result;
    IterHashTable<Partition> iter(table);
    // ids lists a partition's members in the order its items list holds them.
    for (Partition* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(ids(p->items));
    return result;
  }
  // The partition ids in table order.
  Ids part_ids() const {
    Ids result;
    IterHashTable<Partition> iter(table);
    for (Partition* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(p->id);
    return result;
  }

  Blocks blocks;
  // Graph, partition table and condensed graph all use 97 buckets; the cases pick ids such as 98
  // and 102 that their comments place in the buckets of 1 and 5.
  Graph<Attribute> graph{97, node_hash<97>};
  HashTable<Partition> table{97, partition_hash<97>};
  CondensedGraph<Attribute> condensed{97, partition_node_hash<97>};
};

struct PartitionCase {
  const char* name;
  Edges edges;
  // Nodes to add with no edges, so a case can hold isolated parts.
  Ids alone;
  std::vector<Ids> parts;                          // members of partition 0, 1, ...
  std::vector<std::pair<int32_t, Ids>> condensed;  // partition id -> successor partition ids
};

TEST(Partitions, PartsNumberingMembersAndCondensedEdges) {
  // In the successor-order case, nodes 3, 5, 6, 7, 9 become partitions 0 to 4; node 3's edges to 9
  // then 6 give partition 0 the successors 4 then 2.
  const PartitionCase cases[] = {
      {"empty graph", {}, {}, {}, {}},
      // Node table: 98, 1, 4; the walks create forest nodes 4, 1, 98, so bucket 1
      // of the forest holds 1 before 98.
      {"no edges: one part per node", {}, {98, 4, 1}, {{1}, {98}, {4}}, {{0, {}}, {1, {}}, {2, {}}}},
      {"cycle a -> b -> a and b -> c", {{0, 1}, {1, 0}, {1, 2}}, {}, {{0, 1}, {2}}, {{0, {1}}, {1, {}}}},
      {"members in walk pre-order along predecessors", {{0, 1}, {2, 0}, {1, 0}, {1, 2}}, {}, {{0, 2, 1}}, {{0, {}}}},
      // 102 -> 5: the node table holds 5 before 102, but the walk creates
      // 102's forest node first, so 102 is partition 0.
      {"parts in the forest's creation order within a bucket", {{102, 5}}, {}, {{102}, {5}}, {{0, {1}}, {1, {}}}},
      {"two edges between two parts give one condensed edge",
       {{1, 2}, {2, 1}, {1, 3}, {2, 4}, {3, 4}, {4, 3}},
       {},
       {{1, 2}, {4, 3}},
       {{0, {1}}, {1, {}}}},
      {"self-edge is no condensed edge", {{1, 1}, {1, 2}}, {}, {{1}, {2}}, {{0, {1}}, {1, {}}}},
      // Condensed successors in the order the first connecting edge is met:
      // sources in node-table order, their successors in set order.
      {"condensed successor order",
       {{5, 9}, {5, 7}, {3, 9}, {3, 6}},
       {},
       {{3}, {5}, {6}, {7}, {9}},
       {{0, {4, 2}}, {1, {4, 3}}, {2, {}}, {3, {}}, {4, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Partitioned p(c.edges, c.alone);
    // make_partitions returns the number of partitions it created.
    EXPECT_EQ(p.graph.make_partitions(p.table), static_cast<int32_t>(c.parts.size()));
    EXPECT_EQ(p.parts(), c.parts);
    Ids expected_ids;
    // Partitions are expected to be numbered 0, 1, ... in the table's iteration order.
    for (size_t i = 0; i < c.parts.size(); ++i) expected_ids.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(p.part_ids(), expected_ids);

    // Every item's handle names the partition that lists it.
    IterHashTable<Partition> parts(p.table);
    for (Partition* part = parts.next(); part != nullptr; part = parts.next()) {
      IterList<Attribute> members(part->items);
      for (Attribute* item = members.next(); item != nullptr; item = members.next()) {
        // An item whose handle names any other partition would point the condensed graph's edges
        // at the wrong part.
        EXPECT_EQ(item->get_partition_handle(), part) << "item " << item->id;
      }
    }

    p.condensed.make_condensed_graph(p.graph, p.table);
    // One condensed node per partition, with no extra nodes.
    EXPECT_EQ(p.condensed.num_nodes(), static_cast<int32_t>(c.parts.size()));
    for (auto [id, successors] : c.condensed) {
      EXPECT_EQ(libtest::successor_keys(p.condensed, id), successors) << "partition " << id;
      GraphPartition<Attribute> key(id);
      // The key carries only an id; the partition's condensed_node must be the very node the
      // condensed graph finds for that id.
      EXPECT_EQ(p.table.find_item(key)->condensed_node, p.condensed.find_node(&key));
    }
  }
}

TEST(Partitions, PartitionPrintsItsMembersShortNames) {
  Partitioned p({{3, 100}, {100, 3}}, {});
  p.graph.make_partitions(p.table);
  GraphPartition<Attribute> key(0);
  // Lists the member count, then each member's short name followed by a blank; a partition with no
  // items still prints its count of 0.
  EXPECT_EQ(libtest::printed(*p.table.find_item(key)), "Items (2): B100 B3 \n");
  GraphPartition<Attribute> empty(7);
  EXPECT_EQ(libtest::printed(empty), "Items (0): \n");
}

TEST(Partitions, CondensedNodeDumpShowsThePartition) {
  Partitioned p({{0, 1}, {1, 0}, {1, 2}}, {});
  p.graph.make_partitions(p.table);
  p.condensed.make_condensed_graph(p.graph, p.table);
  List<GraphNode<Partition>> nodes;
  GraphPartition<Attribute> key(0);
  nodes.append(p.condensed.find_node(&key));
  // Printing a list of graph nodes wraps each node's dump, which shows the partition as its value,
  // in the list's brackets.
  EXPECT_EQ(libtest::printed(nodes),
            "[Node 0:\n"
            "\tValue:\tItems (2): B0 B1 \n"
            "\n"
            "\tSuccessors:\t1 \n"
            "\tPredecessors:\t\n"
            "\n"
            "]");
}

TEST(Partitions, RepeatedPartitioningMovesHandlesToTheNewParts) {
  Partitioned p({{1, 2}, {2, 3}}, {});
  HashTable<Partition> first(97, partition_hash<97>);
  p.graph.make_partitions(first);
  // The chain 1 -> 2 -> 3 has no cycle, so each node is its own partition.
  ASSERT_EQ(first.size(), 3);
  p.graph.add_edge(p.blocks[3], p.blocks[1]);  // now one cycle
  // A table that still holds the old partitions is emptied first.
  IterHashTable<Partition> old_iter(first);
  // Fills p.table with the old partitions; first is freed separately at the end, and p's
  // destructor frees only what p.table holds afterwards.
  for (Partition* part = old_iter.next(); part != nullptr; part = old_iter.next()) p.table.insert(part);
  EXPECT_EQ(p.graph.make_partitions(p.table), 1);
  // Once 3 -> 1 closes the cycle, all three blocks fall into one part, with members in the order
  // 1, 3, 2.
  EXPECT_EQ(p.parts(), (std::vector<Ids>{{1, 3, 2}}));
  Partition* only = p.table.find_item(GraphPartition<Attribute>(0));
  for (int32_t id : {1, 2, 3}) EXPECT_EQ(p.blocks[id]->get_partition_handle(), only);
  libtest::delete_partitions(first);
}

TEST(Partitions, SecondCondensationWithoutEdgesFindsTheSameNodes) {
  Partitioned p({}, {4, 2});
  p.graph.make_partitions(p.table);
  p.condensed.make_condensed_graph(p.graph, p.table);
  // Running the condensation again on a graph without edges must find the existing nodes rather
  // than add new ones.
  p.condensed.make_condensed_graph(p.graph, p.table);
  EXPECT_EQ(p.condensed.num_nodes(), 2);
  EXPECT_EQ(p.condensed.num_edges(), 0);
}

TEST(PartitionsDeathTest, SecondCondensationWithEdgesIsAnError) {
  EXPECT_EXIT(
      {
        libtest::standard_output_to_error();
        Partitioned p({{1, 2}}, {});
        p.graph.make_partitions(p.table);
        p.condensed.make_condensed_graph(p.graph, p.table);
        p.condensed.make_condensed_graph(p.graph, p.table);
      },
      ::testing::ExitedWithCode(1),
      libtest::error_report("CondensedGraph::make_condensed_graph() : condensed graph already constructed!"));
}

TEST(Partitions, IdenticalGraphsGiveIdenticalPartitions) {
  const Edges edges = {{7, 3}, {3, 104}, {104, 7}, {104, 9}, {9, 200}, {200, 9}, {5, 9}};
  std::vector<std::vector<Ids>> results;
  // Three independent builds from the same edges must give the same parts in the same order, so
  // the result cannot depend on where the blocks are allocated.
  for (int run = 0; run < 3; ++run) {
    Partitioned p(edges, {});
    p.graph.make_partitions(p.table);
    results.push_back(p.parts());
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}

}  // namespace
