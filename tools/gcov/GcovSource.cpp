#include "GcovSource.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "GcovNames.h"
#include "weights/lib/kernels/Adjacency.h"

namespace gcov {

namespace {

// What one pass over the line lists tells about a block.
struct BlockLines {
  uint32_t first_own = 0;        // first own line listed (0: none)
  uint32_t largest_own = 0;      // largest own line
  uint32_t largest_in_file = 0;  // largest line in the function's file, own or not
  uint32_t last_file = 0;        // file of the last line listed
  uint32_t largest_in_last = 0;  // largest line in that file (second pass)
  SourceLine first;              // first line listed, any file (line 0: none)
  SourceLine last;               // last line listed, any file
};

// `prefix` followed by `number`, e.g. B7.
std::string tagged(const char* prefix, uint64_t number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void place_function(const NotesFunction& f, const Notes& notes, FunctionGraph& g) {
  const std::vector<std::string>& files = notes.files;
  const uint32_t n = f.num_blocks;
  const uint32_t low = f.start_line;
  uint32_t high = std::max(f.end_line, f.start_line);
  if (!f.has_end) {
    // Clang gives the start line only: the function ends at the largest line
    // of its file from there on that its blocks hold.
    for (const NotesLine& l : f.lines)
      if (l.file == f.file && l.line >= low) high = std::max(high, l.line);
    g.position.end_line = int32_t(high);
  }
  auto is_own = [&](const NotesLine& l) { return l.file == f.file && l.line >= low && l.line <= high; };

  std::vector<BlockLines> info(n);
  g.block_lines.assign(n, {});
  for (const NotesLine& l : f.lines) {
    BlockLines& b = info[l.block];
    g.block_lines[l.block].push_back(SourceLine{int32_t(l.file), int32_t(l.line)});
    if (b.first.line == 0) b.first = SourceLine{int32_t(l.file), int32_t(l.line)};
    if (is_own(l)) {
      if (b.first_own == 0) b.first_own = l.line;
      b.largest_own = std::max(b.largest_own, l.line);
    }
    if (l.file == f.file) b.largest_in_file = std::max(b.largest_in_file, l.line);
    b.last_file = l.file;
    b.last = SourceLine{int32_t(l.file), int32_t(l.line)};
  }
  for (const NotesLine& l : f.lines)
    if (l.file == info[l.block].last_file)
      info[l.block].largest_in_last = std::max(info[l.block].largest_in_last, l.line);

  // Block positions: the run of consecutive own lines around the first one listed.
  g.blocks.assign(n, Position{});
  std::vector<uint32_t> own;
  for (uint32_t b = 0; b < n; ++b) {
    if (info[b].first_own == 0) continue;
    own.clear();
    for (const SourceLine& l : g.block_lines[b])
      if (uint32_t(l.file) == f.file && uint32_t(l.line) >= low && uint32_t(l.line) <= high)
        own.push_back(uint32_t(l.line));
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    size_t at = size_t(std::lower_bound(own.begin(), own.end(), info[b].first_own) - own.begin());
    size_t first = at, last = at;
    while (first > 0 && own[first - 1] + 1 == own[first]) --first;
    while (last + 1 < own.size() && own[last] + 1 == own[last + 1]) ++last;
    g.blocks[b] = Position{int32_t(own[first]), 0, int32_t(own[last]), 0};
  }

  // The branch line of a block, where the compiler's own reader shows its
  // arcs: llvm-cov on Clang's last line listed, gcov on GCC's largest.
  auto branch_line = [&](uint32_t b) {
    const BlockLines& i = info[b];
    if (notes.layout == Layout::Clang) return i.last.line ? i.last : SourceLine{int32_t(f.file), 0};
    if (i.largest_in_file) return SourceLine{int32_t(f.file), int32_t(i.largest_in_file)};
    if (i.largest_in_last) return SourceLine{int32_t(i.last_file), int32_t(i.largest_in_last)};
    return SourceLine{int32_t(f.file), 0};
  };
  // A line as a label writes it.
  auto line_word = [&](const SourceLine& l, uint32_t block) {
    if (l.line == 0) return tagged("B", block);
    std::string word = tagged("L", uint64_t(l.line));
    if (uint32_t(l.file) != f.file) {
      word += '@';
      word += escape_word(base_name(files[size_t(l.file)]));
    }
    return word;
  };

  // Places, numbered where several branch blocks share one.
  std::vector<std::string> place(n);
  std::unordered_map<std::string, uint32_t> sharing;
  std::vector<char> is_branch(n, 0);
  for (const GraphDecision& d : g.decisions) is_branch[size_t(d.source)] = 1;
  for (uint32_t b = 0; b < n; ++b) {
    if (!is_branch[b]) continue;
    SourceLine l = branch_line(b);
    place[b] = line_word(l, b);
    if (l.line != 0) ++sharing[place[b]];
  }
  std::unordered_map<std::string, uint32_t> numbered;
  for (uint32_t b = 0; b < n; ++b)
    if (is_branch[b] && sharing.count(place[b]) && sharing[place[b]] > 1) place[b] += tagged("#", ++numbered[place[b]]);

  // Arms, told apart within their branch.
  std::vector<std::string> arm(g.decisions.size());
  for (size_t k = 0; k < g.decisions.size(); ++k) {
    GraphDecision& d = g.decisions[k];
    uint32_t s = uint32_t(d.source), t = uint32_t(d.target);
    d.line = branch_line(s);
    d.target_line = info[t].first.line ? info[t].first : SourceLine{int32_t(f.file), 0};
    int32_t at = 0;
    if (uint32_t(d.line.file) == f.file && uint32_t(d.line.line) >= low && uint32_t(d.line.line) <= high)
      at = d.line.line;
    else
      at = int32_t(info[s].largest_own);
    d.position = Position{at, 0, at, 0};
    arm[k] = kind_word(d.kind);
    if (d.kind == DecisionKind::Case || d.kind == DecisionKind::Arm) {
      arm[k] += '_';
      arm[k] += line_word(d.target_line, t);
    }
  }
  const Adjacency by_source = group_by_key(
      int32_t(n), g.decisions.size(), [&](size_t k) { return g.decisions[k].source; },
      [](size_t k) { return int32_t(k); });
  std::unordered_map<std::string, uint32_t> seen;
  for (int32_t b = 0; b < int32_t(n); ++b) {
    if (by_source.degree(b) < 2) continue;
    seen.clear();
    for (int32_t k : by_source[b]) ++seen[arm[k]];
    for (int32_t k : by_source[b])
      if (seen[arm[k]] > 1) arm[k] += tagged("_B", uint64_t(g.decisions[k].target));
    seen.clear();
    for (int32_t k : by_source[b])
      if (uint32_t repeat = ++seen[arm[k]]; repeat > 1) arm[k] += tagged("_", repeat);
  }

  // Labels; a clash left (only a file name holding ':' or '#' can make one)
  // is broken with the decision's id.
  std::unordered_set<std::string> used;
  used.reserve(g.decisions.size());
  for (size_t k = 0; k < g.decisions.size(); ++k) {
    GraphDecision& d = g.decisions[k];
    d.label = place[size_t(d.source)];
    d.label += ':';
    d.label += arm[k];
    while (!used.insert(d.label).second) d.label += tagged("_D", uint64_t(g.num_blocks) + k);
  }
}

}  // namespace gcov
