// Forest: a Graph in which every node has at most one predecessor, its parent
// (edges point from parent to child). Subtree walks are depth-first pre-order,
// children in the order their edges were added (the graph's walk); O(size).
#pragma once

#include <vector>

#include "weights/lib/Graph.h"

template <class Type>
class Forest : public Graph<Type> {
 public:
  using Node = GraphNode<Type>;
  using Graph<Type>::Graph;

  // Refuses (check) a target that already has a parent; nothing is created then.
  void add_edge(Type* pSource, Type* pTarget) override {
    Node* pTargetValue = this->find_node(pTarget);
    WEIGHTS_CHECK(pTargetValue == nullptr || !(this->num_predecessors(pTargetValue) > 0),
                  "!(num_predecessors(pTargetValue) > 0)");
    Graph<Type>::add_edge(pSource, pTarget);
  }

  void add_edge(Node* pSource, Node* pTarget) override {
    WEIGHTS_CHECK(!(this->num_predecessors(pTarget) > 0), "!(num_predecessors(pTarget) > 0)");
    Graph<Type>::add_edge(pSource, pTarget);
  }

  // pNode followed by its subtree in pre-order.
  int32_t find_descendent_nodes(Node* pNode, List<Node>& result) override {
    result.clear();
    result.append(pNode);
    uint32_t stamp = this->next_walk_stamp();
    pNode->visit_stamp = stamp;
    walk_subtree(pNode, stamp, [&](Node* n) { result.append(n); });
    return result.size();
  }

  // pItem followed by the items of its subtree in pre-order; -1 and `items`
  // untouched when pItem has no node.
  virtual int32_t find_subtree_items(Type* pItem, List<Type>& items) {
    Node* pNode = this->find_node(pItem);
    if (pNode == nullptr) return -1;
    items.clear();
    items.append(pNode->item);
    uint32_t stamp = this->next_walk_stamp();
    pNode->visit_stamp = stamp;
    walk_subtree(pNode, stamp, [&](Node* n) { items.append(n->item); });
    return items.size();
  }

  ~Forest() override = default;

 private:
  // Visits every node below pNode in pre-order (a forest never reaches one twice).
  template <class Visit>
  void walk_subtree(Node* pNode, uint32_t stamp, Visit visit) {
    for (ListNode<Node>* p = pNode->successors.head; p != nullptr; p = p->next) {
      this->collect_pre_order(p->item, &Node::successors, stamp, visit);
    }
  }
};
