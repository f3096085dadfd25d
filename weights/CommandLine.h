// CommandLine: what one sbweigh command line asks for, parsed through one
// table of options (CommandLine.cpp: name, arguments, what it sets). The
// flags say which readers and commands run; the stored ids are kept until an
// option overwrites them (an interactive session parses line after line into
// the same CommandLine, clearing only the flags). Opening the files the read
// options name belongs to the caller (the `open` callback), in option order.
// Precedence, as the dispatcher applies it: the graph read, -help, the
// coverage reset, the coverage read; then one query, the first of
// -find_super_block, -find_super_block_ancestors, -find_block_pair_weight,
// -find_block_decision_pair_weight; otherwise the dumps in the order graph
// dump, super blocks info, module super blocks info, number of super blocks,
// weights, module weights. The five dumps exclude one another (the last one
// given wins, and clears -find_num_super_blocks); -find_num_super_blocks
// clears the graph dump and both info dumps given before it.
#pragma once

#include <cstdint>
#include <functional>

#include "weights/Status.h"

struct CommandLine {
  enum class Input { Graph, Coverage };
  // Opens `file_name` ("-": standard input) as the graph or coverage input
  // for `option`; a failure ends the parse.
  using Opener = std::function<Status(Input which, const char* file_name)>;

  // Reads words[first..count-1] from left to right; the first bad option or
  // missing argument fails with an argument error.
  Status parse(int count, char** words, int first, const Opener& open);
  // Every flag off, the default dump included (the start of an interactive line).
  void clear_flags();

  bool interactive = false;
  bool help = false;
  bool reset_coverage = false;
  bool dump_graph = false;
  bool dump_super_blocks_info = true;  // the default dump of a command-line run
  bool dump_module_super_blocks_info = false;
  bool dump_super_blocks_weights = false;
  bool dump_module_super_blocks_weights = false;
  bool find_num_super_blocks = false;
  bool read_graph_info = false;
  bool read_coverage_info = false;
  bool find_super_block = false;
  bool find_super_block_ancestors = false;
  bool find_block_pair_weight = false;
  bool find_block_decision_pair_weight = false;

  int32_t module_id = 0;
  int32_t function_id = 0;
  int32_t super_block_id = 0;
  int32_t block1_id = 0;
  int32_t block2_id = 0;
  int32_t block_id = 0;
  int32_t decision_id = 0;
  int32_t line = 0;
  int32_t column = 0;
};

// Converts like atoi (leading white space, an optional sign, digits up to the
// first other character; 0 when there are none), clamped to the 32-bit range.
int32_t convert_number(const char* text);
