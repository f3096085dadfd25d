// The converter's readers and mapping (sbweigh-gcov's work) on a notes file
// and a data file, then sbweigh on what they make. The input is a 4-byte
// little-endian length N, N bytes of notes file, and the rest as the data
// file (none when the rest is empty). The corpus holds real files of every
// compiler read (fuzz/make-gcov-corpus makes them).
//
// Findings beyond crashes: a failure whose message is not one line starting
// with the file's escaped name, or holds a raw control byte (the file names
// used here hold some); converted text holding a control byte other than the
// line ends; a label used twice in a function; a position outside its
// function's lines; and converted text that sbweigh does not read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "GcovMapping.h"
#include "GcovReader.h"
#include "GcovText.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kNotesName[] = "in\x1b[1m.gcno";
const char kNotesShown[] = "in\\x1b[1m.gcno: ";
const char kDataName[] = "in\n.gcda";
const char kDataShown[] = "in\\n.gcda: ";

// A failure's message: one line, starting with the escaped file name, no raw
// control byte.
void check_message(const Status& status, const char* shown) {
  if (status.is_ok()) return;
  const std::string& m = status.message();
  if (status.kind() != Status::Kind::InputError) fuzz::fail("a reading failure is not an input error", m);
  if (m.rfind(shown, 0) != 0 || m.size() <= std::string_view(shown).size())
    fuzz::fail("a message does not start with its file's escaped name", m);
  fuzz::check_shown(m, m);
}

void check_text(const std::string& text, const char* what) {
  const size_t i = fuzz::find_control(text, true);
  if (i != std::string_view::npos) fuzz::fail(what, text.substr(i < 200 ? 0 : i - 200, 400));
}

// Labels unique, positions within the function's lines (0: none).
void check_function(const gcov::FunctionGraph& g) {
  const int32_t low = g.position.start_line, high = std::max(g.position.end_line, low);
  auto inside = [&](const gcov::Position& p) {
    return (p.start_line == 0 && p.end_line == 0) ||
           (low <= p.start_line && p.start_line <= p.end_line && p.end_line <= high);
  };
  for (const gcov::Position& p : g.blocks)
    if (!inside(p)) fuzz::fail("a block position lies outside its function's lines", g.name);
  std::set<std::string> labels;
  for (const gcov::GraphDecision& d : g.decisions) {
    if (!inside(d.position)) fuzz::fail("a decision position lies outside its function's lines", d.label);
    if (!labels.insert(d.label).second) fuzz::fail("a label is used twice in a function", d.label);
  }
  if (g.block_lines.size() != static_cast<size_t>(g.num_blocks)) fuzz::fail("block lines of the wrong size", g.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t notes_size = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  if (notes_size > size - 4) notes_size = size - 4;
  const uint8_t* notes_bytes = data + 4;
  const uint8_t* data_bytes = notes_bytes + notes_size;
  size_t data_size = size - 4 - notes_size;

  gcov::Notes notes;
  gcov::MemorySource notes_source(notes_bytes, notes_size);
  Status status = gcov::read_notes(kNotesName, notes_source, notes);
  check_message(status, kNotesShown);
  if (!status.is_ok()) return 0;
  std::vector<gcov::FunctionCounts> counts;
  if (data_size > 0) {
    gcov::MemorySource data_source(data_bytes, data_size);
    status = gcov::read_data(kDataName, data_source, notes, kNotesName, counts);
    check_message(status, kDataShown);
    if (!status.is_ok()) return 0;
  }
  gcov::Module module;
  status = gcov::build_module(notes, data_size > 0 ? &counts : nullptr, kNotesName, module);
  check_message(status, kNotesShown);
  if (!status.is_ok()) return 0;

  int64_t attributes = 0;
  for (const gcov::FunctionGraph& g : module.functions) {
    check_function(g);
    attributes = std::max<int64_t>(attributes, g.num_blocks + int64_t(g.decisions.size()));
  }
  std::string graph = gcov::format_graph_info(7, module.functions);
  std::string coverage = gcov::format_coverage_info(7, module.coverage);
  check_text(graph, "the graph info holds a control byte");
  check_text(coverage, "the coverage info holds a control byte");
  if (attributes > fuzz::kAttributeLimit) return 0;

  // sbweigh reads both and weighs the super blocks.
  InputSource standard_input(std::string_view(), "standard input");
  OutStream out;
  OutStream err;
  Tool tool(standard_input, out, err);
  tool.set_attribute_limit(fuzz::kAttributeLimit);
  InputSource graph_input{std::string_view(graph), "graph"};
  status = tool.read_module_graph_info(graph_input);
  if (!status.is_ok()) fuzz::fail("sbweigh does not read the converted graph info", status.message());
  InputSource coverage_input{std::string_view(coverage), "coverage"};
  status = tool.read_module_coverage_info(coverage_input);
  if (!status.is_ok()) fuzz::fail("sbweigh does not read the converted coverage info", status.message());
  fuzz::check_weights(tool, 200);
  out.clear_buffer();
  return 0;
}
