// sbweigh's usage line as the program writes it to standard error, for the
// tests of its whole runs.
#pragma once

#include <string>

namespace sbweigh_test {

inline const std::string kUsage =
    "Usage: sbweigh {-dump_graph | -dump_super_blocks_info | {-dump_module_super_blocks_info module_id} | "
    "-dump_super_blocks_weights | {-dump_module_super_blocks_weights module_id}} {-find_num_super_blocks} "
    "{-find_super_block line# column#} {-reset_coverage} {-read_module_coverage_info file_name} {-interactive} "
    "{-read_module_graph_info filename} {-find_super_block_ancestors module_id function_id super_block_id} "
    "{-find_block_pair_weight module_id function_id block1_id block2_id} {-find_block_decision_pair_weight "
    "module_id function_id block_id decision_id}\n";

}  // namespace sbweigh_test
