// Module: one compiled module as the graph info describes it: its id and its
// Functions in creation order (owned). Forwards whole-module dumps, weights,
// coverage resets, counts and pair queries to its Functions in list order.
// find_function is O(1) through an index that keeps, like the list scan from
// the head, the first Function of each id.
#pragma once

#include <cstdint>
#include <vector>

#include "weights/Function.h"
#include "weights/Status.h"
#include "weights/lib/KeyIndex.h"
#include "weights/lib/List.h"

class Module {
 public:
  explicit Module(int32_t module_id) : id(module_id) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module();

  bool operator==(const Module& other) const { return id == other.id; }

  // A new Function with the system's bucket counts and hash functions,
  // appended unless a Function with that id is listed (it is returned anyway).
  Function* create_function(int32_t fun_id);
  Function* find_function(int32_t fun_id) const { return function_index_.find(fun_id); }

  OutStream& print(OutStream& stream) const;
  OutStream& print_super_blocks_info(OutStream& stream) const;
  OutStream& print_super_blocks_weights(OutStream& stream) const;
  void compute_super_block_weights();
  void reset_coverage();
  int64_t count_super_blocks() const;

  // The ids of the super block and its ancestors (Function::find_super_block_ancestors).
  Status find_super_block_ancestors(int32_t function_id, int32_t super_block_id, std::vector<int32_t>& result) const;
  // The same as objects (the function's object model is made when missing).
  Status find_super_block_ancestors(int32_t function_id, int32_t super_block_id, List<SuperBlock>& result);
  Status find_block_pair_weight(int32_t function_id, int32_t block1_id, int32_t block2_id, int32_t& weight);
  Status find_block_decision_pair_weight(int32_t function_id, int32_t block_id, int32_t decision_id, int32_t& weight);

  char* name = nullptr;  // owned; never set, printed as nothing
  int32_t id;
  List<Function> functions;  // owned, in creation order

 private:
  Status function_or_error(int32_t function_id, Function*& pFunction) const;
  KeyIndex<Function> function_index_;  // first Function of each id
};

inline OutStream& operator<<(OutStream& os, const Module& module) { return module.print(os); }
