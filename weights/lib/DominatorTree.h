// DominatorTree: the tree of immediate dominators of a flow graph, one tree
// node per flow graph item and an edge from each item's immediate dominator to
// it; children in increasing vertex (post-order) number. The direction and the
// search root come from the subclass (PreDominatorTree, PostDominatorTree).
// The immediate dominators come from the immediate_dominators kernel
// (Lengauer and Tarjan, O(E log N)) over the vertex successor sets; the
// vertex records keep each vertex's number, its immediate dominator and its
// tree node.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "weights/lib/DominatorTreeNode.h"
#include "weights/lib/Graph.h"
#include "weights/lib/Tree.h"
#include "weights/lib/kernels/DepthFirst.h"
#include "weights/lib/kernels/Dominators.h"

template <class Type>
class DominatorTree : public Tree<Type> {
 public:
  using Node = GraphNode<Type>;
  using Tree<Type>::Tree;

  ~DominatorTree() override {
    delete[] dominator_nodes;
    dominator_nodes = nullptr;
    N = 0;
  }

  // Computes the tree of `flow_graph` into this empty tree. O(E log N).
  void make_dominator_tree(Graph<Type>& flow_graph) {
    if (this->num_nodes() != 0) {
      report_error("DominatorTree::make_dominator_tree() : nonempty tree!", standard_output());
    }
    N = flow_graph.num_nodes();
    dominator_nodes = new DominatorTreeNode<Type>[static_cast<size_t>(N) + 1];
    for (int32_t i = 0; i <= N; ++i) dominator_nodes[i].number = i;
    {
      List<Node> order;
      flow_graph.number_nodes(order);
    }
    init_dominator_nodes(flow_graph);
    // The kernel numbers nodes from 0: vertex k is its node k - 1.
    // The kernel's search reports whether every node was reached; only when
    // one was not are the reachable ones counted, for the assertion's sake.
    std::vector<int32_t> idom;
    const bool all_reached = immediate_dominators(successors_, predecessors_, root - 1, idom);
    numNodes = all_reached ? N : count_reachable(successors_, root - 1);
    WEIGHTS_ASSERT(N == numNodes);
    for (int32_t k = 1; k <= N; ++k) dominator_nodes[k].dom = idom[k - 1] + 1;  // 0 at the root
    for (int32_t i = 1; i <= N; ++i) {
      if (i == root) continue;
      this->add_edge(dominator_nodes[dominator_nodes[i].dom].node, dominator_nodes[i].node);
    }
    successors_ = Adjacency();
    predecessors_ = Adjacency();
    WEIGHTS_CHECK(this->find_root_item() != nullptr, "find_root_item()");
  }

  // Creates the tree node of every flow graph item, fills the vertex successor
  // sets in the subclass's direction and sets `root`.
  virtual void init_dominator_nodes(Graph<Type>& flow_graph) = 0;

  int32_t N = 0;                                       // nodes of the flow graph the tree was made from
  int32_t root = 0;                                    // vertex number of the search root
  int32_t numNodes = 0;                                // vertices numbered by the depth-first search
  DominatorTreeNode<Type>* dominator_nodes = nullptr;  // N + 1 records by vertex number

 protected:
  // The common body of init_dominator_nodes: `forward` follows successors
  // (else predecessors), `slot` is the item field that receives the tree node;
  // the root is the first node, in node-table order, without predecessors
  // (forward) or successors; `no_root_text` names the check when none exists.
  void init_vertices(Graph<Type>& flow_graph, bool forward, Node* Type::*slot, const char* no_root_text) {
    NodeSet<Type> Node::*out = forward ? &Node::successors : &Node::predecessors;
    NodeSet<Type> Node::*in = forward ? &Node::predecessors : &Node::successors;
    // Each node's set as an item keyed by its vertex, in node-table order:
    // grouped by vertex, every set keeps its order.
    std::vector<std::pair<int32_t, int32_t>> edges;  // (vertex, successor vertex), vertices 1..N as 0..N-1
    Node* pRoot = nullptr;
    IterHashTable<Node> iter(flow_graph.nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      int32_t k = pNode->post_order_number;
      Type* pItem = pNode->item;
      Node* pTreeNode = this->find_or_add_node(pItem);
      dominator_nodes[k].node = pTreeNode;
      pItem->*slot = pTreeNode;
      for (ListNode<Node>* p = (pNode->*out).head; p != nullptr; p = p->next) {
        edges.emplace_back(k - 1, p->item->post_order_number - 1);
      }
      if (pRoot == nullptr && (pNode->*in).size() == 0) pRoot = pNode;
    }
    edge_lists(
        N, edges.size(), [&](size_t e) { return edges[e].first; }, [&](size_t e) { return edges[e].second; },
        successors_, predecessors_);
    WEIGHTS_CHECK(pRoot != nullptr, no_root_text);
    root = pRoot->post_order_number;
  }

  Adjacency successors_;    // vertex successor sets (vertex k as k - 1) while the tree is computed
  Adjacency predecessors_;  // the same edges the other way round
};
