#include "GcovMapping.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_set>

#include "GcovNames.h"
#include "GcovSource.h"
#include "weights/lib/global.h"
#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/DepthFirst.h"

namespace gcov {

namespace {

constexpr uint64_t InvalidFrom = uint64_t(1) << 63;  // wrapped ("negative") counts start here
constexpr int32_t MaxValue = std::numeric_limits<int32_t>::max();

// Marks every node reachable from `from` along `lists` that is not yet marked.
void mark_reachable(const Adjacency& lists, uint32_t from, std::vector<char>& marked, WalkStack& stack) {
  depth_first(
      lists, static_cast<int32_t>(from), stack,
      [&](int32_t w, int32_t) {
        if (marked[w]) return false;
        marked[w] = 1;
        return true;
      },
      [](int32_t) {});
}

// Adds edges so that every block reaches the exit (edges block -> exit), then
// so that the entry reaches every block (edges entry -> block). Blocks without
// a successor (a predecessor) are joined first, then the others in ascending
// order; each join marks everything it makes reachable, so a cycle that
// cannot reach the exit gets one edge.
void connect_entry_exit(FunctionGraph& g) {
  uint32_t n = static_cast<uint32_t>(g.num_blocks);
  std::vector<std::pair<uint32_t, uint32_t>> arcs;
  WalkStack stack;
  size_t before = g.edges.size();

  // One direction: toward the exit walks the arcs backwards from the exit and
  // joins blocks to it; from the entry walks them forwards and joins the
  // entry to blocks. Each direction reads the edges as they are by then.
  auto join = [&](bool toward_exit) {
    // (from, to) along the walk: (target, source) toward the exit.
    arcs.clear();
    for (const GraphDecision& d : g.decisions) arcs.emplace_back(d.source, d.target);
    for (const auto& e : g.edges) arcs.emplace_back(e.first, e.second);
    if (toward_exit)
      for (auto& a : arcs) std::swap(a.first, a.second);
    const Adjacency walk = group_by_key(
        static_cast<int32_t>(n), arcs.size(), [&](size_t a) { return static_cast<int32_t>(arcs[a].first); },
        [&](size_t a) { return static_cast<int32_t>(arcs[a].second); });
    // Toward the exit: the blocks with a successor; from the entry: with a predecessor.
    std::vector<char> has_neighbour(n, 0);
    for (const auto& a : arcs) has_neighbour[a.second] = 1;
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

const char* kind_word(DecisionKind kind) {
  switch (kind) {
    case DecisionKind::Taken:
      return "taken";
    case DecisionKind::Fallthrough:
      return "fallthrough";
    case DecisionKind::Throw:
      return "throw";
    case DecisionKind::Case:
      return "case";
    case DecisionKind::Arm:
      return "to";
  }
  return "to";
}

FunctionGraph map_graph(const NotesFunction& f) {
  FunctionGraph g;
  uint32_t n = f.num_blocks;
  g.file = int32_t(f.file);
  g.artificial = f.artificial != 0;
  g.position = {int32_t(f.start_line), int32_t(f.start_column), int32_t(f.end_line), int32_t(f.end_column)};
  g.num_blocks = int32_t(n);

  // Per block: out-arcs that are not fake, how many of them fall through,
  // and whether a fake arc leaves it (it ends in a call that may not return:
  // its other arcs that do not fall through go to exception handlers).
  std::vector<uint32_t> branch_arcs(n, 0), fallthrough_arcs(n, 0), throw_arcs(n, 0);
  std::vector<char> ends_in_call(n, 0);
  for (const NotesArc& arc : f.arcs) {
    if (arc.flags & ArcFake) {
      ends_in_call[arc.source] = 1;
      continue;
    }
    ++branch_arcs[arc.source];
    fallthrough_arcs[arc.source] += (arc.flags & ArcFallthrough) != 0;
  }
  auto is_throw = [&](const NotesArc& arc) {
    return ends_in_call[arc.source] && !(arc.flags & (ArcFake | ArcFallthrough));
  };
  for (const NotesArc& arc : f.arcs) throw_arcs[arc.source] += is_throw(arc);
  auto kind_of = [&](const NotesArc& arc) {
    if (is_throw(arc)) return DecisionKind::Throw;
    uint32_t others = branch_arcs[arc.source] - throw_arcs[arc.source];
    bool falls = (arc.flags & ArcFallthrough) != 0;
    if (others == 2 && fallthrough_arcs[arc.source] == 1)
      return falls ? DecisionKind::Fallthrough : DecisionKind::Taken;
    if (others == 1 && falls) return DecisionKind::Fallthrough;
    return others >= 3 ? DecisionKind::Case : DecisionKind::Arm;
  };

  std::unordered_set<uint64_t> edge_seen;
  for (size_t a = 0; a < f.arcs.size(); ++a) {
    const NotesArc& arc = f.arcs[a];
    int32_t s = int32_t(arc.source), t = int32_t(arc.target);
    if ((arc.flags & ArcFake) || branch_arcs[arc.source] < 2) {
      if (s != t && edge_seen.insert(uint64_t(arc.source) << 32 | arc.target).second) g.edges.emplace_back(s, t);
      continue;
    }
    GraphDecision d;
    d.source = s;
    d.target = t;
    d.arc = a;
    d.kind = kind_of(arc);
    g.decisions.push_back(std::move(d));
  }
  connect_entry_exit(g);
  return g;
}

FunctionGraph map_function(const NotesFunction& f, const Notes& notes, Demangler& demangler) {
  FunctionGraph g = map_graph(f);
  g.name = escape_word(f.name);
  g.display_name = demangler.display_name(f.name);
  place_function(f, notes, g);
  return g;
}

bool solve_arc_counts(const NotesFunction& f, std::vector<uint64_t>& arc_counts) {
  uint32_t n = f.num_blocks;
  size_t m = f.arcs.size() + 1;  // the last arc is the uncounted exit -> entry arc
  auto source = [&](size_t a) { return a < f.arcs.size() ? f.arcs[a].source : ExitBlock; };
  auto target = [&](size_t a) { return a < f.arcs.size() ? f.arcs[a].target : EntryBlock; };
  // Each block's arcs out and in, by arc index in arc order.
  auto arc_index = [](size_t a) { return static_cast<int32_t>(a); };
  const Adjacency out_arcs = group_by_key(
      static_cast<int32_t>(n), m, [&](size_t a) { return static_cast<int32_t>(source(a)); }, arc_index);
  const Adjacency in_arcs = group_by_key(
      static_cast<int32_t>(n), m, [&](size_t a) { return static_cast<int32_t>(target(a)); }, arc_index);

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
  auto find_unknown = [&](const Adjacency& arcs_of, uint32_t b) {
    for (int32_t a : arcs_of[static_cast<int32_t>(b)])
      if (!known[a]) return static_cast<size_t>(a);
    return size_t{0};  // not reached: the caller counted one unknown arc
  };
  while (!work.empty()) {
    uint32_t b = work.back();
    work.pop_back();
    if (!block_known[b]) {
      if (unknown_in[b] == 0)
        block_count[b] = sum_in[b];
      else if (unknown_out[b] == 0)
        block_count[b] = sum_out[b];
      else
        continue;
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

FunctionCoverage map_coverage(const NotesFunction& f, const FunctionGraph& graph,
                              const std::vector<uint64_t>& arc_counts) {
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
  for (const GraphDecision& d : graph.decisions) c.decisions.push_back(clamp_value(arc_counts[d.arc]));
  return c;
}

FunctionCoverage zero_coverage(const FunctionGraph& graph) {
  FunctionCoverage c;
  c.blocks.assign(size_t(graph.num_blocks), 0);
  c.decisions.assign(graph.decisions.size(), 0);
  return c;
}

namespace {

Status build_module_unguarded(const Notes& notes, const std::vector<FunctionCounts>* counts,
                              const std::string& notes_name, Module& module) {
  module = Module();
  module.files = notes.files;
  module.cwd = notes.cwd;
  module.functions.reserve(notes.functions.size());
  module.coverage.reserve(notes.functions.size());
  Demangler demangler;
  for (size_t i = 0; i < notes.functions.size(); ++i) {
    const NotesFunction& f = notes.functions[i];
    module.functions.push_back(map_function(f, notes, demangler));
    if (!counts) {
      module.coverage.push_back(zero_coverage(module.functions.back()));
      continue;
    }
    std::vector<uint64_t> arc_counts = (*counts)[i].arc_counts;
    if (!solve_arc_counts(f, arc_counts))
      return Status::input_error(
          printable(notes_name) + ": function '" + printable(f.name) + "' (FUNCTION record at byte " +
          std::to_string(f.offset) +
          "): the counts of its tree arcs cannot be derived (the tree arcs do not span its blocks)");
    module.coverage.push_back(map_coverage(f, module.functions.back(), arc_counts));
  }
  return Status::ok();
}

}  // namespace

Status build_module(const Notes& notes, const std::vector<FunctionCounts>* counts, const std::string& notes_name,
                    Module& module) {
  try {
    return build_module_unguarded(notes, counts, notes_name, module);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  module = Module();
  return Status::input_error(printable(notes_name) + ": out of memory while converting");
}

}  // namespace gcov
