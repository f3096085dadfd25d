// Visits every item of a HashTable: all of bucket 0 in insertion order, then
// bucket 1, and so on. next() is O(1) and returns null once every item was
// returned (and on every later call). Inserting into the table during the
// walk is not supported.
#pragma once

#include <cstddef>
#include <vector>

#include "weights/lib/HashTable.h"

template <class Type>
class IterHashTable {
 public:
  // An iterator attached to nothing; attach() it before use.
  IterHashTable() = default;
  explicit IterHashTable(const HashTable<Type>& table) { attach(table); }

  void attach(const HashTable<Type>& table) {
    WEIGHTS_ASSERT(table.num_buckets > 0);
    items_ = &table.items_in_order();
    position_ = 0;
    last_ = nullptr;
  }

  Type* next() {
    if (items_ == nullptr || position_ >= items_->size()) {
      last_ = nullptr;
      return nullptr;
    }
    last_ = (*items_)[position_++];
    return last_;
  }

 private:
  const std::vector<Type*>* items_ = nullptr;  // the table's items in iteration order
  size_t position_ = 0;                        // next item to return
  Type* last_ = nullptr;                       // item returned last
};
