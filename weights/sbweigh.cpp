// sbweigh: reads module graph info and coverage info and tells how much
// uncovered code a test reaching a given point would newly cover.
#include <unistd.h>

#include "weights/Input.h"
#include "weights/Tool.h"
#include "weights/lib/global.h"

int main(int argc, char** argv) {
  InputSource standard_input(STDIN_FILENO, "standard input", false);
  OutStream standard_error(STDERR_FILENO);
  int status = 0;
  {
    Tool tool(standard_input, standard_output(), standard_error);
    status = tool.run(argc, argv);
  }
  standard_output().flush();
  return status;
}
