/*
 * Turns sbweigh's command words into CommandLine flags and numeric ids, driven by the kOptions
 * table. Each entry gives the flag it sets, how many words follow it, where numeric words go, and
 * how it clears other flags. File-naming options pass their word to the caller's open function and
 * keep no number. Parsing stops at the first error, and an option's flag is set only after all of
 * its words are used.
 */
#include "weights/CommandLine.h"

#include <cstring>
#include <string>

#include "weights/Input.h"
#include "weights/lib/global.h"

// Skips spaces, takes an optional sign, then reads digits up to the first non-digit; trailing text
// is ignored, so "" and "abc" give 0, "12x" gives 12, and out-of-range values are clamped, e.g.
// "99999999999" gives INT32_MAX and "-2147483648" gives INT32_MIN exactly.
int32_t convert_number(const char* text) {
  while (InputSource::is_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Growth stops once the magnitude passes 2^31, which keeps it far below int64 overflow (at
    // most 2^31 * 10 + 9) while still landing outside int32 for clamping.
    if (magnitude <= (int64_t{1} << 31)) magnitude = magnitude * 10 + (*text - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {
using Flag = bool CommandLine::*;
using Id = int32_t CommandLine::*;

// How an option treats the other flags.
enum class Effect {
  None,
  Dump,          // one of the five dumps: clears the others and -find_num_super_blocks
  Count,         // -find_num_super_blocks: clears the graph dump and both info dumps
  GraphFile,     // its argument names the graph input
  CoverageFile,  // its argument names the coverage input
  LineColumn,    // both arguments must be non-zero
};

struct Option {
  const char* name;
  Flag sets;
  Effect effect;
  int arguments;        // words that follow the option
  // Only the first `arguments` entries are used, and only for options that are not file options.
  Id ids[4];            // where numeric arguments go, in order
  const char* missing;  // the message when the arguments are missing (after the option name)
};

// Names match only whole words, exactly as written here, with one leading dash and no "=value"
// form.
constexpr Option kOptions[] = {
    {"-interactive", &CommandLine::interactive, Effect::None, 0, {}, nullptr},
    {"-help", &CommandLine::help, Effect::None, 0, {}, nullptr},
    {"-reset_coverage", &CommandLine::reset_coverage, Effect::None, 0, {}, nullptr},
    {"-dump_graph", &CommandLine::dump_graph, Effect::Dump, 0, {}, nullptr},
    {"-dump_super_blocks_info", &CommandLine::dump_super_blocks_info, Effect::Dump, 0, {}, nullptr},
    {"-dump_module_super_blocks_info",
     &CommandLine::dump_module_super_blocks_info,
     Effect::Dump,
     1,
     {&CommandLine::module_id},
     " argument expects a module_id as the next argument"},
    {"-dump_super_blocks_weights", &CommandLine::dump_super_blocks_weights, Effect::Dump, 0, {}, nullptr},
    {"-dump_module_super_blocks_weights",
     &CommandLine::dump_module_super_blocks_weights,
     Effect::Dump,
     1,
     {&CommandLine::module_id},
     " argument expects a module_id as the next argument"},
    {"-find_num_super_blocks", &CommandLine::find_num_super_blocks, Effect::Count, 0, {}, nullptr},
    {"-read_module_graph_info",
     &CommandLine::read_graph_info,
     Effect::GraphFile,
     1,
     {},
     " argument expects a file-name in the next argument"},
    {"-read_module_coverage_info",
     &CommandLine::read_coverage_info,
     Effect::CoverageFile,
     1,
     {},
     " argument expects a file-name in the next argument"},
    {"-find_super_block",
     &CommandLine::find_super_block,
     Effect::LineColumn,
     2,
     {&CommandLine::line, &CommandLine::column},
     " argument expects line and column numbers in the following two arguments"},
    {"-find_super_block_ancestors",
     &CommandLine::find_super_block_ancestors,
     Effect::None,
     3,
     {&CommandLine::module_id, &CommandLine::function_id, &CommandLine::super_block_id},
     " argument expects module-id , function-id, and super_block id as the following three arguments"},
    {"-find_block_pair_weight",
     &CommandLine::find_block_pair_weight,
     Effect::None,
     4,
     {&CommandLine::module_id, &CommandLine::function_id, &CommandLine::block1_id, &CommandLine::block2_id},
     " argument expects module-id, function-id, and two block ids in the following four arguments"},
    {"-find_block_decision_pair_weight",
     &CommandLine::find_block_decision_pair_weight,
     Effect::None,
     4,
     {&CommandLine::module_id, &CommandLine::function_id, &CommandLine::block_id, &CommandLine::decision_id},
     " argument expects module-id, function-id, block-id, and decision-id in the following four arguments"},
};
}  // namespace

// Clears every flag in the table but leaves the ids and any files already opened.
void CommandLine::clear_flags() {
  for (const Option& option : kOptions) this->*option.sets = false;
}

Status CommandLine::parse(int count, char** words, int first, const Opener& open) {
  for (int i = first; i < count; ++i) {
    const char* word = words[i];
    const Option* option = nullptr;
    for (const Option& candidate : kOptions) {
      if (std::strcmp(word, candidate.name) == 0) option = &candidate;
    }
    if (option == nullptr) return Status::argument_error("Illegal argument `" + printable(word) + "'.");
    // Counts the words still left: with count 5 and -find_super_block at index 3, 3 + 2 >= 5
    // reports the missing arguments.
    if (i + option->arguments >= count) return Status::argument_error(option->name + std::string(option->missing));
    // Any dump clears all five dumps and -find_num_super_blocks before its own flag is set below,
    // so the last of these options wins.
    if (option->effect == Effect::Dump) {
      dump_graph = dump_super_blocks_info = dump_module_super_blocks_info = false;
      dump_super_blocks_weights = dump_module_super_blocks_weights = find_num_super_blocks = false;
    } else if (option->effect == Effect::Count) {
      dump_graph = dump_super_blocks_info = dump_module_super_blocks_info = false;
    }
    if (option->effect == Effect::GraphFile || option->effect == Effect::CoverageFile) {
      // An error from open stops parsing unchanged and leaves this option's flag unset.
      RETURN_IF_ERROR(open(option->effect == Effect::GraphFile ? Input::Graph : Input::Coverage, words[++i]));
    } else {
      // Words that are not numbers become 0 without an error; only the line-and-column check below
      // rejects zeros, after the values have already been stored.
      for (int k = 0; k < option->arguments; ++k) this->*option->ids[k] = convert_number(words[++i]);
      if (option->effect == Effect::LineColumn && (line == 0 || column == 0)) {
        return Status::argument_error("Illegal line and/or column numbers");
      }
    }
    this->*option->sets = true;
  }
  return Status::ok();
}
