// Free-list allocator for the small fixed-size records the containers create
// by the million (list links). Cells are carved from large chunks and recycled
// through a free list; chunks of 2 MiB go back to the system only at exit. Allocation
// and release cost O(1). Sanitizer builds use the global heap instead, so that
// use-after-free and leaks stay visible.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WEIGHTS_POOL_DISABLED 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WEIGHTS_POOL_DISABLED 1
#endif
#endif

template <size_t CellSize>
class NodePool {
  static_assert(CellSize >= sizeof(void*));

 public:
  static void* allocate() {
#ifdef WEIGHTS_POOL_DISABLED
    return ::operator new(CellSize);
#else
    if (free_list_ != nullptr) {
      Cell* cell = free_list_;
      free_list_ = cell->next;
      return cell;
    }
    if (fresh_ == fresh_end_) {
      fresh_ = static_cast<Cell*>(::operator new(kChunkCells * sizeof(Cell)));
      fresh_end_ = fresh_ + kChunkCells;
    }
    return fresh_++;
#endif
  }
  static void release(void* p) {
#ifdef WEIGHTS_POOL_DISABLED
    ::operator delete(p);
#else
    Cell* cell = static_cast<Cell*>(p);
    cell->next = free_list_;
    free_list_ = cell;
#endif
  }

 private:
  union Cell {
    Cell* next;
    alignas(std::max_align_t) unsigned char bytes[CellSize];
  };
  static constexpr size_t kChunkCells = (size_t{2} << 20) / sizeof(Cell);

  static inline Cell* free_list_ = nullptr;  // released cells
  static inline Cell* fresh_ = nullptr;      // never used cells of the newest chunk
  static inline Cell* fresh_end_ = nullptr;
};
