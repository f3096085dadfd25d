// Arena: owns objects of one type, created one after the other in chunks that
// never move, and destroys them all together (in creation order) when it is
// cleared or destroyed. Creating costs O(1) without a trip to the general
// heap per object; objects made in sequence sit next to each other in memory,
// so walks in creation order run at memory speed. Chunks start small, so a
// small owner stays small.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

template <class T>
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { clear(); }

  template <class... Args>
  T* create(Args&&... args) {
    if (used_ == capacity_) add_chunk();
    T* object = new (chunks_.back() + used_) T(std::forward<Args>(args)...);
    ++used_;
    ++count_;
    return object;
  }

  size_t size() const { return count_; }

  // Calls visit(object) for every object in creation order.
  template <class Visit>
  void for_each(Visit visit) const {
    size_t chunk_capacity = kFirstChunk;
    for (size_t i = 0; i < chunks_.size(); ++i) {
      size_t n = i + 1 == chunks_.size() ? used_ : chunk_capacity;
      for (size_t j = 0; j < n; ++j) visit(chunks_[i] + j);
      if (chunk_capacity < kLargestChunk) chunk_capacity *= 2;
    }
  }

  // Destroys every object, in creation order, and frees the chunks.
  void clear() {
    for_each([](T* object) { object->~T(); });
    for (T* chunk : chunks_) ::operator delete(static_cast<void*>(chunk), std::align_val_t(alignof(T)));
    chunks_.clear();
    used_ = capacity_ = count_ = 0;
  }

 private:
  static constexpr size_t kFirstChunk = 4;
  static constexpr size_t kLargestChunk = 1 << 16;

  void add_chunk() {
    capacity_ = chunks_.empty() ? kFirstChunk : (capacity_ < kLargestChunk ? capacity_ * 2 : capacity_);
    chunks_.push_back(static_cast<T*>(::operator new(capacity_ * sizeof(T), std::align_val_t(alignof(T)))));
    used_ = 0;
  }

  std::vector<T*> chunks_;
  size_t used_ = 0;      // objects in the last chunk
  size_t capacity_ = 0;  // capacity of the last chunk
  size_t count_ = 0;
};
