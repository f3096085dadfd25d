// FlowGraph: the control-flow graph of one function, required to have a single
// entry (a node without predecessors) and a single exit (a node without
// successors) with every node between them. The entry is the first root and
// the exit the first leaf in node-table order. verify_flow_graph tests the
// requirement, connect_entry_exit repairs a graph that fails it, and
// make_dominator_graph builds both dominator trees and merges them into the
// block dominator graph. Every operation is O(N + E) (the trees O(E alpha)),
// with explicit stacks.
#pragma once

#include <cstdint>
#include <vector>

#include "weights/lib/Graph.h"
#include "weights/lib/GraphPartition.h"
#include "weights/lib/HashTable.h"
#include "weights/lib/PostDominatorTree.h"
#include "weights/lib/PreDominatorTree.h"
#include "weights/lib/kernels/FlowRepair.h"

template <class Type>
class FlowGraph : public Graph<Type> {
 public:
  using Node = GraphNode<Type>;
  using Partition = GraphPartition<Type>;
  using Graph<Type>::Graph;
  ~FlowGraph() override = default;

  // Every root (leaf) in node-table order; returns their number.
  int32_t find_root_nodes(List<Node>& list) const { return collect_nodes(list, &Node::predecessors); }
  int32_t find_leaf_nodes(List<Node>& list) const { return collect_nodes(list, &Node::successors); }

  // The first root / leaf (there must be one).
  Node* find_entry_node() const {
    Node* pNode = first_node_without(&Node::predecessors);
    WEIGHTS_CHECK(pNode != nullptr, "num_roots > 0");
    return pNode;
  }
  Node* find_exit_node() const {
    Node* pNode = first_node_without(&Node::successors);
    WEIGHTS_CHECK(pNode != nullptr, "num_leaves > 0");
    return pNode;
  }
  Type* find_entry_item() const { return find_entry_node()->item; }
  Type* find_exit_item() const { return find_exit_node()->item; }

  void clear_marks() {
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) pNode->mark = 0;
  }

  int32_t find_unmarked_nodes(List<Node>& list) const {
    list.clear();
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if (pNode->mark == 0) list.append(pNode);
    }
    return list.size();
  }

  // Marks pNode and every unmarked node reachable along successors
  // (predecessors for mark_backward).
  void mark_forward(Node* pNode) { mark_from(pNode, &Node::successors); }
  void mark_backward(Node* pNode) { mark_from(pNode, &Node::predecessors); }

  // True when there is exactly one root and one leaf, every node is reachable
  // from the root, and the leaf is reachable from every node. Leaves the marks
  // of the backward walk behind.
  bool verify_flow_graph() {
    if (count_nodes_without(&Node::predecessors) != 1) return false;
    if (count_nodes_without(&Node::successors) != 1) return false;
    Node* pEntry = find_entry_node();
    WEIGHTS_ASSERT(pEntry != 0);
    clear_marks();
    mark_forward(pEntry);
    if (has_unmarked_node()) return false;
    Node* pExit = find_exit_node();
    WEIGHTS_ASSERT(pExit != 0);
    clear_marks();
    mark_backward(pExit);
    return !has_unmarked_node();
  }

  // Repairs a graph that fails verify_flow_graph: partitions it into strongly
  // connected parts; when there are several root parts, adds an edge from the
  // entry item to the first member of every root part that is not the entry;
  // when there are several leaf parts, an edge from the first member of every
  // leaf part that is not the exit to the exit item (the exit looked up after
  // the entry edges were added). Returns true when the graph then verifies;
  // false when it cannot be repaired: several root parts but no root node,
  // several leaf parts but no leaf node, or a graph that still fails the test
  // (a graph without nodes, or with every node on cycles). The temporary parts
  // are deleted and the items' partition handles cleared.
  bool connect_entry_exit(int32_t num_partition_buckets, typename HashTable<Partition>::HashFunction partition_hash,
                          int32_t num_condensed_buckets, typename Graph<Partition>::NodeHashFunction condensed_hash) {
    Adjacency successors, predecessors;
    std::vector<int32_t> table_order, bucket;
    std::vector<Node*> by_index;
    this->capture(successors, predecessors, table_order, bucket, &by_index);
    // A part's buckets come from the hash functions themselves, applied to
    // stand-ins that carry the part's number.
    auto partition_bucket = [&](int32_t part) {
      Partition stand_in(part);
      return partition_hash(&stand_in);
    };
    auto condensed_bucket = [&](int32_t part) {
      Partition stand_in(part);
      GraphNode<Partition> node_stand_in(&stand_in);
      return condensed_hash(&node_stand_in);
    };
    std::vector<std::pair<int32_t, int32_t>> added;
    bool applied = repair_edges(
        successors, predecessors, table_order,
        RepairTables{bucket, num_partition_buckets, partition_bucket, num_condensed_buckets, condensed_bucket}, added);
    // The partition leaves no handle behind; the edges added before a
    // failure stay.
    for (Node* pNode : by_index) pNode->item->set_partition_handle(nullptr);
    for (auto [from, to] : added) this->add_edge(by_index[from]->item, by_index[to]->item);
    return applied && verify_flow_graph();
  }

  // Builds the pre- and post-dominator trees and fills the empty `graph` with
  // one node per item (in the pre-dominator tree's node-table order) and an
  // edge u -> v whenever u immediately dominates or immediately post-dominates
  // v (dominator children first, each tree's child order, no duplicates).
  void make_dominator_graph(Graph<Type>& graph) {
    PreDominatorTree<Type> pre_tree(this->num_node_buckets, this->node_hash);
    PostDominatorTree<Type> post_tree(this->num_node_buckets, this->node_hash);
    WEIGHTS_ASSERT(verify_flow_graph() == true);
    pre_tree.make_dominator_tree(*this);
    post_tree.make_dominator_tree(*this);
    IterHashTable<Node> tree_nodes(pre_tree.nodes);
    for (Node* pNode = tree_nodes.next(); pNode != nullptr; pNode = tree_nodes.next()) {
      pNode->item->dominator_graph_node = graph.find_or_add_node(pNode->item);
    }
    IterHashTable<Node> iter(graph.nodes);
    for (Node* g = iter.next(); g != nullptr; g = iter.next()) {
      Type* x = g->item;
      for (ListNode<Node>* c = x->pre_dominator_node->successors.head; c != nullptr; c = c->next) {
        graph.add_edge(g, c->item->item->dominator_graph_node);
      }
      for (ListNode<Node>* c = x->post_dominator_node->successors.head; c != nullptr; c = c->next) {
        graph.add_edge(g, c->item->item->dominator_graph_node);
      }
    }
    // The trees die with this call; their nodes must not be reachable after.
    iter.attach(graph.nodes);
    for (Node* g = iter.next(); g != nullptr; g = iter.next()) {
      g->item->pre_dominator_node = nullptr;
      g->item->post_dominator_node = nullptr;
    }
  }

 private:
  Node* first_node_without(NodeSet<Type> Node::*set) const {
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if ((pNode->*set).size() == 0) return pNode;
    }
    return nullptr;
  }

  int32_t count_nodes_without(NodeSet<Type> Node::*set) const {
    int32_t count = 0;
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if ((pNode->*set).size() == 0) ++count;
    }
    return count;
  }

  int32_t collect_nodes(List<Node>& list, NodeSet<Type> Node::*set) const {
    list.clear();
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if ((pNode->*set).size() == 0) list.append(pNode);
    }
    return list.size();
  }

  bool has_unmarked_node() const {
    IterHashTable<Node> iter(this->nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if (pNode->mark == 0) return true;
    }
    return false;
  }

  void mark_from(Node* pStart, NodeSet<Type> Node::*direction) {
    typename Graph<Type>::NodeStack stack;
    depth_first(
        typename Graph<Type>::NodeLists{direction}, pStart, static_cast<Node*>(nullptr), stack,
        [](Node* pNode, Node*) {
          if (pNode->mark != 0) return false;
          pNode->mark = 1;
          return true;
        },
        [](Node*) {});
  }
};
