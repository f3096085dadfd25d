// The analysis of each function the report plans with: the model's
// FunctionAnalysis (super blocks, their members, ancestors, weights for any
// set of counted attributes), built from either input the report reads. Every
// use of the model by the report goes through this file.
// Cost: reading is linear in the input; each analysis is built in
// O(E log N) (FunctionAnalysis.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GcovMapping.h"
#include "weights/FunctionAnalysis.h"
#include "weights/FunctionRecord.h"
#include "weights/Status.h"

namespace report {

using Analysis = FunctionAnalysis;

// The analysis of a function the importer converted. The graph is the one
// its graph info text holds, so super block ids are those sbweigh gives.
Status analyse(const gcov::FunctionGraph& graph, Analysis& result);

// One module of graph info with its coverage, read and analysed.
struct GraphModule {
  int32_t module_id = 0;
  std::vector<FunctionRecord> records;        // by function id; their plain edges are not kept
  std::vector<std::vector<uint8_t>> covered;  // covered[f][a]: 1 when attribute a of function f is covered
  std::vector<Analysis> analyses;             // by function id
};

// Reads the module graph info in `graph_path` and, unless `coverage_path` is
// empty, its coverage info, and analyses every function. Fails on anything
// the model's readers refuse, with their message.
Status read_graph_module(const std::string& graph_path, const std::string& coverage_path, GraphModule& result);

}  // namespace report
