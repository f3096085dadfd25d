/*
 * Hands out large blocks. On Linux without AddressSanitizer, requests of 2 MiB or more are mapped
 * anonymously, aligned to a 2 MiB boundary and marked for huge pages; all others use malloc.
 * release_bulk() must get the same byte count so it takes the same path and unmaps the same
 * rounded size.
 */
#include "weights/lib/BulkMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "weights/lib/global.h"

namespace {
constexpr size_t kHugePage = size_t{2} << 20;

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = true;
// Rounds up to whole huge pages; for example, 3 MiB becomes 4 MiB.
size_t rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
#else
constexpr bool kMapLargeBlocks = false;
#endif
}  // namespace

void* allocate_bulk(size_t bytes) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  if (kMapLargeBlocks && bytes >= kHugePage) {
    // Map one huge page more than needed and trim, so the block starts on a
    // huge page boundary.
    size_t size = rounded(bytes);
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    WEIGHTS_ASSERT(mapped != MAP_FAILED);
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    // The mapping ends at start + size + kHugePage. Everything past aligned + size is cut, so
    // exactly size bytes stay mapped.
    size_t tail = (start + size + kHugePage) - (aligned + size);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
  }
#endif
  // A zero-byte request still gets a real block.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  WEIGHTS_ASSERT(block != nullptr);
  return block;
}

void release_bulk(void* block, size_t bytes) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  if (kMapLargeBlocks && bytes >= kHugePage) {
    munmap(block, rounded(bytes));
    return;
  }
#endif
  (void)bytes;
  std::free(block);
}
