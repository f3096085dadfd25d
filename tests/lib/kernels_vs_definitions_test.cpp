// The kernels against plain computations from their definitions, on a few
// thousand random graphs of up to 40 nodes: grouping against a stable sort,
// depth-first orders against the recursive walk, immediate dominators against
// "x dominates v when v cannot be reached without x", strongly connected
// parts against mutual reachability and their numbering and member order
// against the two recursive walks that define them, tree orders against the
// parent chains, the flow graph test against its three conditions, and the
// dominance weights against the sets they count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/DepthFirst.h"
#include "weights/lib/kernels/Dominators.h"
#include "weights/lib/kernels/FlowRepair.h"
#include "weights/lib/kernels/StrongParts.h"
#include "weights/lib/kernels/Weights.h"

namespace {

using Edges = std::vector<std::pair<int32_t, int32_t>>;
using Lists = std::vector<std::vector<int32_t>>;

// A random graph: mostly forward edges (so that many graphs have a single
// entry and exit), some back and cross edges, repeats and self-edges.
Edges random_edges(std::mt19937& random, int32_t n) {
  Edges edges;
  const int32_t count = static_cast<int32_t>(random() % static_cast<uint32_t>(2 * n + 1));
  for (int32_t e = 0; e < count; ++e) {
    int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    int32_t to = random() % 4 == 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(n))
                                   : std::min(n - 1, from + 1 + static_cast<int32_t>(random() % 3));
    edges.emplace_back(from, to);
  }
  return edges;
}

// A graph with a single entry (0) and exit (n - 1): a path through every
// node and random extra edges, none leaving the exit.
Edges flow_edges(std::mt19937& random, int32_t n) {
  Edges edges;
  for (int32_t v = 0; v + 1 < n; ++v) edges.emplace_back(v, v + 1);
  const int32_t extra = static_cast<int32_t>(random() % static_cast<uint32_t>(n + 1));
  for (int32_t e = 0; e < extra && n > 1; ++e) {
    int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(n - 1));
    edges.emplace_back(from, static_cast<int32_t>(random() % static_cast<uint32_t>(n)));
  }
  std::shuffle(edges.begin(), edges.end(), random);
  return edges;
}

// The edges as lists both ways.
struct BothWays {
  Adjacency successors, predecessors;
};
BothWays both_ways(int32_t n, const Edges& edges) {
  BothWays lists;
  edge_lists(
      n, edges.size(), [&](size_t e) { return edges[e].first; }, [&](size_t e) { return edges[e].second; },
      lists.successors, lists.predecessors);
  return lists;
}

// The lists the definition gives: each edge's target once, in edge order.
Lists plain_lists(int32_t n, const Edges& edges, bool by_source) {
  Lists lists(static_cast<size_t>(n));
  for (auto [from, to] : edges) {
    std::vector<int32_t>& list = lists[by_source ? from : to];
    int32_t other = by_source ? to : from;
    if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
  }
  return lists;
}

Lists as_lists(const Adjacency& adjacency) {
  Lists lists;
  for (int32_t v = 0; v < adjacency.size(); ++v) lists.emplace_back(adjacency[v].begin(), adjacency[v].end());
  return lists;
}

// Reached from `start` along `next` without passing `removed` (-1: none).
std::vector<bool> reached(const Lists& next, int32_t start, int32_t removed = -1) {
  std::vector<bool> seen(next.size(), false);
  std::function<void(int32_t)> visit = [&](int32_t v) {
    if (v == removed || seen[v]) return;
    seen[v] = true;
    for (int32_t w : next[v]) visit(w);
  };
  visit(start);
  return seen;
}

// dominates[x][v]: every path from `root` to v passes x.
std::vector<std::vector<bool>> dominance(const Lists& next, int32_t root) {
  const size_t n = next.size();
  std::vector<std::vector<bool>> dominates(n, std::vector<bool>(n, false));
  std::vector<bool> from_root = reached(next, root);
  for (size_t x = 0; x < n; ++x) {
    std::vector<bool> without = reached(next, root, static_cast<int32_t>(x));
    for (size_t v = 0; v < n; ++v) dominates[x][v] = from_root[v] && !without[v];
  }
  return dominates;
}

std::vector<int32_t> all_nodes(int32_t n) {
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t v = 0; v < n; ++v) order[v] = v;
  return order;
}

TEST(KernelsVsDefinitions, GroupingIsAStableSort) {
  std::mt19937 random(1);
  for (int round = 0; round < 500; ++round) {
    const int32_t keys = 1 + static_cast<int32_t>(random() % 20);
    std::vector<int32_t> key(random() % 60);
    for (int32_t& k : key) k = static_cast<int32_t>(random() % static_cast<uint32_t>(keys + 2)) - 2;  // some left out
    Adjacency grouped = group_by_key(
        keys, key.size(), [&](size_t i) { return key[i]; }, [](size_t i) { return static_cast<int32_t>(i); });
    std::vector<int32_t> expected;
    for (size_t i = 0; i < key.size(); ++i) {
      if (key[i] >= 0) expected.push_back(static_cast<int32_t>(i));
    }
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return key[a] < key[b]; });
    ASSERT_EQ(grouped.targets, expected);
    ASSERT_EQ(grouped.size(), keys);
    for (int32_t k = 0; k < keys; ++k) {
      for (int32_t i : grouped[k]) ASSERT_EQ(key[i], k);
    }
    // The items listed, given alone to the form that tests no key's sign.
    std::vector<int32_t> listed;
    for (size_t i = 0; i < key.size(); ++i) {
      if (key[i] >= 0) listed.push_back(static_cast<int32_t>(i));
    }
    Adjacency unchecked = group_by_key<NegativeKeys::none>(
        keys, listed.size(), [&](size_t j) { return key[listed[j]]; }, [&](size_t j) { return listed[j]; });
    ASSERT_EQ(unchecked.targets, expected);
    ASSERT_EQ(unchecked.begin, grouped.begin);
  }
}

TEST(KernelsVsDefinitions, EdgeListsKeepTheFirstOfRepeats) {
  std::mt19937 random(2);
  for (int round = 0; round < 500; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 20);
    Edges edges = random_edges(random, n);
    auto [successors, predecessors] = both_ways(n, edges);
    ASSERT_EQ(as_lists(successors), plain_lists(n, edges, true));
    ASSERT_EQ(as_lists(predecessors), plain_lists(n, edges, false));
  }
}

TEST(KernelsVsDefinitions, DropRepeatsWhereverTheFirstRepeatLies) {
  // The lists as given and as kept: the first repeat in the first, a middle
  // or the last list, lists of one or none after it, none at all.
  const struct {
    const char* name;
    Lists given, kept;
  } cases[] = {
      {"none", {{1, 2}, {}, {0}, {2, 1, 0}}, {{1, 2}, {}, {0}, {2, 1, 0}}},
      {"first list", {{1, 1, 2, 1}, {0}, {}, {2, 0}}, {{1, 2}, {0}, {}, {2, 0}}},
      {"middle list", {{1}, {2, 0, 2}, {2, 2}, {3}}, {{1}, {2, 0}, {2}, {3}}},
      {"last list", {{1, 2}, {}, {3}, {0, 1, 0, 1}}, {{1, 2}, {}, {3}, {0, 1}}},
      {"then short lists", {{3, 3}, {}, {1}, {}}, {{3}, {}, {1}, {}}},
      {"no lists", {}, {}},
  };
  for (const auto& c : cases) {
    Adjacency lists;
    lists.begin.push_back(0);
    for (const auto& list : c.given) {
      lists.targets.insert(lists.targets.end(), list.begin(), list.end());
      lists.begin.push_back(static_cast<int32_t>(lists.targets.size()));
    }
    if (c.given.empty()) lists.begin.clear();
    EXPECT_EQ(drop_repeats(lists, 4), c.given != c.kept) << c.name;
    EXPECT_EQ(as_lists(lists), c.kept) << c.name;
  }
}

TEST(KernelsVsDefinitions, DepthFirstOrdersAreTheRecursiveOnes) {
  std::mt19937 random(3);
  for (int round = 0; round < 500; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 30);
    Edges edges = random_edges(random, n);
    auto [successors, predecessors] = both_ways(n, edges);
    std::vector<int32_t> starts = all_nodes(n);
    std::shuffle(starts.begin(), starts.end(), random);
    const Lists next = as_lists(successors);
    std::vector<int32_t> expected;
    std::vector<bool> seen(static_cast<size_t>(n), false);
    std::function<void(int32_t)> visit = [&](int32_t v) {
      seen[v] = true;
      for (int32_t w : next[v]) {
        if (!seen[w]) visit(w);
      }
      expected.push_back(v);
    };
    for (int32_t s : starts) {
      if (!seen[s]) visit(s);
    }
    ASSERT_EQ(post_order(successors, starts), expected);
    std::vector<bool> from_first = reached(next, starts[0]);
    ASSERT_EQ(count_reachable(successors, starts[0]), std::count(from_first.begin(), from_first.end(), true));
  }
}

TEST(KernelsVsDefinitions, ImmediateDominatorsAndTreeOrders) {
  std::mt19937 random(4);
  Scratch scratch;
  int complete = 0;
  for (int round = 0; round < 1500; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 40);
    Edges edges = round % 2 ? flow_edges(random, n) : random_edges(random, n);
    auto [successors, predecessors] = both_ways(n, edges);
    const int32_t root = round % 2 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    const Lists next = as_lists(successors);
    std::vector<bool> from_root = reached(next, root);
    std::vector<int32_t> idom, search;
    const bool all = std::count(from_root.begin(), from_root.end(), true) == n;
    ASSERT_EQ(immediate_dominators(successors, predecessors, root, idom, &search), all) << "round " << round;
    if (!all) continue;
    ++complete;
    // The numbering search is the recursive walk from the root: the span
    // form's orders are its pre- and post-order, whatever the scratch held
    // from the rounds before.
    std::vector<int32_t> entered, left;
    std::vector<bool> seen(static_cast<size_t>(n), false);
    std::function<void(int32_t)> visit = [&](int32_t v) {
      seen[v] = true;
      entered.push_back(v);
      for (int32_t w : next[v]) {
        if (!seen[w]) visit(w);
      }
      left.push_back(v);
    };
    visit(root);
    std::vector<int32_t> idom_again(static_cast<size_t>(n)), search_order(static_cast<size_t>(n)),
        finish_order(static_cast<size_t>(n));
    ASSERT_TRUE(immediate_dominators(successors, predecessors, root, idom_again, search_order, finish_order, scratch));
    ASSERT_EQ(search, entered) << "round " << round;
    ASSERT_EQ(search_order, entered) << "round " << round;
    ASSERT_EQ(finish_order, left) << "round " << round;
    ASSERT_EQ(idom_again, idom) << "round " << round;
    // The immediate dominator: the strict dominator that every other one dominates.
    auto dominates = dominance(next, root);
    for (int32_t v = 0; v < n; ++v) {
      int32_t expected = -1;
      for (int32_t x = 0; x < n; ++x) {
        if (x == v || !dominates[x][v]) continue;
        bool below_all = true;
        for (int32_t y = 0; y < n; ++y) {
          if (y != v && dominates[y][v] && !dominates[y][x]) below_all = false;
        }
        if (below_all) expected = x;
      }
      ASSERT_EQ(idom[v], expected) << "node " << v << ", round " << round;
    }
    // The search order lists each node after its immediate dominator; the
    // heavy-first pre-order makes subtrees the dominated sets, and puts the
    // largest child first.
    std::vector<int32_t> place(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) place[search[i]] = i;
    for (int32_t v = 0; v < n; ++v) {
      if (idom[v] >= 0) {
        ASSERT_LT(place[idom[v]], place[v]);
      }
    }
    TreeOrder tree = heavy_first_tree_order(idom, search);
    ASSERT_EQ(tree.order.size(), static_cast<size_t>(n));
    std::vector<int32_t> index(static_cast<size_t>(n), -1), end(static_cast<size_t>(n), -1);
    tree_places(idom, tree.order, index, end);
    ASSERT_EQ(index, tree.index) << "the places made again from the order and the parents";
    ASSERT_EQ(end, tree.end);
    for (int32_t x = 0; x < n; ++x) {
      for (int32_t v = 0; v < n; ++v) ASSERT_EQ(tree.contains(x, v), dominates[x][v]) << x << " over " << v;
      int32_t largest = 0;
      for (int32_t c = 0; c < n; ++c) {
        if (idom[c] == x) largest = std::max(largest, tree.end[c] - tree.index[c]);
      }
      if (largest > 0) {
        int32_t first = tree.order[tree.index[x] + 1];
        ASSERT_EQ(tree.end[first] - tree.index[first], largest) << "the heavy child of " << x << " comes first";
      }
    }
  }
  EXPECT_GT(complete, 300);
}

// The heavy-first order exactly, where the sizes alone do not settle it:
// equal children (the first in the search order leads), a larger child met
// late, and roots of a forest.
TEST(KernelsVsDefinitions, HeavyFirstOrderOnTies) {
  struct Case {
    std::vector<int32_t> parent, top_down, order;
  };
  const Case cases[] = {
      {{-1, 0, 0, 0}, {0, 2, 1, 3}, {0, 2, 1, 3}},            // equal leaves: the search order's first
      {{-1, 0, 0, 2}, {0, 1, 2, 3}, {0, 2, 3, 1}},            // the larger child, met second
      {{-1, 0, 0, 1, 2}, {0, 2, 1, 4, 3}, {0, 2, 4, 1, 3}},   // equal subtrees of two
      {{-1, -1, 0, 1, 1}, {1, 0, 4, 3, 2}, {1, 4, 3, 0, 2}},  // roots one after the other
  };
  for (const Case& c : cases) {
    TreeOrder tree = heavy_first_tree_order(c.parent, c.top_down);
    EXPECT_EQ(tree.order, c.order);
    std::vector<int32_t> index(c.parent.size(), -1), end(c.parent.size(), -1);
    tree_places(c.parent, tree.order, index, end);
    EXPECT_EQ(index, tree.index);
    EXPECT_EQ(end, tree.end);
  }
}

TEST(KernelsVsDefinitions, StronglyConnectedPartsAreMutualReachability) {
  std::mt19937 random(5);
  for (int round = 0; round < 1000; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 40);
    Edges edges = random_edges(random, n);
    auto [successors, predecessors] = both_ways(n, edges);
    const int32_t buckets = 1 + static_cast<int32_t>(random() % 7);
    std::vector<int32_t> bucket(static_cast<size_t>(n));
    for (int32_t v = 0; v < n; ++v) bucket[v] = v % buckets;
    std::vector<int32_t> table_order = all_nodes(n);
    std::stable_sort(table_order.begin(), table_order.end(),
                     [&](int32_t a, int32_t b) { return bucket[a] < bucket[b]; });
    Parts parts = strongly_connected_parts(successors, predecessors, table_order, bucket);
    const Lists next = as_lists(successors);
    std::vector<std::vector<bool>> reaches;
    for (int32_t v = 0; v < n; ++v) reaches.push_back(reached(next, v));
    for (int32_t u = 0; u < n; ++u) {
      for (int32_t v = 0; v < n; ++v) {
        ASSERT_EQ(parts.part[u] == parts.part[v], reaches[u][v] && reaches[v][u]) << u << " and " << v;
      }
    }
    // Every node once, in its own part's stretch; parts in bucket order of
    // their first member.
    std::vector<int32_t> listed;
    for (int32_t k = 0; k < parts.count(); ++k) {
      for (int32_t v : parts.members_of(k)) {
        ASSERT_EQ(parts.part[v], k);
        listed.push_back(v);
      }
      if (k > 0) {
        ASSERT_LE(bucket[parts.first_member(k - 1)], bucket[parts.first_member(k)]);
      }
    }
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, all_nodes(n));
  }
}

// The parts, numbering and member order by the two-walk definition, written
// plainly: a recursive post-order over successors from every node in table
// order; then, in the reverse of that post-order, a recursive walk over
// predecessors (list order) from every node not yet in a part, over nodes
// not yet in one; parts renumbered by the bucket of their first member,
// stable. Returns the parts' members, part by part.
Lists two_walk_parts(const Lists& next, const Lists& back, const std::vector<int32_t>& table_order,
                     const std::vector<int32_t>& bucket) {
  const size_t n = next.size();
  std::vector<bool> seen(n, false);
  std::vector<int32_t> finished;
  std::function<void(int32_t)> forward = [&](int32_t v) {
    if (seen[v]) return;
    seen[v] = true;
    for (int32_t w : next[v]) forward(w);
    finished.push_back(v);
  };
  for (int32_t v : table_order) forward(v);
  std::vector<bool> placed(n, false);
  Lists made;
  std::function<void(int32_t)> backward = [&](int32_t v) {
    if (placed[v]) return;
    placed[v] = true;
    made.back().push_back(v);
    for (int32_t u : back[v]) backward(u);
  };
  for (size_t i = n; i-- > 0;) {
    if (placed[finished[i]]) continue;
    made.emplace_back();
    backward(finished[i]);
  }
  std::stable_sort(made.begin(), made.end(), [&](const auto& a, const auto& b) { return bucket[a[0]] < bucket[b[0]]; });
  return made;
}

// The kernel's parts exactly as the two walks make them, on graphs whose
// parts are made out of table order, whose first members lie in several
// buckets, with self-edges and several walk starts; sparse graphs (mostly
// parts of one member) and dense ones (large parts).
TEST(KernelsVsDefinitions, StronglyConnectedPartsAsTheTwoWalksMakeThem) {
  std::mt19937 random(7);
  int64_t large_parts = 0;
  for (int round = 0; round < 2000; ++round) {
    const int32_t n = static_cast<int32_t>(random() % 41);  // the empty graph too
    Edges edges = random_edges(random, n);
    if (round % 2 == 1) {  // more edges back: larger parts
      for (int32_t e = 0; e < n; ++e) {
        edges.emplace_back(static_cast<int32_t>(random() % static_cast<uint32_t>(n)),
                           static_cast<int32_t>(random() % static_cast<uint32_t>(n)));
      }
    }
    auto [successors, predecessors] = both_ways(n, edges);
    const int32_t buckets = 1 + static_cast<int32_t>(random() % 7);
    std::vector<int32_t> bucket(static_cast<size_t>(n));
    for (int32_t& b : bucket) b = static_cast<int32_t>(random() % static_cast<uint32_t>(buckets));
    std::vector<int32_t> table_order = all_nodes(n);
    std::shuffle(table_order.begin(), table_order.end(), random);
    std::stable_sort(table_order.begin(), table_order.end(),
                     [&](int32_t a, int32_t b) { return bucket[a] < bucket[b]; });
    const Lists expected = two_walk_parts(as_lists(successors), as_lists(predecessors), table_order, bucket);
    const Parts parts = strongly_connected_parts(successors, predecessors, table_order, bucket);
    ASSERT_EQ(parts.count(), static_cast<int32_t>(expected.size())) << "round " << round;
    for (int32_t k = 0; k < parts.count(); ++k) {
      const std::span<const int32_t> members = parts.members_of(k);
      ASSERT_EQ(std::vector<int32_t>(members.begin(), members.end()), expected[k])
          << "round " << round << " part " << k;
      for (int32_t v : members) ASSERT_EQ(parts.part[v], k);
      large_parts += members.size() >= 3;
    }
  }
  EXPECT_GT(large_parts, 1000);
}

// The analysis lists every node's predecessors at fixed places, the node
// itself standing in for a missing one: the backward walks must never follow
// such a loop, wherever in a list it stands, or the parts would change.
TEST(KernelsVsDefinitions, StronglyConnectedPartsIgnoreLoopsAmongPredecessors) {
  std::mt19937 random(6);
  for (int round = 0; round < 300; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 30);
    auto [successors, predecessors] = both_ways(n, random_edges(random, n));
    Adjacency padded;  // v, v's predecessors, v
    padded.begin.push_back(0);
    for (int32_t v = 0; v < n; ++v) {
      padded.targets.push_back(v);
      for (int32_t u : predecessors[v]) padded.targets.push_back(u);
      padded.targets.push_back(v);
      padded.begin.push_back(static_cast<int32_t>(padded.targets.size()));
    }
    std::vector<int32_t> bucket(static_cast<size_t>(n));
    for (int32_t v = 0; v < n; ++v) bucket[v] = v % 3;
    std::vector<int32_t> table_order = all_nodes(n);
    std::stable_sort(table_order.begin(), table_order.end(),
                     [&](int32_t a, int32_t b) { return bucket[a] < bucket[b]; });
    const Parts plain = strongly_connected_parts(successors, predecessors, table_order, bucket);
    const Parts with_loops = strongly_connected_parts(successors, padded, table_order, bucket);
    ASSERT_EQ(with_loops.part, plain.part);
    ASSERT_EQ(with_loops.members, plain.members);
    ASSERT_EQ(with_loops.begin, plain.begin);
  }
}

TEST(KernelsVsDefinitions, FlowGraphTestAndRepair) {
  std::mt19937 random(6);
  int repaired = 0;
  for (int round = 0; round < 1500; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 30);
    Edges edges = random_edges(random, n);
    Adjacency successors, predecessors;
    auto lists = [&] {
      BothWays made = both_ways(n, edges);
      successors = std::move(made.successors);
      predecessors = std::move(made.predecessors);
    };
    lists();
    const std::vector<int32_t> table_order = all_nodes(n);
    auto passes = [&] {
      const Lists next = as_lists(successors), back = as_lists(predecessors);
      std::vector<int32_t> roots, leaves;
      for (int32_t v = 0; v < n; ++v) {
        if (back[v].empty()) roots.push_back(v);
        if (next[v].empty()) leaves.push_back(v);
      }
      if (roots.size() != 1 || leaves.size() != 1) return false;
      std::vector<bool> forward = reached(next, roots[0]), backward = reached(back, leaves[0]);
      return std::count(forward.begin(), forward.end(), true) == n &&
             std::count(backward.begin(), backward.end(), true) == n;
    };
    ASSERT_EQ(is_single_entry_exit(successors, predecessors), passes()) << "round " << round;
    int32_t root = -1, leaf = -1;
    if (has_one_root_and_one_leaf(successors, predecessors, root, leaf)) {
      ASSERT_EQ(root, first_without(predecessors, table_order)) << "round " << round;
      ASSERT_EQ(leaf, first_without(successors, table_order)) << "round " << round;
    }
    if (passes()) continue;
    std::vector<int32_t> bucket(static_cast<size_t>(n), 0);
    auto one_bucket = [](int32_t) { return 0; };
    const size_t before = edges.size();
    if (!repair_edges(successors, predecessors, table_order, RepairTables{bucket, 1, one_bucket, 1, one_bucket},
                      edges)) {
      continue;
    }
    // Every added edge leaves the entry or enters the exit, and joins parts.
    lists();
    if (passes()) ++repaired;
    for (size_t e = before; e < edges.size(); ++e) ASSERT_NE(edges[e].first, edges[e].second);
  }
  EXPECT_GT(repaired, 200);
}

TEST(KernelsVsDefinitions, DominanceWeightsCountBothTrees) {
  std::mt19937 random(7);
  int compared = 0;
  for (int round = 0; round < 1500; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 35);
    Edges edges = round % 4 ? flow_edges(random, n) : random_edges(random, n);
    auto [successors, predecessors] = both_ways(n, edges);
    if (!is_single_entry_exit(successors, predecessors)) continue;
    ++compared;
    const int32_t entry = first_without(predecessors, all_nodes(n)), exit = first_without(successors, all_nodes(n));
    std::vector<int32_t> pre_parent, post_parent, pre_search, post_search;
    ASSERT_TRUE(immediate_dominators(successors, predecessors, entry, pre_parent, &pre_search));
    ASSERT_TRUE(immediate_dominators(predecessors, successors, exit, post_parent, &post_search));
    TreeOrder pre = heavy_first_tree_order(pre_parent, pre_search);
    TreeOrder post = heavy_first_tree_order(post_parent, post_search);
    std::vector<uint8_t> counted(static_cast<size_t>(n));
    for (uint8_t& c : counted) c = random() % 3 != 0;
    std::vector<int32_t> weights;
    const TreeView pre_view{pre_parent, pre.order, {}, {}};  // the dominator tree's places are not read
    const TreeView post_view{post_parent, post.order, post.index, post.end};
    dominance_weights(pre_view, post_view, counted, weights);
    // Asked for some nodes only (as for one member of each super block):
    // those get the same weights.
    std::vector<uint8_t> wanted(static_cast<size_t>(n));
    for (uint8_t& w : wanted) w = random() % 3 == 0;
    std::vector<int32_t> some(static_cast<size_t>(n), 0);
    Scratch scratch;
    dominance_weights(pre_view, post_view, counted, wanted, some, scratch);
    auto dominates = dominance(as_lists(successors), entry);
    auto post_dominates = dominance(as_lists(predecessors), exit);
    for (int32_t v = 0; v < n; ++v) {
      int32_t expected = 0;
      for (int32_t x = 0; x < n; ++x) expected += counted[x] && (dominates[x][v] || post_dominates[x][v]);
      ASSERT_EQ(weights[v], expected) << "node " << v << ", round " << round;
      if (wanted[v]) {
        ASSERT_EQ(some[v], expected) << "wanted node " << v << ", round " << round;
      }
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
