// Pair weights of deep and wide functions against the definition: the
// counted attributes (neither covered nor ignored) from which either
// attribute can be reached in the block dominator graph, whose edges run from
// each attribute's immediate dominator and immediate post-dominator to it.
// The reference finds the dominators by their definition (x dominates v when
// v cannot be reached from the entry once x is taken out) and walks the block
// dominator graph for every pair; the functions have thousands of attributes,
// long dominator paths (early-return chains, nested ifs and loops) or many
// siblings (wide switches), so both ends of the pair query are exercised.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// A function record built statement by statement: blocks, decisions
// (source, target, ignored) and plain edges. Early returns go to kExit, which
// finish() replaces with the exit block.
struct Program {
  static constexpr int kExit = -1;
  int num_blocks = 0;
  struct Branch {
    int source, target;
    bool ignored;
  };
  std::vector<Branch> decisions;
  std::vector<std::pair<int, int>> edges;

  int block() { return num_blocks++; }
  void decision(int source, int target, bool ignored = false) { decisions.push_back({source, target, ignored}); }
  void edge(int source, int target) { edges.emplace_back(source, target); }
  void finish(int last) {
    int exit = block();
    edge(last, exit);
    for (Branch& d : decisions) {
      if (d.target == kExit) d.target = exit;
    }
  }
  int num_attributes() const { return num_blocks + static_cast<int>(decisions.size()); }

  std::string record(const std::vector<int>& ignored_blocks) const {
    std::ostringstream text;
    text << num_blocks << ' ' << decisions.size() << ' ' << edges.size() << '\n';
    for (const Branch& d : decisions) text << d.source << ' ' << d.target << ' ' << (d.ignored ? 1 : 0) << '\n';
    for (auto [s, t] : edges) text << s << ' ' << t << '\n';
    text << ignored_blocks.size();
    for (int b : ignored_blocks) text << ' ' << b;
    text << '\n';
    return text.str();
  }
};

// Random structured code: sequences, if/else, loops, switches and early
// returns, nested up to `depth`; only plain code once `budget` blocks exist.
class Writer {
 public:
  Writer(Program& program, std::mt19937& random, int budget) : p_(program), random_(random), budget_(budget) {}

  // Statements after block `at`; returns the block where control goes on.
  int body(int at, int depth, int statements) {
    for (int i = 0; i < statements; ++i) at = statement(at, depth);
    return at;
  }

  int statement(int at, int depth) {
    switch (depth <= 0 || p_.num_blocks >= budget_ ? 0 : pick(0, 5)) {
      case 0: {  // plain code
        int next = p_.block();
        p_.edge(at, next);
        return next;
      }
      case 1: {  // if / else
        int then_block = p_.block(), else_block = p_.block(), join = p_.block();
        p_.decision(at, then_block, pick(0, 9) == 0);
        p_.decision(at, else_block);
        p_.edge(body(then_block, depth - 1, pick(1, 3)), join);
        p_.edge(body(else_block, depth - 1, pick(0, 2)), join);
        return join;
      }
      case 2: {  // while loop
        int header = p_.block(), loop = p_.block(), after = p_.block();
        p_.edge(at, header);
        p_.decision(header, loop);
        p_.decision(header, after);
        p_.edge(body(loop, depth - 1, pick(1, 3)), header);
        return after;
      }
      case 3: {  // switch
        int join = p_.block(), arms = pick(2, 6);
        for (int k = 0; k < arms; ++k) {
          int arm = p_.block();
          p_.decision(at, arm);
          p_.edge(body(arm, depth - 1, pick(0, 2)), join);
        }
        return join;
      }
      default: {  // early return
        int next = p_.block();
        p_.decision(at, Program::kExit);
        p_.decision(at, next);
        return next;
      }
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  Program& p_;
  std::mt19937& random_;
  int budget_;
};

Program early_return_chain(int levels) {
  Program p;
  int at = p.block();
  for (int i = 0; i < levels; ++i) {
    int next = p.block();
    p.decision(at, next);
    p.decision(at, Program::kExit);
    at = next;
  }
  p.finish(at);
  return p;
}

Program nested_ifs(int depth) {
  Program p;
  std::function<int(int, int)> nest = [&](int at, int level) {
    if (level == 0) return at;
    int then_block = p.block(), else_block = p.block(), join = p.block();
    p.decision(at, then_block);
    p.decision(at, else_block);
    p.edge(nest(then_block, level - 1), join);
    p.edge(else_block, join);
    return join;
  };
  p.finish(nest(p.block(), depth));
  return p;
}

Program nested_loops(int depth) {
  Program p;
  std::function<int(int, int)> nest = [&](int at, int level) {
    if (level == 0) return at;
    int header = p.block(), loop = p.block(), after = p.block();
    p.edge(at, header);
    p.decision(header, loop);
    p.decision(header, after);
    p.edge(nest(loop, level - 1), header);
    return after;
  };
  p.finish(nest(p.block(), depth));
  return p;
}

Program wide_switch(int arms) {
  Program p;
  int head = p.block(), join = p.block();
  for (int k = 0; k < arms; ++k) {
    int arm = p.block();
    p.decision(head, arm);
    p.edge(arm, join);
  }
  p.finish(join);
  return p;
}

Program random_code(std::mt19937& random, int depth, int statements) {
  Program p;
  Writer writer(p, random, 1500);
  p.finish(writer.body(p.block(), depth, statements));
  return p;
}

// The block dominator graph by definition, over attribute ids (blocks, then
// decisions): into[v] holds v's immediate dominator and post-dominator.
class Definition {
 public:
  explicit Definition(const Program& p) : n_(p.num_attributes()), succ_(n_), pred_(n_), into_(n_) {
    for (size_t i = 0; i < p.decisions.size(); ++i) {
      int d = p.num_blocks + static_cast<int>(i);
      link(p.decisions[i].source, d);
      link(d, p.decisions[i].target);
    }
    for (auto [s, t] : p.edges) link(s, t);
    add_immediate(succ_, 0);
    add_immediate(pred_, p.num_blocks - 1);  // the exit is the last block
  }

  // Counted attributes from which a or b can be reached.
  int pair_weight(int a, int b, const std::vector<bool>& counted) const {
    std::vector<bool> seen(n_, false);
    std::vector<int> stack{a, b};
    int weight = 0;
    while (!stack.empty()) {
      int v = stack.back();
      stack.pop_back();
      if (seen[v]) continue;
      seen[v] = true;
      weight += counted[v] ? 1 : 0;
      for (int u : into_[v]) stack.push_back(u);
    }
    return weight;
  }

 private:
  void link(int s, int t) {
    succ_[s].push_back(t);
    pred_[t].push_back(s);
  }

  // Reached from `root` along `next` with `removed` taken out.
  std::vector<bool> reached(const std::vector<std::vector<int>>& next, int root, int removed) const {
    std::vector<bool> seen(n_, false);
    std::vector<int> stack;
    if (root != removed) stack.push_back(root);
    while (!stack.empty()) {
      int v = stack.back();
      stack.pop_back();
      if (seen[v]) continue;
      seen[v] = true;
      for (int w : next[v]) {
        if (w != removed && !seen[w]) stack.push_back(w);
      }
    }
    return seen;
  }

  // x dominates v when v is cut off from the root without x; the immediate
  // dominator is the strict dominator with the most dominators of its own.
  void add_immediate(const std::vector<std::vector<int>>& next, int root) {
    std::vector<std::vector<int>> dominated_by(n_);
    for (int x = 0; x < n_; ++x) {
      std::vector<bool> seen = reached(next, root, x);
      for (int v = 0; v < n_; ++v) {
        if (v != x && !seen[v]) dominated_by[v].push_back(x);
      }
    }
    for (int v = 0; v < n_; ++v) {
      int best = -1;
      for (int x : dominated_by[v]) {
        if (best < 0 || dominated_by[x].size() > dominated_by[best].size()) best = x;
      }
      if (best >= 0) into_[v].push_back(best);
    }
  }

  int n_;
  std::vector<std::vector<int>> succ_, pred_, into_;
};

struct Case {
  const char* name;
  std::function<Program(std::mt19937&)> make;
};

TEST(PairWeightsVsDefinition, DeepAndWideFunctions) {
  const Case cases[] = {
      {"early-return chain of 700 levels", [](std::mt19937&) { return early_return_chain(700); }},
      {"ifs nested 400 deep", [](std::mt19937&) { return nested_ifs(400); }},
      {"loops nested 300 deep", [](std::mt19937&) { return nested_loops(300); }},
      {"switch of 1500 arms", [](std::mt19937&) { return wide_switch(1500); }},
      {"random code nested 12 deep", [](std::mt19937& r) { return random_code(r, 12, 6); }},
      {"random code nested 4 deep, long", [](std::mt19937& r) { return random_code(r, 4, 400); }},
      {"random code nested 30 deep", [](std::mt19937& r) { return random_code(r, 30, 2); }},
  };
  std::mt19937 random(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program = c.make(random);
    ASSERT_LT(program.num_attributes(), 6000) << "the reference is quadratic";
    std::vector<int> ignored_blocks;
    for (int b = 0; b < program.num_blocks; ++b) {
      if (random() % 20 == 0) ignored_blocks.push_back(b);
    }
    ModuleBuilder builder;
    Function* pFunction = builder.add(program.record(ignored_blocks));
    ASSERT_NE(pFunction, nullptr);
    Definition definition(program);
    const int nb = program.num_blocks, n = program.num_attributes();

    for (int round = 0; round < 3; ++round) {
      // Coverage from none to nearly all, then the counted marks it leaves.
      const int percent = round * 45;
      for (int b = 0; b < nb; ++b) {
        if (static_cast<int>(random() % 100) < percent) {
          pFunction->set_block_covered(b);
        } else {
          pFunction->set_block_uncovered(b);
        }
      }
      for (int d = nb; d < n; ++d) {
        Status marked = static_cast<int>(random() % 100) < percent ? pFunction->set_decision_covered(d)
                                                                   : pFunction->set_decision_uncovered(d);
        ASSERT_TRUE(marked.is_ok());
      }
      std::vector<bool> counted(n);
      for (int b = 0; b < nb; ++b) {
        const Block* pBlock = pFunction->find_block(b);
        counted[b] = pBlock->covered == 0 && pBlock->ignored == 0;
      }
      for (int d = nb; d < n; ++d) {
        const Decision* pDecision = pFunction->find_decision(d);
        counted[d] = pDecision->covered == 0 && pDecision->ignored == 0;
      }
      for (int query = 0; query < 150; ++query) {
        int block1 = static_cast<int>(random() % nb);
        int block2 = query % 10 == 0 ? block1 : static_cast<int>(random() % nb);
        int32_t weight = -1;
        ASSERT_TRUE(pFunction->find_block_pair_weight(block1, block2, weight).is_ok());
        ASSERT_EQ(weight, definition.pair_weight(block1, block2, counted)) << "B" << block1 << " B" << block2;
        if (n == nb) continue;
        int decision = nb + static_cast<int>(random() % (n - nb));
        ASSERT_TRUE(pFunction->find_block_decision_pair_weight(block1, decision, weight).is_ok());
        ASSERT_EQ(weight, definition.pair_weight(block1, decision, counted)) << "B" << block1 << " D" << decision;
      }
    }
  }
}

}  // namespace
