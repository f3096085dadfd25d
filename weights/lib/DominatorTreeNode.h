// DominatorTreeNode: the per-vertex record of a DominatorTree.
// Vertex-valued fields hold vertex numbers 1..N; 0 stands for "no vertex"
// (record 0 is the sentinel). The tree writes number, dom and node; the
// search fields (parent to child) belong to the Lengauer and Tarjan
// formulation and stay 0, the kernel keeping its own. A record prints as its
// number and a blank, and records compare by number.
#pragma once

#include <cstdint>

#include "weights/lib/GraphNode.h"
#include "weights/lib/global.h"

template <class Type>
class DominatorTreeNode {
 public:
  bool operator==(const DominatorTreeNode& other) const { return number == other.number; }

  int32_t number = -1;              // the vertex number, equal to the record's index (-1 until set)
  int32_t parent = 0;               // parent vertex in the depth-first spanning tree
  int32_t vertex = 0;               // the vertex whose depth-first number is this record's index
  int32_t semi = 0;                 // depth-first number of the semidominator; 0 = not yet visited
  int32_t dom = 0;                  // immediate dominator (relative dominator while computing)
  int32_t ancestor = 0;             // ancestor in the LINK/EVAL forest; 0 = a forest root
  int32_t label = 0;                // vertex of minimal semi on the compressed forest path
  int32_t size = 0;                 // balancing size used by LINK
  int32_t child = 0;                // balancing child used by LINK
  GraphNode<Type>* node = nullptr;  // this vertex's node in the dominator tree
};

template <class Type>
int32_t item_key(const DominatorTreeNode<Type>& record) {
  return record.number;
}

template <class Type>
OutStream& operator<<(OutStream& os, const DominatorTreeNode<Type>& record) {
  return os << record.number << ' ';
}
