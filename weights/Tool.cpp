/*
 * Runs the sbweigh program. run() parses the argument vector into command_, then either reads
 * command lines from standard input in interactive mode or reads the graph and runs the selected
 * commands once through dispatch_commands(). The graph and coverage inputs are pointers that
 * select_input_stream() aims at standard input or at a file the Tool owns. Each step returns a
 * Status, and run() reports a failure on err_ after flushing out_, returning exit status 1.
 */
#include "weights/Tool.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "weights/lib/process.h"

namespace {
const char kUsage[] =
    "Usage: sbweigh {-dump_graph | -dump_super_blocks_info | {-dump_module_super_blocks_info module_id} | "
    "-dump_super_blocks_weights | {-dump_module_super_blocks_weights module_id}} {-find_num_super_blocks} "
    "{-find_super_block line# column#} {-reset_coverage} {-read_module_coverage_info file_name} {-interactive} "
    "{-read_module_graph_info filename} {-find_super_block_ancestors module_id function_id super_block_id} "
    "{-find_block_pair_weight module_id function_id block1_id block2_id} {-find_block_decision_pair_weight "
    "module_id function_id block_id decision_id}";

// The interactive line buffer: a command line holds at most 1023 characters.
constexpr size_t kLineBufferSize = 1024;
// The word table holds 100 words; a line with more gets a larger table.
constexpr int kWordTableSize = 100;

// The answers could not be written (a full disk, a closed standard output).
Status output_error(const OutStream& out) { return Status::input_error(cannot_write_standard_output(out.error())); }
}  // namespace

Tool::Tool(InputSource& standard_input, OutStream& out, OutStream& err)
    : standard_input_(standard_input),
      out_(out),
      err_(err),
      graph_stream_(&standard_input),
      coverage_stream_(&standard_input) {}

Tool::~Tool() { delete_modules(); }

void Tool::delete_modules() {
  // The list does not own its modules, so each is deleted here. The index and the super block
  // total are reset with it, so a later registration starts from nothing.
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) delete p->item;
  modules_.clear();
  num_super_blocks_ = 0;
  module_index_.clear();
}

void Tool::print_usage() {
  out_.flush();
  err_ << kUsage;
  write_line_end(err_);
  err_.flush();
}

void Tool::report(const Status& status) {
  out_.flush();
  // An argument error prints its message bare and then the usage line; any other failure gets the
  // "sbweigh: " prefix.
  if (status.kind() == Status::Kind::ArgumentError) {
    err_ << status.message();
    write_line_end(err_);
    err_.flush();
    print_usage();
    return;
  }
  err_ << "sbweigh: " << status.message();
  write_line_end(err_);
  err_.flush();
}

void Tool::reset_command_flags() { command_.clear_flags(); }

int Tool::run(int argc, char** argv) {
  Status status = parse_arguments(argc, argv, 1);
  if (status.is_ok()) {
    if (command_.interactive) {
      status = run_interactive();
    } else {
      // Without -read_module_graph_info, the graph is read from standard input before any command
      // runs.
      if (!command_.read_graph_info) status = read_module_graph_info(standard_input_);
      if (status.is_ok()) status = dispatch_commands();
    }
  }
  // Answers that could not be written fail the run, whatever else happened:
  // they are lost. A reader that went away (a closed pipe) is not told why.
  if (!out_.flush()) status = output_error(out_);
  int exit_status = 0;
  if (!status.is_ok()) {
    // If writing failed, the output error has replaced any earlier Status and is what gets
    // reported. With EPIPE nothing is written, yet the exit status is still 1.
    if (out_.error() != EPIPE) report(status);
    exit_status = 1;
  }
  // The end of the program: every module goes, output is flushed.
  if (free_modules_at_end_) delete_modules();
  out_.flush();
  return exit_status;
}

Status Tool::select_input_stream(CommandLine::Input which, const char* file_name) {
  InputSource*& stream = which == CommandLine::Input::Graph ? graph_stream_ : coverage_stream_;
  if (std::strcmp(file_name, "-") == 0) {
    stream = &standard_input_;
    return Status::ok();
  }
  std::unique_ptr<InputSource>& file = which == CommandLine::Input::Graph ? graph_file_ : coverage_file_;
  // If the stream points at the file about to be replaced, it is moved to standard input first, so
  // a failed open leaves it there instead of dangling.
  if (stream == file.get()) stream = &standard_input_;
  file.reset();
  file = file_opener_ ? file_opener_(file_name) : InputSource::open_file(file_name);
  if (!file) return Status::argument_error("Cannot open file `" + printable(file_name) + "'.");
  stream = file.get();
  return Status::ok();
}

Status Tool::parse_arguments(int count, char** words, int first) {
  // first is the index of the first word to parse: run() passes 1 to skip argv[0], and interactive
  // lines pass 0.
  return command_.parse(count, words, first, [this](CommandLine::Input which, const char* file_name) {
    return select_input_stream(which, file_name);
  });
}

Status Tool::dispatch_commands() {
  const CommandLine& c = command_;
  // The order is fixed: graph, then coverage, then queries. A query returns at once, so dump
  // commands given with it do not run.
  if (c.read_graph_info) RETURN_IF_ERROR(read_module_graph_info(*graph_stream_));
  if (c.help) print_usage();
  if (c.reset_coverage) run_reset_coverage();
  if (c.read_coverage_info) RETURN_IF_ERROR(read_module_coverage_info(*coverage_stream_));
  if (c.find_super_block) return Status::ok();
  if (c.find_super_block_ancestors) {
    return run_find_super_block_ancestors(c.module_id, c.function_id, c.super_block_id);
  }
  if (c.find_block_pair_weight) return run_find_block_pair_weight(c.module_id, c.function_id, c.block1_id, c.block2_id);
  if (c.find_block_decision_pair_weight) {
    return run_find_block_decision_pair_weight(c.module_id, c.function_id, c.block_id, c.decision_id);
  }
  if (c.dump_graph) run_dump_graph();
  if (c.dump_super_blocks_info) run_dump_super_blocks_info();
  if (c.dump_module_super_blocks_info) RETURN_IF_ERROR(run_dump_module_super_blocks_info(c.module_id));
  if (c.find_num_super_blocks) run_find_num_super_blocks();
  if (c.dump_super_blocks_weights) run_dump_super_blocks_weights();
  if (c.dump_module_super_blocks_weights) RETURN_IF_ERROR(run_dump_module_super_blocks_weights(c.module_id));
  return Status::ok();
}

Status Tool::run_interactive() {
  char line[kLineBufferSize];
  std::vector<char*> words(kWordTableSize);
  while (standard_input_.read_line(line, sizeof line)) {
    // Flags are cleared for each line while stored ids persist, so a line runs only its own
    // commands.
    reset_command_flags();
    int needed = count_words(line);
    if (needed > static_cast<int>(words.size())) words.resize(static_cast<size_t>(needed));
    int count = split_into_words(line, words.data());
    Status status = parse_arguments(count, words.data(), 0);
    if (status.is_ok()) status = dispatch_commands();
    // The words are freed before the status is checked, so a failing line does not keep them.
    free_words(count, words.data());
    // A front end waits for each answer before it sends the next line.
    if (!out_.flush()) return output_error(out_);
    if (!status.is_ok()) return status;
  }
  return Status::ok();
}
