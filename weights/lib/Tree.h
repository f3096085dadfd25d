// Tree: a Forest expected to hold exactly one root, whose item find_root_item
// returns (O(N): it collects the roots in node-table order).
#pragma once

#include "weights/lib/Forest.h"

template <class Type>
class Tree : public Forest<Type> {
 public:
  using Forest<Type>::Forest;
  ~Tree() override = default;

  // The item of the single root; null for an empty tree. A tree with no root
  // or with several roots is misuse and ends the process with an "Error: ".
  Type* find_root_item() {
    if (this->num_nodes() == 0) return nullptr;
    List<Type> roots;
    int32_t num_roots = this->find_root_items(roots);
    WEIGHTS_ASSERT(num_roots >= 0);
    if (num_roots == 0) report_error("Tree::find_root_item() : A non-empty tree without a root!", standard_output());
    if (num_roots > 1) report_error("Tree::find_root_item() : A tree with multiple roots!", standard_output());
    return roots.head->item;
  }
};
