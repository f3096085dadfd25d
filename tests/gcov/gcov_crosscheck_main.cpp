// gcov_crosscheck NOTES DATA REFERENCE: converts NOTES and DATA as
// sbweigh-gcov does and compares the result with REFERENCE, what the
// compiler's own reader printed for the same files (gcov -j -t -b for GCC's,
// llvm-cov gcov -b -c -t for Clang's). Prints the figures and every kind of
// difference with an example, then how the graph info's positions and labels
// fare; status 1 when a difference has no rule, a decision is not on a line
// the reference shows it on, a position lies outside its function's lines or
// a label repeats.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "GcovCrossCheck.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gcov_crosscheck NOTES DATA REFERENCE\n");
    return 2;
  }
  gcov::Notes notes;
  std::vector<gcov::FunctionCounts> counts;
  gcov::Module module;
  Status st = gcov::read_notes_file(argv[1], notes);
  if (st.is_ok()) st = gcov::read_data_file(argv[2], notes, argv[1], counts);
  if (st.is_ok()) st = gcov::build_module(notes, &counts, argv[1], module);
  std::ifstream in(argv[3], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  crosscheck::Coverage reference;
  if (st.is_ok() && !in) st = Status::input_error(std::string(argv[3]) + ": cannot read");
  if (st.is_ok())
    st = text.find_first_not_of(" \n") < text.size() && text[text.find_first_not_of(" \n")] == '{'
             ? crosscheck::read_gcov_json(text, reference)
             : crosscheck::read_llvm_cov(text, reference);
  if (!st.is_ok()) {
    std::fprintf(stderr, "gcov_crosscheck: %s\n", st.message().c_str());
    return 2;
  }
  size_t misplaced = 0;
  crosscheck::Coverage ours = crosscheck::from_module(notes, counts, module, misplaced);
  crosscheck::Report report = crosscheck::compare(ours, reference);
  std::printf("%s", report.text().c_str());
  std::printf("decisions whose line is not where the reference shows them: %zu\n", misplaced);
  crosscheck::Placement placement = crosscheck::check_placement(module);
  std::printf("%s", placement.text().c_str());
  std::string example;
  size_t unrun = crosscheck::unrun_lines_in_run_positions(module, reference, example);
  std::printf("lines the reference shows as not run inside positions of blocks that ran: %zu%s\n", unrun,
              unrun ? (", e.g. " + example).c_str() : "");
  bool clean = report.unexplained() == 0 && misplaced == 0 && placement.outside == 0 && placement.repeated_labels == 0;
  return clean ? 0 : 1;
}
