#include "GcovMapping.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace gcov {

namespace {

constexpr uint64_t InvalidFrom = uint64_t(1) << 63;  // wrapped ("negative") counts start here
constexpr int32_t MaxValue = std::numeric_limits<int32_t>::max();

// Compressed adjacency: for node v, items[start[v] .. start[v+1]).
struct Adjacency {
  std::vector<uint32_t> start;
  std::vector<uint32_t> items;

  // pairs (node, item) for num_nodes nodes; items keep their input order per node.
  template <typename Pairs>
  void build(size_t num_nodes, const Pairs &pairs) {
    start.assign(num_nodes + 1, 0);
    for (const auto &p : pairs) ++start[p.first + 1];
    for (size_t v = 0; v < num_nodes; ++v) start[v + 1] += start[v];
    items.assign(pairs.size(), 0);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const auto &p : pairs) items[next[p.first]++] = p.second;
  }
  size_t begin(uint32_t v) const { return start[v]; }
  size_t end(uint32_t v) const { return start[v + 1]; }
};

// Marks every node reachable from `from` along `adj` that is not yet marked.
void mark_reachable(const Adjacency &adj, uint32_t from, std::vector<char> &marked, std::vector<uint32_t> &stack) {
  if (marked[from]) return;
  marked[from] = 1;
  stack.push_back(from);
  while (!stack.empty()) {
    uint32_t v = stack.back();
    stack.pop_back();
    for (size_t i = adj.begin(v); i < adj.end(v); ++i) {
      uint32_t w = adj.items[i];
      if (!marked[w]) {
        marked[w] = 1;
        stack.push_back(w);
      }
    }
  }
}

// Adds edges so that every block reaches the exit (edges block -> exit), then
// so that the entry reaches every block (edges entry -> block). Blocks without
// a successor (a predecessor) are joined first, then the others in ascending
// order; each join marks everything it makes reachable, so a cycle that
// cannot reach the exit gets one edge.
void connect_entry_exit(FunctionGraph &g) {
  uint32_t n = static_cast<uint32_t>(g.num_blocks);
  std::vector<std::pair<uint32_t, uint32_t>> arcs;
  std::vector<uint32_t> stack;
  size_t before = g.edges.size();

  // One direction: toward the exit walks the arcs backwards from the exit and
  // joins blocks to it; from the entry walks them forwards and joins the
  // entry to blocks. Each direction reads the edges as they are by then.
  auto join = [&](bool toward_exit) {
    // (from, to) along the walk: (target, source) toward the exit.
    arcs.clear();
    for (const GraphDecision &d : g.decisions) arcs.emplace_back(d.source, d.target);
    for (const auto &e : g.edges) arcs.emplace_back(e.first, e.second);
    if (toward_exit)
      for (auto &a : arcs) std::swap(a.first, a.second);
    Adjacency walk;
    walk.build(n, arcs);
    // Toward the exit: the blocks with a successor; from the entry: with a predecessor.
    std::vector<char> has_neighbour(n, 0);
    for (const auto &a : arcs) has_neighbour[a.second] = 1;
    const uint32_t end = toward_exit ? ExitBlock : EntryBlock;
    std::vector<char> marked(n, 0);
    mark_reachable(walk, end, marked, stack);
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t b = 0; b < n; ++b) {
        if (marked[b] || (pass == 0 && has_neighbour[b])) continue;
        if (toward_exit)
          g.edges.emplace_back(b, ExitBlock);
        else
          g.edges.emplace_back(EntryBlock, b);
        mark_reachable(walk, b, marked, stack);
      }
  };
  join(true);
  join(false);
  g.num_added_edges = g.edges.size() - before;
}

int32_t clamp_value(uint64_t count) { return count >= InvalidFrom ? 0 : int32_t(std::min<uint64_t>(count, MaxValue)); }

uint64_t add_capped(uint64_t sum, uint64_t count) {
  if (count >= InvalidFrom) return sum;
  return std::min<uint64_t>(sum + count, MaxValue);  // both terms < 2^63: no wrap
}

}  // namespace

std::string sanitize_word(const std::string &text) {
  std::string word = text.substr(0, MaxWordLength);
  for (char &c : word) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) c = '_';
  }
  if (word.empty()) word.assign(1, '_');
  return word;
}

FunctionGraph map_function(const NotesFunction &f) {
  FunctionGraph g;
  uint32_t n = f.num_blocks;
  g.name = sanitize_word(f.name);
  g.position = {int32_t(f.start_line), int32_t(f.start_column), int32_t(f.end_line), int32_t(f.end_column)};
  g.num_blocks = int32_t(n);

  // Lines of each block in the function's own file: the first and last
  // listed (branch labels) and the smallest and largest (positions); 0: none.
  std::vector<uint32_t> first(n, 0), last(n, 0), low(n, 0), high(n, 0);
  for (const auto &[block, line] : f.lines) {
    if (first[block] == 0) first[block] = low[block] = high[block] = line;
    last[block] = line;
    low[block] = std::min(low[block], line);
    high[block] = std::max(high[block], line);
  }
  int32_t start = int32_t(f.start_line);
  g.blocks.resize(n);
  for (uint32_t b = 0; b < n; ++b)
    g.blocks[b] = first[b] ? Position{int32_t(low[b]), 0, int32_t(high[b]), 0} : Position{start, 0, start, 0};

  // Out-arcs that are not fake, and how many of them fall through, per block.
  std::vector<uint32_t> branch_arcs(n, 0), fallthrough_arcs(n, 0);
  for (const NotesArc &arc : f.arcs)
    if (!(arc.flags & ArcFake)) {
      ++branch_arcs[arc.source];
      fallthrough_arcs[arc.source] += (arc.flags & ArcFallthrough) != 0;
    }
  auto is_decision = [&](const NotesArc &arc) { return !(arc.flags & ArcFake) && branch_arcs[arc.source] >= 2; };
  auto target_line_key = [&](const NotesArc &arc) { return uint64_t(arc.source) << 32 | first[arc.target]; };
  // Multi-way branches name each target by its first line; two targets of
  // one branch starting on the same line are told apart by block number.
  std::unordered_map<uint64_t, uint32_t> same_target_line;
  for (const NotesArc &arc : f.arcs)
    if (is_decision(arc) && !(branch_arcs[arc.source] == 2 && fallthrough_arcs[arc.source] == 1) && first[arc.target])
      ++same_target_line[target_line_key(arc)];

  std::unordered_set<uint64_t> edge_seen;
  for (size_t a = 0; a < f.arcs.size(); ++a) {
    const NotesArc &arc = f.arcs[a];
    int32_t s = int32_t(arc.source), t = int32_t(arc.target);
    if (!is_decision(arc)) {
      if (s != t && edge_seen.insert(uint64_t(arc.source) << 32 | arc.target).second) g.edges.emplace_back(s, t);
      continue;
    }
    int32_t line = last[arc.source] ? int32_t(last[arc.source]) : start;
    std::string label(1, 'L');
    label += std::to_string(line);
    label += ':';
    if (branch_arcs[arc.source] == 2 && fallthrough_arcs[arc.source] == 1) {
      label += (arc.flags & ArcFallthrough) ? "fallthrough" : "taken";
    } else if (first[arc.target] == 0) {
      label += "case_B" + std::to_string(t);
    } else {
      label += "case_L" + std::to_string(first[arc.target]);
      if (same_target_line[target_line_key(arc)] > 1) label += "_B" + std::to_string(t);
    }
    g.decisions.push_back(GraphDecision{s, t, Position{line, 0, line, 0}, std::move(label), a});
  }
  connect_entry_exit(g);
  return g;
}

bool solve_arc_counts(const NotesFunction &f, std::vector<uint64_t> &arc_counts) {
  uint32_t n = f.num_blocks;
  size_t m = f.arcs.size() + 1;  // the last arc is the uncounted exit -> entry arc
  auto source = [&](size_t a) { return a < f.arcs.size() ? f.arcs[a].source : ExitBlock; };
  auto target = [&](size_t a) { return a < f.arcs.size() ? f.arcs[a].target : EntryBlock; };
  std::vector<std::pair<uint32_t, uint32_t>> outs, ins;
  outs.reserve(m);
  ins.reserve(m);
  for (size_t a = 0; a < m; ++a) {
    outs.emplace_back(source(a), uint32_t(a));
    ins.emplace_back(target(a), uint32_t(a));
  }
  Adjacency out_arcs, in_arcs;
  out_arcs.build(n, outs);
  in_arcs.build(n, ins);

  std::vector<uint64_t> count(m, 0);
  std::vector<char> known(m, 0);
  std::vector<uint32_t> unknown_in(n, 0), unknown_out(n, 0);
  std::vector<uint64_t> sum_in(n, 0), sum_out(n, 0), block_count(n, 0);  // sums wrap modulo 2^64
  std::vector<char> block_known(n, 0);
  for (size_t a = 0; a < m; ++a) {
    if (a < f.arcs.size() && !(f.arcs[a].flags & ArcOnTree)) {
      known[a] = 1;
      count[a] = arc_counts[a];
      sum_out[source(a)] += count[a];
      sum_in[target(a)] += count[a];
    } else {
      ++unknown_out[source(a)];
      ++unknown_in[target(a)];
    }
  }

  std::vector<uint32_t> work;
  work.reserve(n);
  for (uint32_t b = n; b-- > 0;) work.push_back(b);
  auto settle = [&](size_t a, uint64_t value) {
    known[a] = 1;
    count[a] = value;
    uint32_t s = source(a), t = target(a);
    --unknown_out[s];
    sum_out[s] += value;
    --unknown_in[t];
    sum_in[t] += value;
    work.push_back(s);
    work.push_back(t);
  };
  auto find_unknown = [&](const Adjacency &adj, uint32_t b) {
    for (size_t i = adj.begin(b); i < adj.end(b); ++i)
      if (!known[adj.items[i]]) return adj.items[i];
    return uint32_t(0);  // not reached: the caller counted one unknown arc
  };
  while (!work.empty()) {
    uint32_t b = work.back();
    work.pop_back();
    if (!block_known[b]) {
      if (unknown_in[b] == 0) block_count[b] = sum_in[b];
      else if (unknown_out[b] == 0) block_count[b] = sum_out[b];
      else continue;
      block_known[b] = 1;
    }
    if (unknown_in[b] == 1) settle(find_unknown(in_arcs, b), block_count[b] - sum_in[b]);
    if (unknown_out[b] == 1) settle(find_unknown(out_arcs, b), block_count[b] - sum_out[b]);
  }
  for (size_t a = 0; a < f.arcs.size(); ++a) {
    if (!known[a]) return false;
    arc_counts[a] = count[a];
  }
  return true;
}

FunctionCoverage map_coverage(const NotesFunction &f, const FunctionGraph &graph,
                              const std::vector<uint64_t> &arc_counts) {
  FunctionCoverage c;
  uint32_t n = f.num_blocks;
  std::vector<uint64_t> in(n, 0), out(n, 0);
  for (size_t a = 0; a < f.arcs.size(); ++a) {
    out[f.arcs[a].source] = add_capped(out[f.arcs[a].source], arc_counts[a]);
    in[f.arcs[a].target] = add_capped(in[f.arcs[a].target], arc_counts[a]);
  }
  // The entry is entered, and the exit left, as often as the function runs.
  in[EntryBlock] = out[EntryBlock];
  out[ExitBlock] = in[ExitBlock];
  c.blocks.resize(n);
  for (uint32_t b = 0; b < n; ++b) c.blocks[b] = int32_t(std::max(in[b], out[b]));
  c.decisions.reserve(graph.decisions.size());
  for (const GraphDecision &d : graph.decisions) c.decisions.push_back(clamp_value(arc_counts[d.arc]));
  return c;
}

FunctionCoverage zero_coverage(const FunctionGraph &graph) {
  FunctionCoverage c;
  c.blocks.assign(size_t(graph.num_blocks), 0);
  c.decisions.assign(graph.decisions.size(), 0);
  return c;
}

namespace {

void append_position(std::string &out, const Position &p) {
  out += std::to_string(p.start_line);
  out += ' ';
  out += std::to_string(p.start_column);
  out += ' ';
  out += std::to_string(p.end_line);
  out += ' ';
  out += std::to_string(p.end_column);
}

void append_values(std::string &out, const std::vector<int32_t> &values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(values[i]);
  }
  out += '\n';
}

}  // namespace

std::string format_graph_info(int32_t module_id, const std::vector<FunctionGraph> &functions) {
  std::string out = std::to_string(module_id) + " " + std::to_string(functions.size()) + " 1\n";
  for (const FunctionGraph &g : functions) {
    out += '\n' + g.name + ' ';
    append_position(out, g.position);
    out += '\n' + std::to_string(g.num_blocks) + ' ' + std::to_string(g.decisions.size()) + ' ' +
           std::to_string(g.edges.size()) + '\n';
    for (const Position &p : g.blocks) {
      append_position(out, p);
      out += '\n';
    }
    for (const GraphDecision &d : g.decisions) {
      out += std::to_string(d.source) + ' ' + std::to_string(d.target) + " 0 ";
      append_position(out, d.position);
      out += ' ' + d.label + '\n';
    }
    for (const auto &[s, t] : g.edges) out += std::to_string(s) + ' ' + std::to_string(t) + '\n';
    out += "0\n";  // no ignored block
  }
  return out;
}

std::string format_coverage_info(int32_t module_id, const std::vector<FunctionCoverage> &functions) {
  std::string out = std::to_string(module_id) + " " + std::to_string(functions.size()) + "\n";
  for (const FunctionCoverage &c : functions) {
    out += std::to_string(c.blocks.size()) + ' ' + std::to_string(c.decisions.size()) + '\n';
    append_values(out, c.blocks);
    append_values(out, c.decisions);
  }
  return out;
}

Status build_module(const Notes &notes, const std::vector<FunctionCounts> *counts, const std::string &notes_name,
                    Module &module) {
  module = Module();
  module.functions.reserve(notes.functions.size());
  module.coverage.reserve(notes.functions.size());
  for (size_t i = 0; i < notes.functions.size(); ++i) {
    const NotesFunction &f = notes.functions[i];
    module.functions.push_back(map_function(f));
    if (!counts) {
      module.coverage.push_back(zero_coverage(module.functions.back()));
      continue;
    }
    std::vector<uint64_t> arc_counts = (*counts)[i].arc_counts;
    if (!solve_arc_counts(f, arc_counts))
      return Status{notes_name + ": function '" + f.name + "' (FUNCTION record at byte " + std::to_string(f.offset) +
                    "): the counts of its tree arcs cannot be derived (the tree arcs do not span its blocks)"};
    module.coverage.push_back(map_coverage(f, module.functions.back(), arc_counts));
  }
  return Status();
}

}  // namespace gcov
