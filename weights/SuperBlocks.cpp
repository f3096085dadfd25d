// The super blocks and the super block dominator graph as objects, made from
// the function's analysis: super block k holds the analysis's members of k in
// their order; the graph's nodes are made in super block table order and
// their sets hold the analysis's lists.
#include <vector>

#include "weights/Function.h"

void Function::compute_super_blocks() {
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
    by_id[s] = pSuperBlock;
    super_block_table.insert(pSuperBlock);
  }
  if (super_block_dominator_graph.num_edges() > 0) {
    report_error("CondensedGraph::make_condensed_graph() : condensed graph already constructed!",
                 standard_output());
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
}
