// The report for people, in an 80-column terminal:
//
//   Coverage now: 52 of 87 blocks and decisions (59.7%) in 3 modules, 6 functions.
//
//   Next tests to write, best first:
//
//      #   gain  coverage after  function
//      1    +15  67/87   77.0%   describe_numbers  numbers.c:7
//          reach numbers.c:28
//   ...
//   then the coverage after the plan and what was never entered.
#include <algorithm>
#include <string_view>

#include "Renderers.h"
#include "weights/lib/global.h"

namespace report {

namespace {

// Under a step, every aim and wrapped line starts kAimIndent blanks in.
constexpr size_t kWidth = 80;
constexpr size_t kAimIndent = 8;
constexpr size_t kMostAims = 6;           // aims shown per step
constexpr size_t kMostOnTheWay = 3;       // branches on the way shown per step
constexpr size_t kMostNeverEntered = 10;  // functions and files named in the summary

std::string fraction(const Coverage& c) { return std::to_string(c.covered) + "/" + std::to_string(c.total); }

// Text already wider than `width` is returned whole, so a column shifts instead of being cut.
std::string pad_left(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string pad_right(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Builds the whole report in out_. write moves out_ away, so it is called once per writer.
class TextWriter {
 public:
  explicit TextWriter(const Report& report) : report_(report), program_(*report.program) {}

  std::string write();

 private:
  std::string file_name(int32_t file) const { return file >= 0 ? printable(program_.files[file].name) : std::string(); }
  // "numbers.c:7", or "line 7" without a file, or "" without a line.
  std::string where(const SourceLine& line) const {
    // Without a line, only the file name is given; it is empty when there is no file either.
    if (line.line <= 0) return file_name(line.file);
    return line.file >= 0 ? file_name(line.file) + ":" + std::to_string(line.line)
                          : "line " + std::to_string(line.line);
  }
  std::string aim_text(const Aim& aim) const;
  // Words of `text` on lines of at most kWidth columns, each line starting
  // with `indent` blanks (the first with `first` instead when given).
  void wrap(std::string_view text, size_t indent);
  void summary();

  const Report& report_;
  const Program& program_;
  std::string out_;
};

std::string TextWriter::aim_text(const Aim& aim) const {
  if (aim.kind == Aim::Kind::Lines) {
    std::string text = "reach " + (aim.file >= 0 ? file_name(aim.file) + ":" : std::string("line "));
    for (size_t i = 0; i < aim.runs.size(); ++i) {
      if (i > 0) text += ", ";
      text += std::to_string(aim.runs[i].first);
      if (aim.runs[i].second != aim.runs[i].first) {
        text += '-';
        text += std::to_string(aim.runs[i].second);
      }
    }
    return text;
  }
  const Branch& b = aim.branch;
  return arm_to_take(b.kind, b.line.line > 0 ? where(b.line) : "",
                     b.target.line > 0 ? " to line " + std::to_string(b.target.line) : "", printable(b.label));
}

void TextWriter::wrap(std::string_view text, size_t indent) {
  std::string line(indent, ' ');
  size_t start = 0;
  bool first_word = true;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    // The break comes only before a word that is not first on its line, so a word longer than the
    // line stays whole. With indent 8, a 75-column line and a 5-letter word, 75 + 1 + 5 = 81 > 80,
    // so the word starts a new line.
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      out_ += line + "\n";
      // Each continuation line is indented two more than the first.
      line.assign(indent + 2, ' ');
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
    start = end + 1;
  }
  out_ += line + "\n";
}

std::string TextWriter::write() {
  out_ += "Coverage now: " + std::to_string(report_.now.covered) + " of " + std::to_string(report_.now.total) +
          " blocks and decisions (" + percent(report_.now) + ") in " +
          plural(static_cast<int64_t>(program_.modules.size()), "module", "modules") + ", " +
          plural(static_cast<int64_t>(program_.functions.size()), "function", "functions") + ".\n\n";
  if (report_.steps.empty()) {
    // When top is 0, nothing is written between the header and the summary.
    if (report_.top > 0) {
      out_ += report_.now.covered == report_.now.total
                  ? "Nothing is left to cover.\n"
                  : "No target newly covers " + std::to_string(report_.min_weight) + " or more blocks and decisions.\n";
    }
  } else {
    out_ += "Next tests to write, best first:\n\n";
    // Columns: rank, gain, coverage after (covered/total, percent), function.
    const size_t rank_width = std::max<size_t>(4, std::to_string(report_.steps.size()).size() + 1);
    size_t gain_width = 5;
    for (const StepReport& s : report_.steps)
      gain_width = std::max(gain_width, std::to_string(s.step.weight).size() + 2);
    // Room for "covered/total": total 87 gives 5, total 1234 gives 9.
    const size_t fraction_width = std::max<size_t>(5, 2 * std::to_string(report_.now.total).size() + 1);
    const std::string after_header = "coverage after";
    // The fraction, two blanks and a 6-column percent, or the header's 14 when wider: total 87
    // gives 5 + 2 + 6 = 13, so 14.
    const size_t after_width = std::max(after_header.size(), fraction_width + 2 + 6);
    out_ += pad_left("#", rank_width) + "  " + pad_left("gain", gain_width) + "  " +
            pad_right(after_header, after_width) + "  function\n";
    for (const StepReport& s : report_.steps) {
      const FunctionData& f = program_.functions[s.step.function];
      // The rank is the step's position in report_.steps, from 1.
      std::string line =
          pad_left(std::to_string(&s - report_.steps.data() + 1), rank_width) + "  " +
          pad_left(std::string(1, '+').append(std::to_string(s.step.weight)), gain_width) + "  " +
          pad_right(pad_left(fraction(s.after), fraction_width) + "  " + pad_left(percent(s.after), 6), after_width) +
          "  ";
      const std::string name = printable(f.display_name), location = where(f.start);
      std::string where_line;
      // The name and place stay on the rank line when both fit in kWidth; otherwise the place
      // moves to an "in ..." line below.
      if (line.size() + name.size() + 2 + location.size() <= kWidth) {
        line += name + (location.empty() ? "" : "  " + location);
      } else {
        line += name;
        if (!location.empty()) where_line = "in " + location;
      }
      out_ += line + "\n";
      if (!where_line.empty()) wrap(where_line, kAimIndent);
      for (size_t i = 0; i < s.aims.size() && i < kMostAims; ++i) wrap(aim_text(s.aims[i]), kAimIndent);
      // Beyond kMostAims, the remaining aims are only counted.
      if (s.aims.size() > kMostAims)
        wrap("and " + plural(static_cast<int64_t>(s.aims.size() - kMostAims), "more place", "more places") +
                 " (--json lists them)",
             kAimIndent);
      if (!s.on_the_way.empty()) {
        std::string way = "on the way: ";
        for (size_t i = 0; i < s.on_the_way.size() && i < kMostOnTheWay; ++i)
          way += (i > 0 ? "; " : "") + aim_text(s.on_the_way[i]);
        // Only the first kMostOnTheWay branches are spelled out, joined by "; ".
        if (s.on_the_way.size() > kMostOnTheWay)
          way += "; and " + std::to_string(s.on_the_way.size() - kMostOnTheWay) + " more";
        wrap(way, kAimIndent);
      }
    }
    // "more than now" is the covered count after the plan minus the covered count now.
    out_ += "\nCoverage after " +
            (report_.steps.size() == 1 ? std::string("this test")
                                       : "these " + std::to_string(report_.steps.size()) + " tests") +
            ": " + std::to_string(report_.after.covered) + " of " + std::to_string(report_.after.total) + " (" +
            percent(report_.after) + "), " + std::to_string(report_.after.covered - report_.now.covered) +
            " more than now.\n";
  }
  summary();
  return std::move(out_);
}

void TextWriter::summary() {
  std::vector<int32_t> functions;
  for (size_t i = 0; i < report_.functions.size(); ++i)
    if (!report_.functions[i].entered) functions.push_back(static_cast<int32_t>(i));
  std::vector<int32_t> files;
  int32_t files_with_functions = 0;
  for (size_t i = 0; i < report_.files.size(); ++i) {
    // Files that define no function are left out of both the count and the list.
    if (report_.files[i].functions == 0) continue;
    ++files_with_functions;
    if (report_.files[i].functions_entered == 0) files.push_back(static_cast<int32_t>(i));
  }
  out_ += "\nNever entered: " + std::to_string(functions.size()) + " of " +
          plural(static_cast<int64_t>(report_.functions.size()), "function", "functions");
  if (files_with_functions > 0) {
    out_ += ", " + std::to_string(files.size()) + " of " + plural(files_with_functions, "file", "files");
  }
  out_ += ".\n";
  // The largest (most blocks and decisions that count) first, each after its
  // size, right-aligned.
  std::stable_sort(functions.begin(), functions.end(), [&](int32_t x, int32_t y) {
    // Stable, so functions of equal size stay in program order.
    return report_.functions[x].coverage.total > report_.functions[y].coverage.total;
  });
  if (!functions.empty()) {
    out_ += functions.size() == 1 ? "The function never entered, with its blocks and decisions:\n"
                                  : "The largest functions never entered, with their blocks and decisions:\n";
    // Sized by the largest, which is first after the sort: a total of 1234 gives 6.
    const size_t width = std::max<size_t>(4, std::to_string(report_.functions[functions[0]].coverage.total).size() + 2);
    for (size_t i = 0; i < functions.size() && i < kMostNeverEntered; ++i) {
      const FunctionData& f = program_.functions[functions[i]];
      const std::string location = where(f.start);
      wrap(pad_left(std::to_string(report_.functions[functions[i]].coverage.total), width) + "  " +
               printable(f.display_name) + (location.empty() ? "" : "  " + location),
           0);
    }
  }
  // True only when the list above was shown, since it needs more than kMostNeverEntered functions.
  if (functions.size() > kMostNeverEntered)
    wrap("and " + std::to_string(functions.size() - kMostNeverEntered) + " more (--json lists them)", 2);
  if (!files.empty()) {
    std::string text = "Files never entered:";
    for (size_t i = 0; i < files.size() && i < kMostNeverEntered; ++i)
      text.append(1, ' ').append(file_name(files[i])).append(i + 1 < files.size() ? "," : "");
    if (files.size() > kMostNeverEntered) text += " and " + std::to_string(files.size() - kMostNeverEntered) + " more";
    wrap(text, 0);
  }
  // Read errors are only counted here; their messages go to standard error.
  if (!program_.errors.empty()) {
    out_ += '\n';
    out_ += plural(static_cast<int64_t>(program_.errors.size()), "file", "files") + " could not be read and " +
            (program_.errors.size() == 1 ? "is" : "are") + " left out (see the messages on standard error).\n";
  }
}

}  // namespace

// A fresh writer per call, since write empties its buffer.
std::string render_text(const Report& report) { return TextWriter(report).write(); }

}  // namespace report
