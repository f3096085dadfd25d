// KeyIndex: a map from an item's integer key (its id) to the item, kept beside
// a bucket table or a node set so that lookups and membership tests cost O(1)
// expected instead of a scan. The first item inserted under a key stays.
// While the keys fill a compact range (the usual case: ids m..n-1) it is a
// plain array indexed by key minus the range's start; the first key that would
// make the range sparse turns it into an open-addressing hash table. It has no order of its own: the containers
// keep their lists for that.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "weights/lib/global.h"

// The key of an item: its id. Types whose key has another name (graph nodes,
// dominator records) provide their own overload.
template <class Type>
int32_t item_key(const Type& item) {
  return item.id;
}

template <class Type>
class KeyIndex {
 public:
  Type* find(int32_t key) const {
    if (!hashed_) {
      int64_t offset = int64_t{key} - base_;
      if (offset < 0 || static_cast<uint64_t>(offset) >= dense_.size()) return nullptr;
      return dense_[static_cast<size_t>(offset)];
    }
    for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
      const Entry& e = table_[i];
      if (e.item == nullptr) return nullptr;
      if (e.item != tombstone() && e.key == key) return e.item;
    }
  }

  // Stores pItem under `key` unless the key is present; returns whether stored.
  bool insert(int32_t key, Type* pItem) {
    if (!hashed_) {
      if (dense_.empty()) base_ = key;
      int64_t offset = int64_t{key} - base_;
      if (offset >= 0 && static_cast<uint64_t>(offset) < dense_.size()) {
        Type*& slot = dense_[static_cast<size_t>(offset)];
        if (slot != nullptr) return false;
        slot = pItem;
        ++count_;
        return true;
      }
      int64_t limit = 4 * static_cast<int64_t>(count_) + 64;  // the largest compact span
      if (offset >= 0 && offset < limit) {
        size_t wanted = dense_.size() < 16 ? 16 : dense_.size() * 2;
        while (wanted <= static_cast<size_t>(offset)) wanted *= 2;
        dense_.resize(wanted, nullptr);
        dense_[static_cast<size_t>(offset)] = pItem;
        ++count_;
        return true;
      }
      int64_t span = static_cast<int64_t>(dense_.size()) - offset;
      if (offset < 0 && span < limit) {
        // Extend the range downwards, with as much room again below the key.
        int64_t room = std::min<int64_t>(static_cast<int64_t>(dense_.size()), limit - span);
        int64_t new_base = std::max<int64_t>(int64_t{key} - room, INT32_MIN);
        dense_.insert(dense_.begin(), static_cast<size_t>(base_ - new_base), nullptr);
        base_ = new_base;
        dense_[static_cast<size_t>(int64_t{key} - base_)] = pItem;
        ++count_;
        return true;
      }
      to_hashed();
    }
    if (2 * (used_ + 1) > table_.size()) {
      rehash(2 * (count_ + 1));
      if (!hashed_) return insert(key, pItem);
    }
    size_t first_free = SIZE_MAX;
    size_t i = slot_of(key);
    for (;; i = (i + 1) & mask_) {
      Entry& e = table_[i];
      if (e.item == nullptr) break;
      if (e.item == tombstone()) {
        if (first_free == SIZE_MAX) first_free = i;
      } else if (e.key == key) {
        return false;
      }
    }
    if (first_free == SIZE_MAX) {
      first_free = i;
      ++used_;
    }
    table_[first_free] = Entry{key, pItem};
    ++count_;
    return true;
  }

  // Forgets `key` (no effect when absent).
  void erase(int32_t key) {
    if (!hashed_) {
      int64_t offset = int64_t{key} - base_;
      if (offset >= 0 && static_cast<uint64_t>(offset) < dense_.size() &&
          dense_[static_cast<size_t>(offset)] != nullptr) {
        dense_[static_cast<size_t>(offset)] = nullptr;
        --count_;
      }
      return;
    }
    for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
      Entry& e = table_[i];
      if (e.item == nullptr) return;
      if (e.item != tombstone() && e.key == key) {
        e.item = tombstone();
        --count_;
        return;
      }
    }
  }

  // Makes room for the keys first..first+n-1 without regrowing (array mode).
  void reserve_range(int32_t first, size_t n) {
    if (hashed_ || n == 0) return;
    if (dense_.empty()) base_ = first;
    int64_t end = int64_t{first} + static_cast<int64_t>(n) - base_;
    if (int64_t{first} >= base_ && end > static_cast<int64_t>(dense_.size()) &&
        end <= 4 * static_cast<int64_t>(count_ + n) + 64) {
      dense_.resize(static_cast<size_t>(end), nullptr);
    }
  }

  void clear() {
    base_ = 0;
    shift_ = 60;
    dense_.clear();
    dense_.shrink_to_fit();
    table_.clear();
    table_.shrink_to_fit();
    hashed_ = false;
    count_ = used_ = 0;
    mask_ = 0;
  }

  size_t size() const { return count_; }

 private:
  struct Entry {
    int32_t key;
    Type* item;  // null: empty slot; tombstone(): erased
  };
  static Type* tombstone() { return reinterpret_cast<Type*>(uintptr_t{1}); }

  // Fibonacci hashing: the top bits of the key times 2^64 / golden ratio.
  size_t slot_of(int32_t key) const {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> shift_);
  }

  void to_hashed() {
    std::vector<Type*> old;
    old.swap(dense_);
    hashed_ = true;
    count_ = used_ = 0;
    rehash(old.size() / 2 + 16);
    for (size_t k = 0; k < old.size(); ++k) {
      if (old[k] != nullptr) insert(static_cast<int32_t>(base_ + static_cast<int64_t>(k)), old[k]);
    }
  }

  void rehash(size_t at_least) {
    // Keys that have become a compact range go back to the plain array.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    size_t live = 0;
    for (const Entry& e : table_) {
      if (e.item == nullptr || e.item == tombstone()) continue;
      lowest = std::min<int64_t>(lowest, e.key);
      highest = std::max<int64_t>(highest, e.key);
      ++live;
    }
    if (live > 0 && highest - lowest < 2 * static_cast<int64_t>(live) + 64) {
      std::vector<Entry> old;
      old.swap(table_);
      hashed_ = false;
      count_ = used_ = 0;
      base_ = lowest;
      dense_.assign(static_cast<size_t>(highest - lowest) + 1, nullptr);
      for (const Entry& e : old) {
        if (e.item != nullptr && e.item != tombstone()) insert(e.key, e.item);
      }
      return;
    }
    size_t capacity = 16;
    int bits = 4;
    while (capacity < 2 * at_least) {
      capacity *= 2;
      ++bits;
    }
    std::vector<Entry> old;
    old.swap(table_);
    table_.assign(capacity, Entry{0, nullptr});
    mask_ = capacity - 1;
    shift_ = 64 - bits;
    count_ = used_ = 0;
    for (const Entry& e : old) {
      if (e.item != nullptr && e.item != tombstone()) insert(e.key, e.item);
    }
  }

  bool hashed_ = false;
  int64_t base_ = 0;          // array mode: the key of dense_[0]
  std::vector<Type*> dense_;  // array mode: item of key k at [k - base_]
  std::vector<Entry> table_;  // hashed mode: open addressing, linear probing
  size_t mask_ = 0;
  int shift_ = 60;    // 64 - log2(table size)
  size_t count_ = 0;  // keys stored
  size_t used_ = 0;   // hashed mode: slots not empty (live + tombstones)
};
