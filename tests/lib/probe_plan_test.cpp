// The probe plan against brute force on many small random flow graphs:
// dominators by iterating sets, super blocks as classes of equal ancestor
// sets, and every complete run enumerated as the set of nodes it can have
// visited on arriving at the exit. For every run, the coverage inferred from
// the probes that fired is the run's coverage; for every probe, some run
// shows it cannot be dropped; every super block left without a probe is one
// that no run covers without also covering one of its descendants.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "weights/FunctionAnalysis.h"
#include "weights/lib/kernels/ProbePlan.h"

namespace {

using Bits = uint32_t;  // a set of nodes, at most 32

struct Brute {
  int n = 0;
  std::vector<std::vector<int32_t>> succ;
  std::vector<Bits> dom, pdom, anc;
  std::vector<int32_t> dom_parent, pdom_parent, super_block;
  int32_t num_super_blocks = 0;
  std::vector<int32_t> dom_order, dom_enter, dom_leave, pdom_order, pdom_enter, pdom_leave;
  std::set<Bits> runs;  // what each complete run covers

  Bits bit(int v) const { return Bits{1} << v; }
};

// Dominator sets along `next` from `start` (iterating the set equations).
std::vector<Bits> dominator_sets(const std::vector<std::vector<int32_t>>& next, int start) {
  const int n = static_cast<int>(next.size());
  const Bits all = n == 32 ? ~Bits{0} : (Bits{1} << n) - 1;
  std::vector<std::vector<int32_t>> into(n);
  for (int u = 0; u < n; ++u) {
    for (int32_t v : next[u]) into[v].push_back(u);
  }
  std::vector<Bits> dom(n, all);
  dom[start] = Bits{1} << start;
  for (bool changed = true; changed;) {
    changed = false;
    for (int v = 0; v < n; ++v) {
      if (v == start) continue;
      Bits meet = all;
      for (int32_t u : into[v]) meet &= dom[u];
      Bits next_set = meet | Bits{1} << v;
      if (next_set != dom[v]) dom[v] = next_set, changed = true;
    }
  }
  return dom;
}

// Parents (the strict dominator that all other strict dominators dominate)
// and pre-order intervals of the tree given by dominator sets.
void tree(const std::vector<Bits>& dom, std::vector<int32_t>& parent, std::vector<int32_t>& order,
          std::vector<int32_t>& enter, std::vector<int32_t>& leave) {
  const int n = static_cast<int>(dom.size());
  parent.assign(n, -1);
  for (int v = 0; v < n; ++v) {
    Bits strict = dom[v] & ~(Bits{1} << v);
    for (int d = 0; d < n; ++d) {
      if ((strict >> d & 1) && dom[d] == strict) parent[v] = d;
    }
  }
  enter.assign(n, 0);
  leave.assign(n, 0);
  int32_t clock = 0;
  std::vector<std::pair<int, bool>> stack;
  for (int r = 0; r < n; ++r) {
    if (parent[r] == -1) stack.emplace_back(r, false);
  }
  while (!stack.empty()) {
    auto [v, done] = stack.back();
    stack.pop_back();
    if (done) {
      leave[v] = clock;
      continue;
    }
    enter[v] = clock++;
    order.push_back(v);
    stack.emplace_back(v, true);
    for (int c = 0; c < n; ++c) {
      if (parent[c] == v) stack.emplace_back(c, false);
    }
  }
}

// A random flow graph: entry 0, exit n-1, every node on a path between them.
Brute random_graph(std::mt19937& rng) {
  Brute b;
  b.n = std::uniform_int_distribution<int>(2, 10)(rng);
  const int n = b.n;
  std::set<std::pair<int, int>> edges;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int v = 1; v < n; ++v) edges.insert({pick(0, v - 1), v});
  for (int v = 0; v + 1 < n; ++v) edges.insert({v, pick(v + 1, n - 1)});
  const int extra = pick(0, 2 * n);
  for (int i = 0; i < extra; ++i) {
    int s = pick(0, n - 2), t = pick(1, n - 1);
    if (s != t) edges.insert({s, t});
  }
  b.succ.assign(n, {});
  std::vector<std::vector<int32_t>> pred(n);
  for (auto [s, t] : edges) b.succ[s].push_back(t), pred[t].push_back(s);
  b.dom = dominator_sets(b.succ, 0);
  b.pdom = dominator_sets(pred, n - 1);
  b.anc.resize(n);
  for (int v = 0; v < n; ++v) b.anc[v] = b.dom[v] | b.pdom[v];
  b.super_block.assign(n, -1);
  for (int v = 0; v < n; ++v) {
    if (b.super_block[v] >= 0) continue;
    for (int w = v; w < n; ++w) {
      if ((b.anc[w] >> v & 1) && (b.anc[v] >> w & 1)) b.super_block[w] = b.num_super_blocks;
    }
    ++b.num_super_blocks;
  }
  tree(b.dom, b.dom_parent, b.dom_order, b.dom_enter, b.dom_leave);
  tree(b.pdom, b.pdom_parent, b.pdom_order, b.pdom_enter, b.pdom_leave);
  // Complete runs: (node, visited set) states from the entry; a run ends at the exit.
  std::set<std::pair<int, Bits>> seen{{0, b.bit(0)}};
  std::vector<std::pair<int, Bits>> work{{0, b.bit(0)}};
  while (!work.empty()) {
    auto [v, visited] = work.back();
    work.pop_back();
    if (v == n - 1) b.runs.insert(visited);
    for (int32_t w : b.succ[v]) {
      std::pair<int, Bits> next{w, visited | b.bit(w)};
      if (seen.insert(next).second) work.push_back(next);
    }
  }
  return b;
}

struct Csr {
  std::vector<int32_t> begin, targets;
};
Csr csr(const std::vector<std::vector<int32_t>>& lists) {
  Csr c;
  c.begin.push_back(0);
  for (const auto& list : lists) {
    c.targets.insert(c.targets.end(), list.begin(), list.end());
    c.begin.push_back(static_cast<int32_t>(c.targets.size()));
  }
  return c;
}

TEST(ProbePlanAgainstRuns, InferenceExactAndEveryProbeNeeded) {
  std::mt19937 rng(20261213);
  int64_t probes = 0, nodes = 0, dominator_rule = 0;
  for (int round = 0; round < 40000; ++round) {
    Brute b = random_graph(rng);
    Csr c = csr(b.succ);
    ProbeGraph g;
    g.successors = AdjacencyView(c.begin.data(), c.targets.data());
    g.num_nodes = b.n;
    g.entry = 0;
    g.exit = b.n - 1;
    g.dominators = TreeView{b.dom_parent, b.dom_order, b.dom_enter, b.dom_leave};
    g.post_dominators = TreeView{b.pdom_parent, b.pdom_order, b.pdom_enter, b.pdom_leave};
    g.super_block_of = b.super_block;
    g.num_super_blocks = b.num_super_blocks;
    std::vector<int32_t> probe = plan_probes(g);
    ASSERT_EQ(probe.size(), static_cast<size_t>(b.num_super_blocks));

    // Members and proper descendants of every super block.
    std::vector<Bits> members(b.num_super_blocks, 0), below(b.num_super_blocks, 0);
    for (int v = 0; v < b.n; ++v) members[b.super_block[v]] |= b.bit(v);
    for (int k = 0; k < b.num_super_blocks; ++k) {
      const int x = std::countr_zero(members[k]);
      for (int y = 0; y < b.n; ++y) {
        if (b.super_block[y] != k && (b.anc[y] >> x & 1)) below[k] |= b.bit(y);
      }
    }
    for (int k = 0; k < b.num_super_blocks; ++k) {
      bool witness = false;
      for (Bits run : b.runs) witness |= (run & members[k]) != 0 && (run & below[k]) == 0;
      ASSERT_EQ(probe[k] >= 0, witness) << "round " << round << " super block " << k;
      if (probe[k] >= 0) {
        EXPECT_EQ(b.super_block[probe[k]], k);
        EXPECT_EQ(probe[k], std::countr_zero(members[k])) << "the smallest member carries the probe";
      }
    }
    for (Bits run : b.runs) {
      std::vector<int32_t> fired;
      for (int32_t p : probe) {
        if (p >= 0 && (run >> p & 1)) fired.push_back(p);
      }
      std::vector<uint8_t> covered;
      expand_probes(fired, g.dominators, g.post_dominators, covered);
      Bits inferred = 0;
      for (int v = 0; v < b.n; ++v) inferred |= covered[v] ? b.bit(v) : 0;
      ASSERT_EQ(inferred, run) << "round " << round;
    }
    int32_t rule = count_dominator_rule_probes(g);
    int32_t ours = 0;
    for (int32_t p : probe) ours += p >= 0;
    // Every valid probe set has a node in each super block the plan chose.
    EXPECT_LE(ours, rule) << "round " << round;
    probes += ours;
    dominator_rule += rule;
    nodes += b.n;
  }
  RecordProperty("probes", static_cast<int>(probes));
  RecordProperty("dominator_rule", static_cast<int>(dominator_rule));
  RecordProperty("nodes", static_cast<int>(nodes));
}

// The smallest case the plan must get right, through the model's analysis:
// in an if-then (A -> S -> N and A -> N, written as blocks with decisions) the
// leaves of the super block graph alone cannot tell the run A -> N from no
// run at all, so the super block of A and N needs a probe too unless the arm
// A -> N has its own.
TEST(ProbePlanOfAnalysis, IfThenNeedsMoreThanTheLeaves) {
  // Blocks A = 0, S = 1, N = 2; decisions 3 (A -> S) and 4 (A -> N); edge S -> N.
  FunctionRecord record;
  record.num_blocks = 3;
  record.decisions = {{0, 1, false}, {0, 2, false}};
  record.edges = {{1, 2}};
  FunctionAnalysis analysis;
  ASSERT_TRUE(FunctionAnalysis::build(record, analysis).is_ok());
  std::vector<int32_t> plan = analysis.probe_plan();
  // Every run takes decision 3 or decision 4: one probe in each arm's super
  // block, none on {A, N}, whose coverage follows from either.
  std::vector<int32_t> probes;
  for (int32_t p : plan) {
    if (p >= 0) probes.push_back(p);
  }
  std::sort(probes.begin(), probes.end());
  EXPECT_EQ(probes, (std::vector<int32_t>{1, 4})) << "S carries its arm's probe (a block before its decision)";
  EXPECT_EQ(analysis.count_dominator_rule_probes(), 3);  // the dominator tree's leaves S, 4 and N
  std::vector<uint8_t> covered;
  analysis.expand_probes(std::vector<int32_t>{4}, covered);
  EXPECT_EQ(covered, (std::vector<uint8_t>{1, 0, 1, 0, 1}));
  analysis.expand_probes(std::vector<int32_t>{1}, covered);
  EXPECT_EQ(covered, (std::vector<uint8_t>{1, 1, 1, 1, 0}));
}

}  // namespace
