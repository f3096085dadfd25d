// GraphPartition: one strongly connected part of a partitioned graph (a super
// block when the graph is a block dominator graph): its id, its member items
// (not owned; no two with one id) in the order the partitioning found them,
// a weight, and its node in the condensed graph built last.
#pragma once

#include <cstdint>

#include "weights/lib/GraphNode.h"
#include "weights/lib/List.h"
#include "weights/lib/global.h"

template <class Type>
class GraphPartition {
 public:
  explicit GraphPartition(int32_t partition_id) : id(partition_id) {}
  GraphPartition(const GraphPartition&) = delete;
  GraphPartition& operator=(const GraphPartition&) = delete;

  bool operator==(const GraphPartition& other) const { return id == other.id; }

  int32_t id;                                                 // 0, 1, 2, ... in creation order
  List<Type> items;                                           // members, not owned
  int32_t weight = 0;                                         // set by the weight computation
  GraphNode<GraphPartition<Type>>* condensed_node = nullptr;  // node in the condensed graph; null before
};

// "Items (<n>): " then each member's short name and a blank, then a line end.
template <class Type>
OutStream& operator<<(OutStream& os, const GraphPartition<Type>& partition) {
  os << "Items (" << partition.items.size() << "): ";
  for (ListNode<Type>* p = partition.items.head; p != nullptr; p = p->next) {
    p->item->print_name(os) << ' ';
  }
  return write_line_end(os);
}
