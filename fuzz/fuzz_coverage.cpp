// Coverage reader on loaded modules, then the weight dumps and the pair
// queries. Two modules are read from fixed graph info first: module 1, the
// shipped if-then-else example (two functions, with positions), and module 2
// (a loop, a function the reader has to repair, a single block). The input is
// coverage info: up to three records in a row (a second record replaces the
// marks the first set); a leading '!' resets the coverage first.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"

namespace {

const char kModule1[] =
    "1 2 1\n"
    "classify 10 1 20 1\n4 2 2\n10 1 11 20\n12 5 13 10\n15 5 16 10\n18 1 19 1\n"
    "0 1 0 11 8 11 12 then\n0 2 0 11 8 11 12 else\n1 3\n2 3\n0\n"
    "sum 30 1 40 1\n4 2 2\n30 1 31 15\n32 5 32 30\n34 5 35 20\n38 1 39 1\n"
    "1 2 0 32 5 32 30 loop\n1 3 0 32 5 32 30 done\n0 1\n2 1\n0\n";
// Function 0: a loop B0 -> B1 -> D3 -> B1 with exit B1 -> B2. Function 1: two
// exits and an ignored decision (repaired). Function 2: one block.
const char kModule2[] =
    "2 3 0\n"
    "3 1 2 1 1 0 0 1 1 2 0\n"
    "5 2 3 0 1 0 0 2 1 1 3 2 4 1 4 1 3\n"
    "1 0 0 0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  InputSource standard_input(std::string_view(), "standard input");
  OutStream out;
  OutStream err;
  Tool tool(standard_input, out, err);
  tool.set_attribute_limit(fuzz::kAttributeLimit);
  for (const char* graph_text : {kModule1, kModule2}) {
    InputSource graph{std::string_view(graph_text), "graph"};
    Status status = tool.read_module_graph_info(graph);
    if (!status.is_ok()) fuzz::fail("the fixed modules were not read", status.message());
  }

  if (!text.empty() && text[0] == '!') {
    tool.run_reset_coverage();
    text.remove_prefix(1);
  }
  InputSource coverage(text, "coverage");
  for (int round = 0; round < 3; ++round) {
    Status status = tool.read_module_coverage_info(coverage);
    fuzz::report_and_check(tool, status, err);
    if (!status.is_ok()) break;
  }

  fuzz::check_weights(tool, 1000);
  fuzz::report_and_check(tool, tool.run_dump_module_super_blocks_weights(2), err);
  tool.run_dump_graph();
  out.clear_buffer();
  // Every pair of ids around each function's blocks and decisions, blocks the
  // coverage created included (they belong to no super block).
  for (int32_t module_id = 1; module_id <= 2; ++module_id) {
    const Module* pModule = tool.find_module(module_id);
    for (ListNode<Function>* p = pModule->functions.head; p != nullptr; p = p->next) {
      const Function* pFunction = p->item;
      int32_t top = pFunction->analysis().num_attributes() + 1;
      if (top > 12) top = 12;
      for (int32_t first = 0; first <= top; ++first) {
        for (int32_t second = 0; second <= top; ++second) {
          fuzz::report_and_check(tool, tool.run_find_block_pair_weight(module_id, pFunction->id, first, second), err);
          fuzz::report_and_check(
              tool, tool.run_find_block_decision_pair_weight(module_id, pFunction->id, first, second), err);
        }
        fuzz::report_and_check(tool, tool.run_find_super_block_ancestors(module_id, pFunction->id, first), err);
      }
      out.clear_buffer();
    }
  }
  return 0;
}
