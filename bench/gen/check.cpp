// sbweigh-gen-check: verifies what the benchmark relies on in a generated graph info and
// coverage info pair: in every function block 0 is the only block without predecessors,
// the block with the highest id is the only node without successors, every block and
// decision lies on a path from block 0 to that exit, every id is in range, and the
// coverage carries the graph's module id and counts. Optionally checks the ids file and
// expected totals.
//
//   sbweigh-gen-check GRAPH COVERAGE [--ids FILE] [--functions N] [--attributes N] [--mixed]
//
// --mixed asks for at least one covered and one uncovered attribute, one ignored block and
// one ignored decision. Prints one summary line; on a fault, one line on standard error
// and exit status 1.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Every check ends here, with one line on standard error and exit status 1. Callers therefore
// never receive a bad value and need no error paths.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sbweigh-gen-check: %s\n", message.c_str());
  std::exit(1);
}

// Reads a whole file into memory and hands out its blank-separated words in order. The position
// only moves forward, so callers must request the items in exactly the order the file lays them
// out.
class Tokens {
 public:
  explicit Tokens(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open `" + path + "'");
    text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Skips trailing blanks first, so a file that ends in a newline still counts as fully read.
  bool at_end() {
    skip();
    return pos_ == text_.size();
  }
  // what names the expected item and is used only in the error message. The returned view points
  // into text_, which never changes after construction.
  std::string_view word(const char* what) {
    skip();
    size_t start = pos_;
    while (pos_ < text_.size() && !space(text_[pos_])) ++pos_;
    // start equals pos_ only when skip reached the end of the text, because a word runs until the
    // first blank.
    if (start == pos_) fail(path_ + ": input ends before " + what);
    return std::string_view(text_).substr(start, pos_ - start);
  }
  int64_t num(const char* what) {
    std::string_view w = word(what);
    int64_t v = 0;
    // The whole word must parse. '12x' stops before the x and fails the r.ptr test, and from_chars
    // rejects a leading '+'. The value is read as 64 bits and then bounded, so 2147483648 is
    // rejected instead of wrapping.
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < INT32_MIN || v > INT32_MAX)
      fail(path_ + ": " + what + " is not a 32-bit integer: `" + std::string(w) + "'");
    return v;
  }
  const std::string& path() const { return path_; }

 private:
  // Only blank, tab, newline and carriage return separate words. Any other byte, including a
  // vertical tab, belongs to a word.
  static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skip() {
    while (pos_ < text_.size() && space(text_[pos_])) ++pos_;
  }
  std::string path_, text_;
  size_t pos_ = 0;
};

// Block and decision counts of one function. They are kept so that the coverage file, read after
// the whole graph, can be matched function by function.
struct FunctionInfo {
  int64_t nb = 0, nd = 0;
};

struct Totals {
  // Sums over all functions. attributes counts blocks plus decisions, and covered counts
  // attributes whose coverage value is positive.
  int64_t attributes = 0, covered = 0, ignored_blocks = 0, ignored_decisions = 0;
};

std::string where(int64_t f) { return "function " + std::to_string(f) + ": "; }

// Reads one function record and checks its flow graph.
FunctionInfo check_function(Tokens& g, int64_t fid, bool positions, Totals& totals) {
  // With positions, the record begins with a name word and four numbers. These are read only to
  // keep the token stream in step and are not checked.
  if (positions) {
    g.word("function name");
    for (int i = 0; i < 4; ++i) g.num("function position");
  }
  FunctionInfo info;
  info.nb = g.num("block count");
  info.nd = g.num("decision count");
  int64_t ne = g.num("edge count");
  if (info.nb < 1) fail(where(fid) + "no blocks");
  if (info.nd < 0 || ne < 0) fail(where(fid) + "negative count");
  // Node ids number blocks 0 to nb-1, then decision d as node nb + d. For example, nb = 4 and nd =
  // 2 give decisions 4 and 5 and n = 6.
  int64_t n = info.nb + info.nd;
  // Each count fits 32 bits, but their sum may not, and node ids are stored as int32_t.
  if (n > INT32_MAX) fail(where(fid) + "ids beyond 32 bits");
  if (positions)
    for (int64_t b = 0; b < info.nb * 4; ++b) g.num("block position");

  std::vector<std::pair<int32_t, int32_t>> arcs;  // flow graph edges, node ids
  // Each decision adds two arcs and each plain edge adds one.
  arcs.reserve(size_t(info.nd * 2 + ne));
  // Rejects any id outside 0 to nb-1, so an edge end can never name a decision node.
  auto block_id = [&](const char* what) {
    int64_t b = g.num(what);
    if (b < 0 || b >= info.nb) fail(where(fid) + what + " " + std::to_string(b) + " is not a block");
    return static_cast<int32_t>(b);
  };
  // Each decision record holds a source, a target and an ignored flag, and with positions four
  // numbers and a label word. A decision is a node of its own, so decision 0 from block 1 to block
  // 3 with nb = 4 gives the arcs 1->4 and 4->3.
  for (int64_t d = 0; d < info.nd; ++d) {
    int32_t id = static_cast<int32_t>(info.nb + d);
    arcs.emplace_back(block_id("decision source"), id);
    arcs.emplace_back(id, block_id("decision target"));
    // Any nonzero flag counts as ignored.
    if (g.num("decision ignored flag") != 0) ++totals.ignored_decisions;
    if (positions) {
      for (int i = 0; i < 4; ++i) g.num("decision position");
      g.word("decision label");
    }
  }
  std::vector<std::pair<int32_t, int32_t>> plain;
  for (int64_t e = 0; e < ne; ++e) {
    int32_t a = block_id("edge source");
    plain.emplace_back(a, block_id("edge target"));
  }
  std::vector<char> ignored(size_t(info.nb), 0);
  // The ignored blocks follow the edges as a count and then that many block ids. A repeated id is
  // rejected, so each block is counted at most once.
  int64_t ni = g.num("ignored block count");
  for (int64_t i = 0; i < ni; ++i) {
    int32_t b = block_id("ignored block");
    if (ignored[size_t(b)]) fail(where(fid) + "block " + std::to_string(b) + " ignored twice");
    ignored[size_t(b)] = 1;
    ++totals.ignored_blocks;
  }

  // Plain edges are not repeated (a decision is a node of its own, so it never repeats one).
  {
    // A copy is sorted so that equal pairs sit side by side for adjacent_find, while plain keeps
    // file order.
    auto sorted = plain;
    std::sort(sorted.begin(), sorted.end());
    auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    if (twice != sorted.end())
      fail(where(fid) + "repeated plain edge " + std::to_string(twice->first) + " -> " + std::to_string(twice->second));
  }
  arcs.insert(arcs.end(), plain.begin(), plain.end());

  // Compressed adjacency both ways.
  std::vector<int32_t> out_off(size_t(n) + 1, 0), in_off(size_t(n) + 1, 0);
  // Counting sort into compressed rows, where each count lands one slot to the right. Out-degrees
  // 2, 1, 0 give out_off 0, 2, 1, 0, and after the prefix sums 0, 2, 3, 3, so the successors of
  // node v sit at out[out_off[v]] up to out[out_off[v+1]].
  for (auto [a, b] : arcs) ++out_off[size_t(a) + 1], ++in_off[size_t(b) + 1];
  for (int64_t v = 0; v < n; ++v)
    out_off[size_t(v) + 1] += out_off[size_t(v)], in_off[size_t(v) + 1] += in_off[size_t(v)];
  std::vector<int32_t> out(arcs.size()), in(arcs.size());
  {
    // o and i start at each node's row start and advance as arcs are placed, so every row fills
    // exactly its slots. in holds predecessors.
    std::vector<int32_t> o(out_off.begin(), out_off.end() - 1), i(in_off.begin(), in_off.end() - 1);
    for (auto [a, b] : arcs) out[size_t(o[size_t(a)]++)] = b, in[size_t(i[size_t(b)]++)] = a;
  }

  // The exit is the highest block. With nb = 1 it is block 0 itself, which must then have no arcs
  // at all, so such a function passes only with no decisions and no edges.
  int64_t exit = info.nb - 1;
  for (int64_t v = 0; v < n; ++v) {
    bool has_pred = in_off[size_t(v) + 1] > in_off[size_t(v)];
    bool has_succ = out_off[size_t(v) + 1] > out_off[size_t(v)];
    if (v == 0 && has_pred) fail(where(fid) + "block 0 has a predecessor");
    if (v != 0 && !has_pred) fail(where(fid) + "node " + std::to_string(v) + " has no predecessor besides block 0");
    if (v == exit && has_succ) fail(where(fid) + "the highest block " + std::to_string(v) + " has a successor");
    if (v != exit && !has_succ)
      fail(where(fid) + "node " + std::to_string(v) + " has no successor but is not the exit");
  }

  // Iterative depth-first search over one direction of the compressed rows, counting distinct
  // nodes reached, the start included. The explicit stack avoids deep recursion on long chains.
  auto reach = [n](int32_t start, const std::vector<int32_t>& off, const std::vector<int32_t>& adj) {
    std::vector<char> seen(size_t(n), 0);
    std::vector<int32_t> stack{start};
    seen[size_t(start)] = 1;
    int64_t count = 1;
    while (!stack.empty()) {
      int32_t v = stack.back();
      stack.pop_back();
      for (int32_t k = off[size_t(v)]; k < off[size_t(v) + 1]; ++k)
        if (!seen[size_t(adj[size_t(k)])]) seen[size_t(adj[size_t(k)])] = 1, ++count, stack.push_back(adj[size_t(k)]);
    }
    return count;
  };
  // Forward from block 0 over successors and backward from the exit over predecessors. Both
  // searches must count all n nodes, which puts every node on some path from block 0 to the exit.
  if (reach(0, out_off, out) != n) fail(where(fid) + "not every node is reachable from block 0");
  if (reach(static_cast<int32_t>(exit), in_off, in) != n) fail(where(fid) + "not every node reaches the exit");
  totals.attributes += n;
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string ids_path;
  int64_t want_functions = -1, want_attributes = -1;
  bool mixed = false;
  // Options may appear anywhere. Every other argument, even one that starts with a dash, is taken
  // as a file name.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(std::string(a) + " expects a value");
      // Consumes the next argument as the option's value by advancing i past it.
      return argv[++i];
    };
    if (a == "--ids")
      ids_path = value();
    else if (a == "--functions")
      want_functions = std::stoll(value());
    else if (a == "--attributes")
      want_attributes = std::stoll(value());
    else if (a == "--mixed")
      mixed = true;
    else
      files.emplace_back(a);
  }
  if (files.size() != 2)
    fail("usage: sbweigh-gen-check GRAPH COVERAGE [--ids FILE] [--functions N] [--attributes N] [--mixed]");

  Tokens g(files[0]), c(files[1]);
  int64_t module = g.num("module id"), nf = g.num("function count");
  bool positions = g.num("positions flag") != 0;
  if (module < 0) fail("negative module id");
  Totals totals;
  std::vector<FunctionInfo> functions;
  // The whole graph is checked before any coverage word is read, because the coverage checks need
  // every function's counts.
  for (int64_t f = 0; f < nf; ++f) functions.push_back(check_function(g, f, positions, totals));
  // Words left after the declared functions mean the counts in the header and the content
  // disagree.
  if (!g.at_end()) fail(g.path() + ": values after the last function");

  // The coverage file holds the module id and function count, then for each function its block and
  // decision counts and one value per attribute.
  if (c.num("coverage module id") != module) fail("coverage names another module");
  if (c.num("coverage function count") != nf) fail("coverage has another function count");
  for (int64_t f = 0; f < nf; ++f) {
    if (c.num("coverage block count") != functions[size_t(f)].nb ||
        c.num("coverage decision count") != functions[size_t(f)].nd)
      fail(where(f) + "coverage counts differ from the graph's");
    // nb + nd values, blocks first and then decisions, in graph order. Only nonnegativity is
    // checked, and any positive value counts as covered.
    for (int64_t k = 0; k < functions[size_t(f)].nb + functions[size_t(f)].nd; ++k) {
      int64_t v = c.num("coverage value");
      if (v < 0) fail(where(f) + "negative coverage value");
      if (v > 0) ++totals.covered;
    }
  }
  if (!c.at_end()) fail(c.path() + ": values after the last function");

  // -1 means the option was not given. Any negative value passed on the command line also skips
  // the check.
  if (want_functions >= 0 && nf != want_functions)
    fail("expected " + std::to_string(want_functions) + " functions, found " + std::to_string(nf));
  if (want_attributes >= 0 && totals.attributes != want_attributes)
    fail("expected " + std::to_string(want_attributes) + " attributes, found " + std::to_string(totals.attributes));
  // --mixed fails when there is no covered attribute, no uncovered one, no ignored block or no
  // ignored decision.
  if (mixed && (totals.covered == 0 || totals.covered == totals.attributes || totals.ignored_blocks == 0 ||
                totals.ignored_decisions == 0))
    fail("coverage is not mixed: " + std::to_string(totals.covered) + " of " + std::to_string(totals.attributes) +
         " covered, " + std::to_string(totals.ignored_blocks) + " blocks and " +
         std::to_string(totals.ignored_decisions) + " decisions ignored");

  if (!ids_path.empty()) {
    std::ifstream in(ids_path);
    if (!in) fail("cannot open `" + ids_path + "'");
    std::map<std::string, std::vector<int64_t>> entries;
    // Each line holds a key followed by integers. A repeated key appends to the same entry, which
    // then fails the count check in get.
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      for (int64_t v; words >> v;) entries[key].push_back(v);
    }
    auto get = [&](const std::string& key, size_t count) -> const std::vector<int64_t>& {
      auto it = entries.find(key);
      if (it == entries.end() || it->second.size() != count) fail("ids file: bad or missing `" + key + "'");
      return it->second;
    };
    int64_t blocks = 0, decisions = 0;
    for (auto& fi : functions) blocks += fi.nb, decisions += fi.nd;
    if (get("module", 1)[0] != module || get("functions", 1)[0] != nf || get("blocks", 1)[0] != blocks ||
        get("decisions", 1)[0] != decisions || get("attributes", 1)[0] != totals.attributes)
      fail("ids file: totals differ from the graph's");
    // function picks the function whose ids the pair entries are checked against.
    int64_t f = get("function", 1)[0];
    if (f < 0 || f >= nf) fail("ids file: no function " + std::to_string(f));
    const FunctionInfo& fi = functions[size_t(f)];
    // block_pair must name two blocks of that function, and the two may be the same block.
    for (int64_t b : get("block_pair", 2))
      if (b < 0 || b >= fi.nb) fail("ids file: block_pair names no block");
    // block_decision_pair is required exactly when the function has decisions. Its second id must
    // be a decision node, from nb to nb + nd - 1.
    if (fi.nd > 0) {
      auto& bd = get("block_decision_pair", 2);
      if (bd[0] < 0 || bd[0] >= fi.nb || bd[1] < fi.nb || bd[1] >= fi.nb + fi.nd)
        fail("ids file: block_decision_pair names no block and decision");
    } else if (entries.count("block_decision_pair")) {
      fail("ids file: block_decision_pair for a function without decisions");
    }
  }

  std::printf("ok: %lld functions, %lld attributes, %lld covered, %lld blocks and %lld decisions ignored\n",
              static_cast<long long>(nf), static_cast<long long>(totals.attributes),
              static_cast<long long>(totals.covered), static_cast<long long>(totals.ignored_blocks),
              static_cast<long long>(totals.ignored_decisions));
  return 0;
}
