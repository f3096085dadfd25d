// sbweigh: reads module graph info and coverage info and tells how much
// uncovered code a test reaching a given point would newly cover.
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "weights/Input.h"
#include "weights/Tool.h"
#include "weights/lib/global.h"

namespace {
// An input within the limits can still need more memory than the machine
// has (a function of 100,000,000 blocks): say so instead of aborting.
[[noreturn]] void out_of_memory() {
  standard_output().flush();
  static const char kMessage[] = "sbweigh: out of memory\n";
  if (::write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) {
    // Nothing more can be said.
  }
  _exit(1);
}

// Some file systems report a failed write only when the file is closed, so
// standard output is closed and checked at the end of a successful run (a
// descriptor that was never open is no failure: nothing was written to it).
int close_standard_output(int status) {
  if (::close(STDOUT_FILENO) == 0 || errno == EBADF || errno == EINTR || status != 0) return status;
  std::string message = std::string("sbweigh: cannot write standard output: ") + std::strerror(errno) + "\n";
  write_all(STDERR_FILENO, message.data(), message.size());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
#if defined(__GLIBC__)
  // Large temporaries (the arrays of a function's analysis) come and go for
  // every function; keeping them in the heap instead of fresh mappings spares
  // the system from zeroing new pages again and again.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 16 << 20);
  // Without fast bins, the many small temporaries of the functions of a large
  // module are not swept together again at every larger request.
  mallopt(M_MXFAST, 0);
#endif
  InputSource standard_input(STDIN_FILENO, "standard input", false);
  OutStream standard_error(STDERR_FILENO);
  // The tool and its modules live until the process ends; only the sanitizer
  // build frees them, so that its leak check sees everything freed.
#if defined(__SANITIZE_ADDRESS__)
  int status = 0;
  {
    Tool tool(standard_input, standard_output(), standard_error);
    status = tool.run(argc, argv);
  }
#else
  Tool* tool = new Tool(standard_input, standard_output(), standard_error);
  tool->leave_modules_at_end();
  int status = tool->run(argc, argv);
#endif
  return close_standard_output(status);
}
