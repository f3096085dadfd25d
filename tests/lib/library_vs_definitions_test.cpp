// The graph library against slow, plain references on a few hundred random
// graphs: the recursive walks as the orders are defined (numbering, pre-order
// collections, partition walk), strongly connected parts by mutual
// reachability, the repair by entry and exit, and dominators by iterating
// dominator sets to a fixed point. Graphs are small; ids are dense or sparse
// and the node tables have 1, 3, 7 or 97 buckets, so table order varies.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib_test_support.h"
#include "weights/lib/FlowGraph.h"
#include "weights/lib/PostDominatorTree.h"
#include "weights/lib/PreDominatorTree.h"

namespace {

using libtest::Blocks;
using libtest::ids;
using libtest::keys;
using libtest::node_hash;
using libtest::partition_hash;
using libtest::partition_node_hash;
using Node = libtest::Node;
using Partition = libtest::Partition;
using Ids = std::vector<int32_t>;
using Indices = std::vector<int>;

bool contains(const Indices& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A graph as plain vectors over node indices 0..n-1, built by the same calls
// in the same order as the graph under test.
struct Model {
  int32_t buckets = 1;
  Ids id;           // by index
  Indices created;  // node creation order
  std::vector<Indices> succ, pred;

  int size() const { return static_cast<int>(id.size()); }
  int32_t bucket(int v) const { return id[static_cast<size_t>(v)] % buckets; }

  void add_node(int v) {
    if (!contains(created, v)) created.push_back(v);
  }
  void add_edge(int s, int t) {
    add_node(t);
    add_node(s);
    if (!contains(succ[s], t)) succ[s].push_back(t);
    if (!contains(pred[t], s)) pred[t].push_back(s);
  }
  // Buckets ascending, creation order inside a bucket.
  Indices table_order(const Indices& order) const {
    Indices result = order;
    std::stable_sort(result.begin(), result.end(), [&](int a, int b) { return bucket(a) < bucket(b); });
    return result;
  }
  Indices table_order() const { return table_order(created); }
  Ids to_ids(const Indices& indices) const {
    Ids result;
    for (int v : indices) result.push_back(id[static_cast<size_t>(v)]);
    return result;
  }
};

// Depth-first post-order numbering, recursively: numbers by index and the
// reverse post-order list.
struct Numbering {
  std::vector<int32_t> number;
  Indices list;
};
Numbering reference_numbering(const Model& m) {
  Numbering result;
  result.number.assign(static_cast<size_t>(m.size()), 0);
  int32_t counter = 0;
  std::function<void(int)> visit = [&](int v) {
    if (result.number[v] != 0) return;
    result.number[v] = -1;
    for (int w : m.succ[v]) visit(w);
    result.number[v] = ++counter;
    result.list.insert(result.list.begin(), v);
  };
  for (int v : m.table_order()) {
    if (result.number[v] == 0) visit(v);
  }
  return result;
}

// The pre-order collection walk, recursively, with a search of the list.
int reference_walk(const std::vector<Indices>& direction, int v, Indices& list) {
  if (contains(list, v)) return 0;
  list.push_back(v);
  int count = 1;
  for (int w : direction[v]) count += reference_walk(direction, w, list);
  return count;
}

// Strongly connected parts by the partition walk, recursively: members of
// partition 0, 1, ... in order.
std::vector<Indices> reference_partitions(const Model& m) {
  Numbering numbering = reference_numbering(m);
  std::vector<int> mark(static_cast<size_t>(m.size()), 0), parent(static_cast<size_t>(m.size()), -1);
  std::vector<bool> in_forest(static_cast<size_t>(m.size()), false);
  std::vector<Indices> children(static_cast<size_t>(m.size()));
  Indices forest_created;
  auto create = [&](int v) {
    if (!in_forest[v]) {
      in_forest[v] = true;
      forest_created.push_back(v);
    }
  };
  std::function<void(int)> walk = [&](int v) {
    if (mark[v] != 0) return;
    mark[v] = 1;
    create(v);
    for (int p : m.pred[v]) {
      if (mark[p] == 0) {
        create(p);
        parent[p] = v;
        children[v].push_back(p);
        walk(p);
      }
    }
  };
  for (int v : numbering.list) walk(v);

  std::vector<Indices> parts;
  for (int root : m.table_order(forest_created)) {
    if (parent[root] != -1) continue;
    Indices members;
    std::function<void(int)> pre_order = [&](int v) {
      members.push_back(v);
      for (int c : children[v]) pre_order(c);
    };
    pre_order(root);
    parts.push_back(members);
  }
  return parts;
}

// reach[v][w]: w can be reached from v (v reaches itself).
std::vector<std::vector<bool>> reachability(const Model& m) {
  std::vector<std::vector<bool>> reach(static_cast<size_t>(m.size()), std::vector<bool>(static_cast<size_t>(m.size())));
  for (int v = 0; v < m.size(); ++v) {
    Indices stack{v};
    reach[v][v] = true;
    while (!stack.empty()) {
      int x = stack.back();
      stack.pop_back();
      for (int w : m.succ[x]) {
        if (!reach[v][w]) {
          reach[v][w] = true;
          stack.push_back(w);
        }
      }
    }
  }
  return reach;
}

bool reference_verify(const Model& m) {
  Indices roots, leaves;
  for (int v : m.table_order()) {
    if (m.pred[v].empty()) roots.push_back(v);
    if (m.succ[v].empty()) leaves.push_back(v);
  }
  if (roots.size() != 1 || leaves.size() != 1) return false;
  auto reach = reachability(m);
  for (int v = 0; v < m.size(); ++v) {
    if (!reach[roots[0]][v] || !reach[v][leaves[0]]) return false;
  }
  return true;
}

// The repair, step by step, on the model; returns whether it verifies after.
bool reference_repair(Model& m) {
  std::vector<Indices> parts = reference_partitions(m);
  std::vector<int> part_of(static_cast<size_t>(m.size()));
  for (size_t p = 0; p < parts.size(); ++p) {
    for (int v : parts[p]) part_of[v] = static_cast<int>(p);
  }
  std::vector<bool> has_in(parts.size(), false), has_out(parts.size(), false);
  for (int v = 0; v < m.size(); ++v) {
    for (int w : m.succ[v]) {
      if (part_of[v] != part_of[w]) {
        has_out[part_of[v]] = true;
        has_in[part_of[w]] = true;
      }
    }
  }
  auto first_without = [&](bool roots) {
    for (int v : m.table_order()) {
      if ((roots ? m.pred[v] : m.succ[v]).empty()) return v;
    }
    return -1;
  };
  // Partition ids are below the 97 buckets of the condensed graph, so its
  // table order is partition order.
  Indices root_parts, leaf_parts;
  for (size_t p = 0; p < parts.size(); ++p) {
    if (!has_in[p]) root_parts.push_back(static_cast<int>(p));
    if (!has_out[p]) leaf_parts.push_back(static_cast<int>(p));
  }
  if (root_parts.size() > 1) {
    int entry = first_without(true);
    if (entry < 0) return false;
    for (int p : root_parts) {
      if (parts[p][0] != entry) m.add_edge(entry, parts[p][0]);
    }
  }
  if (leaf_parts.size() > 1) {
    int exit = first_without(false);
    if (exit < 0) return false;
    for (int p : leaf_parts) {
      if (parts[p][0] != exit) m.add_edge(parts[p][0], exit);
    }
  }
  return reference_verify(m);
}

// Immediate dominators by iterating dominator sets (bit masks) to a fixed
// point; `in` are the edges into a node in the direction of the walk.
std::vector<int> reference_idoms(int n, int root, const std::vector<Indices>& in) {
  const uint32_t all = n == 32 ? ~0u : (1u << n) - 1;
  std::vector<uint32_t> dom(static_cast<size_t>(n), all);
  dom[root] = 1u << root;
  for (bool changed = true; changed;) {
    changed = false;
    for (int v = 0; v < n; ++v) {
      if (v == root) continue;
      uint32_t meet = all;
      for (int p : in[v]) meet &= dom[p];
      uint32_t next = meet | (1u << v);
      if (next != dom[v]) {
        dom[v] = next;
        changed = true;
      }
    }
  }
  std::vector<int> idom(static_cast<size_t>(n), -1);
  for (int v = 0; v < n; ++v) {
    if (v == root) continue;
    for (int d = 0; d < n; ++d) {
      if (d != v && (dom[v] >> d & 1u) && std::popcount(dom[d]) == std::popcount(dom[v]) - 1) idom[v] = d;
    }
  }
  return idom;
}

// Children of every node under `idom`, in increasing post-order number.
std::vector<Indices> children_by_number(const std::vector<int>& idom, const std::vector<int32_t>& number) {
  std::vector<Indices> children(idom.size());
  Indices by_number(idom.size());
  for (size_t v = 0; v < idom.size(); ++v) by_number[static_cast<size_t>(number[v] - 1)] = static_cast<int>(v);
  for (int v : by_number) {
    if (idom[v] >= 0) children[idom[v]].push_back(v);
  }
  return children;
}

struct Shape {
  int32_t buckets;
  Graph<Attribute>::NodeHashFunction hash;
};
const Shape kShapes[] = {{1, node_hash<1>}, {3, node_hash<3>}, {7, node_hash<7>}, {97, node_hash<97>}};

// The graph under test beside its model.
struct Subject {
  Subject(const Shape& shape, const Ids& node_ids) : graph(shape.buckets, shape.hash) {
    model.buckets = shape.buckets;
    model.id = node_ids;
    model.succ.resize(node_ids.size());
    model.pred.resize(node_ids.size());
    for (int32_t id : node_ids) items.push_back(blocks.make(id));
  }
  void add_node(int v) {
    graph.find_or_add_node(items[v]);
    model.add_node(v);
  }
  void add_edge(int s, int t) {
    graph.add_edge(items[s], items[t]);
    model.add_edge(s, t);
  }
  int index_of(int32_t id) const {
    for (size_t v = 0; v < model.id.size(); ++v) {
      if (model.id[v] == id) return static_cast<int>(v);
    }
    return -1;
  }

  Blocks blocks;
  std::vector<Attribute*> items;  // by index
  FlowGraph<Attribute> graph;
  Model model;
};

// A random graph: n nodes, some added alone, random edges (self-edges and
// repeats included); `layered` mostly points edges forward in a random order
// so that many graphs repair into flow graphs.
void build_random(Subject& s, std::mt19937& random, bool layered) {
  int n = s.model.size();
  Indices rank(static_cast<size_t>(n));
  for (int v = 0; v < n; ++v) rank[v] = v;
  std::shuffle(rank.begin(), rank.end(), random);
  std::uniform_int_distribution<int> node(0, n - 1);
  int edges = static_cast<int>(random() % static_cast<uint32_t>(3 * n + 1));
  for (int e = 0; e < edges; ++e) {
    if (random() % 8 == 0) {
      s.add_node(node(random));
      continue;
    }
    int a = node(random), b = node(random);
    if (layered && random() % 6 != 0 && rank[a] > rank[b]) std::swap(a, b);
    s.add_edge(a, b);
  }
  for (int v : rank) s.add_node(v);
}

// Dense ids 0..n-1 shuffled, or sparse ones; with one bucket (where any key
// hashes to 0) negative ones too.
Ids random_ids(std::mt19937& random, int n, int32_t buckets) {
  Ids result;
  if (buckets == 1 && random() % 2 == 0) {
    while (static_cast<int>(result.size()) < n) {
      int32_t id = static_cast<int32_t>(random() % 1000) - 500;
      if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
    }
    return result;
  }
  if (random() % 2 == 0) {
    for (int v = 0; v < n; ++v) result.push_back(v);
    std::shuffle(result.begin(), result.end(), random);
    return result;
  }
  while (static_cast<int>(result.size()) < n) {
    int32_t id = static_cast<int32_t>(random() % 1000);
    if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
  }
  return result;
}

// Partition members by partition id, as ids.
std::vector<Ids> actual_parts(const HashTable<Partition>& table) {
  std::vector<Ids> result(static_cast<size_t>(table.size()));
  IterHashTable<Partition> iter(table);
  for (Partition* p = iter.next(); p != nullptr; p = iter.next()) {
    EXPECT_LT(p->id, table.size());
    if (p->id >= 0 && p->id < table.size()) result[static_cast<size_t>(p->id)] = ids(p->items);
  }
  return result;
}

void expect_parts_match(Graph<Attribute>& graph, const Model& model, const Subject& s) {
  HashTable<Partition> table(97, partition_hash<97>);
  int32_t count = graph.make_partitions(table);
  std::vector<Indices> expected = reference_partitions(model);
  ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
  std::vector<Ids> parts = actual_parts(table);
  for (size_t p = 0; p < expected.size(); ++p) EXPECT_EQ(parts[p], model.to_ids(expected[p])) << "partition " << p;

  // Same part exactly when mutually reachable; the handles agree.
  auto reach = reachability(model);
  for (int v = 0; v < model.size(); ++v) {
    for (int w = 0; w < model.size(); ++w) {
      bool together = s.items[v]->get_partition_handle() == s.items[w]->get_partition_handle();
      ASSERT_EQ(together, reach[v][w] && reach[w][v]) << "ids " << model.id[v] << ", " << model.id[w];
    }
  }
  libtest::delete_partitions(table);
  for (Attribute* item : s.items) item->set_partition_handle(nullptr);
}

TEST(LibraryVsDefinitions, RandomGraphs) {
  std::mt19937 random(7031);
  int graphs = 0, repaired = 0, unrepairable = 0, with_trees = 0;
  for (int round = 0; round < 400; ++round) {
    const Shape& shape = kShapes[random() % 4];
    int n = 1 + static_cast<int>(random() % 24);
    Subject s(shape, random_ids(random, n, shape.buckets));
    build_random(s, random, round % 3 != 0);
    SCOPED_TRACE("round " + std::to_string(round));
    ++graphs;
    Model& m = s.model;

    // Node-table order and numbering.
    ASSERT_EQ(libtest::table_order(s.graph), m.to_ids(m.table_order()));
    Numbering numbering = reference_numbering(m);
    List<Node> order;
    s.graph.number_nodes(order);
    ASSERT_EQ(keys(order), m.to_ids(numbering.list));
    for (int v = 0; v < n; ++v) ASSERT_EQ(s.graph.find_node(s.items[v])->post_order_number, numbering.number[v]);

    // Pre-order collections from every node, and from a list of three.
    for (int v = 0; v < n; ++v) {
      List<Attribute> items;
      Indices expected;
      ASSERT_EQ(s.graph.find_descendent_items(s.items[v], items), reference_walk(m.succ, v, expected));
      ASSERT_EQ(ids(items), m.to_ids(expected));
      expected.clear();
      ASSERT_EQ(s.graph.find_ancestor_items(s.items[v], items), reference_walk(m.pred, v, expected));
      ASSERT_EQ(ids(items), m.to_ids(expected));
    }
    {
      List<Attribute> starts, items;
      Indices expected;
      int total = 0;
      for (int k = 0; k < 3; ++k) {
        int v = static_cast<int>(random() % static_cast<uint32_t>(n));
        starts.append(s.items[v]);
        total += reference_walk(m.pred, v, expected);
      }
      ASSERT_EQ(s.graph.find_ancestor_items(starts, items), total);
      ASSERT_EQ(ids(items), m.to_ids(expected));
    }

    expect_parts_match(s.graph, m, s);

    // Repair.
    bool verified = s.graph.verify_flow_graph();
    ASSERT_EQ(verified, reference_verify(m));
    if (!verified) {
      bool expected = reference_repair(m);
      ASSERT_EQ(s.graph.connect_entry_exit(97, partition_hash<97>, 97, partition_node_hash<97>), expected);
      for (int v = 0; v < n; ++v) {
        ASSERT_EQ(keys(s.graph.find_node(s.items[v])->successors), m.to_ids(m.succ[v])) << "id " << m.id[v];
        ASSERT_EQ(keys(s.graph.find_node(s.items[v])->predecessors), m.to_ids(m.pred[v])) << "id " << m.id[v];
      }
      if (!expected) {
        ++unrepairable;
        continue;
      }
      ++repaired;
    }

    // Dominator trees.
    ++with_trees;
    numbering = reference_numbering(m);
    int entry = -1, exit = -1;
    for (int v = 0; v < n; ++v) {
      if (m.pred[v].empty()) entry = v;
      if (m.succ[v].empty()) exit = v;
    }
    std::vector<int> idom = reference_idoms(n, entry, m.pred);
    std::vector<int> ipdom = reference_idoms(n, exit, m.succ);
    std::vector<Indices> pre_children = children_by_number(idom, numbering.number);
    std::vector<Indices> post_children = children_by_number(ipdom, numbering.number);
    {
      PreDominatorTree<Attribute> pre(shape.buckets, shape.hash);
      PostDominatorTree<Attribute> post(shape.buckets, shape.hash);
      pre.make_dominator_tree(s.graph);
      post.make_dominator_tree(s.graph);
      ASSERT_EQ(pre.find_root_item(), s.items[entry]);
      ASSERT_EQ(post.find_root_item(), s.items[exit]);
      for (int v = 0; v < n; ++v) {
        ASSERT_EQ(keys(pre.find_node(s.items[v])->successors), m.to_ids(pre_children[v])) << "id " << m.id[v];
        ASSERT_EQ(keys(post.find_node(s.items[v])->successors), m.to_ids(post_children[v])) << "id " << m.id[v];
      }
    }

    // Block dominator graph: pre children, then post children, once each;
    // then its parts.
    Graph<Attribute> dominators(shape.buckets, shape.hash);
    s.graph.make_dominator_graph(dominators);
    Model dm;
    dm.buckets = m.buckets;
    dm.id = m.id;
    dm.succ.resize(static_cast<size_t>(n));
    dm.pred.resize(static_cast<size_t>(n));
    for (int v : m.table_order()) dm.add_node(v);
    for (int v : m.table_order()) {
      for (int c : pre_children[v]) dm.add_edge(v, c);
      for (int c : post_children[v]) dm.add_edge(v, c);
    }
    ASSERT_EQ(libtest::table_order(dominators), dm.to_ids(dm.table_order()));
    for (int v = 0; v < n; ++v) {
      ASSERT_EQ(s.items[v]->dominator_graph_node, dominators.find_node(s.items[v]));
      ASSERT_EQ(keys(dominators.find_node(s.items[v])->successors), dm.to_ids(dm.succ[v])) << "id " << m.id[v];
    }
    expect_parts_match(dominators, dm, s);
  }
  // The mix must exercise every path.
  EXPECT_EQ(graphs, 400);
  EXPECT_GT(repaired, 50);
  EXPECT_GT(unrepairable, 10);
  EXPECT_GT(with_trees, 150);
  std::printf("random graphs: %d, repaired %d, unrepairable %d, with dominator trees %d\n", graphs, repaired,
              unrepairable, with_trees);
}

}  // namespace
