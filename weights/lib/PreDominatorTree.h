// PreDominatorTree: dominators seen from the entry (the first node, in
// node-table order, without predecessors) along successor edges. Each item's
// pre_dominator_node names its node in this tree.
#pragma once

#include "weights/lib/DominatorTree.h"

template <class Type>
class PreDominatorTree : public DominatorTree<Type> {
 public:
  using DominatorTree<Type>::DominatorTree;
  ~PreDominatorTree() override = default;

  void init_dominator_nodes(Graph<Type>& flow_graph) override {
    this->init_vertices(flow_graph, true, &Type::pre_dominator_node, "num_roots > 0");
  }
};
