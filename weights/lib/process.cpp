#include "weights/lib/process.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#endif
}
