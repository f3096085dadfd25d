/*
 * Owns a module's functions and forwards whole-module work to them in list order. create_function
 * builds a Function with the system's bucket counts and hashes, then indexes and lists it only
 * when its id is new. print, the two one-line dumps, the weight computation, coverage reset and
 * super block count each walk the same list. Each per-function query first resolves the id through
 * function_or_error, so an unknown id becomes an input error naming the module.
 */
#include "weights/Module.h"

#include <string>

#include "weights/hash.h"

Module::~Module() {
  // Deletes only the functions that were appended to the list.
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) delete p->item;
  delete[] name;
}

Function* Module::create_function(int32_t fun_id) {
  Function* pFunction = new Function(this, fun_id, NumBlockBuckets, NumDecisionBuckets, NumSuperBlockBuckets,
                                     NumFlowGraphNodeBuckets, NumDominatorGraphNodeBuckets, hash_block, hash_decision,
                                     hash_super_block, hash_flow_graph_node, hash_dominator_graph_node);
  WEIGHTS_CHECK(pFunction != nullptr,
                "pFunction = new Function(this, fun_id, NumBlockBuckets, NumDecisionBuckets, "
                "NumSuperBlockBuckets, NumFlowGraphNodeBuckets, NumDominatorGraphNodeBuckets, hash_block, "
                "hash_decision, hash_super_block, hash_flow_graph_node, hash_dominator_graph_node)");
  // The index insert fails for an id that is already present; the first Function of that id then
  // stays the one found and listed.
  if (function_index_.insert(fun_id, pFunction)) functions.append(pFunction);
  return pFunction;
}

OutStream& Module::print(OutStream& stream) const {
  stream << "################### Module " << id << ": " << (name ? name : "") << " ###################";
  write_line_end(stream);
  write_line_end(stream);
  stream << "Number of Functions:\t" << functions.size();
  write_line_end(stream);
  stream << "Functions:";
  write_line_end(stream);
  write_line_end(stream);
  // A function's print may build its object model when it is missing, so a first full dump can
  // cost more than later ones.
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) p->item->print(stream);
  return write_line_end(stream);
}

// Each function writes its own "{...} " group, so the module's output is one brace group wrapping
// all of them.
OutStream& Module::print_super_blocks_info(OutStream& stream) const {
  stream << '{';
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) p->item->print_super_blocks_info(stream);
  return stream << "} ";
}

OutStream& Module::print_super_blocks_weights(OutStream& stream) const {
  stream << '{';
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) {
    p->item->print_super_blocks_weights(stream);
  }
  return stream << "} ";
}

void Module::compute_super_block_weights() {
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) p->item->compute_super_block_weights();
}

void Module::reset_coverage() {
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) p->item->reset_coverage();
}

int64_t Module::count_super_blocks() const {
  int64_t total = 0;
  // The total is 64-bit so that a sum across many functions does not overflow.
  for (ListNode<Function>* p = functions.head; p != nullptr; p = p->next) total += p->item->num_super_blocks();
  return total;
}

// On failure pFunction is left null and the message names both the module id and the missing
// function id.
Status Module::function_or_error(int32_t function_id, Function*& pFunction) const {
  pFunction = find_function(function_id);
  if (pFunction != nullptr) return Status::ok();
  return Status::input_error("module " + std::to_string(id) + " has no function " + std::to_string(function_id));
}

Status Module::find_super_block_ancestors(int32_t function_id, int32_t super_block_id,
                                          std::vector<int32_t>& result) const {
  Function* pFunction = nullptr;
  RETURN_IF_ERROR(function_or_error(function_id, pFunction));
  return pFunction->find_super_block_ancestors(super_block_id, result);
}

// Non-const because the function's object model may be made on demand for this query.
Status Module::find_super_block_ancestors(int32_t function_id, int32_t super_block_id, List<SuperBlock>& result) {
  Function* pFunction = nullptr;
  RETURN_IF_ERROR(function_or_error(function_id, pFunction));
  return pFunction->find_super_block_ancestors(super_block_id, result);
}

Status Module::find_block_pair_weight(int32_t function_id, int32_t block1_id, int32_t block2_id, int32_t& weight) {
  Function* pFunction = nullptr;
  RETURN_IF_ERROR(function_or_error(function_id, pFunction));
  return pFunction->find_block_pair_weight(block1_id, block2_id, weight);
}

Status Module::find_block_decision_pair_weight(int32_t function_id, int32_t block_id, int32_t decision_id,
                                               int32_t& weight) {
  Function* pFunction = nullptr;
  RETURN_IF_ERROR(function_or_error(function_id, pFunction));
  return pFunction->find_block_decision_pair_weight(block_id, decision_id, weight);
}
