// Graph info reader, super blocks, every dump and the three queries.
// The input is module graph info; up to three modules are read from it in a
// row (so duplicate module ids come up). When one is accepted, every dump
// runs, then the queries on ids taken from the last bytes of the input (small
// ids, -1 and one past the ends, so that both answers and misses come up).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"

namespace {

// An id from one byte: -1, 0..9, or a value near `size` (one past the end).
int32_t pick_id(uint8_t byte, int32_t size) {
  int32_t choice = byte % 16;
  if (choice < 11) return choice - 1;
  return size + (choice - 13);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::within_budget(text, 120000)) return 0;
  InputSource standard_input(std::string_view(), "standard input");
  InputSource graph(text, "graph");
  OutStream out;
  OutStream err;
  Tool tool(standard_input, out, err);
  tool.set_attribute_limit(fuzz::kAttributeLimit);

  bool any = false;
  for (int round = 0; round < 3; ++round) {
    Status status = tool.read_module_graph_info(graph);
    fuzz::report_and_check(tool, status, err);
    if (!status.is_ok()) break;
    any = true;
  }
  if (!any) return 0;

  auto selector = [&](size_t back) -> uint8_t { return back < size ? data[size - 1 - back] : 0; };
  const Module* pFirst = tool.registered_modules().head->item;
  // The module's own id, or another one (a miss).
  const int32_t other_id = pFirst->id == INT32_MAX ? pFirst->id - 1 : pFirst->id + 1;
  const int32_t module_id = (selector(0) & 0x80) ? other_id : pFirst->id;

  tool.run_dump_graph();
  tool.run_dump_super_blocks_info();
  fuzz::report_and_check(tool, tool.run_dump_module_super_blocks_info(module_id), err);
  tool.run_find_num_super_blocks();
  tool.run_dump_super_blocks_weights();
  fuzz::report_and_check(tool, tool.run_dump_module_super_blocks_weights(module_id), err);
  out.clear_buffer();

  // Queries on the first two functions of the first module and on one the
  // selector picks, with ids around each function's own sizes.
  const int32_t functions = pFirst->functions.size();
  for (int32_t which = 0; which < 3; ++which) {
    int32_t function_id = which < 2 ? which : pick_id(selector(1), functions);
    const Function* pFunction = pFirst->find_function(function_id);
    int32_t blocks = pFunction ? pFunction->analysis().num_blocks() : 2;
    int32_t attributes = pFunction ? pFunction->analysis().num_attributes() : 4;
    int32_t super_blocks = pFunction ? pFunction->num_super_blocks() : 2;
    for (size_t k = 0; k < 3; ++k) {
      uint8_t a = selector(2 + 3 * k), b = selector(3 + 3 * k), c = selector(4 + 3 * k);
      fuzz::report_and_check(
          tool, tool.run_find_super_block_ancestors(module_id, function_id, pick_id(a, super_blocks)), err);
      fuzz::report_and_check(
          tool, tool.run_find_block_pair_weight(module_id, function_id, pick_id(b, blocks), pick_id(c, blocks)), err);
      fuzz::report_and_check(
          tool,
          tool.run_find_block_decision_pair_weight(module_id, function_id, pick_id(a, blocks), pick_id(c, attributes)),
          err);
    }
    out.clear_buffer();
  }
  // Every super block's ancestors in the first function, and the pair of its
  // first and last block: the answers, not just the misses.
  if (const Function* pFunction = pFirst->find_function(0)) {
    int32_t super_blocks = pFunction->num_super_blocks();
    for (int32_t id = 0; id < super_blocks && id < 64; ++id) {
      fuzz::report_and_check(tool, tool.run_find_super_block_ancestors(pFirst->id, 0, id), err);
    }
    int32_t blocks = pFunction->analysis().num_blocks();
    fuzz::report_and_check(tool, tool.run_find_block_pair_weight(pFirst->id, 0, 0, blocks - 1), err);
    fuzz::report_and_check(tool, tool.run_find_block_decision_pair_weight(pFirst->id, 0, blocks - 1, blocks), err);
  }
  // The weights against their definition, with nothing covered and with
  // some of the attributes covered.
  fuzz::check_weights(tool, 128);
  fuzz::mark_some_covered(tool, fuzz::hash_bytes(data, size));
  fuzz::check_weights(tool, 128);
  out.clear_buffer();
  tool.run_reset_coverage();
  return 0;
}
