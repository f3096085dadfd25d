// Random small functions checked against a direct computation from the
// definitions: dominators by the iterative set equations, the block dominator
// graph from immediate dominators and post-dominators, super blocks as its
// mutually reachable sets, and weights as the uncovered, not ignored members
// of every super block that reaches the one asked for.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace {

using Bits = uint64_t;  // a set of at most 64 attributes, by index

struct Reference {
  std::vector<Attribute*> attributes;  // flow graph nodes, by index
  std::vector<Bits> edges;             // edges[i]: i's successors in the block dominator graph
  std::vector<Bits> reaches;           // reaches[i]: what i reaches in the block dominator graph, i included
};

int index_of(const std::vector<Attribute*>& attributes, const Attribute* pAttribute) {
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i] == pAttribute) return static_cast<int>(i);
  }
  return -1;
}

// Dominator sets of every node, seen from `start` along `edges`.
std::vector<Bits> dominators(const std::vector<Bits>& into, int start) {
  // into[v] holds the nodes a walk from start enters v from: predecessors for dominators,
  // successors for post-dominators. For the chain 0 -> 1 -> 2 from 0 the result is {0}, {0,1},
  // {0,1,2}.
  const size_t n = into.size();
  // Shifting a 64-bit one by 64 is undefined, so the full set for 64 nodes is built by complement
  // instead.
  const Bits all = n == 64 ? ~Bits{0} : (Bits{1} << n) - 1;
  // Every node but start begins with the full set and only shrinks, so the loop settles on the
  // largest fixpoint of the equations.
  std::vector<Bits> dom(n, all);
  dom[start] = Bits{1} << start;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t v = 0; v < n; ++v) {
      if (static_cast<int>(v) == start) continue;
      Bits meet = all;
      for (size_t u = 0; u < n; ++u) {
        // Intersects the sets of every node v is entered from; a node with none keeps the full
        // set.
        if (into[v] >> u & 1) meet &= dom[u];
      }
      Bits next = meet | Bits{1} << v;
      if (next != dom[v]) {
        dom[v] = next;
        changed = true;
      }
    }
  }
  return dom;
}

// The immediate dominator of v: the strict dominator dominated by all others.
int immediate(const std::vector<Bits>& dom, size_t v) {
  // A node's dominators form a chain, so its immediate dominator's own set equals its strict
  // dominators. In the chain above, v = 2 has strict {0,1} and dom[1] = {0,1}, giving 1. The start
  // has no strict dominator and gets -1.
  Bits strict = dom[v] & ~(Bits{1} << v);
  for (size_t d = 0; d < dom.size(); ++d) {
    if ((strict >> d & 1) && dom[d] == strict) return static_cast<int>(d);
  }
  return -1;
}

Reference build_reference(const Function& function) {
  Reference ref;
  // Indexes follow the node table's order and name the bits of every Bits set here.
  for (GraphNode<Attribute>* pNode : function.flow_graph.nodes.items_in_order()) ref.attributes.push_back(pNode->item);
  const size_t n = ref.attributes.size();
  std::vector<Bits> preds(n, 0), succs(n, 0);
  int entry = -1, exit = -1;
  for (size_t i = 0; i < n; ++i) {
    const GraphNode<Attribute>* pNode = ref.attributes[i]->flow_graph_node;
    // Each list entry points at a graph node whose item is the neighbouring attribute.
    for (auto* p = pNode->successors.head; p != nullptr; p = p->next) {
      succs[i] |= Bits{1} << index_of(ref.attributes, p->item->item);
    }
    for (auto* p = pNode->predecessors.head; p != nullptr; p = p->next) {
      preds[i] |= Bits{1} << index_of(ref.attributes, p->item->item);
    }
  }
  // The last node without predecessors becomes the entry and the last without successors the exit;
  // the caller asserts the graph verifies before this runs.
  for (size_t i = 0; i < n; ++i) {
    if (preds[i] == 0) entry = static_cast<int>(i);
    if (succs[i] == 0) exit = static_cast<int>(i);
  }
  std::vector<Bits> pre = dominators(preds, entry);
  std::vector<Bits> post = dominators(succs, exit);
  ref.edges.assign(n, 0);
  for (size_t v = 0; v < n; ++v) {
    int d = immediate(pre, v);
    // Both trees point from the (post-)dominator to the node it dominates, and their union is the
    // block dominator graph.
    if (d >= 0) ref.edges[d] |= Bits{1} << v;
    int p = immediate(post, v);
    if (p >= 0) ref.edges[p] |= Bits{1} << v;
  }
  // Reflexive transitive closure in Warshall's order: after step k, reaches[i] includes every path
  // whose inner nodes lie in 0..k.
  ref.reaches = ref.edges;
  for (size_t v = 0; v < n; ++v) ref.reaches[v] |= Bits{1} << v;
  for (size_t k = 0; k < n; ++k) {
    for (size_t i = 0; i < n; ++i) {
      if (ref.reaches[i] >> k & 1) ref.reaches[i] |= ref.reaches[k];
    }
  }
  return ref;
}

// A random function record without positions: blocks, decisions between
// random blocks, plain edges, ignore flags.
std::string random_record(std::mt19937& random) {
  // Record layout: block, decision and edge counts, a from/to/ignore-flag triple per decision, a
  // from/to pair per edge, then a count and the ignored block ids. At most 12 blocks and 14
  // decisions keep every set within the 64 bits of Bits.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::string record;
  auto add = [&](int value) {
    record += std::to_string(value);
    record += ' ';
  };
  int nb = pick(1, 12);
  int nd = pick(0, 14);
  int ne = pick(0, 14);
  add(nb);
  add(nd);
  add(ne);
  for (int i = 0; i < nd; ++i) {
    add(pick(0, nb - 1));
    add(pick(0, nb - 1));
    // About one decision in six gets an ignore flag.
    add(pick(0, 5) == 0 ? 1 : 0);
  }
  for (int i = 0; i < 2 * ne; ++i) add(pick(0, nb - 1));
  int ni = pick(0, 2);
  add(ni);
  for (int i = 0; i < ni; ++i) add(pick(0, nb - 1));
  return record;
}

// Counts the members that add to a weight: neither covered nor ignored.
int32_t uncovered_count(const SuperBlock& super_block) {
  int32_t count = 0;
  for (ListNode<Attribute>* p = super_block.items.head; p != nullptr; p = p->next) {
    count += p->item->covered == 0 && p->item->ignored == 0 ? 1 : 0;
  }
  return count;
}

TEST(ModelVsDefinitions, RandomFunctions) {
  // The fixed seed makes every run draw the same records, and SCOPED_TRACE prints the record
  // alongside any failure.
  std::mt19937 random(20240611);
  int analysed = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string record = random_record(random);
    SCOPED_TRACE(record);
    Module module(1);
    Function* pFunction = module.create_function(0);
    InputSource in(record, "random");
    Status status = pFunction->read_graph(in, false);
    // Random records may be rejected; only an input error is acceptable, and the round is then
    // skipped.
    if (!status.is_ok()) {
      EXPECT_EQ(status.kind(), Status::Kind::InputError);
      continue;
    }
    ASSERT_TRUE(pFunction->flow_graph.verify_flow_graph());
    pFunction->compute_super_blocks();
    ++analysed;

    // Random coverage, including blocks the graph does not have.
    for (Block* pBlock : std::vector<Block*>(pFunction->block_table.items_in_order())) {
      // The loop walks a copy of the block table, since set_block_covered can add a block when
      // handed an id it lacks.
      if (random() % 2) pFunction->set_block_covered(pBlock->id);
    }
    for (Decision* pDecision : pFunction->decision_table.items_in_order()) {
      if (random() % 2) {
        ASSERT_TRUE(pFunction->set_decision_covered(pDecision->id).is_ok());
      }
    }
    // Ids 40 to 49 lie above every block and decision id a record can make (at most 25), so this
    // creates a block outside the flow graph with no super block.
    if (random() % 4 == 0) pFunction->set_block_covered(40 + static_cast<int32_t>(random() % 10));

    Reference ref = build_reference(*pFunction);
    const size_t n = ref.attributes.size();
    // Two attributes share a super block exactly when each reaches the other in the block
    // dominator graph.
    auto same_super_block = [&](size_t a, size_t b) { return (ref.reaches[a] >> b & 1) && (ref.reaches[b] >> a & 1); };
    for (size_t a = 0; a < n; ++a) {
      ASSERT_NE(ref.attributes[a]->get_partition_handle(), nullptr);
      for (size_t b = 0; b < n; ++b) {
        EXPECT_EQ(ref.attributes[a]->get_partition_handle() == ref.attributes[b]->get_partition_handle(),
                  same_super_block(a, b))
            << "B/D" << ref.attributes[a]->id << " and B/D" << ref.attributes[b]->id;
      }
    }

    // Super block dominator graph edges: S -> T when a member of S has an
    // immediate (post-)dominator edge to a member of T.
    const auto& graph = pFunction->super_block_dominator_graph;
    // One graph node per super block.
    ASSERT_EQ(graph.num_nodes(), pFunction->super_block_table.size());
    auto members = [&](const SuperBlock* pSuperBlock) {
      Bits set = 0;
      for (ListNode<Attribute>* p = pSuperBlock->items.head; p != nullptr; p = p->next) {
        set |= Bits{1} << index_of(ref.attributes, p->item);
      }
      return set;
    };
    for (SuperBlock* pFrom : pFunction->super_block_table.items_in_order()) {
      ASSERT_NE(pFrom->condensed_node, nullptr);
      Bits targets = 0;
      // from &= from - 1 clears the lowest set bit and countr_zero names it, so targets collects
      // every member's successors in the block dominator graph.
      for (Bits from = members(pFrom); from != 0; from &= from - 1) targets |= ref.edges[std::countr_zero(from)];
      for (SuperBlock* pTo : pFunction->super_block_table.items_in_order()) {
        int linked = 0;
        for (auto* p = pFrom->condensed_node->successors.head; p != nullptr; p = p->next) {
          linked += p->item->item == pTo ? 1 : 0;
        }
        // Exactly one edge per linked pair, and none from a super block to itself.
        EXPECT_EQ(linked, pFrom != pTo && (targets & members(pTo)) != 0 ? 1 : 0)
            << "edge " << pFrom->id << " -> " << pTo->id;
      }
    }

    // Weights: every super block that reaches S, S included.
    pFunction->compute_super_block_weights();
    // Members of one super block reach each other, so its first member stands for all of them.
    auto reaches_super_block = [&](const SuperBlock* pFrom, const SuperBlock* pTo) {
      const size_t from = index_of(ref.attributes, pFrom->items.head->item);
      const size_t to = index_of(ref.attributes, pTo->items.head->item);
      return (ref.reaches[from] >> to & 1) != 0;
    };
    // Sums uncovered members over every super block that reaches any target, each counted once.
    // For the if-then-else with nothing covered, super block 1 {B1, D4} is reached by super block
    // 0 {B0, B3} and by itself: 2 + 2 = 4.
    auto reference_weight = [&](std::vector<const SuperBlock*> targets) {
      int32_t weight = 0;
      for (SuperBlock* pAncestor : pFunction->super_block_table.items_in_order()) {
        bool counts = false;
        for (const SuperBlock* pTarget : targets) counts |= reaches_super_block(pAncestor, pTarget);
        if (counts) weight += uncovered_count(*pAncestor);
      }
      return weight;
    };
    for (SuperBlock* pSuperBlock : pFunction->super_block_table.items_in_order()) {
      EXPECT_EQ(pSuperBlock->weight, reference_weight({pSuperBlock})) << "super block " << pSuperBlock->id;
      List<SuperBlock> ancestors;
      ASSERT_TRUE(pFunction->find_super_block_ancestors(pSuperBlock->id, ancestors).is_ok());
      ASSERT_NE(ancestors.head, nullptr);
      // The ancestor list must start with the super block itself, then hold exactly the super
      // blocks that reach it, none twice.
      EXPECT_EQ(ancestors.head->item, pSuperBlock) << "the super block comes first";
      int listed = 0;
      for (SuperBlock* pOther : pFunction->super_block_table.items_in_order()) {
        bool in_list = false;
        for (ListNode<SuperBlock>* p = ancestors.head; p != nullptr; p = p->next) in_list |= p->item == pOther;
        EXPECT_EQ(in_list, reaches_super_block(pOther, pSuperBlock)) << pOther->id << " above " << pSuperBlock->id;
        listed += in_list ? 1 : 0;
      }
      EXPECT_EQ(ancestors.size(), listed) << "each ancestor once";
    }
    // Pair weights: the union of both ancestor sets.
    for (Block* pFirst : pFunction->block_table.items_in_order()) {
      // Blocks made by coverage alone have no super block and are skipped.
      if (pFirst->get_partition_handle() == nullptr) continue;
      for (Block* pSecond : pFunction->block_table.items_in_order()) {
        if (pSecond->get_partition_handle() == nullptr) continue;
        int32_t weight = -1;
        ASSERT_TRUE(pFunction->find_block_pair_weight(pFirst->id, pSecond->id, weight).is_ok());
        // For B1 and B2 of the if-then-else, the union is super blocks 0, 1 and 2: 2 + 2 + 2 = 6.
        EXPECT_EQ(weight, reference_weight({pFirst->get_partition_handle(), pSecond->get_partition_handle()}))
            << "B" << pFirst->id << " B" << pSecond->id;
      }
      for (Decision* pDecision : pFunction->decision_table.items_in_order()) {
        int32_t weight = -1;
        ASSERT_TRUE(pFunction->find_block_decision_pair_weight(pFirst->id, pDecision->id, weight).is_ok());
        EXPECT_EQ(weight, reference_weight({pFirst->get_partition_handle(), pDecision->get_partition_handle()}))
            << "B" << pFirst->id << " D" << pDecision->id;
      }
    }
    // Stops after the first failing round so one faulty case is not reported again across the
    // remaining rounds.
    if (HasFailure()) return;
  }
  // Rejected records do not count; over 1000 of the 3000 rounds must reach the checks.
  EXPECT_GT(analysed, 1000) << "too few random functions could be analysed to mean much";
}

}  // namespace
