// CondensedGraph: the graph of the parts of a partitioned graph, one node per
// part and an edge P -> Q whenever some member of P has an edge to some member
// of Q. Acyclic, no self-edges, no duplicate edges. Built in O(N + E).
#pragma once

#include "weights/lib/Graph.h"
#include "weights/lib/GraphPartition.h"

template <class Type>
class CondensedGraph : public Graph<GraphPartition<Type>> {
 public:
  using Partition = GraphPartition<Type>;
  using Graph<Partition>::Graph;
  ~CondensedGraph() override = default;

  // Nodes in the partition table's order, then, for each node of `graph` in
  // node-table order and each of its successors in set order, the edge between
  // their parts when the parts differ. Building it again once it has an edge
  // is misuse ("Error: ").
  void make_condensed_graph(Graph<Type>& graph, const HashTable<Partition>& partitions) {
    if (this->num_edges() > 0) {
      report_error("CondensedGraph::make_condensed_graph() : condensed graph already constructed!", standard_output());
    }
    IterHashTable<Partition> parts(partitions);
    for (Partition* pPartition = parts.next(); pPartition != nullptr; pPartition = parts.next()) {
      pPartition->condensed_node = this->find_or_add_node(pPartition);
    }
    IterHashTable<GraphNode<Type>> iter(graph.nodes);
    for (GraphNode<Type>* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      Type* pSourceItem = pNode->item;
      // A successor set never holds two nodes with one key, so it lists the
      // distinct successor items directly.
      for (ListNode<GraphNode<Type>>* t = pNode->successors.head; t != nullptr; t = t->next) {
        Type* pTargetItem = t->item->item;
        Partition* pSourcePartition = pSourceItem->get_partition_handle();
        WEIGHTS_CHECK(pSourcePartition != nullptr, "pSourcePartition = pSourceItem->get_partition_handle()");
        Partition* pTargetPartition = pTargetItem->get_partition_handle();
        WEIGHTS_CHECK(pTargetPartition != nullptr, "pTargetPartition = pTargetItem->get_partition_handle()");
        if (pSourcePartition == pTargetPartition) continue;
        this->add_edge(pSourcePartition->condensed_node, pTargetPartition->condensed_node);
      }
    }
  }
};
