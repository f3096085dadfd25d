#include "weights/lib/process.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "weights/lib/global.h"

namespace {
// The program's name, and the whole out-of-memory line made from it when the
// name is set, so that running out of memory needs no allocation.
char program_name[64] = "sbweigh";
char out_of_memory_line[96] = "sbweigh: out of memory\n";

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Asks for the heap in huge pages where the system offers them on request:
// a module of a million attributes touches some 100 MB, and taking that in
// 4 KiB pages, one fault each, costs about a tenth of the run. The heap is
// grown once by kHugeHeap of address space (nothing is touched, so nothing
// is resident yet), the block handed back to malloc, which keeps it (the
// trim threshold set before is larger), and that range advised. Without
// such pages, or when the block cannot be had, nothing changes.
void ask_for_huge_pages() {
  constexpr size_t kHugeHeap = size_t{512} << 20;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  void* block = std::malloc(kHugeHeap);
  if (block == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kHugeHeap) & ~(kHugePage - 1);
  std::free(block);
  if (start < end) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
#endif
}  // namespace

void set_program_name(const char* name) {
  std::snprintf(program_name, sizeof program_name, "%s", name);
  std::snprintf(out_of_memory_line, sizeof out_of_memory_line, "%s: out of memory\n", program_name);
}

void write_error_line(std::string_view message, bool bare) {
  std::string line = bare ? std::string() : std::string(program_name) + ": ";
  line += message;
  line += '\n';
  (void)write_all(STDERR_FILENO, line.data(), line.size());
}

std::string cannot_write_standard_output(int error) {
  return std::string("cannot write standard output: ") + std::strerror(error);
}

void exit_out_of_memory() {
  (void)write_all(STDERR_FILENO, out_of_memory_line, std::strlen(out_of_memory_line));
  _exit(1);
}

void terminate_out_of_memory_or_abort() {
  if (std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
      exit_out_of_memory();
    } catch (...) {
    }
  }
  std::abort();
}

void tune_allocator() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MXFAST, 0);
#if !defined(__SANITIZE_ADDRESS__)
  ask_for_huge_pages();
#endif
#endif
}
