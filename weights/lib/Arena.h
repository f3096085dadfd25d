// Arena: owns objects of one type, created one after the other in chunks that
// never move, and destroys them all together (in creation order) when it is
// cleared or destroyed. Creating costs O(1) without a trip to the general
// heap per object; objects made in sequence sit next to each other in memory,
// so walks in creation order run at memory speed. Chunks start small and
// grow with the arena, so a small owner stays small; reserve() sizes the next chunk for a
// count known in advance, so nothing is wasted then.
#pragma once

#include <cstddef>
#include <cstdint>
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
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) add_chunk(next_capacity());
    Chunk& chunk = chunks_.back();
    T* object = new (chunk.objects + chunk.used) T(std::forward<Args>(args)...);
    ++chunk.used;
    ++count_;
    return object;
  }

  // Makes room for `n` more objects without further chunks.
  void reserve(size_t n) {
    size_t room = chunks_.empty() ? 0 : chunks_.back().capacity - chunks_.back().used;
    if (room < n) add_chunk(n);
  }

  size_t size() const { return count_; }

  // The creation index of an object of this arena, found from its address
  // alone (without reading the object): O(number of chunks), which reserve()
  // keeps at one or two for a structure built in one go.
  size_t index_of(const T* object) const {
    for (const Chunk& chunk : chunks_) {
      if (object >= chunk.objects && object < chunk.objects + chunk.used) {
        return chunk.first_index + static_cast<size_t>(object - chunk.objects);
      }
    }
    return SIZE_MAX;
  }

  // Calls visit(object) for every object in creation order.
  template <class Visit>
  void for_each(Visit visit) const {
    for (const Chunk& chunk : chunks_) {
      for (size_t j = 0; j < chunk.used; ++j) visit(chunk.objects + j);
    }
  }

  // Destroys every object, in creation order, and frees the chunks.
  void clear() {
    for (const Chunk& chunk : chunks_) {
      for (size_t j = 0; j < chunk.used; ++j) chunk.objects[j].~T();
      ::operator delete(static_cast<void*>(chunk.objects));
    }
    chunks_.clear();
    count_ = 0;
  }

 private:
  struct Chunk {
    T* objects;
    size_t used;
    size_t capacity;
    size_t first_index;  // creation index of objects[0]
  };
  static constexpr size_t kFirstChunk = 4;
  static constexpr size_t kLargestChunk = 1 << 16;

  // Grows with the arena: at most as many objects again, so at most half of
  // the memory is ever unused.
  size_t next_capacity() const {
    return count_ < kFirstChunk ? kFirstChunk : (count_ < kLargestChunk ? count_ : kLargestChunk);
  }

  void add_chunk(size_t capacity) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    chunks_.push_back(Chunk{static_cast<T*>(::operator new(capacity * sizeof(T))), 0, capacity, count_});
  }

  std::vector<Chunk> chunks_;
  size_t count_ = 0;
};
