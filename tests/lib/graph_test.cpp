// Graph and GraphNode: edges with set semantics, node creation order, the
// collections and their -1 results, the node dump, and the post-order
// numbering.
#include "weights/lib/Graph.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib_test_support.h"

namespace {

using libtest::Blocks;
using libtest::ids;
using libtest::keys;
using libtest::node_hash;
using libtest::predecessor_keys;
using libtest::successor_keys;
using libtest::table_order;
using Node = libtest::Node;
using Ids = std::vector<int32_t>;
using Edges = std::vector<std::pair<int32_t, int32_t>>;

// A graph of blocks with 97 buckets, built from an edge list; `alone` adds
// nodes without edges (before the edges).
struct TestGraph {
  // Nodes in `alone` are created before any edge is added, so they come ahead of edge-made nodes
  // in the same bucket, since a bucket keeps its nodes in creation order.
  explicit TestGraph(const Edges& edges, const Ids& alone = {}) {
    for (int32_t id : alone) graph.find_or_add_node(blocks[id]);
    for (auto [from, to] : edges) graph.add_edge(blocks[from], blocks[to]);
  }
  Attribute* operator[](int32_t id) { return blocks[id]; }
  Blocks blocks;
  // Per the bucket comments below, an id's bucket is its value modulo 97; for example, 100 lands
  // in bucket 3, beside 3.
  Graph<Attribute> graph{97, node_hash<97>};
};

// A repeated edge is dropped. 1 -> 2 and 2 -> 1 are different directed pairs, so the graph ends
// with two edges and two nodes.
TEST(Graph, SameEdgeTwiceIsStoredOnce) {
  TestGraph g({{1, 2}, {1, 2}, {2, 1}, {1, 2}});
  EXPECT_EQ(successor_keys(g.graph, 1), Ids{2});
  EXPECT_EQ(predecessor_keys(g.graph, 2), Ids{1});
  EXPECT_EQ(successor_keys(g.graph, 2), Ids{1});
  EXPECT_EQ(g.graph.num_edges(), 2);
  EXPECT_EQ(g.graph.num_nodes(), 2);
  // The node form ignores a duplicate as well.
  g.graph.add_edge(g.graph.find_node(g[1]), g.graph.find_node(g[2]));
  EXPECT_EQ(g.graph.num_edges(), 2);
}

// add_edge creates the target node before the source. Edge 3 -> 100 creates 100 and then 3, both
// in bucket 3. Edge 102 -> 5 creates 5 and then 102, both in bucket 5. Table order is therefore
// 100, 3, 5, 102.
TEST(Graph, TargetNodeIsCreatedBeforeSourceNode) {
  // 3 and 100 share bucket 3; 5 and 102 share bucket 5.
  TestGraph g({{3, 100}, {102, 5}});
  EXPECT_EQ(table_order(g.graph), (Ids{100, 3, 5, 102}));
  EXPECT_EQ(g.graph.find_node(g[100])->item, g[100]);
  // Looking up an item that was never added gives nullptr and creates no node.
  EXPECT_EQ(g.graph.find_node(g[4]), nullptr);
}

// With a single bucket every node shares one chain, so lookup has to compare keys and cannot rely
// on the bucket alone.
TEST(Graph, NewNodeStartsUnmarkedAndUnnumbered) {
  Blocks blocks;
  Graph<Attribute> graph(1, node_hash<1>);
  Node* pNode = graph.add_node(blocks[42]);
  EXPECT_EQ(pNode->key, 42);
  EXPECT_EQ(pNode->item, blocks[42]);
  EXPECT_EQ(pNode->mark, 0);
  EXPECT_EQ(pNode->post_order_number, 0);
  EXPECT_EQ(pNode->successors.size(), 0);
  EXPECT_EQ(pNode->predecessors.size(), 0);
  EXPECT_EQ(graph.find_node(blocks[42]), pNode);
}

// remove_edge clears both the source's successor set and the target's predecessor set. Removing an
// absent edge, either one already removed or one never added, changes nothing, including the edge
// count.
TEST(Graph, RemoveEdgeTakesBothSidesAndIgnoresAbsentEdges) {
  TestGraph g({{1, 2}, {1, 3}, {4, 2}, {1, 4}});
  g.graph.remove_edge(g[1], g[2]);
  EXPECT_EQ(successor_keys(g.graph, 1), (Ids{3, 4}));
  EXPECT_EQ(predecessor_keys(g.graph, 2), Ids{4});
  g.graph.remove_edge(g[1], g[2]);  // absent now
  g.graph.remove_edge(g[3], g[1]);  // never present
  EXPECT_EQ(successor_keys(g.graph, 1), (Ids{3, 4}));
  EXPECT_EQ(successor_keys(g.graph, 3), Ids{});
  EXPECT_EQ(predecessor_keys(g.graph, 1), Ids{});
  EXPECT_EQ(g.graph.num_edges(), 3);
  g.graph.add_edge(g[1], g[2]);  // comes back at the end of both sets
  EXPECT_EQ(successor_keys(g.graph, 1), (Ids{3, 4, 2}));
  EXPECT_EQ(predecessor_keys(g.graph, 2), (Ids{4, 1}));
}

// For an item with no node the collections return -1, but they treat the output list differently:
// successors leave it untouched, while descendants and ancestors empty it first.
TEST(Graph, CollectionsOfAnItemWithoutNode) {
  TestGraph g({{1, 2}});
  Attribute* stranger = g[9];
  Attribute* old = g[1];
  List<Attribute> items;
  items.append(old);

  EXPECT_EQ(g.graph.find_successor_items(stranger, items), -1);
  EXPECT_EQ(ids(items), Ids{1}) << "find_successor_items leaves the list alone";

  EXPECT_EQ(g.graph.find_descendent_items(stranger, items), -1);
  EXPECT_EQ(items.size(), 0) << "find_descendent_items empties the list";

  items.append(old);
  EXPECT_EQ(g.graph.find_ancestor_items(stranger, items), -1);
  EXPECT_EQ(items.size(), 0) << "find_ancestor_items empties the list";

  List<Attribute> starts;
  starts.append(g[2]);
  starts.append(stranger);
  starts.append(g[1]);
  items.append(old);
  // The list-of-starts form also gives -1 when any start lacks a node, even if the starts around
  // it are in the graph.
  EXPECT_EQ(g.graph.find_ancestor_items(starts, items), -1);
}

// One walk case: the edges, the start id, and the expected pre-order lists over successors and
// over predecessors.
struct WalkCase {
  const char* name;
  Edges edges;
  int32_t start;
  Ids descendants;
  Ids ancestors;
};

// Each walk lists the start first, then goes depth first in set order, and lists every node once.
// In "successor order", from 5 the walk goes to 9, then 7 (whose successor 5 is already listed),
// then 2. Backwards, 5's only predecessor is 7, whose predecessors are 9 and then 2, giving 5, 7,
// 9, 2.
TEST(Graph, PreOrderCollections) {
  const WalkCase cases[] = {
      {"cycle", {{1, 2}, {2, 1}}, 1, {1, 2}, {1, 2}},
      {"self-edge listed once", {{1, 1}, {1, 2}}, 1, {1, 2}, {1}},
      {"diamond: first reached through the first successor", {{1, 2}, {1, 3}, {2, 4}, {3, 4}}, 1, {1, 2, 4, 3}, {1}},
      {"diamond from below", {{1, 2}, {1, 3}, {2, 4}, {3, 4}}, 4, {4}, {4, 2, 1, 3}},
      {"successor order, not id order", {{5, 9}, {5, 2}, {9, 7}, {2, 7}, {7, 5}}, 5, {5, 9, 7, 2}, {5, 7, 9, 2}},
      {"leaf", {{1, 2}}, 2, {2}, {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestGraph g(c.edges);
    List<Attribute> items;
    // The return value is the number of items put in the list.
    EXPECT_EQ(g.graph.find_descendent_items(g[c.start], items), static_cast<int32_t>(c.descendants.size()));
    EXPECT_EQ(ids(items), c.descendants);
    EXPECT_EQ(g.graph.find_ancestor_items(g[c.start], items), static_cast<int32_t>(c.ancestors.size()));
    EXPECT_EQ(ids(items), c.ancestors);
    // The node form walks the same way as the item form, so its keys match the item ids.
    List<Node> nodes;
    EXPECT_EQ(g.graph.find_descendent_nodes(g.graph.find_node(g[c.start]), nodes),
              static_cast<int32_t>(c.descendants.size()));
    EXPECT_EQ(keys(nodes), c.descendants);
  }
}

// Three walks in a row on a cycle give the same result, so a walk leaves nothing behind that
// changes the next one.
TEST(Graph, CollectionsAreRepeatableAndFindItemsByKeyObject) {
  TestGraph g({{1, 2}, {2, 3}, {3, 1}});
  List<Attribute> items;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(g.graph.find_descendent_items(g[2], items), 3);
    EXPECT_EQ(ids(items), (Ids{2, 3, 1}));
  }
  // A key object with the id of a stored item finds its node; the lists hold
  // the graph's own items.
  Block key(2, nullptr);
  EXPECT_EQ(g.graph.find_ancestor_items(&key, items), 3);
  // On the cycle 1 -> 2 -> 3 -> 1, walking predecessors from 2 reaches 1 and then 3.
  EXPECT_EQ(ids(items), (Ids{2, 1, 3}));
  EXPECT_EQ(items.head->item, g[2]);
  // Node 2's only successor is 3, so the list is replaced by a single item.
  EXPECT_EQ(g.graph.find_successor_items(&key, items), 1);
  EXPECT_EQ(items.head->item, g[3]);
}

// The duplicate 1 -> 9 is dropped, and the self-edge makes 1 its own successor, in insertion
// order: 9, 3, 1, 100.
TEST(Graph, SuccessorItemsInSetOrder) {
  TestGraph g({{1, 9}, {1, 3}, {1, 9}, {1, 1}, {1, 100}});
  List<Attribute> items;
  items.append(g[3]);  // emptied first
  EXPECT_EQ(g.graph.find_successor_items(g[1], items), 4);
  EXPECT_EQ(ids(items), (Ids{9, 3, 1, 100}));
  EXPECT_EQ(g.graph.find_successor_items(g[3], items), 0);
  EXPECT_EQ(items.size(), 0);
}

// Starts are walked in list order and share one seen set. For {12, 11}, the walk from 12 gives 12,
// 10, 14, and the walk from 11 adds only 11 because 10 is already listed. A start given twice
// counts once.
TEST(Graph, AncestorsOfSeveralItemsCountEachOnce) {
  // r -> a, r -> b, a -> c, b -> c, x -> b
  TestGraph g({{10, 11}, {10, 12}, {11, 13}, {12, 13}, {14, 12}});
  const struct {
    Ids starts;
    int32_t count;
    Ids ancestors;
  } cases[] = {
      {{}, 0, {}},
      {{11, 12}, 4, {11, 10, 12, 14}},
      {{12, 11}, 4, {12, 10, 14, 11}},
      {{13, 11, 10}, 5, {13, 11, 10, 12, 14}},
      {{11, 11}, 2, {11, 10}},
  };
  for (const auto& c : cases) {
    List<Attribute> starts;
    for (int32_t id : c.starts) starts.append(g[id]);
    List<Attribute> ancestors;
    // The list is seeded with 13 to show it is emptied even when there are no starts.
    ancestors.append(g[13]);
    EXPECT_EQ(g.graph.find_ancestor_items(starts, ancestors), c.count);
    EXPECT_EQ(ids(ancestors), c.ancestors);
  }
}

// A root has no predecessors and a leaf has no successors; both come in node table order. Alone
// nodes 98, 4, 1, 97 fall in buckets 1, 4, 1, 0, which gives 97, 98, 1, 4. A self-edge makes a
// node its own predecessor and successor, so it is neither.
TEST(Graph, RootsAndLeavesInNodeTableOrder) {
  const struct {
    const char* name;
    Edges edges;
    Ids alone;
    Ids roots, leaves;
  } cases[] = {
      {"cycle has neither", {{1, 2}, {2, 3}, {3, 1}}, {}, {}, {}},
      {"no edges: every node both", {}, {98, 4, 1, 97}, {97, 98, 1, 4}, {97, 98, 1, 4}},
      {"self-edge is neither", {{5, 5}, {5, 6}}, {}, {}, {6}},
      {"bucket order, not id order", {{102, 3}, {5, 100}, {8, 3}}, {}, {102, 5, 8}, {3, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestGraph g(c.edges, c.alone);
    List<Attribute> items;
    // The stale item must be gone after each call.
    items.append(g[1]);
    EXPECT_EQ(g.graph.find_root_items(items), static_cast<int32_t>(c.roots.size()));
    EXPECT_EQ(ids(items), c.roots);
    EXPECT_EQ(g.graph.find_leaf_items(items), static_cast<int32_t>(c.leaves.size()));
    EXPECT_EQ(ids(items), c.leaves);
  }
}

// Each node prints its key, its item, and then its successor and predecessor keys, each key
// followed by a space, with a blank line after every node. The whole list sits in brackets. Node
// 7's self-edge shows on both sides.
TEST(Graph, NodeDumpBytes) {
  TestGraph g({{1, 2}, {2, 3}, {2, 5}, {7, 7}});
  List<Node> nodes;
  nodes.append(g.graph.find_node(g[2]));
  nodes.append(g.graph.find_node(g[7]));
  EXPECT_EQ(libtest::printed(nodes),
            "[Node 2:\n"
            "\tValue:\tBlock: 2\n"
            "\tStart Position : 0.0\n"
            "\tEnd Position   : 0.0\n"
            "\tcovered: false\n"
            "\tignored: false\n"
            "\n"
            "\tSuccessors:\t3 5 \n"
            "\tPredecessors:\t1 \n"
            "\n"
            "Node 7:\n"
            "\tValue:\tBlock: 7\n"
            "\tStart Position : 0.0\n"
            "\tEnd Position   : 0.0\n"
            "\tcovered: false\n"
            "\tignored: false\n"
            "\n"
            "\tSuccessors:\t7 \n"
            "\tPredecessors:\t7 \n"
            "\n"
            "]");
  List<Node> empty;
  EXPECT_EQ(libtest::printed(empty), "[]");
}

// Numbers start at 1 in depth-first post-order. The walk starts at the first unnumbered node in
// table order and again at the next one once it ends. The list holds the nodes by decreasing
// number. In "restart", 0 -> 2 -> 3 numbers 3 = 1 and 2 = 2, then 4 = 3 and 0 = 4; the walk
// restarts at 1, which gets 5.
TEST(Graph, NumberNodesInDepthFirstPostOrder) {
  const struct {
    const char* name;
    Edges edges;
    Ids alone;
    std::map<int32_t, int32_t> numbers;
    Ids list;
  } cases[] = {
      {"empty graph", {}, {}, {}, {}},
      {"single node", {}, {4}, {{4, 1}}, {4}},
      {"cycle a -> b -> c -> a", {{1, 2}, {2, 3}, {3, 1}}, {}, {{3, 1}, {2, 2}, {1, 3}}, {1, 2, 3}},
      {"two separate nodes", {}, {1, 2}, {{1, 1}, {2, 2}}, {2, 1}},
      {"self-edge changes nothing", {{1, 1}, {1, 2}, {2, 2}}, {}, {{2, 1}, {1, 2}}, {1, 2}},
      {"restart from the first unnumbered node in table order",
       {{0, 2}, {1, 2}, {2, 3}, {0, 4}},
       {},
       {{3, 1}, {2, 2}, {4, 3}, {0, 4}, {1, 5}},
       {1, 0, 4, 2, 3}},
      {"table order is bucket order", {{5, 6}}, {100}, {{100, 1}, {6, 2}, {5, 3}}, {5, 6, 100}},
      {"successor order decides", {{1, 9}, {1, 3}, {3, 9}}, {}, {{9, 1}, {3, 2}, {1, 3}}, {1, 3, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestGraph g(c.edges, c.alone);
    // A node from another graph is put in the list to show number_nodes empties the list before
    // filling it.
    TestGraph other({}, {7});
    List<Node> order;
    order.append(other.graph.find_node(other[7]));  // stale content: emptied first
    g.graph.number_nodes(order);
    EXPECT_EQ(keys(order), c.list);
    for (auto [id, number] : c.numbers) {
      EXPECT_EQ(g.graph.find_node(g[id])->post_order_number, number) << "node " << id;
    }
    // Numbering again gives the same numbers.
    g.graph.number_nodes(order);
    EXPECT_EQ(keys(order), c.list);
    for (auto [id, number] : c.numbers) EXPECT_EQ(g.graph.find_node(g[id])->post_order_number, number);
  }
}

// The hub's K edges are added in rising order and the sink's K edges in falling order, and each
// pass is done twice, so duplicate checks run against long sets.
TEST(Graph, NodeWithHundredThousandSuccessors) {
  constexpr int32_t K = 100000;
  constexpr int32_t join = K + 1;
  Blocks blocks;
  std::vector<Attribute*> item(static_cast<size_t>(K) + 2);
  for (int32_t i = 0; i <= join; ++i) item[static_cast<size_t>(i)] = blocks.make(i);
  Graph<Attribute> graph(194, node_hash<194>);
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (int32_t i = 1; i <= K; ++i) graph.add_edge(item[0], item[static_cast<size_t>(i)]);
    for (int32_t i = K; i >= 1; --i) graph.add_edge(item[static_cast<size_t>(i)], item[join]);
  }
  Node* hub = graph.find_node(item[0]);
  Node* sink = graph.find_node(item[join]);
  // ASSERT rather than EXPECT, because the checks below would be meaningless with the wrong set
  // sizes.
  ASSERT_EQ(hub->successors.size(), K);
  ASSERT_EQ(sink->predecessors.size(), K);
  EXPECT_EQ(graph.num_edges(), 2 * K);

  // Remove the head, a middle and the tail of the long sets, then add two back.
  for (int32_t i : {1, K / 2, K}) {
    graph.remove_edge(item[0], item[static_cast<size_t>(i)]);
    graph.remove_edge(item[static_cast<size_t>(i)], item[join]);
  }
  graph.remove_edge(item[0], item[K / 2]);  // absent: no change
  // Re-adding appends K / 2 and then 1 to the hub's successors, and K / 2 to the sink's
  // predecessors. Node 1 gets no edge to the sink, and node K keeps no edges. The second pass
  // changes nothing.
  for (int repeat = 0; repeat < 2; ++repeat) {
    graph.add_edge(item[0], item[K / 2]);
    graph.add_edge(item[0], item[1]);
    graph.add_edge(item[K / 2], item[join]);
  }
  // The hub's successors: 2 to K - 1 without K / 2, then the two re-added edges at the end.
  Ids expected;
  for (int32_t i = 2; i < K; ++i) {
    if (i != K / 2) expected.push_back(i);
  }
  expected.push_back(K / 2);
  expected.push_back(1);
  EXPECT_EQ(keys(hub->successors), expected);

  // The sink's predecessors: K - 1 down to 2 without K / 2, then K / 2, appended by the re-add.
  Ids expected_sources;
  for (int32_t i = K - 1; i >= 2; --i) {
    if (i != K / 2) expected_sources.push_back(i);
  }
  expected_sources.push_back(K / 2);
  EXPECT_EQ(keys(sink->predecessors), expected_sources);

  List<Attribute> items;
  // The hub keeps K - 3 of its first successors and gains 2 back, for K - 1.
  EXPECT_EQ(graph.find_successor_items(item[0], items), K - 1);
  EXPECT_EQ(graph.find_descendent_items(item[0], items), K + 1);  // all but node K
  EXPECT_EQ(graph.find_ancestor_items(item[join], items), K);     // 2..K-1, 0 and itself
  EXPECT_EQ(predecessor_keys(graph, K), Ids{});
  EXPECT_EQ(predecessor_keys(graph, 1), Ids{0});
  EXPECT_EQ(successor_keys(graph, 1), Ids{});
  // Node 0 and node K are the only nodes without predecessors; K still has a node after losing all
  // its edges.
  EXPECT_EQ(graph.find_root_items(items), 2);
  EXPECT_EQ(ids(items), (Ids{0, K}));
}

}  // namespace
