// HashTable: the keyed container of the system. The owner's hash function
// alone picks an item's bucket among a fixed number of buckets (the table
// never grows its bucket count or rehashes). Iteration (IterHashTable) goes
// bucket by bucket from bucket 0, each bucket in insertion order; that order
// fixes the order of all output.
// Representation: the items in iteration order in one array, plus the items
// inserted since that array was last brought up to date; iteration merges them
// with the stable counting sort by bucket of group_by_key (O(n + buckets),
// only after inserts).
// A key index makes insert and find_item O(1) expected; it is made by the
// first insert, so an empty table costs a few words, not one list per bucket. The hash must depend on
// the item's key only. The table never owns its items.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "weights/lib/KeyIndex.h"
#include "weights/lib/global.h"
#include "weights/lib/kernels/Adjacency.h"

template <class Type>
class HashTable {
 public:
  using HashFunction = int32_t (*)(const Type*);

  HashTable(int32_t count, HashFunction hash_function) : hash(hash_function) {
    WEIGHTS_ASSERT(count > 0);
    num_buckets = count;
  }
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  virtual ~HashTable() = default;

  // Adds pItem at the end of its bucket unless an equal item is stored (then
  // nothing changes: the table keeps the first of equal items).
  void insert(Type* pItem) {
    index = hash(pItem);
    WEIGHTS_ASSERT((0 <= index) && (index < num_buckets));
    Keys& k = keys();
    if (k.key_index.insert(item_key(*pItem), pItem)) {
      if (k.pending.empty() && (k.ordered.empty() || k.last_bucket <= index)) {
        k.ordered.push_back(pItem);  // still in bucket order: no sort needed later
        k.last_bucket = index;
      } else {
        k.pending.push_back(pItem);
      }
    }
  }

  // The stored item equal to `key`, or null.
  Type* find_item(const Type& key) const { return find_key(item_key(key)); }
  // The stored item whose key is `key`, or null.
  Type* find_key(int32_t key) const { return keys_ ? keys_->key_index.find(key) : nullptr; }

  int32_t size() const { return keys_ ? static_cast<int32_t>(keys_->key_index.size()) : 0; }

  // Makes room for `n` more items whose keys are first..first+n-1.
  void reserve(int32_t first, size_t n) {
    Keys& k = keys();
    k.key_index.reserve_range(first, n);
    std::vector<Type*>& next = k.ordered.empty() && n <= static_cast<size_t>(num_buckets) ? k.ordered : k.pending;
    next.reserve(next.size() + n);
  }

  // Removes every entry (the items are not deleted).
  void clear() { keys_.reset(); }

  // All items in iteration order. Inserting into the table while walking
  // this array is not supported.
  const std::vector<Type*>& items_in_order() const {
    static const std::vector<Type*> kNone;
    if (!keys_) return kNone;
    if (!keys_->pending.empty()) merge_pending();
    return keys_->ordered;
  }

  int32_t num_buckets = 0;  // at least 1
  HashFunction hash;        // item -> bucket in 0..num_buckets-1
  int32_t index = 0;        // bucket of the latest insert

 private:
  // The items and their key index: made by the first insert, so that an
  // empty table costs a few words.
  struct Keys {
    std::vector<Type*> ordered;  // items in iteration order
    int32_t last_bucket = 0;     // bucket of ordered.back()
    std::vector<Type*> pending;  // inserted since `ordered` was sorted
    KeyIndex<Type> key_index;
  };
  Keys& keys() {
    if (!keys_) keys_ = std::make_unique<Keys>();
    return *keys_;
  }

  void merge_pending() const {
    std::vector<Type*>& ordered = keys_->ordered;
    std::vector<Type*>& pending = keys_->pending;
    const size_t sorted = ordered.size();
    auto item = [&](size_t i) { return i < sorted ? ordered[i] : pending[i - sorted]; };
    Adjacency by_bucket = group_by_key(
        num_buckets, sorted + pending.size(), [&](size_t i) { return hash(item(i)); },
        [](size_t i) { return static_cast<int32_t>(i); });
    std::vector<Type*> merged(by_bucket.targets.size());
    for (size_t k = 0; k < merged.size(); ++k) merged[k] = item(static_cast<size_t>(by_bucket.targets[k]));
    ordered.swap(merged);
    pending.clear();
    pending.shrink_to_fit();
    keys_->last_bucket = ordered.empty() ? 0 : hash(ordered.back());
  }

  std::unique_ptr<Keys> keys_;  // null until the first insert or reserve (sorting pending items keeps it const)
};
