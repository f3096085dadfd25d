// The two text forms of a converted module that sbweigh reads: the module
// graph info with positions, and the module coverage info. Both list blocks,
// then decisions, in id order; output is linear in the module's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GcovMapping.h"

namespace gcov {

// The module graph info with positions (flag 1), one function per record.
std::string format_graph_info(int32_t module_id, const std::vector<FunctionGraph>& functions);

// The module coverage info, one record per function in the same order.
std::string format_coverage_info(int32_t module_id, const std::vector<FunctionCoverage>& functions);

}  // namespace gcov
