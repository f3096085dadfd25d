// sbweigh-gen: writes one module's graph info and a matching coverage info file of a
// chosen shape and size, for timing the tool on large inputs.
//
//   sbweigh-gen SHAPE SIZE [--seed N] [--positions] [--module ID]
//               --graph OUT.graph --coverage OUT.cov [--ids OUT.ids]
//
// Every function it writes has block 0 as its only block without predecessors, exactly
// one node without successors (the exit, which is the block with the highest id), and
// every block and decision on a path from block 0 to the exit, so no flow graph repair
// is ever needed. See bench/README.md for the shapes and the coverage model.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sbweigh-gen: %s\n", message.c_str());
  std::exit(1);
}

// splitmix64: small, fast and the same on every platform and standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0.
  uint64_t below(uint64_t n) { return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64); }
  // True with probability percent / 100.
  bool percent(unsigned p) { return below(100) < p; }

 private:
  uint64_t state_;
};

// Buffered writer of integers and words; never holds more than its buffer.
class Writer {
 public:
  explicit Writer(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")), buf_(1 << 20) {
    if (!file_) fail("cannot open `" + path + "' for writing");
  }
  ~Writer() { close(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void num(int64_t v) {
    reserve(24);
    used_ = static_cast<size_t>(std::to_chars(buf_.data() + used_, buf_.data() + buf_.size(), v).ptr - buf_.data());
  }
  void ch(char c) {
    reserve(1);
    buf_[used_++] = c;
  }
  void word(std::string_view w) {
    reserve(w.size());
    std::memcpy(buf_.data() + used_, w.data(), w.size());
    used_ += w.size();
  }
  // The values separated by single blanks.
  template <typename... T>
  void nums(T... values) {
    bool first = true;
    ((first ? (void)(first = false) : ch(' '), num(values)), ...);
  }
  // The same, then a newline.
  template <typename... T>
  void line(T... values) {
    nums(values...);
    ch('\n');
  }
  void close() {
    if (!file_) return;
    flush();
    if (std::fclose(file_) != 0) fail("cannot write `" + path_ + "'");
    file_ = nullptr;
  }

 private:
  void reserve(size_t n) {
    if (buf_.size() - used_ < n) flush();
    if (buf_.size() < n) buf_.resize(n);
  }
  void flush() {
    if (used_ && std::fwrite(buf_.data(), 1, used_, file_) != used_) fail("cannot write `" + path_ + "'");
    used_ = 0;
  }
  std::string path_;
  FILE* file_;
  std::vector<char> buf_;
  size_t used_ = 0;
};

enum Label : uint8_t { kTrue, kFalse, kCase, kBack, kLeave };

// Placeholder target of an early return; replaced by the exit block once it exists.
constexpr int32_t kToExit = -1;

// One generated function: blocks 0..num_blocks-1, decisions num_blocks.. in creation order.
struct Function {
  int32_t num_blocks = 0;
  std::vector<int32_t> block_line;  // source line of each block (positions)
  std::vector<int32_t> block_depth;
  std::vector<int32_t> dec_src, dec_dst, dec_aux;
  std::vector<uint8_t> dec_label;
  std::vector<int32_t> edge_src, edge_dst;
  int32_t first_line = 1, next_line = 1;
  int32_t exit = -1;

  // Suggested query ids: the first and the last block at the greatest nesting depth.
  int32_t deep_depth = -1, deep_first = -1, deep_last = -1;

  void reset(int32_t line) {
    num_blocks = 0;
    block_line.clear();
    block_depth.clear();
    dec_src.clear(), dec_dst.clear(), dec_aux.clear(), dec_label.clear();
    edge_src.clear(), edge_dst.clear();
    first_line = next_line = line;
    exit = -1;
    deep_depth = deep_first = deep_last = -1;
  }
  int64_t attributes() const { return int64_t(num_blocks) + int64_t(dec_src.size()); }
  int32_t num_decisions() const { return static_cast<int32_t>(dec_src.size()); }

  int32_t block(int32_t depth) {
    if (num_blocks == std::numeric_limits<int32_t>::max()) fail("too many blocks");
    int32_t b = num_blocks++;
    block_line.push_back(next_line++);
    block_depth.push_back(depth);
    if (depth > deep_depth) {
      deep_depth = depth;
      deep_first = b;
    }
    if (depth == deep_depth) deep_last = b;
    return b;
  }
  void edge(int32_t from, int32_t to) {
    edge_src.push_back(from);
    edge_dst.push_back(to);
  }
  void decision(int32_t from, int32_t to, Label label, int32_t aux = 0) {
    dec_src.push_back(from);
    dec_dst.push_back(to);
    dec_label.push_back(label);
    dec_aux.push_back(aux);
  }
  // Creates the exit block after every other block (so it has the highest id), joins
  // `last` to it and points the early returns at it.
  void finish(int32_t last) {
    exit = block(0);
    edge(last, exit);
    for (auto& t : edge_dst)
      if (t == kToExit) t = exit;
  }
};

// Structured code: sequences, if/else, while and do-while loops, small switches and early
// returns, nested up to max_depth. The recursion is bounded by max_depth, not by the size.
//
// Invariants that make every function well formed:
// - every block gets exactly one terminator: one plain edge, or two or more decisions;
// - every new block is entered from a block that is already reachable;
// - an early return only ends the then-part of an if or a case that is not the last one,
//   so the code after the if or switch is always reached through the other branch;
// - every loop has a decision that leaves it, so every block reaches the exit.
class StructuredBuilder {
 public:
  StructuredBuilder(Function& f, Rng& rng, int64_t target, int max_depth)
      : f_(f), rng_(rng), target_(target), max_depth_(max_depth) {}

  void build() {
    int32_t cur = f_.block(0);
    // Leave room for the exit block.
    while (f_.attributes() + 1 < target_) cur = statement(cur, 0);
    f_.finish(cur);
  }

 private:
  bool room() const { return f_.attributes() + 1 < target_; }

  // Emits up to `count` statements into the open block `cur`; returns the block control
  // falls out of, or kToExit if the sequence ended in a return.
  int32_t sequence(int32_t cur, int depth, uint64_t count, bool may_return) {
    for (uint64_t i = 0; i < count && room(); ++i) cur = statement(cur, depth);
    if (may_return && rng_.percent(25)) {
      f_.edge(cur, kToExit);
      return kToExit;
    }
    return cur;
  }
  uint64_t some() { return 1 + rng_.below(4); }

  int32_t statement(int32_t cur, int depth) {
    unsigned kind = depth >= max_depth_ ? 0 : static_cast<unsigned>(rng_.below(100));
    if (kind < 30) {  // a call or a label: the block ends with a plain edge
      int32_t b = f_.block(depth);
      f_.edge(cur, b);
      return b;
    }
    if (kind < 50) {  // if (c) { ... }
      int32_t then = f_.block(depth + 1);
      int32_t join = f_.block(depth);
      f_.decision(cur, then, kTrue);
      f_.decision(cur, join, kFalse);
      int32_t end = sequence(then, depth + 1, some(), true);
      if (end != kToExit) f_.edge(end, join);
      f_.block_line[join] = f_.next_line++;
      return join;
    }
    if (kind < 70) {  // if (c) { ... } else { ... }
      int32_t then = f_.block(depth + 1);
      int32_t other = f_.block(depth + 1);
      int32_t join = f_.block(depth);
      f_.decision(cur, then, kTrue);
      f_.decision(cur, other, kFalse);
      int32_t end = sequence(then, depth + 1, some(), true);
      if (end != kToExit) f_.edge(end, join);
      f_.block_line[other] = f_.next_line++;
      f_.edge(sequence(other, depth + 1, some(), false), join);
      f_.block_line[join] = f_.next_line++;
      return join;
    }
    if (kind < 80) {  // while (c) { ... }
      int32_t head = f_.block(depth);
      int32_t body = f_.block(depth + 1);
      int32_t after = f_.block(depth);
      f_.edge(cur, head);
      f_.decision(head, body, kTrue);
      f_.decision(head, after, kFalse);
      f_.edge(sequence(body, depth + 1, some(), false), head);
      f_.block_line[after] = f_.next_line++;
      return after;
    }
    if (kind < 90) {  // do { ... } while (c): the back edge is a decision
      int32_t body = f_.block(depth + 1);
      f_.edge(cur, body);
      int32_t latch = sequence(body, depth + 1, some(), false);
      int32_t after = f_.block(depth);
      f_.decision(latch, body, kBack);
      f_.decision(latch, after, kLeave);
      return after;
    }
    // switch (c) { case 0: ... default: ... }, every case breaking to the join
    int32_t cases = 3 + static_cast<int32_t>(rng_.below(6));
    int32_t first = f_.num_blocks;
    for (int32_t i = 0; i < cases; ++i) f_.decision(cur, f_.block(depth + 1), kCase, i);
    int32_t join = f_.block(depth);
    for (int32_t i = 0; i < cases; ++i) {
      f_.block_line[first + i] = f_.next_line++;
      int32_t end = sequence(first + i, depth + 1, 1 + rng_.below(2), i + 1 < cases);
      if (end != kToExit) f_.edge(end, join);
    }
    f_.block_line[join] = f_.next_line++;
    return join;
  }

  Function& f_;
  Rng& rng_;
  int64_t target_;
  int max_depth_;
};

void build_line(Function& f, int64_t size) {
  int32_t prev = f.block(0);
  for (int64_t i = 1; i < size; ++i) {
    int32_t b = f.block(0);
    f.edge(prev, b);
    prev = b;
  }
  f.exit = prev;
  f.deep_first = static_cast<int32_t>(size / 4);
  f.deep_last = static_cast<int32_t>(size * 3 / 4);
}

// Block 0 switches over `size` cases, blocks 1..size; every case joins at the exit.
void build_switch(Function& f, int64_t size) {
  f.block(0);
  for (int64_t i = 0; i < size; ++i) f.decision(0, f.block(1), kCase, static_cast<int32_t>(i));
  f.exit = f.block(0);
  for (int64_t i = 1; i <= size; ++i) f.edge(static_cast<int32_t>(i), f.exit);
  f.deep_first = static_cast<int32_t>(size / 2 + 1);
  f.deep_last = f.deep_first + (size > 1 ? 1 : 0);
}

// An early-return chain of `size` levels: block i branches to block i+1 and to the
// exit, block size, so that every level dominates the next (3 size + 1 attributes).
void build_chain(Function& f, int64_t size) {
  for (int64_t i = 0; i <= size; ++i) f.block(0);
  f.exit = static_cast<int32_t>(size);
  for (int32_t i = 0; i < f.exit; ++i) {
    f.decision(i, i + 1, kTrue);
    f.decision(i, f.exit, kLeave);
  }
  f.deep_first = static_cast<int32_t>(size / 4);
  f.deep_last = static_cast<int32_t>(size * 3 / 4);
}

// `size` ifs nested inside each other. Conditions are blocks 0..size-1, the innermost
// body is block size, and the join after level i is block 2*size-i, so the join of the
// outermost if, 2*size, is the exit. Level i: then-decision to the next condition (or
// the body), else-decision to its own join; each join falls through to the next outer one.
void build_nested(Function& f, int64_t size) {
  int32_t n = static_cast<int32_t>(size);
  for (int32_t i = 0; i < n; ++i) f.block(i);
  int32_t body = f.block(n);
  for (int32_t i = 0; i < n; ++i) f.block(n - 1 - i);  // joins: block n+1+k is the join of level n-1-k
  auto join = [n](int32_t level) { return 2 * n - level; };
  for (int32_t i = 0; i < n; ++i) {
    f.decision(i, i + 1 < n ? i + 1 : body, kTrue);
    f.decision(i, join(i), kFalse);
  }
  f.edge(body, join(n - 1));
  for (int32_t i = n - 1; i > 0; --i) f.edge(join(i), join(i - 1));
  f.exit = join(0);
  f.deep_first = body;
  f.deep_last = n / 2;
}

struct Options {
  std::string shape;
  int64_t size = 0;
  uint64_t seed = 1;
  bool positions = false;
  int64_t module = 1;
  std::string graph, coverage, ids;
};

const char* const kUsage =
    "usage: sbweigh-gen line|chain|structured|switch|nested|functions SIZE [--seed N] [--positions] "
    "[--module ID] --graph OUT.graph --coverage OUT.cov [--ids OUT.ids]";

int64_t parse_int(const char* text, const char* what) {
  int64_t v = 0;
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end) fail(std::string("bad ") + what + " `" + text + "'");
  return v;
}

Options parse(int argc, char** argv) {
  Options o;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) fail(std::string(a) + " expects " + what);
      return argv[++i];
    };
    if (a == "--seed")
      o.seed = static_cast<uint64_t>(parse_int(value("a number"), "seed"));
    else if (a == "--positions")
      o.positions = true;
    else if (a == "--module")
      o.module = parse_int(value("a module id"), "module id");
    else if (a == "--graph")
      o.graph = value("a file name");
    else if (a == "--coverage")
      o.coverage = value("a file name");
    else if (a == "--ids")
      o.ids = value("a file name");
    else if (a == "--help" || a == "-h") {
      std::printf("%s\n", kUsage);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-')
      fail("unknown option `" + std::string(a) + "'\n" + kUsage);
    else
      positional.push_back(argv[i]);
  }
  if (positional.size() != 2) fail(std::string("expects a shape and a size\n") + kUsage);
  o.shape = positional[0];
  if (o.shape != "line" && o.shape != "chain" && o.shape != "structured" && o.shape != "switch" &&
      o.shape != "nested" && o.shape != "functions")
    fail("unknown shape `" + o.shape + "'");
  o.size = parse_int(positional[1], "size");
  if (o.size < 1) fail("size must be at least 1");
  // Every id of a function must fit a signed 32-bit integer.
  int64_t limit = o.shape == "nested" || o.shape == "switch" || o.shape == "chain" ? 500000000 : 2000000000;
  if (o.size > limit) fail("size too large");
  if (o.module < 0 || o.module > std::numeric_limits<int32_t>::max()) fail("module id out of range");
  if (o.graph.empty() || o.coverage.empty()) fail(std::string("needs --graph and --coverage\n") + kUsage);
  return o;
}

const char* label_text(Label l) {
  switch (l) {
    case kTrue:
      return "true";
    case kFalse:
      return "false";
    case kCase:
      return "case_";
    case kBack:
      return "loop";
    case kLeave:
      return "leave";
  }
  return "?";
}

// One function record of the graph info. A small fraction of blocks and decisions is
// marked ignored.
void write_graph_function(Writer& w, const Function& f, int32_t id, const Options& o, Rng& rng,
                          std::vector<int32_t>& ignored) {
  if (o.positions) {
    w.word("f");
    w.num(id);
    w.ch('_');
    w.word(o.shape);
    w.ch(' ');
    w.line(f.first_line, 1, f.next_line, 2);
  }
  w.line(f.num_blocks, f.num_decisions(), static_cast<int64_t>(f.edge_src.size()));
  if (o.positions)
    for (int32_t b = 0; b < f.num_blocks; ++b) w.line(f.block_line[b], 5, f.block_line[b], 40);
  for (int32_t d = 0; d < f.num_decisions(); ++d) {
    w.num(f.dec_src[d]);
    w.ch(' ');
    w.num(f.dec_dst[d]);
    w.ch(' ');
    w.num(rng.percent(1) ? 1 : 0);
    if (o.positions) {
      int32_t l = f.block_line[f.dec_src[d]];
      w.ch(' ');
      w.nums(l, 9, l, 30 + d % 7);
      w.ch(' ');
      Label label = static_cast<Label>(f.dec_label[d]);
      w.word(label_text(label));
      if (label == kCase) w.num(f.dec_aux[d]);
    }
    w.ch('\n');
  }
  for (size_t e = 0; e < f.edge_src.size(); ++e) w.line(f.edge_src[e], f.edge_dst[e]);
  ignored.clear();
  for (int32_t b = 0; b < f.num_blocks; ++b)
    if (rng.percent(1)) ignored.push_back(b);
  w.line(static_cast<int64_t>(ignored.size()));
  for (size_t i = 0; i < ignored.size(); ++i) {
    w.num(ignored[i]);
    w.ch(i + 1 == ignored.size() || i % 16 == 15 ? '\n' : ' ');
  }
}

// Coverage of one function: the union of some executions. Each execution takes a random
// successor at every block (a plain edge or one of its decisions, uniformly) and ends at
// the exit or after a random number of steps (a test that stops early). `entry_runs`
// executions start at block 0 and may run as many steps as the function has attributes.
// In a large function they seldom get far past the first early returns, so shorter
// executions (up to twice the square root of the attribute count steps) then start at
// random blocks or decisions, as if entered from code that is not modelled, until `percent` of the
// attributes are covered (or the steps taken reach ten times the attribute count). Every
// covered attribute is thus on a covered path from block 0 or from the start of such an
// execution. The values written are visit counts (0: not covered).
struct Walker {
  std::vector<int32_t> offset, succ;  // per block: its plain edges (~target) and decisions (index)
  std::vector<uint32_t> block_visits, dec_visits;

  void run(const Function& f, Rng& rng, int entry_runs, unsigned percent) {
    int32_t nb = f.num_blocks, nd = f.num_decisions();
    offset.assign(size_t(nb) + 1, 0);
    for (int32_t s : f.edge_src) ++offset[size_t(s) + 1];
    for (int32_t s : f.dec_src) ++offset[size_t(s) + 1];
    for (int32_t b = 0; b < nb; ++b) offset[size_t(b) + 1] += offset[b];
    succ.resize(size_t(offset[nb]));
    std::vector<int32_t> fill(offset.begin(), offset.end() - 1);
    for (size_t e = 0; e < f.edge_src.size(); ++e) succ[size_t(fill[f.edge_src[e]]++)] = ~f.edge_dst[e];
    for (int32_t d = 0; d < nd; ++d) succ[size_t(fill[f.dec_src[d]]++)] = d;
    block_visits.assign(size_t(nb), 0);
    dec_visits.assign(size_t(nd), 0);
    covered_ = steps_ = 0;
    uint64_t attributes = uint64_t(f.attributes());
    for (int r = 0; r < entry_runs; ++r) walk(f, 0, 1 + rng.below(attributes), rng);
    if (entry_runs == 0) return;
    uint64_t inner_max = 2 * static_cast<uint64_t>(std::sqrt(double(attributes))) + 1;
    while (covered_ * 100 < attributes * percent && steps_ < 10 * attributes) {
      int64_t start = static_cast<int64_t>(rng.below(attributes));
      if (start >= nb) {  // a decision: taken, then on from its target
        visit(dec_visits[size_t(start - nb)], covered_);
        start = f.dec_dst[size_t(start - nb)];
      }
      walk(f, static_cast<int32_t>(start), 1 + rng.below(inner_max), rng);
    }
  }

 private:
  static void visit(uint32_t& count, uint64_t& covered) {
    if (count == 0) ++covered;
    if (count < UINT32_MAX) ++count;
  }
  void walk(const Function& f, int32_t b, uint64_t budget, Rng& rng) {
    for (uint64_t step = 0;; ++step) {
      ++steps_;
      visit(block_visits[size_t(b)], covered_);
      if (b == f.exit || step >= budget) return;
      int32_t lo = offset[size_t(b)], n = offset[size_t(b) + 1] - lo;
      int32_t s = succ[size_t(lo) + rng.below(uint64_t(n))];
      if (s < 0) {
        b = ~s;
      } else {
        visit(dec_visits[size_t(s)], covered_);
        b = f.dec_dst[size_t(s)];
      }
    }
  }
  uint64_t covered_ = 0, steps_ = 0;
};

void write_coverage_function(Writer& w, const Walker& walk) {
  w.line(static_cast<int64_t>(walk.block_visits.size()), static_cast<int64_t>(walk.dec_visits.size()));
  auto values = [&w](const std::vector<uint32_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) {
      w.num(v[i]);
      w.ch(i + 1 == v.size() || i % 20 == 19 ? '\n' : ' ');
    }
  };
  values(walk.block_visits);
  values(walk.dec_visits);
}

struct Suggestion {
  int32_t function = 0, block1 = 0, block2 = 0, block = 0, decision = -1;
};

Suggestion suggest(const Function& f, int32_t id) {
  Suggestion s;
  s.function = id;
  s.block1 = f.deep_first >= 0 ? f.deep_first : 0;
  s.block2 = f.deep_last >= 0 && f.deep_last != s.block1 ? f.deep_last : f.num_blocks / 2;
  s.block = s.block1;
  // The sibling of the branch that enters the deepest block (the other way out of the same
  // condition), so the pair spans two super blocks.
  int32_t nd = f.num_decisions(), d = 0;
  if (nd == 0) return s;
  while (d < nd && f.dec_dst[d] != s.block) ++d;
  if (d == nd)
    d = nd / 2;
  else if (d + 1 < nd && f.dec_src[d + 1] == f.dec_src[d])
    ++d;
  else if (d > 0 && f.dec_src[d - 1] == f.dec_src[d])
    --d;
  s.decision = f.num_blocks + d;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  bool many = o.shape == "functions";
  int64_t num_functions = many ? o.size : 1;

  Writer graph(o.graph), coverage(o.coverage);
  graph.line(o.module, num_functions, o.positions ? 1 : 0);
  coverage.line(o.module, num_functions);

  // Separate streams, so the shape does not change with the positions flag or the coverage.
  Rng shape_rng(o.seed * 0x2545f4914f6cdd1dULL + 1), mark_rng(o.seed ^ 0x5851f42d4c957f2dULL),
      run_rng(o.seed + 0x14057b7ef767814fULL);
  Function f;
  Walker walk;
  std::vector<int32_t> ignored;
  Suggestion suggestion;
  int64_t blocks = 0, decisions = 0;
  int32_t line = 1;
  int32_t chosen = static_cast<int32_t>(num_functions / 2);

  for (int32_t id = 0; id < num_functions; ++id) {
    f.reset(line);
    if (o.shape == "line")
      build_line(f, o.size);
    else if (o.shape == "chain")
      build_chain(f, o.size);
    else if (o.shape == "switch")
      build_switch(f, o.size);
    else if (o.shape == "nested")
      build_nested(f, o.size);
    else
      StructuredBuilder(f, shape_rng, many ? 50 : o.size, many ? 3 : 6).build();
    // Three tests run each function; in a module of many, some functions are never called
    // and the others by one to three tests.
    int entry_runs = !many ? 3 : run_rng.percent(30) ? 0 : 1 + static_cast<int>(run_rng.below(3));
    unsigned percent = 40 + static_cast<unsigned>(run_rng.below(41));
    line = f.next_line + 2;
    if (id == chosen) suggestion = suggest(f, id);
    blocks += f.num_blocks;
    decisions += f.num_decisions();
    write_graph_function(graph, f, id, o, mark_rng, ignored);
    walk.run(f, run_rng, entry_runs, percent);
    write_coverage_function(coverage, walk);
  }
  graph.close();
  coverage.close();

  if (!o.ids.empty()) {
    Writer ids(o.ids);
    auto entry = [&ids](const char* key, auto... values) {
      ids.word(key);
      ids.ch(' ');
      ids.line(values...);
    };
    entry("module", o.module);
    entry("functions", num_functions);
    entry("blocks", blocks);
    entry("decisions", decisions);
    entry("attributes", blocks + decisions);
    entry("function", suggestion.function);
    entry("block_pair", suggestion.block1, suggestion.block2);
    if (suggestion.decision >= 0) entry("block_decision_pair", suggestion.block, suggestion.decision);
    ids.close();
  }
  return 0;
}
