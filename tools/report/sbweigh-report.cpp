// sbweigh-report: from a program's coverage files to the next tests to write,
// best first. Reads every module the command line names (see Inputs.h), plans
// (Plan.h), builds the report (Report.h) and writes it as text or JSON
// (Renderers.h), and with --html as a web page, its file written as the
// converter writes its outputs (OutputFiles.h). Files that cannot be read are
// named on standard error, one line each, after the report of the others; the
// status is then 1.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "Inputs.h"
#include "Load.h"
#include "Options.h"
#include "OutputFiles.h"
#include "Plan.h"
#include "Probes.h"
#include "Progress.h"
#include "Renderers.h"
#include "Report.h"
#include "weights/lib/global.h"
#include "weights/lib/process.h"

namespace {

// Writes the report or help text to standard output; false (the failure said,
// unless the reader has gone away) when it cannot.
bool emit(const std::string& text) {
  const int error = write_all(STDOUT_FILENO, text.data(), text.size());
  if (error == 0) return true;
  if (error != EPIPE) write_error_line(cannot_write_standard_output(error));
  return false;
}

int run(int argc, char** argv) {
  report::Options options;
  Status status = report::parse_options(argc, argv, options);
  if (!status.is_ok()) {
    write_error_line(status.message());
    write_error_line(report::usage(), true);
    return 1;
  }
  if (options.help) return emit(report::help_text()) ? 0 : 1;

  report::Program program;
  std::vector<report::ModuleInput> inputs;
  status = report::find_inputs(options.paths, inputs, program.errors);
  if (!status.is_ok()) {
    write_error_line(status.message());
    return 1;
  }
  if (inputs.empty() && program.errors.empty()) {
    write_error_line("no notes files (.gcno) or graph info files found");
    return 1;
  }

  const std::filesystem::path source_root(options.source_root.empty() ? "." : options.source_root);
  {
    report::Loader loader(program, source_root);
    report::Progress progress(inputs.size(), isatty(STDERR_FILENO) == 1);
    for (size_t i = 0; i < inputs.size(); ++i) {
      loader.load(inputs[i], static_cast<int32_t>(i + 1));
      progress.update(i + 1);
    }
  }

  bool written = true;
  if (!program.modules.empty() && !options.hits.empty()) {
    // The coverage that follows from the probes a run fired; nothing is
    // written unless the whole hits file reads.
    std::vector<std::vector<int32_t>> fired;
    status = report::read_hits(options.hits, program, fired);
    if (!status.is_ok()) {
      write_error_line(status.message());
      return 1;
    }
    written = emit(report::expand_to_coverage_info(program, fired));
  } else if (!program.modules.empty() && options.probes) {
    const report::ProbePlanReport plan = report::plan_probes(program);
    written =
        emit(options.json ? report::render_probes_json(program, plan) : report::render_probes_text(program, plan));
  } else if (!program.modules.empty()) {
    report::Planner planner(program);
    report::Report result = report::make_report(program, planner, planner.plan(options.top, options.min_weight));
    result.top = options.top;
    result.min_weight = options.min_weight;
    // Standard output first, then the page's file, then the messages.
    const bool page_on_standard_output = options.html == "-";
    written = emit(page_on_standard_output ? report::render_html(result, source_root)
                   : options.json          ? report::render_json(result)
                                           : report::render_text(result));
    if (!options.html.empty() && !page_on_standard_output) {
      std::vector<gcov::Output> outputs(1);
      outputs[0].path = options.html;
      outputs[0].text = report::render_html(result, source_root);
      gcov::OutputResult page = gcov::write_outputs(outputs, "sbweigh-report");
      if (!page.status.is_ok()) {
        write_error_line(page.status.message());
        written = false;
      }
    }
  }
  for (const report::FileError& error : program.errors) write_error_line(error.message);
  return written && program.errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  set_program_name("sbweigh-report");
  std::set_new_handler(exit_out_of_memory);
  // As in sbweigh: the analysis makes and drops many temporaries per function.
  tune_allocator();
  const int status = run(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
  return status;
#else
  // The program and its analyses are left to the system: freeing them
  // object by object would only slow the exit.
  std::_Exit(status);
#endif
}
