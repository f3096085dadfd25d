// The object model of a Function, made from its record and its analysis when
// asked for: blocks, decisions and the flow graph (node sets in the
// analysis's orders), then the super blocks (super block k holds the
// analysis's members of k in their order) and the super block dominator
// graph (nodes made in super block table order, sets from the analysis's
// lists). Coverage marks and stored weights are copied from the arrays.
// O(N + E).
#include <cstring>
#include <vector>

#include "weights/Function.h"

void Function::build_flow_objects() {
  const int32_t nb = analysis_.num_blocks();
  const int32_t n = analysis_.num_attributes();
  // Blocks and decisions with their nodes, in id order: a node's creation
  // index is its attribute id.
  attributes_.resize(static_cast<size_t>(n));
  block_store_.reserve(static_cast<size_t>(nb) + (extra_blocks_ ? extra_blocks_->list.size() : 0));
  block_table.reserve(0, static_cast<size_t>(nb));
  decision_store_.reserve(static_cast<size_t>(n - nb));
  decision_table.reserve(nb, static_cast<size_t>(n - nb));
  flow_graph.reserve_nodes(0, static_cast<size_t>(n));
  for (int32_t block_id = 0; block_id < nb; ++block_id) {
    Block* pBlock = create_block(block_id);
    WEIGHTS_CHECK(pBlock != nullptr, "pBlock = create_block(block_id)");
    pBlock->flow_graph_node = flow_graph.add_node(pBlock);
    if (positions_) {
      const int32_t* p = &positions_[4 * static_cast<size_t>(block_id)];
      pBlock->set_position(p[0], p[1], p[2], p[3]);
    }
    attributes_[block_id] = pBlock;
  }
  // The labels follow the extents, in decision order.
  const char* label =
      positions_ ? reinterpret_cast<const char*>(positions_.get() + 4 * static_cast<size_t>(n)) : nullptr;
  for (int32_t i = 0; i < n - nb; ++i) {
    // A decision's first edges are the ones from its source and to its target.
    const int32_t source = analysis_.flow_predecessors(nb + i)[0], target = analysis_.flow_successors(nb + i)[0];
    Decision* pDecision = create_decision(nb + i, find_block(source), find_block(target));
    WEIGHTS_CHECK(pDecision != nullptr, "pDecision = create_decision(decision_id, pSourceBlock, pTargetBlock)");
    pDecision->flow_graph_node = flow_graph.add_node(pDecision);
    if (positions_) {
      const int32_t* p = &positions_[4 * static_cast<size_t>(nb + i)];
      pDecision->set_position(p[0], p[1], p[2], p[3]);
      pDecision->label = copy_string(label);
      label += std::strlen(label) + 1;
    }
    attributes_[nb + i] = pDecision;
  }
  for (int32_t a = 0; a < n; ++a) {
    attributes_[a]->ignored = ignored_[a];
    attributes_[a]->covered = covered_[a];
    GraphNode<Attribute>* pNode = attributes_[a]->flow_graph_node;
    for (int32_t b : analysis_.flow_successors(a)) pNode->successors.append(attributes_[b]->flow_graph_node);
    for (int32_t b : analysis_.flow_predecessors(a)) pNode->predecessors.append(attributes_[b]->flow_graph_node);
  }
  if (extra_blocks_) {
    for (const ExtraBlock& extra : extra_blocks_->list) create_block(extra.id)->covered = extra.covered;
  }
  has_flow_objects_ = true;
}

void Function::compute_super_blocks() {
  if (!has_flow_objects_) build_flow_objects();
  const int32_t count = analysis_.num_super_blocks();
  std::vector<SuperBlock*> by_id(static_cast<size_t>(count));
  super_block_table.clear();
  super_block_table.reserve(0, static_cast<size_t>(count));
  for (int32_t s = 0; s < count; ++s) {
    SuperBlock* pSuperBlock = new SuperBlock(s);
    WEIGHTS_CHECK(pSuperBlock != nullptr, "pPartition = new GraphPartition<Type>(partition_id)");
    for (int32_t member : analysis_.members(s)) {
      pSuperBlock->items.append(attributes_[member]);
      attributes_[member]->set_partition_handle(pSuperBlock);
    }
    pSuperBlock->weight = weights_[s];
    by_id[s] = pSuperBlock;
    super_block_table.insert(pSuperBlock);
  }
  if (super_block_dominator_graph.num_edges() > 0) {
    report_error("CondensedGraph::make_condensed_graph() : condensed graph already constructed!", standard_output());
  }
  super_block_dominator_graph.reserve_nodes(0, static_cast<size_t>(count));
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    pSuperBlock->condensed_node = super_block_dominator_graph.add_node(pSuperBlock);
  }
  for (int32_t s = 0; s < count; ++s) {
    GraphNode<SuperBlock>* pNode = by_id[s]->condensed_node;
    for (int32_t t : analysis_.successors(s)) pNode->successors.append(by_id[t]->condensed_node);
    for (int32_t t : analysis_.predecessors(s)) pNode->predecessors.append(by_id[t]->condensed_node);
  }
  has_super_block_objects_ = true;
}
