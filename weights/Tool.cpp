#include "weights/Tool.h"

#include <cerrno>
#include <cstring>
#include <vector>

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

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The answers could not be written (a full disk, a closed standard output).
Status output_error(const OutStream& out) {
  return Status::input_error(std::string("cannot write standard output: ") + std::strerror(out.error()));
}
}  // namespace

int32_t convert_number(const char* text) {
  while (is_c_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (magnitude <= (int64_t{1} << 31)) magnitude = magnitude * 10 + (*text - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Tool::Tool(InputSource& standard_input, OutStream& out, OutStream& err)
    : standard_input_(standard_input),
      out_(out),
      err_(err),
      graph_stream_(&standard_input),
      coverage_stream_(&standard_input) {}

Tool::~Tool() { delete_modules(); }

void Tool::delete_modules() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) delete p->item;
  modules_.clear();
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

void Tool::reset_command_flags() {
  interactive_ = help_ = reset_coverage_ = 0;
  dump_graph_ = dump_super_blocks_info_ = dump_module_super_blocks_info_ = 0;
  dump_super_blocks_weights_ = dump_module_super_blocks_weights_ = 0;
  find_num_super_blocks_ = read_graph_info_ = read_coverage_info_ = 0;
  find_super_block_ = find_super_block_ancestors_ = 0;
  find_block_pair_weight_ = find_block_decision_pair_weight_ = 0;
}

int Tool::run(int argc, char** argv) {
  Status status = parse_arguments(argc, argv, 1);
  if (status.is_ok()) {
    if (interactive_) {
      status = run_interactive();
    } else {
      if (!read_graph_info_) status = read_module_graph_info(standard_input_);
      if (status.is_ok()) status = dispatch_commands();
    }
  }
  // Answers that could not be written fail the run, whatever else happened:
  // they are lost. A reader that went away (a closed pipe) is not told why.
  if (!out_.flush()) status = output_error(out_);
  int exit_status = 0;
  if (!status.is_ok()) {
    if (out_.error() != EPIPE) report(status);
    exit_status = 1;
  }
  // The end of the program: every module goes, output is flushed.
  if (free_modules_at_end_) delete_modules();
  out_.flush();
  return exit_status;
}

Status Tool::select_input_stream(Input which, int count, char** words, int& position, const char* option) {
  if (position + 1 >= count) {
    return Status::argument_error(std::string(option) + " argument expects a file-name in the next argument");
  }
  const char* file_name = words[++position];
  InputSource*& stream = which == Input::Graph ? graph_stream_ : coverage_stream_;
  if (std::strcmp(file_name, "-") == 0) {
    stream = &standard_input_;
    return Status::ok();
  }
  std::unique_ptr<InputSource>& file = which == Input::Graph ? graph_file_ : coverage_file_;
  if (stream == file.get()) stream = &standard_input_;
  file.reset();
  file = file_opener_ ? file_opener_(file_name) : InputSource::open_file(file_name);
  if (!file) return Status::argument_error("Cannot open file `" + printable(file_name) + "'.");
  stream = file.get();
  return Status::ok();
}

Status Tool::read_module_id_argument(int count, char** words, int& position, const char* option) {
  if (position + 1 >= count) {
    return Status::argument_error(std::string(option) + " argument expects a module_id as the next argument");
  }
  module_id_ = convert_number(words[++position]);
  return Status::ok();
}

Status Tool::parse_arguments(int count, char** words, int first) {
  auto is = [](const char* word, const char* option) { return std::strcmp(word, option) == 0; };
  auto select_dump = [this](int& flag) {
    dump_graph_ = dump_super_blocks_info_ = dump_module_super_blocks_info_ = 0;
    dump_super_blocks_weights_ = dump_module_super_blocks_weights_ = find_num_super_blocks_ = 0;
    flag = 1;
  };
  for (int i = first; i < count; ++i) {
    const char* word = words[i];
    if (is(word, "-interactive")) {
      interactive_ = 1;
    } else if (is(word, "-help")) {
      help_ = 1;
    } else if (is(word, "-reset_coverage")) {
      reset_coverage_ = 1;
    } else if (is(word, "-dump_graph")) {
      select_dump(dump_graph_);
    } else if (is(word, "-dump_super_blocks_info")) {
      select_dump(dump_super_blocks_info_);
    } else if (is(word, "-dump_module_super_blocks_info")) {
      select_dump(dump_module_super_blocks_info_);
      RETURN_IF_ERROR(read_module_id_argument(count, words, i, word));
    } else if (is(word, "-dump_super_blocks_weights")) {
      select_dump(dump_super_blocks_weights_);
    } else if (is(word, "-dump_module_super_blocks_weights")) {
      select_dump(dump_module_super_blocks_weights_);
      RETURN_IF_ERROR(read_module_id_argument(count, words, i, word));
    } else if (is(word, "-find_num_super_blocks")) {
      find_num_super_blocks_ = 1;
      dump_graph_ = dump_super_blocks_info_ = dump_module_super_blocks_info_ = 0;
    } else if (is(word, "-read_module_graph_info")) {
      read_graph_info_ = 1;
      RETURN_IF_ERROR(select_input_stream(Input::Graph, count, words, i, word));
    } else if (is(word, "-read_module_coverage_info")) {
      read_coverage_info_ = 1;
      RETURN_IF_ERROR(select_input_stream(Input::Coverage, count, words, i, word));
    } else if (is(word, "-find_super_block")) {
      if (i + 2 >= count) {
        return Status::argument_error(
            "-find_super_block argument expects line and column numbers in the following two arguments");
      }
      line_ = convert_number(words[++i]);
      column_ = convert_number(words[++i]);
      if (line_ == 0 || column_ == 0) return Status::argument_error("Illegal line and/or column numbers");
      find_super_block_ = 1;
    } else if (is(word, "-find_super_block_ancestors")) {
      if (i + 3 >= count) {
        return Status::argument_error(
            "-find_super_block_ancestors argument expects module-id , function-id, and super_block id as the "
            "following three arguments");
      }
      module_id_ = convert_number(words[++i]);
      function_id_ = convert_number(words[++i]);
      super_block_id_ = convert_number(words[++i]);
      find_super_block_ancestors_ = 1;
    } else if (is(word, "-find_block_pair_weight")) {
      if (i + 4 >= count) {
        return Status::argument_error(
            "-find_block_pair_weight argument expects module-id, function-id, and two block ids in the following "
            "four arguments");
      }
      module_id_ = convert_number(words[++i]);
      function_id_ = convert_number(words[++i]);
      block1_id_ = convert_number(words[++i]);
      block2_id_ = convert_number(words[++i]);
      find_block_pair_weight_ = 1;
    } else if (is(word, "-find_block_decision_pair_weight")) {
      if (i + 4 >= count) {
        return Status::argument_error(
            "-find_block_decision_pair_weight argument expects module-id, function-id, block-id, and decision-id "
            "in the following four arguments");
      }
      module_id_ = convert_number(words[++i]);
      function_id_ = convert_number(words[++i]);
      block_id_ = convert_number(words[++i]);
      decision_id_ = convert_number(words[++i]);
      find_block_decision_pair_weight_ = 1;
    } else {
      return Status::argument_error("Illegal argument `" + printable(word) + "'.");
    }
  }
  return Status::ok();
}

Status Tool::dispatch_commands() {
  if (read_graph_info_) RETURN_IF_ERROR(read_module_graph_info(*graph_stream_));
  if (help_) print_usage();
  if (reset_coverage_) run_reset_coverage();
  if (read_coverage_info_) RETURN_IF_ERROR(read_module_coverage_info(*coverage_stream_));
  if (find_super_block_) return Status::ok();
  if (find_super_block_ancestors_) return run_find_super_block_ancestors(module_id_, function_id_, super_block_id_);
  if (find_block_pair_weight_) return run_find_block_pair_weight(module_id_, function_id_, block1_id_, block2_id_);
  if (find_block_decision_pair_weight_) {
    return run_find_block_decision_pair_weight(module_id_, function_id_, block_id_, decision_id_);
  }
  if (dump_graph_) run_dump_graph();
  if (dump_super_blocks_info_) run_dump_super_blocks_info();
  if (dump_module_super_blocks_info_) RETURN_IF_ERROR(run_dump_module_super_blocks_info(module_id_));
  if (find_num_super_blocks_) run_find_num_super_blocks();
  if (dump_super_blocks_weights_) run_dump_super_blocks_weights();
  if (dump_module_super_blocks_weights_) RETURN_IF_ERROR(run_dump_module_super_blocks_weights(module_id_));
  return Status::ok();
}

Status Tool::run_interactive() {
  char line[kLineBufferSize];
  std::vector<char*> words(kWordTableSize);
  while (standard_input_.read_line(line, sizeof line)) {
    reset_command_flags();
    int needed = count_words(line);
    if (needed > static_cast<int>(words.size())) words.resize(static_cast<size_t>(needed));
    int count = split_into_words(line, words.data());
    Status status = parse_arguments(count, words.data(), 0);
    if (status.is_ok()) status = dispatch_commands();
    free_words(count, words.data());
    // A front end waits for each answer before it sends the next line.
    if (!out_.flush()) return output_error(out_);
    if (!status.is_ok()) return status;
  }
  return Status::ok();
}
