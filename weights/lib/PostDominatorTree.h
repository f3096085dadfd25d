// PostDominatorTree: post-dominators seen from the exit (the first node, in
// node-table order, without successors) along predecessor edges, i.e. on the
// reversed flow graph. Each item's post_dominator_node names its node here.
#pragma once

#include "weights/lib/DominatorTree.h"

template <class Type>
class PostDominatorTree : public DominatorTree<Type> {
 public:
  using DominatorTree<Type>::DominatorTree;
  ~PostDominatorTree() override = default;

  void init_dominator_nodes(Graph<Type>& flow_graph) override {
    this->init_vertices(flow_graph, false, &Type::post_dominator_node, "num_leaves > 0");
  }
};
