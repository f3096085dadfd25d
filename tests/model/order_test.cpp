// Super block ids, member orders, neighbour orders and whole function dumps of
// random functions, against an independent walk-through of the same steps:
// node tables iterated bucket by bucket (id modulo the bucket count, then
// insertion order), edge sets in insertion order, the depth-first post-order
// numbering, the two-walk strongly connected partition, the repair of extra
// start and end parts, dominator tree children by post-order number, and the
// condensed graph. Functions grow past 97 and 194 attributes so that the
// bucket wrap-around shows in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// A graph as the library keeps one: nodes keyed by an id, a node table of
// `buckets` buckets, edge sets in insertion order without duplicates.
struct TableGraph {
  explicit TableGraph(int bucket_count) : buckets(bucket_count) {}

  // Returns the dense node index for an id, adding the node at the end on first sight; ids, index,
  // succ and pred grow together so indices stay aligned.
  int find_or_add(int id) {
    auto found = index.find(id);
    if (found != index.end()) return found->second;
    int node = static_cast<int>(ids.size());
    ids.push_back(id);
    index[id] = node;
    succ.emplace_back();
    pred.emplace_back();
    return node;
  }
  // Takes node indices, not ids. A repeated edge is dropped by the set, so succ and pred hold each
  // neighbour once, in first-insertion order.
  void add_edge(int from, int to) {
    if (!edges.insert({from, to}).second) return;
    succ[from].push_back(to);
    pred[to].push_back(from);
  }
  // Node indices in node-table order.
  std::vector<int> order() const {
    std::vector<int> nodes(ids.size());
    std::iota(nodes.begin(), nodes.end(), 0);
    // The stable sort keeps insertion order within a bucket: with 97 buckets and ids 0 to 99 added
    // in order, the result is 0 97 1 98 2 99 3 4 ... 96.
    std::stable_sort(nodes.begin(), nodes.end(), [&](int a, int b) { return ids[a] % buckets < ids[b] % buckets; });
    return nodes;
  }
  int size() const { return static_cast<int>(ids.size()); }

  int buckets;
  // Id of each node, by node index.
  std::vector<int> ids;
  std::unordered_map<int, int> index;
  std::vector<std::vector<int>> succ;
  std::vector<std::vector<int>> pred;
  // Edges as node index pairs, kept only to refuse duplicates.
  std::set<std::pair<int, int>> edges;
};

// Depth-first post-order numbers 1..N (walks restart in node-table order,
// successors in set order); `reverse` gets the nodes in reverse post-order.
std::vector<int> number_nodes(const TableGraph& g, std::vector<int>& reverse) {
  // 0 means unvisited, -1 on the stack and a positive value the finishing number, so a node is
  // numbered only after all its successors.
  std::vector<int> number(g.size(), 0);
  std::vector<int> post;
  int counter = 0;
  for (int start : g.order()) {
    if (number[start] != 0) continue;
    // Each entry holds a node and the position of its next successor to try.
    std::vector<std::pair<int, size_t>> stack{{start, 0}};
    number[start] = -1;
    while (!stack.empty()) {
      // node and next refer into stack.back(); they are not used after push_back, which may move
      // the elements.
      auto& [node, next] = stack.back();
      if (next < g.succ[node].size()) {
        int s = g.succ[node][next++];
        if (number[s] == 0) {
          number[s] = -1;
          stack.push_back({s, 0});
        }
        continue;
      }
      number[node] = ++counter;
      post.push_back(node);
      stack.pop_back();
    }
  }
  reverse.assign(post.rbegin(), post.rend());
  return number;
}

struct Parts {
  std::vector<int> part_of;               // by node index
  std::vector<std::vector<int>> members;  // by partition id: node indices in member order
  std::vector<int> table_order;           // partition ids in the partition table's order
};

// The strongly connected partition: a backward walk from each node in
// reverse post-order grows a forest; its roots, in the forest's node-table
// order, become partitions 0, 1, ..., each listing its tree in pre-order.
Parts make_partitions(const TableGraph& g, int table_buckets) {
  // Forward post-order first, then backward walks in reverse post-order, so each tree of the
  // forest holds one strongly connected part.
  std::vector<int> reverse;
  number_nodes(g, reverse);
  // The forest keys nodes by the graph's ids with the same bucket count; within a bucket its order
  // is the order nodes joined the forest, not the graph's.
  TableGraph forest(g.buckets);
  std::vector<char> mark(g.size(), 0);
  for (int n : reverse) {
    if (mark[n]) continue;
    mark[n] = 1;
    // A tree root enters the forest with no parent edge, which is how roots are told apart below.
    forest.find_or_add(g.ids[n]);
    std::vector<std::pair<int, size_t>> stack{{n, 0}};
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next == g.pred[node].size()) {
        stack.pop_back();
        continue;
      }
      int p = g.pred[node][next++];
      if (mark[p]) continue;
      // The parent is looked up by id because forest node indices differ from the graph's.
      int parent = forest.find_or_add(g.ids[node]);
      forest.add_edge(parent, forest.find_or_add(g.ids[p]));
      mark[p] = 1;
      stack.push_back({p, 0});
    }
  }
  Parts parts;
  parts.part_of.assign(g.size(), -1);
  // Partition ids follow the forest's table order of the roots, not the walk order.
  for (int root : forest.order()) {
    if (!forest.pred[root].empty()) continue;
    int id = static_cast<int>(parts.members.size());
    parts.members.emplace_back();
    std::vector<int> stack{root};
    while (!stack.empty()) {
      int f = stack.back();
      stack.pop_back();
      int node = g.index.at(forest.ids[f]);
      parts.members[id].push_back(node);
      parts.part_of[node] = id;
      // Children are pushed in reverse so they pop in edge order, giving pre-order.
      for (auto child = forest.succ[f].rbegin(); child != forest.succ[f].rend(); ++child) stack.push_back(*child);
    }
  }
  parts.table_order.resize(parts.members.size());
  std::iota(parts.table_order.begin(), parts.table_order.end(), 0);
  // Sorted by partition id modulo table_buckets: with 97 buckets and 100 parts the order is 0 97 1
  // 98 2 99 3 ...
  std::stable_sort(parts.table_order.begin(), parts.table_order.end(),
                   [&](int a, int b) { return a % table_buckets < b % table_buckets; });
  return parts;
}

// The condensed graph: one node per partition (keyed by its id) in partition
// table order, an edge per first connection met in the graph's node order.
TableGraph condense(const TableGraph& g, const Parts& parts, int buckets) {
  // With buckets equal to the table bucket count, as in every call here, k.order() yields parts in
  // partition table order.
  TableGraph k(buckets);
  for (int id : parts.table_order) k.find_or_add(id);
  for (int n : g.order()) {
    for (int y : g.succ[n]) {
      // Edges inside one part are skipped and repeats between two parts collapse, so the first
      // connection met fixes each edge's place.
      if (parts.part_of[n] != parts.part_of[y]) {
        k.add_edge(k.index.at(parts.part_of[n]), k.index.at(parts.part_of[y]));
      }
    }
  }
  return k;
}

// First node in table order with an empty list, or -1: with pred this is the entry, with succ the
// exit.
int first_without(const TableGraph& g, const std::vector<std::vector<int>>& set) {
  for (int n : g.order()) {
    if (set[n].empty()) return n;
  }
  return -1;
}

// True only if a walk from start along next reaches every node of the graph.
bool all_reached(const TableGraph& g, int start, const std::vector<std::vector<int>>& next) {
  std::vector<char> seen(g.size(), 0);
  std::vector<int> stack{start};
  seen[start] = 1;
  int count = 1;
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    for (int s : next[n]) {
      if (!seen[s]) {
        seen[s] = 1;
        ++count;
        stack.push_back(s);
      }
    }
  }
  return count == g.size();
}

// An empty graph has no root and fails; a single node without edges is both root and leaf and
// passes.
bool verify(const TableGraph& g) {
  int roots = 0, leaves = 0;
  for (int n = 0; n < g.size(); ++n) {
    roots += g.pred[n].empty() ? 1 : 0;
    leaves += g.succ[n].empty() ? 1 : 0;
  }
  if (roots != 1 || leaves != 1) return false;
  // Exactly one root and one leaf, every node reached forward from the root and backward from the
  // leaf.
  return all_reached(g, first_without(g, g.pred), g.succ) && all_reached(g, first_without(g, g.succ), g.pred);
}

// Connects extra root and leaf parts to the entry and the exit.
bool repair(TableGraph& g) {
  // Parts and the condensed graph are computed once, before any edge is added, so root and leaf
  // parts come from the graph as read.
  Parts parts = make_partitions(g, 97);
  TableGraph k = condense(g, parts, 97);
  std::vector<int> root_parts, leaf_parts;
  for (int n : k.order()) {
    if (k.pred[n].empty()) root_parts.push_back(k.ids[n]);
    if (k.succ[n].empty()) leaf_parts.push_back(k.ids[n]);
  }
  if (root_parts.size() > 1) {
    // The first node without predecessors, always a block since every decision has its source;
    // when no such node exists the graph cannot be repaired.
    int entry = first_without(g, g.pred);
    if (entry < 0) return false;
    for (int id : root_parts) {
      int first = parts.members[id][0];
      // Each root part is joined through its first member, its tree root; the entry's own part is
      // skipped to avoid a self edge.
      if (first != entry) g.add_edge(entry, first);
    }
  }
  if (leaf_parts.size() > 1) {
    // Found after the root edges are added, so the entry, now with successors, is no longer a
    // candidate: for three unconnected blocks, B0 gets edges to B1 and B2, the exit is B1, and
    // B2->B1 is added.
    int exit = first_without(g, g.succ);
    if (exit < 0) return false;
    for (int id : leaf_parts) {
      int first = parts.members[id][0];
      if (first != exit) g.add_edge(first, exit);
    }
  }
  // The repaired graph must still pass; with a single root part nothing is added on that side, so
  // a cycle as the only root part stays rejected.
  return verify(g);
}

// Immediate dominators from `start` along `next` (Cooper, Harvey, Kennedy).
std::vector<int> immediate_dominators(const TableGraph& g, int start, const std::vector<std::vector<int>>& next,
                                      const std::vector<std::vector<int>>& back) {
  // Reverse post-order from start along next; nodes not reached keep rpo_number -1 and never get a
  // dominator.
  std::vector<int> rpo_number(g.size(), -1), rpo;
  {
    std::vector<int> post;
    std::vector<char> seen(g.size(), 0);
    std::vector<std::pair<int, size_t>> stack{{start, 0}};
    seen[start] = 1;
    while (!stack.empty()) {
      auto& [node, i] = stack.back();
      if (i < next[node].size()) {
        int s = next[node][i++];
        if (!seen[s]) {
          seen[s] = 1;
          stack.push_back({s, 0});
        }
        continue;
      }
      post.push_back(node);
      stack.pop_back();
    }
    rpo.assign(post.rbegin(), post.rend());
    for (size_t i = 0; i < rpo.size(); ++i) rpo_number[rpo[i]] = static_cast<int>(i);
  }
  std::vector<int> idom(g.size(), -1);
  // start is its own dominator during the iteration so intersect stops there; it is reset to -1 at
  // the end so start gets no tree parent.
  idom[start] = start;
  // Climbs from whichever node has the larger reverse post-order number, the deeper one, until
  // both meet.
  auto intersect = [&](int a, int b) {
    while (a != b) {
      while (rpo_number[a] > rpo_number[b]) a = idom[a];
      while (rpo_number[b] > rpo_number[a]) b = idom[b];
    }
    return a;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (int n : rpo) {
      if (n == start) continue;
      int chosen = -1;
      // Predecessors with no dominator yet are skipped; the outer loop repeats until no idom
      // changes.
      for (int p : back[n]) {
        if (idom[p] < 0) continue;
        chosen = chosen < 0 ? p : intersect(p, chosen);
      }
      if (chosen != idom[n]) {
        idom[n] = chosen;
        changed = true;
      }
    }
  }
  idom[start] = -1;
  return idom;
}

// dump, info and weights are compared with dump_of, info_of and stored_weights_of; ancestors with
// find_super_block_ancestors.
struct Expected {
  std::string dump;
  std::string info;
  std::string weights;
  std::vector<std::vector<int>> ancestors;  // by super block id
};

// Everything the function's reports show, worked out step by step.
struct WalkedFunction {
  // Blocks have ids 0 to nb-1 and decision i has id nb+i; blocks are added first and decisions in
  // order, so every flow node index equals its id, which read relies on when it marks ignored[b].
  int nb = 0;
  TableGraph flow{194};
  std::vector<int> source, target;  // by decision id - nb: block ids
  std::vector<char> ignored;        // by flow node index
  std::vector<char> covered;        // by flow node index
  // Set by read: the graph was valid as read or the repair made it valid.
  bool accepted = false;

  std::string name(int node) const {
    int id = flow.ids[node];
    return (id < nb ? "B" : "D") + std::to_string(id);
  }

  // False when a block id names no block (the reader refuses the record).
  bool read(const std::vector<int>& values) {
    size_t at = 0;
    auto next = [&] { return values.at(at++); };
    nb = next();
    int nd = next(), ne = next();
    // A block count of 0 or less is refused before anything else is read.
    if (nb <= 0) return false;
    for (int b = 0; b < nb; ++b) flow.find_or_add(b);
    ignored.assign(nb + nd, 0);
    for (int i = 0; i < nd; ++i) {
      int s = next(), t = next(), flag = next();
      if (s < 0 || s >= nb || t < 0 || t >= nb) return false;
      int d = flow.find_or_add(nb + i);
      source.push_back(s);
      target.push_back(t);
      // Any nonzero flag, such as 9, marks the decision ignored.
      ignored[d] = flag != 0;
      flow.add_edge(s, d);
      flow.add_edge(d, t);
    }
    for (int i = 0; i < ne; ++i) {
      int s = next(), t = next();
      if (s < 0 || s >= nb || t < 0 || t >= nb) return false;
      flow.add_edge(s, t);
    }
    int ni = next();
    for (int i = 0; i < ni; ++i) {
      int b = next();
      if (b < 0 || b >= nb) return false;
      ignored[b] = 1;
    }
    // repair adds edges to flow, so the expected successor and predecessor lists include them.
    accepted = verify(flow) || repair(flow);
    return true;
  }

  Expected expect() const {
    std::vector<int> unused;
    // Post-order numbers order the children in both dominator trees.
    std::vector<int> post_number = number_nodes(flow, unused);
    int entry = first_without(flow, flow.pred), exit = first_without(flow, flow.succ);
    std::vector<int> idom = immediate_dominators(flow, entry, flow.succ, flow.pred);
    // Post-dominators are dominators from the exit along predecessors.
    std::vector<int> ipdom = immediate_dominators(flow, exit, flow.pred, flow.succ);
    auto children_of = [&](const std::vector<int>& parent) {
      std::vector<std::vector<int>> children(flow.size());
      for (int n = 0; n < flow.size(); ++n) {
        if (parent[n] >= 0) children[parent[n]].push_back(n);
      }
      for (auto& list : children) {
        std::sort(list.begin(), list.end(), [&](int a, int b) { return post_number[a] < post_number[b]; });
      }
      return children;
    };
    std::vector<std::vector<int>> pre_children = children_of(idom), post_children = children_of(ipdom);

    // The block dominator graph: nodes in the flow graph's table order.
    TableGraph d(194);
    for (int n : flow.order()) d.find_or_add(flow.ids[n]);
    // Each node gets edges to its dominator children and then its post-dominator children; a child
    // in both trees yields one edge.
    for (int g : d.order()) {
      int x = flow.index.at(d.ids[g]);
      for (int c : pre_children[x]) d.add_edge(g, d.index.at(flow.ids[c]));
      for (int c : post_children[x]) d.add_edge(g, d.index.at(flow.ids[c]));
    }
    // The dominator graph's strongly connected parts are the super blocks, numbered as partitions;
    // sbg links them.
    Parts parts = make_partitions(d, 97);
    TableGraph sbg = condense(d, parts, 97);
    auto flow_node = [&](int d_node) { return flow.index.at(d.ids[d_node]); };

    Expected e;
    // Ancestors: depth-first along predecessors, the super block first.
    std::vector<int> weight(parts.members.size(), 0);
    e.ancestors.resize(parts.members.size());
    for (int id = 0; id < static_cast<int>(parts.members.size()); ++id) {
      std::vector<int>& list = e.ancestors[id];
      // listed keeps each ancestor once even when several paths reach it.
      std::vector<char> listed(parts.members.size(), 0);
      std::vector<std::pair<int, size_t>> stack{{sbg.index.at(id), 0}};
      listed[id] = 1;
      list.push_back(id);
      while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == sbg.pred[node].size()) {
          stack.pop_back();
          continue;
        }
        int p = sbg.pred[node][next++];
        if (listed[sbg.ids[p]]) continue;
        listed[sbg.ids[p]] = 1;
        list.push_back(sbg.ids[p]);
        stack.push_back({p, 0});
      }
      for (int a : list) {
        // The weight counts members of the super block and its ancestors that are neither ignored
        // nor covered.
        for (int m : parts.members[a]) weight[id] += !ignored[flow_node(m)] && !covered[flow_node(m)] ? 1 : 0;
      }
    }

    // Ignored members are left out of both the count and the names, for the info and the dump
    // alike.
    auto names_of = [&](int id) {
      std::string text;
      int count = 0;
      for (int m : parts.members[id]) {
        if (ignored[flow_node(m)]) continue;
        text += name(flow_node(m)) + " ";
        ++count;
      }
      return std::make_pair(count, text);
    };
    e.info = "{";
    e.weights = "{";
    for (int id : parts.table_order) {
      e.info += "{" + std::to_string(id) + " " + names_of(id).second + "} ";
      e.weights += "{" + std::to_string(id) + " " + std::to_string(weight[id]) + "} ";
    }
    e.info += "} ";
    e.weights += "} ";

    // label already carries the opening parenthesis; two names give label + "2): B0 B1 \n".
    auto list_line = [](const std::string& label, const std::vector<std::string>& names) {
      std::string line = label + std::to_string(names.size()) + "): ";
      for (const std::string& n : names) line += n + " ";
      return line + "\n";
    };
    // Positions are always 0.0 because the records carry none; decisions add their source, target
    // and an empty label.
    auto attribute = [&](int node) {
      int id = flow.ids[node];
      std::string text =
          std::string(id < nb ? "Block: " : "Decision: ") + std::to_string(id) +
          "\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: " + (covered[node] ? "true" : "false") +
          "\n\tignored: " + (ignored[node] ? "true" : "false") + "\n";
      if (id >= nb) {
        text += "\tSource Block: B" + std::to_string(source[id - nb]) + "\n\tTarget Block: B" +
                std::to_string(target[id - nb]) + "\n\tLabel: \n";
      }
      std::vector<std::string> succ, pred;
      for (int s : flow.succ[node]) succ.push_back(name(s));
      for (int p : flow.pred[node]) pred.push_back(name(p));
      return text + list_line("\tControl Successors   (", succ) + list_line("\tControl Predecessors (", pred);
    };
    std::vector<int> blocks, decisions;
    // A node index equals its id, so ids 0 to size-1 cover every node.
    for (int id = 0; id < flow.size(); ++id) (id < nb ? blocks : decisions).push_back(id);
    auto by_bucket = [](std::vector<int>& list) {
      // Blocks and decisions are each listed by id modulo 97, keeping id order within a bucket.
      std::stable_sort(list.begin(), list.end(), [](int a, int b) { return a % 97 < b % 97; });
    };
    by_bucket(blocks);
    by_bucket(decisions);

    std::string& out = e.dump;
    out =
        "******************* Function 0:  *******************\n\nStart Position:      -1.-1\n"
        "End Position:        -1.-1\nNumber of Blocks:\t" +
        std::to_string(blocks.size()) + "\nNumber of Decisions:\t" + std::to_string(decisions.size()) +
        "\nNumber of Super Blocks:\t" + std::to_string(parts.members.size()) + "\n";
    std::vector<std::string> leaves;
    // Leaves are super blocks without successors, in sbg's table order.
    for (int n : sbg.order()) {
      if (sbg.succ[n].empty()) leaves.push_back(std::to_string(sbg.ids[n]));
    }
    out += list_line("Super Block Leaves (", leaves) + "\nBlocks:\n\n";
    for (int id : blocks) out += attribute(flow.index.at(id));
    out += "\nDecisions:\n\n";
    for (int id : decisions) out += attribute(flow.index.at(id));
    out += "\nSuper Blocks:\n\n";
    for (int id : parts.table_order) {
      auto [count, names] = names_of(id);
      out += "Super Block " + std::to_string(id) + ":\n\tAttributes (" + std::to_string(count) + "): " + names + "\n";
      int node = sbg.index.at(id);
      std::vector<std::string> succ, pred;
      for (int s : sbg.succ[node]) succ.push_back(std::to_string(sbg.ids[s]));
      for (int p : sbg.pred[node]) pred.push_back(std::to_string(sbg.ids[p]));
      out += list_line("\tDominator Graph Successors   (", succ) + list_line("\tDominator Graph Predecessors (", pred) +
             "\tCurrent Weight: " + std::to_string(weight[id]) + "\n";
    }
    out += "\n";
    return e;
  }
};

// Random function records without positions. Large ones have most blocks on
// a spine with branches and loops, so that most of them can be analysed.
std::vector<int> random_values(std::mt19937& random, bool large) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int nb = large ? pick(90, 260) : pick(1, 14);
  int nd = large ? pick(20, 140) : pick(0, 16);
  int ne = large ? nb - 1 + pick(0, 30) : pick(0, 16);
  std::vector<int> values{nb, nd, ne};
  for (int i = 0; i < nd; ++i) {
    int s = pick(0, nb - 1);
    int t = large && pick(0, 3) != 0 ? std::min(nb - 1, s + pick(1, 5)) : pick(0, nb - 1);
    values.insert(values.end(), {s, t, pick(0, 6) == 0 ? pick(1, 9) : 0});
  }
  for (int i = 0; i < ne; ++i) {
    if (large && i < nb - 1) {
      values.insert(values.end(), {i, i + 1});
    } else {
      values.insert(values.end(), {pick(0, nb - 1), pick(0, nb - 1)});
    }
  }
  int ni = pick(0, 3);
  values.push_back(ni);
  for (int i = 0; i < ni; ++i) values.push_back(pick(0, nb - 1));
  return values;
}

// Values separated by single spaces, with one trailing.
std::string to_record(const std::vector<int>& values) {
  std::string record;
  for (int v : values) {
    record += std::to_string(v);
    record += ' ';
  }
  return record;
}

TEST(Orders, RandomFunctionsFollowTheTableAndWalkOrders) {
  // A fixed seed gives the same 1500 records on every run; one round in five is large.
  std::mt19937 random(777);
  int compared = 0, large_compared = 0, many_super_blocks = 0;
  for (int round = 0; round < 1500; ++round) {
    const bool large = round % 5 == 0;
    const std::vector<int> values = random_values(random, large);
    const std::string record = to_record(values);
    SCOPED_TRACE(record);
    WalkedFunction walked;
    const bool well_formed = walked.read(values);

    Module module(1);
    Function* pFunction = module.create_function(0);
    InputSource in(record, "random");
    Status status = pFunction->read_graph(in, false);
    // The library must accept exactly the records the walk reads and accepts.
    ASSERT_EQ(status.is_ok(), well_formed && walked.accepted) << status.message();
    if (!status.is_ok()) continue;
    // Super blocks are computed before coverage is set, weights after it.
    pFunction->compute_super_blocks();

    walked.covered.assign(walked.flow.size(), 0);
    for (int node = 0; node < walked.flow.size(); ++node) {
      // The same engine picks about a third of the nodes to cover, so these picks also shift later
      // records.
      if (random() % 3 != 0) continue;
      walked.covered[node] = 1;
      int id = walked.flow.ids[node];
      if (id < walked.nb) {
        pFunction->set_block_covered(id);
      } else {
        // Decisions are marked by their own ids, nb and up.
        ASSERT_TRUE(pFunction->set_decision_covered(id).is_ok());
      }
    }
    pFunction->compute_super_block_weights();

    const Expected expected = walked.expect();
    ASSERT_EQ(info_of(*pFunction), expected.info);
    ASSERT_EQ(stored_weights_of(*pFunction), expected.weights);
    ASSERT_EQ(dump_of(*pFunction), expected.dump);
    for (size_t id = 0; id < expected.ancestors.size(); ++id) {
      List<SuperBlock> ancestors;
      ASSERT_TRUE(pFunction->find_super_block_ancestors(static_cast<int32_t>(id), ancestors).is_ok());
      std::vector<int> ids;
      for (ListNode<SuperBlock>* p = ancestors.head; p != nullptr; p = p->next) ids.push_back(p->item->id);
      ASSERT_EQ(ids, expected.ancestors[id]) << "ancestors of super block " << id;
    }
    ++compared;
    large_compared += large ? 1 : 0;
    // More than 97 super blocks means the partition table order wraps around.
    many_super_blocks += expected.ancestors.size() > 97 ? 1 : 0;
  }
  // These floors fail the test when too few rounds were compared for the orders to be exercised.
  EXPECT_GT(compared, 700);
  EXPECT_GT(large_compared, 100) << "too few large functions could be analysed";
  EXPECT_GT(many_super_blocks, 20) << "too few functions with more than 97 super blocks";
}

}  // namespace
