// The two input readers and the coverage reset.
#include <string>

#include "weights/Tool.h"

namespace {
Status number_problem(const InputSource& in, InputSource::NumberResult result, const std::string& what) {
  return Status::input_error(in.location() + ": " + what + ": " + describe_number_problem(result, in));
}

Status number_or_error(InputSource& in, int32_t& value, const std::string& context, const char* what) {
  InputSource::NumberResult result = in.next_integer(value);
  if (result == InputSource::NumberResult::Ok) return Status::ok();
  return number_problem(in, result, context + what);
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
    RETURN_IF_ERROR(pFunction->read_graph(stream, positions != 0, attribute_limit_));
    pFunction->compute_super_blocks();
  }
  // A module whose id is already registered takes no part in any later
  // command: the first one read keeps the id.
  if (module_index_.insert(module_id, pModule.get())) modules_.append(pModule.release());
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
  std::string context = "coverage of module " + std::to_string(module_id) + ": ";
  RETURN_IF_ERROR(number_or_error(stream, function_count, context, "function count"));
  for (int32_t function_id = 0; function_id < function_count; ++function_id) {
    std::string function_context = context + "function " + std::to_string(function_id) + ": ";
    Function* pFunction = pModule->find_function(function_id);
    if (pFunction == nullptr) {
      return Status::input_error(stream.location() + ": " + context + "module " + std::to_string(module_id) +
                                 " has no function " + std::to_string(function_id));
    }
    int32_t nb = 0, nd = 0;
    RETURN_IF_ERROR(number_or_error(stream, nb, function_context, "block count"));
    RETURN_IF_ERROR(number_or_error(stream, nd, function_context, "decision count"));
    int64_t values = int64_t{nb > 0 ? nb : 0} + int64_t{nd > 0 ? nd : 0};
    if (values > attribute_limit_) {
      return Status::input_error(stream.location() + ": " + function_context + std::to_string(values) +
                                 " blocks and decisions exceed the limit of " + std::to_string(attribute_limit_) +
                                 " per function");
    }
    for (int32_t b = 0; b < nb; ++b) {
      int32_t value = 0;
      InputSource::NumberResult read = stream.next_integer(value);
      if (read != InputSource::NumberResult::Ok) {
        return number_problem(stream, read, function_context + "block " + std::to_string(b) + " value");
      }
      if (value > 0) {
        pFunction->set_block_covered(b);
      } else {
        pFunction->set_block_uncovered(b);
      }
    }
    for (int64_t d = nb; d < int64_t{nb} + nd; ++d) {
      int32_t value = 0;
      InputSource::NumberResult read = stream.next_integer(value);
      if (read != InputSource::NumberResult::Ok) {
        return number_problem(stream, read, function_context + "decision " + std::to_string(d) + " value");
      }
      // d fits: the limit above keeps nb + nd far inside the 32-bit range.
      Status marked = value > 0 ? pFunction->set_decision_covered(static_cast<int32_t>(d))
                                : pFunction->set_decision_uncovered(static_cast<int32_t>(d));
      if (!marked.is_ok()) return Status::input_error(stream.location() + ": coverage of " + marked.message());
    }
  }
  return Status::ok();
}

void Tool::run_reset_coverage() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->reset_coverage();
}
