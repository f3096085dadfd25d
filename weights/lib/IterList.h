// Walks a List from head to tail. next() returns each item once, in list
// order, then null forever. It advances before returning, so the caller may
// remove the item it just received. O(1) per step.
#pragma once

#include "weights/lib/List.h"

template <class Type>
class IterList {
 public:
  explicit IterList(const List<Type>& list) : current_(list.head), last_(nullptr) {}

  Type* next() {
    if (current_ == nullptr) {
      last_ = nullptr;
      return nullptr;
    }
    last_ = current_->item;
    current_ = current_->next;
    return last_;
  }

 private:
  ListNode<Type>* current_;  // the link to visit next; null past the tail
  Type* last_;               // the item returned last
};
