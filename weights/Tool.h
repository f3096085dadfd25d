// Tool: the sbweigh program as an object: the parsed command line
// (CommandLine), the module registry, the input streams and the output, the
// dispatcher, interactive mode, the two readers and the nine commands. Every
// operation that can fail returns a Status; run() turns the first failure into
// its message on the error stream and exit status 1, so tests and fuzzers can
// drive a whole session without the process ending.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "weights/CommandLine.h"
#include "weights/Input.h"
#include "weights/Module.h"
#include "weights/Status.h"
#include "weights/lib/KeyIndex.h"
#include "weights/lib/List.h"
#include "weights/lib/global.h"

class Tool {
 public:
  // `standard_input` is what "-" and interactive mode read; answers go to
  // `out`, messages and the usage line to `err` (after `out` is flushed).
  Tool(InputSource& standard_input, OutStream& out, OutStream& err);
  ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // The whole program over the argument vector (argv[0] is the program name).
  // Returns the exit status: 0 on a normal end, 1 after an error.
  int run(int argc, char** argv);
  // Makes run() end without freeing the modules (the process is about to end
  // and the system takes the memory back at once; freeing a large module
  // object by object costs a tenth of the run).
  void leave_modules_at_end() { free_modules_at_end_ = false; }

  // The pieces run() is made of.
  Status parse_arguments(int count, char** words, int first);
  Status dispatch_commands();
  Status run_interactive();
  void reset_command_flags();
  // Writes a failed Status the way the program reports it.
  void report(const Status& status);
  void print_usage();

  // Readers.
  Status read_module_graph_info(InputSource& stream);
  Status read_module_coverage_info(InputSource& stream);
  void run_reset_coverage();

  // Commands.
  void run_dump_graph();
  void run_dump_super_blocks_info();
  Status run_dump_module_super_blocks_info(int32_t module_id);
  void run_find_num_super_blocks();
  void run_dump_super_blocks_weights();
  Status run_dump_module_super_blocks_weights(int32_t module_id);
  Status run_find_super_block_ancestors(int32_t module_id, int32_t function_id, int32_t super_block_id);
  Status run_find_block_pair_weight(int32_t module_id, int32_t function_id, int32_t block1_id, int32_t block2_id);
  Status run_find_block_decision_pair_weight(int32_t module_id, int32_t function_id, int32_t block_id,
                                             int32_t decision_id);

  // The registry: every module read, in reading order (not owned by the list;
  // the Tool deletes them).
  const List<Module>& registered_modules() const { return modules_; }
  Module* find_module(int32_t module_id) const { return module_index_.find(module_id); }
  // The module lookup every command that takes a module id makes; fails for
  // an id that is not registered.
  Status module_or_error(int32_t module_id, Module*& pModule) const;

  // Limit of blocks plus decisions per function (lowered by fuzzers).
  void set_attribute_limit(int64_t limit) { attribute_limit_ = limit; }

  // Opens the files that -read_module_graph_info and -read_module_coverage_info
  // name (null: the file cannot be opened). By default InputSource::open_file;
  // fuzzers serve files from memory so that no input reaches the file system.
  using FileOpener = std::function<std::unique_ptr<InputSource>(const std::string& name)>;
  void set_file_opener(FileOpener opener) { file_opener_ = std::move(opener); }

 private:
  // Makes `file_name` ("-": standard input) the graph or coverage input.
  Status select_input_stream(CommandLine::Input which, const char* file_name);
  void delete_modules();

  InputSource& standard_input_;
  OutStream& out_;
  OutStream& err_;

  CommandLine command_;  // the flags of the latest line; the stored ids of every line so far

  // Input streams: each points at standard input or at its own file.
  std::unique_ptr<InputSource> graph_file_;
  std::unique_ptr<InputSource> coverage_file_;
  InputSource* graph_stream_;
  InputSource* coverage_stream_;

  List<Module> modules_;
  bool free_modules_at_end_ = true;
  KeyIndex<Module> module_index_;  // first registered module of each id
  int64_t num_super_blocks_ = 0;   // of every registered module, kept as modules are registered
  int64_t attribute_limit_ = kMaxAttributesPerFunction;
  FileOpener file_opener_;  // empty: InputSource::open_file
};
