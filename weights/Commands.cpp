// The query and dump commands. Each writes its answer to the output stream;
// a failed test (a negative id, a module, function, super block, block or
// decision that does not exist) is reported before anything is written.
#include <string>
#include <vector>

#include "weights/Tool.h"

namespace {
// Each query calls this before any lookup, so a negative id fails with a message that quotes it,
// such as "the module id -3 is negative".
Status test_not_negative(int32_t value, const char* what) {
  if (value >= 0) return Status::ok();
  return Status::input_error(std::string("the ") + what + " " + std::to_string(value) + " is negative");
}
}  // namespace

// The lookup's result is stored in pModule whether it succeeds or fails, so callers test the
// Status and use the pointer only when it is ok.
Status Tool::module_or_error(int32_t module_id, Module*& pModule) const {
  pModule = find_module(module_id);
  if (pModule != nullptr) return Status::ok();
  return Status::input_error("module " + std::to_string(module_id) + " has not been read");
}

// Modules are printed in the order of the modules_ list, with nothing written between them.
void Tool::run_dump_graph() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->print(out_);
}

void Tool::run_dump_super_blocks_info() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->print_super_blocks_info(out_);
  write_line_end(out_);
}

Status Tool::run_dump_module_super_blocks_info(int32_t module_id) {
  Module* pModule = nullptr;
  RETURN_IF_ERROR(module_or_error(module_id, pModule));
  pModule->print_super_blocks_info(out_);
  write_line_end(out_);
  return Status::ok();
}

// Prints the stored count num_super_blocks_ without walking the modules.
void Tool::run_find_num_super_blocks() {
  out_ << num_super_blocks_;
  write_line_end(out_);
}

// Every module's weights are recomputed from the current coverage before any module prints, so the
// dump always reflects the latest coverage read or reset.
void Tool::run_dump_super_blocks_weights() {
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->compute_super_block_weights();
  for (ListNode<Module>* p = modules_.head; p != nullptr; p = p->next) p->item->print_super_blocks_weights(out_);
  write_line_end(out_);
}

// An unknown module fails before the weights are computed, so nothing is written for it.
Status Tool::run_dump_module_super_blocks_weights(int32_t module_id) {
  Module* pModule = nullptr;
  RETURN_IF_ERROR(module_or_error(module_id, pModule));
  pModule->compute_super_block_weights();
  pModule->print_super_blocks_weights(out_);
  write_line_end(out_);
  return Status::ok();
}

// The three ids are tested in argument order, so only the first negative one is reported.
Status Tool::run_find_super_block_ancestors(int32_t module_id, int32_t function_id, int32_t super_block_id) {
  RETURN_IF_ERROR(test_not_negative(module_id, "module id"));
  RETURN_IF_ERROR(test_not_negative(function_id, "function id"));
  RETURN_IF_ERROR(test_not_negative(super_block_id, "super block id"));
  Module* pModule = nullptr;
  RETURN_IF_ERROR(module_or_error(module_id, pModule));
  std::vector<int32_t> ancestors;
  RETURN_IF_ERROR(pModule->find_super_block_ancestors(function_id, super_block_id, ancestors));
  // Each ancestor id is followed by a space; an empty list prints just the line end.
  for (int32_t ancestor : ancestors) out_ << ancestor << ' ';
  write_line_end(out_);
  return Status::ok();
}

namespace {
// The pair queries: test the ids in order, find the module, print the weight.
template <class Query>
Status print_pair_weight(const Tool& tool, OutStream& out, const int32_t (&ids)[4], const char* const (&names)[4],
                         Query query) {
  // The ids and names arrays run in parallel, and ids[0] is always the module id used for the
  // lookup below.
  for (int i = 0; i < 4; ++i) RETURN_IF_ERROR(test_not_negative(ids[i], names[i]));
  Module* pModule = nullptr;
  RETURN_IF_ERROR(tool.module_or_error(ids[0], pModule));
  int32_t weight = 0;
  // When the query fails, the status is returned before the weight is written, so nothing appears
  // on the stream.
  RETURN_IF_ERROR(query(*pModule, weight));
  out << weight;
  write_line_end(out);
  return Status::ok();
}
}  // namespace

Status Tool::run_find_block_pair_weight(int32_t module_id, int32_t function_id, int32_t block1_id, int32_t block2_id) {
  return print_pair_weight(*this, out_, {module_id, function_id, block1_id, block2_id},
                           {"module id", "function id", "first block id", "second block id"},
                           [&](Module& module, int32_t& weight) {
                             // The lambda captures by reference; the module id has already been
                             // used to find the module, so only the remaining three ids reach the
                             // Module query.
                             return module.find_block_pair_weight(function_id, block1_id, block2_id, weight);
                           });
}

Status Tool::run_find_block_decision_pair_weight(int32_t module_id, int32_t function_id, int32_t block_id,
                                                 int32_t decision_id) {
  return print_pair_weight(*this, out_, {module_id, function_id, block_id, decision_id},
                           {"module id", "function id", "block id", "decision id"},
                           [&](Module& module, int32_t& weight) {
                             return module.find_block_decision_pair_weight(function_id, block_id, decision_id, weight);
                           });
}
