// One link of a List: the stored item (never null, not owned) and the next link
// (null at the tail). Links come from a shared free-list pool, so creating and
// deleting one costs O(1) without a trip to the general heap.
#pragma once

#include <cstddef>

#include "weights/lib/NodePool.h"

template <class Type>
class ListNode {
 public:
  explicit ListNode(Type* pItem) : item(pItem), next(nullptr) {}

  static void* operator new(size_t) { return NodePool<2 * sizeof(void*)>::allocate(); }
  static void operator delete(void* p) { NodePool<2 * sizeof(void*)>::release(p); }

  Type* item;
  ListNode* next;
};
