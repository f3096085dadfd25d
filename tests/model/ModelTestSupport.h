// Helpers for the coverage model tests: functions read from graph info text,
// and the report forms collected as strings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "weights/Function.h"
#include "weights/Input.h"
#include "weights/Module.h"

// A module whose functions are read one by one from graph info text (one
// function record each), with their super blocks computed.
class ModuleBuilder {
 public:
  explicit ModuleBuilder(int32_t module_id = 4) : module(module_id) {}

  // Reads one function record as function `next id`; fails the test (and
  // returns null) when the record is rejected.
  Function* add(const std::string& record, bool with_positions = false) {
    Function* pFunction = module.create_function(next_id_++);
    InputSource in(record, "test input");
    Status status = pFunction->read_graph(in, with_positions);
    EXPECT_TRUE(status.is_ok()) << status.message();
    if (!status.is_ok()) return nullptr;
    pFunction->compute_super_blocks();
    return pFunction;
  }

  Module module;

 private:
  int32_t next_id_ = 0;
};

// Reads `record` into a fresh function and returns the reader's verdict
// (super blocks are not computed).
inline Status read_record(const std::string& record, bool with_positions = false,
                          int64_t max_attributes = kMaxAttributesPerFunction) {
  Module module(0);
  Function* pFunction = module.create_function(0);
  InputSource in(record, "test input");
  return pFunction->read_graph(in, with_positions, max_attributes);
}

inline std::string info_of(const Function& function) {
  OutStream os;
  function.print_super_blocks_info(os);
  return os.str();
}

// The stored weights, without computing them.
inline std::string stored_weights_of(const Function& function) {
  OutStream os;
  function.print_super_blocks_weights(os);
  return os.str();
}

inline std::string weights_of(Function& function) {
  function.compute_super_block_weights();
  return stored_weights_of(function);
}

inline std::string dump_of(const Function& function) {
  OutStream os;
  function.print(os);
  return os.str();
}

inline std::string neighbours_of(const Function& function, const Attribute& attribute) {
  OutStream os;
  function.print_control_neighbours(attribute, os);
  return os.str();
}

// Function records (no positions) used across the tests.
namespace records {
// B0 alone.
inline const char kOneBlock[] = "1 0 0 0";
// B0 -> B1 -> B2 by plain edges.
inline const char kStraightLine[] = "3 0 2  0 1  1 2  0";
// D4: B0 -> B1, D5: B0 -> B2, plain edges B1 -> B3, B2 -> B3.
inline const char kIfThenElse[] = "4 2 2  0 1 0  0 2 0  1 3  2 3  0";
// B0 -> B1 -> B2 by plain edges and D3 from B1 back to B1.
inline const char kLoopDecision[] = "3 1 2  1 1 0  0 1  1 2  0";
// A straight line of ten blocks, B0 -> ... -> B9.
inline const char kTenBlocks[] = "10 0 9  0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9  0";
}  // namespace records
