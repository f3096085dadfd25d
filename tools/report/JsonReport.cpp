// The report for tools: one JSON object, keys in a fixed order (the schema
// is in tools/report/README.md). Strings are UTF-8: control characters are
// escaped, bytes that are not UTF-8 become U+FFFD.
#include <string_view>

#include "Json.h"
#include "Renderers.h"

namespace report {

namespace {

class JsonWriter {
 public:
  // report.program is dereferenced at once, so a Report without a program cannot be written.
  explicit JsonWriter(const Report& report) : report_(report), program_(*report.program) {}

  std::string write();

 private:
  void coverage(const Coverage& c) {
    json_.begin_object().key("covered").value(c.covered).key("total").value(c.total).end_object();
  }
  // A negative file index, such as the -1 that graph info inputs give, has no entry in
  // program_.files and becomes JSON null.
  void file_or_null(int32_t file) {
    if (file >= 0)
      json_.value(program_.files[file].name);
    else
      json_.null();
  }
  // "module" is the module's id, not its position: f.module indexes program_.modules, whose id may
  // differ.
  void function(int32_t index) {
    const FunctionData& f = program_.functions[index];
    json_.begin_object();
    json_.key("module").value(program_.modules[f.module].id);
    json_.key("id").value(f.id);
    json_.key("name").value(f.name);
    json_.key("display_name").value(f.display_name);
    json_.key("file");
    file_or_null(f.start.file);
    json_.key("line").value(f.start.line);
    json_.end_object();
  }
  void aim(const Aim& a);

  const Report& report_;
  const Program& program_;
  Json json_;
};

// Labelled, and any value outside the listed cases, reaches the return after the switch and yields
// "labelled".
const char* arm_name(BranchKind kind) {
  switch (kind) {
    case BranchKind::Taken:
      return "taken";
    case BranchKind::Fallthrough:
      return "fallthrough";
    case BranchKind::Throw:
      return "throw";
    case BranchKind::Case:
      return "case";
    case BranchKind::Arm:
      return "arm";
    case BranchKind::Labelled:
      break;
  }
  return "labelled";
}

// A lines aim writes each run as a two-element array, so runs (3,5) and (9,9) become
// [[3,5],[9,9]]; a branch aim writes the branch's line, arm name, target line and label instead.
void JsonWriter::aim(const Aim& a) {
  json_.begin_object();
  if (a.kind == Aim::Kind::Lines) {
    json_.key("kind").value("lines");
    json_.key("file");
    file_or_null(a.file);
    json_.key("lines").begin_array();
    for (const auto& [first, last] : a.runs) json_.begin_array().value(first).value(last).end_array();
    json_.end_array();
  } else {
    const Branch& b = a.branch;
    json_.key("kind").value("branch");
    json_.key("file");
    file_or_null(a.file);
    json_.key("line").value(b.line.line);
    json_.key("arm").value(arm_name(b.kind));
    json_.key("target_line").value(b.target.line);
    json_.key("label").value(b.label);
  }
  json_.end_object();
}

// Builds the whole document in json_ and moves its buffer out at the end, so one writer serves one
// call, as render_json uses it.
std::string JsonWriter::write() {
  json_.begin_object();
  json_.key("format").value("sbweigh-report 1");
  json_.key("coverage").begin_object();
  json_.key("now");
  coverage(report_.now);
  json_.key("after_plan");
  coverage(report_.after);
  json_.end_object();

  json_.key("plan").begin_array();
  for (const StepReport& s : report_.steps) {
    json_.begin_object();
    // The rank comes from the step's position in report_.steps, counted from 1: the first step is
    // rank 1.
    json_.key("rank").value(static_cast<int64_t>(&s - report_.steps.data() + 1));
    json_.key("gain").value(s.step.weight);
    json_.key("blocks").value(s.blocks);
    json_.key("decisions").value(s.decisions);
    json_.key("covered_after").value(s.after.covered);
    json_.key("function");
    function(s.step.function);
    json_.key("super_block").value(s.step.super_block);
    json_.key("aim").begin_array();
    for (const Aim& a : s.aims) aim(a);
    json_.end_array();
    json_.key("on_the_way").begin_array();
    for (const Aim& a : s.on_the_way) aim(a);
    json_.end_array();
    json_.end_object();
  }
  json_.end_array();

  json_.key("modules").begin_array();
  for (const ModuleData& m : program_.modules) {
    json_.begin_object();
    json_.key("id").value(m.id);
    json_.key("path").value(m.path);
    json_.key("data");
    // An empty data path means the module has no coverage data path and is written as null.
    if (m.data_path.empty())
      json_.null();
    else
      json_.value(m.data_path);
    json_.key("functions").value(m.num_functions);
    json_.end_object();
  }
  json_.end_array();

  json_.key("files").begin_array();
  // report_.files is walked by position alongside program_.files, so entry i of one describes file
  // i of the other.
  for (size_t i = 0; i < report_.files.size(); ++i) {
    const FileReport& f = report_.files[i];
    json_.begin_object();
    json_.key("name").value(program_.files[i].name);
    json_.key("path").value(program_.files[i].path);
    json_.key("coverage");
    coverage(f.coverage);
    json_.key("lines").value(f.lines);
    json_.key("lines_run").value(f.lines_run);
    json_.key("functions").value(f.functions);
    json_.key("functions_entered").value(f.functions_entered);
    json_.key("heaviest").value(f.heaviest);
    json_.end_object();
  }
  json_.end_array();

  json_.key("never_entered").begin_object();
  json_.key("functions").begin_array();
  // Entry i of report_.functions describes program function i, which function() takes by that same
  // index.
  for (size_t i = 0; i < report_.functions.size(); ++i)
    if (!report_.functions[i].entered) function(static_cast<int32_t>(i));
  json_.end_array();
  json_.key("files").begin_array();
  for (size_t i = 0; i < report_.files.size(); ++i)
    if (report_.files[i].functions > 0 && report_.files[i].functions_entered == 0) json_.value(program_.files[i].name);
  json_.end_array();
  json_.end_object();

  json_.key("errors").begin_array();
  for (const FileError& e : program_.errors)
    json_.begin_object().key("path").value(e.path).key("message").value(e.message).end_object();
  json_.end_array();
  json_.end_object();
  // The document ends with a newline, and out is moved into the result.
  json_.out += '\n';
  return std::move(json_.out);
}

}  // namespace

std::string render_json(const Report& report) { return JsonWriter(report).write(); }

}  // namespace report
