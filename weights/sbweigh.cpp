// sbweigh: reads module graph info and coverage info and tells how much
// uncovered code a test reaching a given point would newly cover.
#include <unistd.h>

#include <cerrno>
#include <new>

#include "weights/Input.h"
#include "weights/Tool.h"
#include "weights/lib/global.h"
#include "weights/lib/process.h"

namespace {
// An input within the limits can still need more memory than the machine
// has (a function of 100,000,000 blocks): say so instead of aborting, after
// the answers already printed.
[[noreturn]] void out_of_memory() {
  standard_output().flush();
  exit_out_of_memory();
}

// Some file systems report a failed write only when the file is closed, so
// standard output is closed and checked at the end of a successful run (a
// descriptor that was never open is no failure: nothing was written to it).
int close_standard_output(int status) {
  if (::close(STDOUT_FILENO) == 0 || errno == EBADF || errno == EINTR || status != 0) return status;
  write_error_line(cannot_write_standard_output(errno));
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  set_program_name("sbweigh");
  std::set_new_handler(out_of_memory);
  tune_allocator();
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
