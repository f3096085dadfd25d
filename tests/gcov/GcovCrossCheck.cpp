/*
 * Brings both sides of the comparison into one shape, a Coverage of (file, line) entries and named
 * functions: read_gcov_json and read_llvm_cov parse the reference readers' output, and from_module
 * derives the converter's side from the notes, the counts and the converted module. from_module
 * also records, for each cumulative rule index, what gcov's rules would make of the same blocks.
 * compare then walks both sides' sorted lines in step and labels each difference with the first
 * rule index whose prediction matches the reference. check_placement and
 * unrun_lines_in_run_positions look only at the module's positions and labels. Every reader sorts
 * its branch lists at the end, so comparing them does not depend on the order the arcs were
 * listed.
 */
#include "GcovCrossCheck.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/JsonReader.h"

namespace crosscheck {

namespace {

// Members of a gcov document: a number (0 when missing), a flag (false), a
// string (empty).
int64_t number_of(const json::Json& object, const std::string& key) {
  const json::Json* v = object.get(key);
  return v && v->type == json::Json::Type::Number ? v->number : 0;
}
bool flag_of(const json::Json& object, const std::string& key) {
  const json::Json* v = object.get(key);
  return v && v->type == json::Json::Type::Bool && v->boolean;
}
std::string string_of(const json::Json& object, const std::string& key) {
  const json::Json* v = object.get(key);
  return v && v->type == json::Json::Type::String ? v->text : std::string();
}

// A count of the reference as the conversion writes it: capped at the largest
// value the coverage info holds (GcovMapping.h), so that a count above it is
// no difference.
uint64_t as_written(uint64_t count) { return std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()); }

// Formats a (file, line) key for an example; ("a.c", 12) gives "a.c:12".
std::string place(const std::pair<std::string, int32_t>& key) { return key.first + ":" + std::to_string(key.second); }

// Counts are separated by spaces in vector order, with f and t marks only when `flags` is set;
// counts 0 and 5 with the second one a fall-through give "[0 5f]".
std::string branches_text(const std::vector<Branch>& branches, bool flags) {
  std::string text = "[";
  for (const Branch& b : branches) {
    if (text.size() > 1) text += ' ';
    text += std::to_string(b.count);
    if (flags && b.fallthrough) text += "f";
    if (flags && b.thrown) text += "t";
  }
  return text + "]";
}

}  // namespace

// Any document without "files" fails the whole read, but what earlier documents added to `out`
// stays in it.
Status read_gcov_json(const std::string& output, Coverage& out) {
  out.flags = true;
  std::vector<json::Json> documents;
  std::string error;
  // The reader's error text is not passed on; any parse failure gives the same message.
  if (!json::JsonReader(output).read_all(documents, error)) return Status::input_error("gcov output: not JSON");
  for (const json::Json& doc : documents) {
    const json::Json* files = doc.get("files");
    if (!files) return Status::input_error("gcov output: no files");
    for (const json::Json& file : files->items) {
      std::string name = string_of(file, "file");
      if (const json::Json* functions = file.get("functions"))
        for (const json::Json& fn : functions->items) {
          // Functions are keyed by name alone, so a name met again in another file or document
          // overwrites the fields read before.
          Function& f = out.functions[string_of(fn, "name")];
          f.start_line = int32_t(number_of(fn, "start_line"));
          f.runs = as_written(uint64_t(number_of(fn, "execution_count")));
          f.blocks = int32_t(number_of(fn, "blocks"));
          f.blocks_executed = int32_t(number_of(fn, "blocks_executed"));
        }
      if (const json::Json* lines = file.get("lines"))
        for (const json::Json& l : lines->items) {
          // A line listed more than once is executed when any listing has a count above 0, and it
          // gathers the branches of every listing.
          Line& line = out.lines[{name, int32_t(number_of(l, "line_number"))}];
          line.executed = line.executed || number_of(l, "count") > 0;
          if (const json::Json* branches = l.get("branches"))
            for (const json::Json& b : branches->items)
              line.branches.push_back(
                  Branch{as_written(uint64_t(number_of(b, "count"))), flag_of(b, "fallthrough"), flag_of(b, "throw")});
        }
    }
  }
  // Sorting by (count, fallthrough, thrown) makes compare's equality test independent of the order
  // in the output.
  for (auto& [key, line] : out.lines) std::sort(line.branches.begin(), line.branches.end());
  return Status::ok();
}

// Rows are read in order: "function" rows fill a function, source rows "count:number:text" pick
// the current line, and "branch" rows attach to that line. `current` points into a std::map, whose
// elements do not move when more lines are inserted.
Status read_llvm_cov(const std::string& text, Coverage& out) {
  out.flags = false;
  std::istringstream in(text);
  std::string row, file;
  Line* current = nullptr;
  while (std::getline(in, row)) {
    if (row.rfind("function ", 0) == 0) {
      // function NAME called N returned R% blocks executed B%
      std::istringstream words(row.substr(9));
      std::string name, called, returned, percent, blocks, executed, blocks_percent;
      uint64_t runs = 0;
      // The words are name, "called", N, "returned", R%, "blocks", "executed" and B%; atoi stops
      // at the '%', so "75%" gives 75. A row without those words leaves runs at 0 and the
      // percentage at 0.
      words >> name >> called >> runs >> returned >> percent >> blocks >> executed >> blocks_percent;
      Function& f = out.functions[name];
      f.runs = as_written(runs);
      f.percent_executed = std::atoi(blocks_percent.c_str());
      continue;
    }
    if (row.rfind("branch ", 0) == 0) {
      if (!current) return Status::input_error("llvm-cov output: a branch before any line");
      // The count follows " taken ", and strtoull stops at the first non-digit; a branch row
      // without " taken " gets 0.
      size_t taken = row.find(" taken ");
      current->branches.push_back(
          Branch{taken == std::string::npos ? 0 : as_written(std::strtoull(row.c_str() + taken + 7, nullptr, 10))});
      continue;
    }
    // A row that does not have two colons is neither a header nor a source line and is skipped.
    size_t colon = row.find(':');
    size_t second = colon == std::string::npos ? colon : row.find(':', colon + 1);
    if (second == std::string::npos) continue;
    std::string count = row.substr(0, colon);
    count.erase(0, count.find_first_not_of(' '));
    int32_t number = std::atoi(row.substr(colon + 1, second - colon - 1).c_str());
    // Line number 0 marks a header row, and its "Source:" variant sets the file for the rows that
    // follow. Clearing `current` makes a branch row right after a header an input error.
    if (number == 0) {
      if (row.compare(second + 1, 7, "Source:") == 0) file = row.substr(second + 8);
      current = nullptr;
      continue;
    }
    // "-" marks a line with no code: it is not recorded, and branch rows that follow it are
    // errors.
    if (count == "-") {
      current = nullptr;
      continue;
    }
    current = &out.lines[{file, number}];
    // "#####" and "=====" mark lines that did not run; any other count above 0 makes the line
    // executed.
    current->executed =
        current->executed || (count != "#####" && count != "=====" && std::strtoull(count.c_str(), nullptr, 10) > 0);
  }
  for (auto& [key, line] : out.lines) std::sort(line.branches.begin(), line.branches.end());
  return Status::ok();
}

namespace {

// A block's runs of lines of one file, in listing order, as (file, largest line).
std::vector<gcov::SourceLine> run_ends(const std::vector<gcov::SourceLine>& lines) {
  // Consecutive lines of one file form a run. For example (f1,3),(f1,5),(f1,4),(f2,9),(f1,7) gives
  // (f1,5),(f2,9),(f1,7). Empty input gives an empty result.
  std::vector<gcov::SourceLine> ends;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 || lines[i].file != lines[i - 1].file) ends.push_back(lines[i]);
    ends.back().line = std::max(ends.back().line, lines[i].line);
  }
  return ends;
}

}  // namespace

// notes.functions, counts, module.functions and module.coverage are indexed in parallel by
// function i, so they must line up and each must have at least nf entries.
Coverage from_module(const gcov::Notes& notes, const std::vector<gcov::FunctionCounts>& counts,
                     const gcov::Module& module, size_t& misplaced) {
  Coverage c;
  c.flags = notes.layout != gcov::Layout::Clang;
  misplaced = 0;
  const size_t nf = module.functions.size();

  // gcov keeps the lines of functions that share their file and start line
  // (template instances) apart, each function its own; all other lines are
  // the file's. A line of function i lies in scope i or in the file's (-1).
  std::map<std::pair<uint32_t, uint32_t>, int> starting;
  // A count above 1 for a (file, start line) means several functions start there.
  for (const gcov::NotesFunction& f : notes.functions) ++starting[{f.file, f.start_line}];
  auto scope = [&](size_t i, const gcov::SourceLine& l) {
    const gcov::NotesFunction& f = notes.functions[i];
    bool grouped = starting[{f.file, f.start_line}] > 1;
    bool inside = uint32_t(l.file) == f.file && uint32_t(l.line) >= f.start_line && uint32_t(l.line) <= f.end_line;
    return grouped && inside ? int64_t(i) : int64_t(-1);
  };
  // Whether rule r (and those before it) leaves function i, block b, out.
  const bool gcc = notes.layout != gcov::Layout::Clang;
  // The rules are cumulative and only apply to GCC's layout: from ArtificialFunctions on,
  // artificial functions drop out, and from LastBlockAsExit on, block num_blocks-1 (as counted by
  // the notes) drops out.
  auto left_out = [&](int r, size_t i) { return gcc && r >= ArtificialFunctions && notes.functions[i].artificial; };
  auto last_out = [&](int r, size_t i, uint32_t b) {
    return gcc && r >= LastBlockAsExit && b + 1 == notes.functions[i].num_blocks;
  };

  using Key = std::tuple<int64_t, int32_t, int32_t>;  // scope, file, line
  // Where each block ends, and the lines blocks end on, by rule.
  std::vector<std::vector<std::vector<Key>>> ends(nf);
  // ending[r] holds the keys on which some block that rule index r keeps ends a run.
  std::set<Key> ending[NumRules];
  for (size_t i = 0; i < nf; ++i) {
    const gcov::FunctionGraph& g = module.functions[i];
    ends[i].resize(size_t(g.num_blocks));
    for (int32_t b = 0; b < g.num_blocks; ++b)
      for (const gcov::SourceLine& e : run_ends(g.block_lines[size_t(b)])) {
        Key key{scope(i, e), e.file, e.line};
        ends[i][size_t(b)].push_back(key);
        for (int r = 0; r < NumRules; ++r)
          if (!left_out(r, i) && !last_out(r, i, uint32_t(b))) ending[r].insert(key);
      }
  }
  // Arcs entering the blocks that end on a line from blocks that do not.
  std::map<Key, uint64_t> entered[NumRules];
  for (size_t i = 0; i < nf; ++i) {
    const gcov::NotesFunction& f = notes.functions[i];
    // solve_arc_counts works on a copy, so counts[i] is left as it was read.
    std::vector<uint64_t> arc_counts = counts[i].arc_counts;
    gcov::solve_arc_counts(f, arc_counts);
    for (size_t a = 0; a < f.arcs.size(); ++a) {
      // A count at or above 2^63 is added as 0.
      uint64_t n = arc_counts[a] >= (uint64_t(1) << 63) ? 0 : arc_counts[a];
      const gcov::NotesArc& arc = f.arcs[a];
      const std::vector<Key>& source_ends = ends[i][arc.source];
      // An arc enters each key its target ends on unless the source block ends on that key too, as
      // a move within the line. The exception is a source that the rule takes for the exit block,
      // which counts as an entry. Arcs into a target that the rule leaves out are ignored.
      for (const Key& key : ends[i][arc.target]) {
        bool inside = std::find(source_ends.begin(), source_ends.end(), key) != source_ends.end();
        for (int r = 0; r < NumRules; ++r) {
          if (left_out(r, i) || last_out(r, i, arc.target)) continue;
          if (!inside || last_out(r, i, arc.source)) entered[r][key] += n;
        }
      }
    }
  }

  for (size_t i = 0; i < nf; ++i) {
    const gcov::NotesFunction& f = notes.functions[i];
    const gcov::FunctionGraph& g = module.functions[i];
    const gcov::FunctionCoverage& cov = module.coverage[i];
    const int32_t last = g.num_blocks - 1;
    Function& fn = c.functions[f.name];
    fn.start_line = int32_t(f.start_line);
    fn.artificial = g.artificial;
    // Blocks 0 and 1 are not counted as blocks. blocks_executed looks at blocks 2 and up; the
    // by-rule count looks at blocks 1 to last-1, counting block 1 in place of the last block. With
    // six blocks where only blocks 2, 3 and 4 ran, that gives 3 of 4, which is 75%. Integer
    // division truncates, so 2 of 3 gives 66.
    fn.runs = uint64_t(cov.blocks[gcov::EntryBlock]);
    fn.blocks = g.num_blocks - 2;
    fn.blocks_executed = 0;
    for (int32_t b = 2; b < g.num_blocks; ++b) fn.blocks_executed += cov.blocks[size_t(b)] > 0;
    fn.blocks_executed_by_rule = 0;
    for (int32_t b = 1; b < last; ++b) fn.blocks_executed_by_rule += cov.blocks[size_t(b)] > 0;
    fn.percent_executed = fn.blocks > 0 ? int32_t(100 * int64_t(fn.blocks_executed) / fn.blocks) : 0;
    for (int32_t b = 0; b < g.num_blocks; ++b)
      for (const gcov::SourceLine& l : g.block_lines[size_t(b)]) {
        // A line is executed if any block holding it ran, in any function.
        Line& line = c.lines[{module.files[size_t(l.file)], l.line}];
        bool ran = cov.blocks[size_t(b)] > 0;
        line.executed = line.executed || ran;
        Key key{scope(i, l), l.file, l.line};
        for (int r = 0; r < NumRules; ++r) {
          if (left_out(r, i)) continue;
          line.exists_by_rule[r] = true;
          // Under index r, a line that some kept block ends on is executed only if arcs entered
          // it. Any other line keeps the plain verdict. exists_by_rule stays false when only
          // left-out functions hold the line.
          line.executed_by_rule[r] = line.executed_by_rule[r] || (ending[r].count(key) ? entered[r][key] > 0 : ran);
        }
      }
    // Each branch block's arcs, where the reference reader shows them.
    std::map<int32_t, std::vector<size_t>> by_source;
    // Decisions are grouped by source block so that each block's places are worked out once.
    for (size_t k = 0; k < g.decisions.size(); ++k) by_source[g.decisions[k].source].push_back(k);
    for (const auto& [b, decisions] : by_source) {
      std::vector<gcov::SourceLine> places;
      const std::vector<gcov::SourceLine>& lines = g.block_lines[size_t(b)];
      if (notes.layout == gcov::Layout::Clang) {
        if (!lines.empty()) places.push_back(lines.back());
      } else {
        places = run_ends(lines);
      }
      for (size_t k : decisions) {
        const gcov::GraphDecision& d = g.decisions[k];
        // A decision is misplaced when its line is not one of the places, or when it has no line
        // (0) but the block has places.
        if (d.line.line != 0 && std::find(places.begin(), places.end(), d.line) == places.end()) ++misplaced;
        if (d.line.line == 0 && !places.empty()) ++misplaced;
      }
      // llvm-cov: once for every time the last line is listed.
      size_t repeats = places.empty() || gcc ? 1 : size_t(std::count(lines.begin(), lines.end(), places[0]));
      for (const gcov::SourceLine& p : places) {
        Line& line = c.lines[{module.files[size_t(p.file)], p.line}];
        for (size_t k : decisions) {
          const gcov::GraphDecision& d = g.decisions[k];
          // Fall-through and throw marks are set only for GCC's layout, the same as c.flags.
          Branch branch{uint64_t(cov.decisions[k]), c.flags && (f.arcs[d.arc].flags & gcov::ArcFallthrough) != 0,
                        c.flags && d.kind == gcov::DecisionKind::Throw};
          line.branches.push_back(branch);
          for (int r = 0; r < NumRules; ++r) {
            if (left_out(r, i) || last_out(r, i, uint32_t(b))) continue;
            for (size_t n = r >= RepeatedLastLine ? repeats : 1; n > 0; --n) line.branches_by_rule[r].push_back(branch);
          }
        }
      }
    }
  }
  for (auto& [key, line] : c.lines) {
    std::sort(line.branches.begin(), line.branches.end());
    for (auto& branches : line.branches_by_rule) std::sort(branches.begin(), branches.end());
  }
  return c;
}

// Sums the counts of differences that no rule explains.
size_t Report::unexplained() const {
  size_t n = 0;
  for (const Difference& d : differences) n += d.rule.empty() ? d.count : 0;
  return n;
}

// Three summary lines come first, then one line per difference in the order they were first met.
std::string Report::text() const {
  std::ostringstream out;
  const Figures& f = figures;
  out << "lines: " << f.lines << " (" << f.executed << " executed, " << f.unexecuted << " not)\n"
      << "branch lines: " << f.branch_lines << " (" << f.arcs << " arcs, " << f.taken << " taken)\n"
      << "functions: " << f.functions << " (" << f.functions_run << " run)\n";
  for (const Difference& d : differences)
    out << (d.rule.empty() ? "UNEXPLAINED " : "rule: ") << d.kind << (d.rule.empty() ? "" : " (" + d.rule + ")") << ": "
        << d.count << ", e.g. " << d.example << "\n";
  return out.str();
}

namespace {

// Groups differences by (kind, rule) and counts them, keeping the order each group was first met
// and the example from its first case.
class Differences {
 public:
  void add(const std::string& kind, const std::string& rule, const std::string& example) {
    auto key = std::make_pair(kind, rule);
    auto [it, added] = index_.try_emplace(key, list_.size());
    if (added) list_.push_back(Difference{kind, rule, 0, example});
    ++list_[it->second].count;
  }
  std::vector<Difference> take() { return std::move(list_); }

 private:
  std::map<std::pair<std::string, std::string>, size_t> index_;
  std::vector<Difference> list_;
};

}  // namespace

// Indexed by Rule, so the order has to match the enum.
const char* const RuleNames[NumRules] = {"gcov counts a line by the entries into the blocks that end on it",
                                         "gcov takes a function's last block for its exit block",
                                         "gcov leaves out artificial functions",
                                         "llvm-cov repeats a block's arcs for each listing of its last line"};

// Both line maps are ordered by (file, line), so one merged walk pairs the lines the two sides
// share and singles out the rest.
Report compare(const Coverage& ours, const Coverage& reference) {
  Report report;
  Figures& fig = report.figures;
  Differences diff;
  // Marks are compared only when both sides carry them; otherwise strip clears them before
  // sorting.
  const bool flags = ours.flags && reference.flags;
  auto strip = [&](std::vector<Branch> branches) {
    if (!flags)
      for (Branch& b : branches) b.fallthrough = b.thrown = false;
    std::sort(branches.begin(), branches.end());
    return branches;
  };
  // Gives the sorted taken flags, so [0 3] vs [0 7] is "branch counts differ" while [0 3] vs [2 3]
  // or lists of different lengths is "branches differ".
  auto taken = [](const std::vector<Branch>& branches) {
    std::vector<bool> t;
    for (const Branch& b : branches) t.push_back(b.count > 0);
    std::sort(t.begin(), t.end());
    return t;
  };

  // The first rule (with those before it) that makes the conversion's side
  // agree, or "" when none does (or the reference is not gcov).
  auto rule_for = [&](auto agrees) {
    for (int r = 0; r < NumRules; ++r)
      if (agrees(r)) return std::string(RuleNames[r]);
    return std::string();
  };
  auto o = ours.lines.begin();
  auto r = reference.lines.begin();
  while (o != ours.lines.end() || r != reference.lines.end()) {
    // A line only on the conversion's side is explained when some rule index leaves it out, for
    // example a line held only by artificial functions.
    if (r == reference.lines.end() || (o != ours.lines.end() && o->first < r->first)) {
      const Line& a = o->second;
      diff.add("line only in the conversion", rule_for([&](int k) { return !a.exists_by_rule[k]; }), place(o->first));
      ++o;
      continue;
    }
    if (o == ours.lines.end() || r->first < o->first) {
      diff.add("line only in the reference", "", place(r->first));
      ++r;
      continue;
    }
    const Line &a = o->second, &b = r->second;
    ++fig.lines;
    // Lines are counted as executed or not by the reference's verdict; only agreeing branch lines
    // add to the arc figures.
    ++(b.executed ? fig.executed : fig.unexecuted);
    if (a.executed != b.executed)
      diff.add(a.executed ? "executed in the conversion only" : "executed in the reference only",
               rule_for([&](int k) { return a.executed_by_rule[k] == b.executed; }), place(o->first));
    if (!a.branches.empty() || !b.branches.empty()) {
      std::vector<Branch> x = strip(a.branches), y = strip(b.branches);
      if (x == y) {
        ++fig.branch_lines;
        fig.arcs += x.size();
        for (const Branch& br : x) fig.taken += br.count > 0;
      } else {
        // Explained when the conversion's by-rule branches for index k, stripped the same way,
        // equal the reference's.
        diff.add(taken(x) == taken(y) ? "branch counts differ" : "branches differ",
                 rule_for([&](int k) { return strip(a.branches_by_rule[k]) == y; }),
                 place(o->first) + " " + branches_text(x, flags) + " vs " + branches_text(y, flags));
      }
    }
    ++o;
    ++r;
  }

  for (const auto& [name, f] : reference.functions) {
    auto found = ours.functions.find(name);
    if (found == ours.functions.end()) {
      diff.add("function only in the reference", "", name);
      continue;
    }
    const Function& a = found->second;
    ++fig.functions;
    fig.functions_run += f.runs > 0;
    if ((a.runs > 0) != (f.runs > 0))
      diff.add("function run on one side only", "", name);
    else if (a.runs != f.runs)
      diff.add("function run counts differ", "", name);
    // Block counts are compared only when the reference gives them (gcov); LastBlockAsExit
    // explains the difference when the totals match and the by-rule executed count equals the
    // reference's.
    if (f.blocks >= 0 && (a.blocks != f.blocks || a.blocks_executed != f.blocks_executed))
      diff.add("function blocks differ",
               ours.flags && a.blocks == f.blocks && a.blocks_executed_by_rule == f.blocks_executed
                   ? RuleNames[LastBlockAsExit]
                   : "",
               name + ": " + std::to_string(a.blocks_executed) + "/" + std::to_string(a.blocks) + " vs " +
                   std::to_string(f.blocks_executed) + "/" + std::to_string(f.blocks));
    // Where the reference gives only a percentage (llvm-cov), the truncated percentages are
    // compared instead.
    if (f.blocks < 0 && f.percent_executed >= 0 && a.percent_executed != f.percent_executed)
      diff.add("function blocks executed differ", "",
               name + ": " + std::to_string(a.percent_executed) + "% vs " + std::to_string(f.percent_executed) + "%");
  }
  for (const auto& [name, f] : ours.functions)
    if (!reference.functions.count(name))
      diff.add("function only in the conversion", ours.flags && f.artificial ? RuleNames[ArtificialFunctions] : "",
               name);
  report.differences = diff.take();
  return report;
}

Placement check_placement(const gcov::Module& module) {
  Placement p;
  for (const gcov::FunctionGraph& g : module.functions) {
    const int32_t low = g.position.start_line, high = std::max(g.position.end_line, low);
    auto check = [&](const gcov::Position& pos, const std::string& what) {
      // A (0, 0) position means no position: it is not counted as placed and is not checked.
      if (pos.start_line == 0 && pos.end_line == 0) return false;
      // Reversed positions, or positions beyond the function's lines, count as outside, and only
      // the first one sets the example. A function at 10-20 with a block at 8-12 is outside.
      if (pos.start_line < low || pos.end_line > high || pos.start_line > pos.end_line) {
        if (p.outside++ == 0)
          p.example = g.display_name + ": " + what + " at " + std::to_string(pos.start_line) + "-" +
                      std::to_string(pos.end_line) + ", function " + std::to_string(low) + "-" + std::to_string(high);
      }
      return true;
    };
    for (size_t b = 0; b < g.blocks.size(); ++b) {
      ++p.blocks;
      if (check(g.blocks[b], "block " + std::to_string(b))) {
        ++p.blocks_placed;
        // Counts lines inclusively, so 12-15 gives 4, even for a block outside its function.
        p.longest_block = std::max(p.longest_block, g.blocks[b].end_line - g.blocks[b].start_line + 1);
      }
    }
    std::set<std::string> labels;
    for (const gcov::GraphDecision& d : g.decisions) {
      ++p.decisions;
      p.decisions_placed += check(d.position, d.label);
      // repeated_labels goes up only when the insert fails; a repeat sets the example only if no
      // fault set it before.
      if (!labels.insert(d.label).second && p.repeated_labels++ == 0 && p.example.empty())
        p.example = g.display_name + ": label " + d.label + " twice";
    }
  }
  return p;
}

std::string Placement::text() const {
  std::ostringstream out;
  out << "positions: " << blocks_placed << " of " << blocks << " blocks, " << decisions_placed << " of " << decisions
      << " decisions; outside their function: " << outside << "; labels repeated: " << repeated_labels
      << "; longest block: " << longest_block << " lines" << (example.empty() ? "" : "; e.g. " + example) << "\n";
  return out.str();
}

// Only blocks whose count is above 0 are walked, over every line of their position, with all
// blocks taken to be in the function's own file.
size_t unrun_lines_in_run_positions(const gcov::Module& module, const Coverage& reference, std::string& example) {
  size_t found = 0;
  for (size_t i = 0; i < module.functions.size(); ++i) {
    const gcov::FunctionGraph& g = module.functions[i];
    const std::string& file = module.files[size_t(g.file)];
    for (size_t b = 0; b < g.blocks.size(); ++b) {
      if (module.coverage[i].blocks[b] <= 0) continue;
      for (int32_t line = g.blocks[b].start_line; line != 0 && line <= g.blocks[b].end_line; ++line) {
        auto it = reference.lines.find({file, line});
        // Lines the reference does not list are skipped, so only lines it shows as not run are
        // counted.
        if (it == reference.lines.end() || it->second.executed) continue;
        if (found++ == 0) example = place({file, line});
      }
    }
  }
  return found;
}

}  // namespace crosscheck
