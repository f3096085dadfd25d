/*
 * Turns converted functions into the two text records: format_graph_info writes each
 * FunctionGraph's name, position, counts, block positions, decisions with labels and edges, and
 * format_coverage_info writes each FunctionCoverage's block and decision values. Both start with
 * the module id and function count, then give one record per function in the vector's order.
 */
#include "GcovText.h"

namespace gcov {

namespace {

// The four fields are separated by spaces and no newline is added, so the caller ends the line;
// {12,0,15,0} gives "12 0 15 0".
void append_position(std::string& out, const Position& p) {
  out += std::to_string(p.start_line);
  out += ' ';
  out += std::to_string(p.start_column);
  out += ' ';
  out += std::to_string(p.end_line);
  out += ' ';
  out += std::to_string(p.end_column);
}

// The newline is written even for an empty vector, so an empty list still takes one line.
void append_values(std::string& out, const std::vector<int32_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(values[i]);
  }
  out += '\n';
}

}  // namespace

std::string format_graph_info(int32_t module_id, const std::vector<FunctionGraph>& functions) {
  // The trailing 1 is the flag saying positions follow.
  std::string out = std::to_string(module_id) + " " + std::to_string(functions.size()) + " 1\n";
  for (const FunctionGraph& g : functions) {
    out += '\n' + g.name + ' ';
    append_position(out, g.position);
    out += '\n' + std::to_string(g.num_blocks) + ' ' + std::to_string(g.decisions.size()) + ' ' +
           std::to_string(g.edges.size()) + '\n';
    for (const Position& p : g.blocks) {
      append_position(out, p);
      out += '\n';
    }
    for (const GraphDecision& d : g.decisions) {
      // The third field is always written as 0.
      out += std::to_string(d.source) + ' ' + std::to_string(d.target) + " 0 ";
      append_position(out, d.position);
      out += ' ' + d.label + '\n';
    }
    for (const auto& [s, t] : g.edges) out += std::to_string(s) + ' ' + std::to_string(t) + '\n';
    out += "0\n";  // no ignored block
  }
  return out;
}

std::string format_coverage_info(int32_t module_id, const std::vector<FunctionCoverage>& functions) {
  std::string out = std::to_string(module_id) + " " + std::to_string(functions.size()) + "\n";
  for (const FunctionCoverage& c : functions) {
    out += std::to_string(c.blocks.size()) + ' ' + std::to_string(c.decisions.size()) + '\n';
    append_values(out, c.blocks);
    append_values(out, c.decisions);
  }
  return out;
}

}  // namespace gcov
