// KeyIndex: a map from an item's integer key (its id) to the item, kept beside
// a bucket table or a node set so that lookups and membership tests cost O(1)
// expected instead of a scan. The first item inserted under a key stays.
// While all keys are small and non-negative (the usual case: ids 0..n-1) it is
// a plain array indexed by key; the first key that does not fit turns it into
// an open-addressing hash table. It has no order of its own: the containers
// keep their lists for that.
#pragma once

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
      if (key < 0 || static_cast<uint64_t>(key) >= dense_.size()) return nullptr;
      return dense_[static_cast<size_t>(key)];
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
      if (key >= 0 && static_cast<uint64_t>(key) < dense_.size()) {
        Type*& slot = dense_[static_cast<size_t>(key)];
        if (slot != nullptr) return false;
        slot = pItem;
        ++count_;
        return true;
      }
      if (key >= 0 && static_cast<uint64_t>(key) < 4 * static_cast<uint64_t>(count_) + 64) {
        size_t wanted = dense_.size() < 16 ? 16 : dense_.size() * 2;
        while (wanted <= static_cast<size_t>(key)) wanted *= 2;
        dense_.resize(wanted, nullptr);
        dense_[static_cast<size_t>(key)] = pItem;
        ++count_;
        return true;
      }
      to_hashed();
    }
    if (2 * (used_ + 1) > table_.size()) rehash(2 * (count_ + 1));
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
      if (key >= 0 && static_cast<uint64_t>(key) < dense_.size() &&
          dense_[static_cast<size_t>(key)] != nullptr) {
        dense_[static_cast<size_t>(key)] = nullptr;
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

  void clear() {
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

  size_t slot_of(int32_t key) const {
    uint64_t h = static_cast<uint32_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask_;
  }

  void to_hashed() {
    std::vector<Type*> old;
    old.swap(dense_);
    hashed_ = true;
    count_ = used_ = 0;
    rehash(old.size() / 2 + 16);
    for (size_t k = 0; k < old.size(); ++k) {
      if (old[k] != nullptr) insert(static_cast<int32_t>(k), old[k]);
    }
  }

  void rehash(size_t at_least) {
    size_t capacity = 16;
    while (capacity < 2 * at_least) capacity *= 2;
    std::vector<Entry> old;
    old.swap(table_);
    table_.assign(capacity, Entry{0, nullptr});
    mask_ = capacity - 1;
    count_ = used_ = 0;
    for (const Entry& e : old) {
      if (e.item != nullptr && e.item != tombstone()) insert(e.key, e.item);
    }
  }

  bool hashed_ = false;
  std::vector<Type*> dense_;  // array mode: item of key k at [k]
  std::vector<Entry> table_;  // hashed mode: open addressing, linear probing
  size_t mask_ = 0;
  size_t count_ = 0;  // keys stored
  size_t used_ = 0;   // hashed mode: slots not empty (live + tombstones)
};
