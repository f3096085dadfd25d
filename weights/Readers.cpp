// The readers: one function record, a module's graph info and a module's
// coverage info; and the coverage reset.
#include <algorithm>
#include <span>
#include <string>
#include <type_traits>

#include "weights/FunctionRecord.h"
#include "weights/Tool.h"

namespace {
// What a value of a function record is, for messages: "<record> <index>
// <field>" (record may be null, then just the field). Only formatted when
// something is wrong.
struct Field {
  const char* record;
  int64_t index;
  const char* field;

  std::string text() const {
    if (record == nullptr) return field;
    return std::string(record) + " " + std::to_string(index) + " " + field;
  }
};

// Reads the values of one function record, turning every problem into a
// message that says where it happened.
class RecordReader {
 public:
  RecordReader(InputSource& in, int32_t module_id, int32_t function_id)
      : in_(in), module_id_(module_id), function_id_(function_id) {}

  Status integer(int32_t& value, const Field& what) {
    InputSource::NumberResult result = in_.next_integer(value);
    if (result == InputSource::NumberResult::Ok) [[likely]]
      return Status::ok();
    return number_error(result, what);
  }
  Status position(Position& value, const char* record, int64_t index) {
    RETURN_IF_ERROR(integer(value.start_line, Field{record, index, "start line"}));
    RETURN_IF_ERROR(integer(value.start_column, Field{record, index, "start column"}));
    RETURN_IF_ERROR(integer(value.end_line, Field{record, index, "end line"}));
    return integer(value.end_column, Field{record, index, "end column"});
  }
  Status word(std::string_view& value, const Field& what) {
    if (in_.next_token(value)) return Status::ok();
    return error(what.text() + ": the input ends early");
  }
  Status error(const std::string& message) const {
    return Status::input_error(in_.location() + ": module " + std::to_string(module_id_) + ", function " +
                               std::to_string(function_id_) + ": " + message);
  }
  // Out of the way of the values that read well.
  [[gnu::noinline, gnu::cold]] Status number_error(InputSource::NumberResult result, const Field& what) const {
    return error(what.text() + ": " + describe_number_problem(result, in_));
  }

 private:
  InputSource& in_;
  int32_t module_id_;
  int32_t function_id_;
};

// The most entries a record's list reserves before its data is read, unless
// the rest of the input could hold all it announces.
constexpr int32_t kAhead = 1024;

std::string not_a_block(const char* record, int64_t index, const char* end, int32_t block_id) {
  return std::string(record) + " " + std::to_string(index) + ": " + end + " block " + std::to_string(block_id) +
         " is not a block of the function";
}
}  // namespace

Status read_function_record(InputSource& in, bool with_positions, int64_t max_attributes, int32_t module_id,
                            int32_t function_id, FunctionRecord& record) {
  // Counts announce records that may never come: every list grows with its
  // data, and no more than kAhead entries are allocated ahead of it, unless
  // the rest of the input can hold every field the counts announce (each
  // takes a character and a white space at least): then each list takes its
  // exact room at once, and memory stays within a small multiple of the
  // input's size.
  record.clear();
  RecordReader reader(in, module_id, function_id);
  if (with_positions) {
    std::string_view word;
    RETURN_IF_ERROR(reader.word(word, Field{nullptr, 0, "function name"}));
    record.name = word;
    RETURN_IF_ERROR(reader.position(record.position, "function position", function_id));
  }
  int32_t nb = 0, nd = 0, ne = 0;
  RETURN_IF_ERROR(reader.integer(nb, Field{nullptr, 0, "block count"}));
  RETURN_IF_ERROR(reader.integer(nd, Field{nullptr, 0, "decision count"}));
  RETURN_IF_ERROR(reader.integer(ne, Field{nullptr, 0, "edge count"}));
  if (nb < 0 && nd > 0) {
    return reader.error("a negative block count (" + std::to_string(nb) + ") together with " + std::to_string(nd) +
                        " decisions");
  }
  int64_t attributes = int64_t{nb > 0 ? nb : 0} + int64_t{nd > 0 ? nd : 0};
  if (attributes > max_attributes) {
    return reader.error(std::to_string(attributes) + " blocks and decisions exceed the limit of " +
                        std::to_string(max_attributes) + " per function");
  }
  // The blocks of this record are 0..nb-1; every block id must name one.
  // (One unsigned comparison: a negative id wraps above every count.)
  const uint32_t num_ids = static_cast<uint32_t>(std::max(nb, 0));
  auto is_block = [num_ids](int32_t block_id) { return static_cast<uint32_t>(block_id) < num_ids; };
  // The fields the counts announce: a block's position, a decision's line,
  // an edge.
  auto at_least_0 = [](int32_t count) { return int64_t{std::max(count, 0)}; };
  const int64_t fields =
      (with_positions ? 4 : 0) * at_least_0(nb) + (with_positions ? 8 : 3) * at_least_0(nd) + 2 * at_least_0(ne);
  auto input_holds = [&in](int64_t fields) {
    const int64_t left = in.bytes_left_at_most();
    return left >= 0 && 2 * fields - 1 <= left;
  };
  auto room_for = [](auto& list, int32_t count, bool all_fit) {
    list.reserve(static_cast<size_t>(std::max(all_fit ? count : std::min(count, kAhead), 0)));
  };
  const bool all_fit = input_holds(fields);
  if (with_positions) room_for(record.block_positions, nb, all_fit);
  room_for(record.decisions, nd, all_fit);
  if (with_positions) {
    room_for(record.decision_positions, nd, all_fit);
    room_for(record.decision_labels, nd, all_fit);
  }
  room_for(record.edges, ne, all_fit);

  // A value a group of numbers names, for the message of a number that could
  // not be read: the record and its index from the values read, the field by
  // its place in the group.
  int64_t read = 0;
  InputSource::NumberResult result;
  auto number_error = [&](const char* what, int64_t first_index, std::span<const char* const> fields) {
    const int64_t group_size = static_cast<int64_t>(fields.size());
    return reader.number_error(result, Field{what, first_index + read / group_size, fields[read % group_size]});
  };
  static constexpr const char* kPositionFields[] = {"start line", "start column", "end line", "end column"};
  static constexpr const char* kDecisionFields[] = {"source block", "target block", "ignored flag"};
  static constexpr const char* kEdgeFields[] = {"source block", "target block"};
  static constexpr const char* kIgnoredFields[] = {"id"};
  if (with_positions) {
    result = in.read_groups<4>(nb, read, [&record](const int32_t* v) {
      record.block_positions.push_back(Position{v[0], v[1], v[2], v[3]});
      return true;
    });
    if (result != InputSource::NumberResult::Ok) return number_error("block", 0, kPositionFields);
  }
  // Decisions: source and target must be blocks (checked once the ignored
  // flag is read); with positions each is followed by its extent and label.
  const char* bad_end = nullptr;  // "source" or "target" when a decision or edge names no block
  int32_t bad_block = 0;
  // Whether source v[0] and target v[1] are blocks; if not, notes the first that is not.
  auto both_blocks = [&](const int32_t* v) {
    if (is_block(v[0]) && is_block(v[1])) return true;
    bad_end = is_block(v[0]) ? "target" : "source";
    bad_block = is_block(v[0]) ? v[1] : v[0];
    return false;
  };
  auto read_decisions = [&](int32_t count) __attribute__((always_inline)) {
    const int32_t first_id = nb + static_cast<int32_t>(record.decisions.size());
    result = in.read_groups<3>(count, read, [&](const int32_t* v) {
      if (!both_blocks(v)) return false;
      record.decisions.push_back(FunctionRecord::Decision{v[0], v[1], v[2] != 0});
      return true;
    });
    if (result != InputSource::NumberResult::Ok) {
      return number_error("decision", first_id, kDecisionFields);
    }
    if (bad_end != nullptr) {
      const int32_t decision_id = nb + static_cast<int32_t>(record.decisions.size());
      return reader.error(not_a_block("decision", decision_id, bad_end, bad_block));
    }
    return Status::ok();
  };
  if (!with_positions) {
    RETURN_IF_ERROR(read_decisions(nd));
  } else {
    for (int32_t i = 0; i < nd; ++i) {
      const int32_t decision_id = nb + i;
      RETURN_IF_ERROR(read_decisions(1));
      result = in.read_groups<4>(1, read, [&record](const int32_t* v) {
        record.decision_positions.push_back(Position{v[0], v[1], v[2], v[3]});
        return true;
      });
      if (result != InputSource::NumberResult::Ok) return number_error("decision", decision_id, kPositionFields);
      std::string_view label;
      RETURN_IF_ERROR(reader.word(label, Field{"decision", decision_id, "label"}));
      record.decision_labels.push_back(label);
    }
  }
  result = in.read_groups<2>(ne, read, [&](const int32_t* v) {
    if (!both_blocks(v)) return false;
    record.edges.emplace_back(v[0], v[1]);
    return true;
  });
  if (result != InputSource::NumberResult::Ok) return number_error("edge", 0, kEdgeFields);
  if (bad_end != nullptr) {
    return reader.error(not_a_block("edge", static_cast<int64_t>(record.edges.size()), bad_end, bad_block));
  }
  int32_t ni = 0;
  RETURN_IF_ERROR(reader.integer(ni, Field{nullptr, 0, "ignored block count"}));
  room_for(record.ignored_blocks, ni, input_holds(at_least_0(ni)));
  result = in.read_groups<1>(ni, read, [&](const int32_t* v) {
    if (!is_block(v[0])) {
      bad_block = v[0];
      return false;
    }
    record.ignored_blocks.push_back(v[0]);
    return true;
  });
  if (result != InputSource::NumberResult::Ok) return number_error("ignored block", 0, kIgnoredFields);
  if (static_cast<int64_t>(record.ignored_blocks.size()) < ni) {
    return reader.error("ignored block " + std::to_string(bad_block) + " is not a block of the function");
  }
  if (nb <= 0) return reader.error("the function has no blocks");
  record.num_blocks = nb;
  return Status::ok();
}

namespace {
Status number_problem(const InputSource& in, InputSource::NumberResult result, const std::string& what) {
  return Status::input_error(in.location() + ": " + what + ": " + describe_number_problem(result, in));
}

// `context` prefixes what the message names: a string, or a function that
// makes it, called only when the number cannot be read.
template <class Context>
Status number_or_error(InputSource& in, int32_t& value, const Context& context, const char* what) {
  InputSource::NumberResult result = in.next_integer(value);
  if (result == InputSource::NumberResult::Ok) return Status::ok();
  if constexpr (std::is_invocable_v<const Context&>) {
    return number_problem(in, result, context() + what);
  } else {
    return number_problem(in, result, std::string(context) + what);
  }
}
}  // namespace

Status Tool::read_module_graph_info(InputSource& stream) {
  int32_t module_id = 0, function_count = 0, positions = 0;
  RETURN_IF_ERROR(number_or_error(stream, module_id, "", "module id"));
  std::string context = "module " + std::to_string(module_id) + ": ";
  RETURN_IF_ERROR(number_or_error(stream, function_count, context, "function count"));
  RETURN_IF_ERROR(number_or_error(stream, positions, context, "positions flag"));
  // The module joins the registry only once it is read in full; a broken one
  // is never registered.
  auto pModule = std::make_unique<Module>(module_id);
  for (int32_t fun_id = 0; fun_id < function_count; ++fun_id) {
    Function* pFunction = pModule->create_function(fun_id);
    RETURN_IF_ERROR(pFunction->read(stream, positions != 0, attribute_limit_));
  }
  // A module whose id is already registered takes no part in any later
  // command: the first one read keeps the id.
  if (module_index_.insert(module_id, pModule.get())) {
    num_super_blocks_ += pModule->count_super_blocks();
    modules_.append(pModule.release());
  }
  return Status::ok();
}

Status Tool::read_module_coverage_info(InputSource& stream) {
  int32_t module_id = 0, function_count = 0;
  RETURN_IF_ERROR(number_or_error(stream, module_id, "coverage ", "module id"));
  Module* pModule = find_module(module_id);
  if (pModule == nullptr) {
    return Status::input_error(stream.location() + ": coverage for module " + std::to_string(module_id) +
                               ", which has not been read");
  }
  const std::string module_context = "coverage of module " + std::to_string(module_id);
  RETURN_IF_ERROR(number_or_error(stream, function_count, module_context + ": ", "function count"));
  // The values go through a chunk, a run at a time, into the function's marks.
  constexpr int32_t kChunk = 1024;
  int32_t chunk[kChunk];
  for (int32_t function_id = 0; function_id < function_count; ++function_id) {
    // Only formatted when something is wrong.
    auto function_context = [&module_context, function_id] {
      return module_context + ", function " + std::to_string(function_id) + ": ";
    };
    Function* pFunction = pModule->find_function(function_id);
    if (pFunction == nullptr) {
      return Status::input_error(stream.location() + ": " + module_context + ": the module has no function " +
                                 std::to_string(function_id));
    }
    int32_t nb = 0, nd = 0;
    RETURN_IF_ERROR(number_or_error(stream, nb, function_context, "block count"));
    RETURN_IF_ERROR(number_or_error(stream, nd, function_context, "decision count"));
    int64_t values = int64_t{nb > 0 ? nb : 0} + int64_t{nd > 0 ? nd : 0};
    if (values > attribute_limit_) {
      return Status::input_error(stream.location() + ": " + function_context() + std::to_string(values) +
                                 " blocks and decisions exceed the limit of " + std::to_string(attribute_limit_) +
                                 " per function");
    }
    // Reads up to `count` values into the chunk; `taken` counts those read well.
    InputSource::NumberResult read = InputSource::NumberResult::Ok;
    int64_t taken = 0;
    auto take_values = [&stream, &chunk, &taken](int32_t count) {
      int32_t* next = chunk;
      return stream.read_groups<1>(count, taken, [&next](const int32_t* value) {
        *next++ = value[0];
        return true;
      });
    };
    for (int32_t b = 0; b < nb; b += kChunk) {
      read = take_values(std::min(kChunk, nb - b));
      pFunction->mark_blocks(b, std::span<const int32_t>(chunk, static_cast<size_t>(taken)));
      if (read != InputSource::NumberResult::Ok) {
        return number_problem(stream, read, function_context() + "block " + std::to_string(b + taken) + " value");
      }
    }
    // d fits: the limit above keeps nb + nd far inside the 32-bit range.
    const int32_t end = nb + (nd > 0 ? nd : 0);
    for (int32_t d = nb; d < end;) {
      const int32_t run = pFunction->decision_run(d, std::min(kChunk, end - d));
      if (run == 0) {
        int32_t value = 0;
        read = stream.next_integer(value);
        if (read != InputSource::NumberResult::Ok) {
          return number_problem(stream, read, function_context() + "decision " + std::to_string(d) + " value");
        }
        Status marked = pFunction->mark_decision(d, value > 0);
        if (!marked.is_ok()) {
          return Status::input_error(stream.location() + ": " + function_context() + "decision " + std::to_string(d) +
                                     " is not a decision of the function");
        }
        ++d;
        continue;
      }
      read = take_values(run);
      pFunction->mark_decisions(d, std::span<const int32_t>(chunk, static_cast<size_t>(taken)));
      if (read != InputSource::NumberResult::Ok) {
        return number_problem(stream, read, function_context() + "decision " + std::to_string(d + taken) + " value");
      }
      d += run;
    }
  }
  return Status::ok();
}

void Tool::run_reset_coverage() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->reset_coverage();
}
