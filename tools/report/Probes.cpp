/*
 * Works on a loaded Program in two directions. plan_probes takes each function's probe plan from
 * its analysis and sums the probe, dominator rule and attribute counts, which render_probes_text
 * and render_probes_json print per module and function. read_hits parses a file of fired probes,
 * one "MODULE FUNCTION ATTRIBUTE" triple per line, into lists indexed by position in
 * Program::functions, and expand_to_coverage_info turns those lists into coverage info text
 * through each analysis's expand_probes. Both depend on the program's function order and the
 * first_function and num_functions of each module.
 */
#include "Probes.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "Inputs.h"
#include "Json.h"
#include "Report.h"
#include "weights/lib/global.h"

namespace report {

ProbePlanReport plan_probes(const Program& program) {
  ProbePlanReport plan;
  plan.functions.resize(program.functions.size());
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const Analysis& analysis = program.functions[i].analysis;
    FunctionProbes& f = plan.functions[i];
    // Negative entries of the probe plan are left out, and the rest are sorted so the output lists
    // attributes in id order.
    for (int32_t probe : analysis.probe_plan()) {
      if (probe >= 0) f.probes.push_back(probe);
    }
    std::sort(f.probes.begin(), f.probes.end());
    f.dominator_rule = analysis.count_dominator_rule_probes();
    // Totals are kept as 64-bit sums over every function.
    plan.probes += static_cast<int64_t>(f.probes.size());
    plan.dominator_rule += f.dominator_rule;
    plan.attributes += analysis.num_attributes();
  }
  return plan;
}

namespace {

// Where attribute `a` of `f` is for a person: "B12 sqlite3.c:4077" for a
// block with a line, "D31 L4080:taken" for a decision, the bare name otherwise.
std::string probe_name(const Program& program, const FunctionData& f, int32_t a) {
  // A block shows only the first of its lines, and no file part when the line's file is -1, as for
  // graph info inputs.
  const bool block = a < f.analysis.num_blocks();
  std::string text(1, block ? 'B' : 'D');
  text += std::to_string(a);
  if (block) {
    if (f.line_begin[a] < f.line_begin[a + 1]) {
      const SourceLine& line = f.lines[f.line_begin[a]];
      text += ' ';
      if (line.file >= 0) text += printable(program.files[line.file].name) + ":";
      text += std::to_string(line.line);
    }
  } else {
    const Branch& branch = f.branches[a - f.analysis.num_blocks()];
    if (!branch.label.empty()) text += " " + printable(branch.label);
  }
  return text;
}

}  // namespace

std::string render_probes_text(const Program& program, const ProbePlanReport& plan) {
  std::string out;
  // Each percentage is the share of all attributes, so 25 probes for 100 attributes shows as
  // percent(Coverage{25, 100}).
  out += "Probe plan: " + std::to_string(plan.probes) + " probes for " + std::to_string(plan.attributes) +
         " blocks and decisions (" + percent(Coverage{plan.probes, plan.attributes}) + ");\n";
  out += "the dominator rule needs " + std::to_string(plan.dominator_rule) + " (" +
         percent(Coverage{plan.dominator_rule, plan.attributes}) + ").\n";
  int32_t module = -1;
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const FunctionData& f = program.functions[i];
    const FunctionProbes& probes = plan.functions[i];
    // Load appends each module's functions together, so a header is printed once per module as the
    // loop enters it.
    if (f.module != module) {
      module = f.module;
      out += "\nmodule " + std::to_string(program.modules[module].id) + "  " + printable(program.modules[module].path) +
             "\n";
    }
    const std::string& name = f.display_name.empty() ? f.name : f.display_name;
    out += "  " + std::to_string(f.id) + " " + printable(name) + ": " + std::to_string(probes.probes.size()) + " of " +
           std::to_string(f.analysis.num_attributes()) + " (dominator rule " + std::to_string(probes.dominator_rule) +
           ")\n";
    // The probes, as many to a line as 80 columns hold.
    std::string line = "    ";
    for (int32_t a : probes.probes) {
      std::string word = probe_name(program, f, a);
      // Breaks before a word that, with its two separating spaces, would pass 80 columns, but
      // never on an empty line, so a word longer than 76 characters stands alone.
      if (line.size() > 4 && line.size() + 2 + word.size() > 80) {
        out += line + "\n";
        line = "    ";
      }
      if (line.size() > 4) line += "  ";
      line += word;
    }
    if (line.size() > 4) out += line + "\n";
  }
  return out;
}

std::string render_probes_json(const Program& program, const ProbePlanReport& plan) {
  Json json;
  json.begin_object();
  json.key("probes").value(plan.probes);
  json.key("dominator_rule").value(plan.dominator_rule);
  json.key("attributes").value(plan.attributes);
  json.key("functions").begin_array();
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const FunctionData& f = program.functions[i];
    const FunctionProbes& probes = plan.functions[i];
    json.begin_object();
    json.key("module").value(program.modules[f.module].id);
    json.key("function").value(f.id);
    json.key("name").value(f.display_name.empty() ? f.name : f.display_name);
    json.key("attributes").value(f.analysis.num_attributes());
    json.key("dominator_rule").value(probes.dominator_rule);
    json.key("probes").begin_array();
    for (int32_t a : probes.probes) {
      const bool block = a < f.analysis.num_blocks();
      json.begin_object();
      json.key("attribute").value(a);
      json.key("kind").value(block ? "block" : "decision");
      const SourceLine* line = nullptr;
      // A decision's only possible line is its branch line, since Load adds nothing else for
      // decisions.
      if (f.line_begin[a] < f.line_begin[a + 1]) line = &f.lines[f.line_begin[a]];
      json.key("file");
      if (line != nullptr && line->file >= 0) {
        json.value(program.files[line->file].name);
      } else {
        json.null();
      }
      json.key("line").value(line != nullptr ? line->line : 0);
      // Blocks get an empty label, so every probe object has the same keys.
      json.key("label").value(block ? std::string_view()
                                    : std::string_view(f.branches[a - f.analysis.num_blocks()].label));
      json.end_object();
    }
    json.end_array();
    json.end_object();
  }
  json.end_array();
  json.end_object();
  json.out += '\n';
  return json.out;
}

Status read_hits(const std::string& path, const Program& program, std::vector<std::vector<int32_t>>& fired) {
  std::vector<unsigned char> bytes;
  RETURN_IF_ERROR(read_file(path, bytes));
  std::map<int32_t, int32_t> module_index;  // by module id
  // Maps module ids, as written in hits files, to positions in program.modules; for a repeated id
  // the last module wins.
  for (size_t m = 0; m < program.modules.size(); ++m) module_index[program.modules[m].id] = static_cast<int32_t>(m);
  fired.assign(program.functions.size(), {});
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t line_number = 0;
  // A last line without a newline is still read, and a trailing newline adds no empty line because
  // the loop stops at text.size().
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    auto fail = [&](const std::string& what) {
      return Status::input_error(printable(path) + ":" + std::to_string(line_number) + ": " + what);
    };
    // Three integers separated by blanks; blank lines and lines from '#' on are nothing.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    int32_t values[3];
    int count = 0;
    size_t at = 0;
    auto skip_blanks = [&] {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    };
    for (skip_blanks(); at < line.size(); skip_blanks()) {
      if (count == 3) return fail("more than three numbers (a hit is MODULE FUNCTION ATTRIBUTE)");
      // from_chars accepts a leading '-', which the range checks below reject; a number must end
      // at a blank or at the line's end, so "1 2 3x" fails on "3x".
      auto [next, error] = std::from_chars(line.data() + at, line.data() + line.size(), values[count]);
      if (error != std::errc() ||
          (next != line.data() + line.size() && *next != ' ' && *next != '\t' && *next != '\r')) {
        return fail("not a number: `" + printable(line.substr(at, line.find_first_of(" \t\r", at) - at)) + "'");
      }
      at = static_cast<size_t>(next - line.data());
      ++count;
    }
    // Blank lines and lines that hold only a comment add nothing.
    if (count == 0) continue;
    if (count < 3) return fail("a hit is three numbers: MODULE FUNCTION ATTRIBUTE");
    auto m = module_index.find(values[0]);
    if (m == module_index.end()) return fail("module " + std::to_string(values[0]) + " was not read");
    const ModuleData& module = program.modules[m->second];
    if (values[1] < 0 || values[1] >= module.num_functions) {
      return fail("module " + std::to_string(values[0]) + " has no function " + std::to_string(values[1]));
    }
    // The attribute belongs to the function at first_function plus its number: with first_function
    // 40, the hit "7 3 12" goes to functions[43], attribute 12.
    const size_t index = static_cast<size_t>(module.first_function + values[1]);
    if (values[2] < 0 || values[2] >= program.functions[index].analysis.num_attributes()) {
      return fail("function " + std::to_string(values[1]) + " of module " + std::to_string(values[0]) +
                  " has no block or decision " + std::to_string(values[2]));
    }
    // Repeated hits are kept as they come, in file order.
    fired[index].push_back(values[2]);
  }
  return Status::ok();
}

std::string expand_to_coverage_info(const Program& program, const std::vector<std::vector<int32_t>>& fired) {
  std::string out;
  std::vector<uint8_t> covered;
  for (const ModuleData& module : program.modules) {
    // Each module starts with its id and function count; each function then gives its block and
    // decision counts followed by its 0/1 marks.
    out += std::to_string(module.id) + " " + std::to_string(module.num_functions) + "\n";
    for (int32_t i = module.first_function; i < module.first_function + module.num_functions; ++i) {
      const Analysis& analysis = program.functions[i].analysis;
      analysis.expand_probes(fired[i], covered);
      const int32_t nb = analysis.num_blocks();
      out += std::to_string(nb) + " " + std::to_string(analysis.num_attributes() - nb) + "\n";
      // Blocks on one line, decisions on the next, as the converter writes them.
      for (int32_t a = 0; a < analysis.num_attributes(); ++a) {
        out += covered[a] ? '1' : '0';
        // Example: 3 blocks and 2 decisions give "1 0 1\n0 1\n".
        out += a + 1 == nb || a + 1 == analysis.num_attributes() ? '\n' : ' ';
      }
      // With no decisions the block line already ended, so an empty line stands for the missing
      // decisions, as in "1 0\n\n".
      if (nb == analysis.num_attributes()) out += '\n';
    }
  }
  return out;
}

}  // namespace report
