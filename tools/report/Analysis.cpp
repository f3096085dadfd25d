#include "Analysis.h"

#include <string_view>

#include "Inputs.h"
#include "weights/Module.h"
#include "weights/Tool.h"

namespace report {

Status analyse(const gcov::FunctionGraph& graph, Analysis& result) {
  // The structure alone: the analysis needs no positions or labels.
  FunctionRecord record;
  record.num_blocks = graph.num_blocks;
  record.decisions.reserve(graph.decisions.size());
  for (const gcov::GraphDecision& d : graph.decisions) record.decisions.push_back({d.source, d.target, false});
  record.edges = graph.edges;
  return FunctionAnalysis::build(record, result);
}

Status read_graph_module(const std::string& graph_path, const std::string& coverage_path, GraphModule& result) {
  result = GraphModule();
  // Each file is read once, into memory (a pipe works too). First the
  // model's own reading of both, which checks them and gives the analyses
  // and the coverage marks; then the records of the graph info again, for
  // the positions and labels.
  std::vector<unsigned char> graph_bytes, coverage_bytes;
  RETURN_IF_ERROR(read_file(graph_path, graph_bytes));
  const std::string_view graph_text(reinterpret_cast<const char*>(graph_bytes.data()), graph_bytes.size());
  InputSource no_input(std::string_view(), "standard input");
  OutStream out, err;
  Tool tool(no_input, out, err);
  {
    InputSource graph(graph_text, graph_path);
    RETURN_IF_ERROR(tool.read_module_graph_info(graph));
  }
  if (!coverage_path.empty()) {
    RETURN_IF_ERROR(read_file(coverage_path, coverage_bytes));
    InputSource coverage(std::string_view(reinterpret_cast<const char*>(coverage_bytes.data()), coverage_bytes.size()),
                         coverage_path);
    RETURN_IF_ERROR(tool.read_module_coverage_info(coverage));
  }
  const Module& module = *tool.registered_modules().head->item;
  result.module_id = module.id;
  for (ListNode<Function>* p = module.functions.head; p != nullptr; p = p->next) {
    const std::span<const uint8_t> marks = p->item->coverage_marks();
    result.covered.emplace_back(marks.begin(), marks.end());
    result.analyses.push_back(p->item->take_analysis());  // the tool is done with its functions
  }

  InputSource graph(graph_text, graph_path);
  int32_t header[3];  // module id, function count, positions flag: checked by the first reading
  for (int32_t& value : header) graph.next_integer(value);
  result.records.resize(result.covered.size());
  for (size_t f = 0; f < result.records.size(); ++f) {
    RETURN_IF_ERROR(read_function_record(graph, header[2] != 0, kMaxAttributesPerFunction, result.module_id,
                                         static_cast<int32_t>(f), result.records[f]));
  }
  return Status::ok();
}

}  // namespace report
