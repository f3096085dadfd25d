// sbweigh-session: writes the standard input of an interactive sbweigh session, the
// way a front end drives the tool, for the benchmark script (bench/run).
//
//   sbweigh-session modules COUNT [--read-only] --out FILE
//       COUNT lines, each reading a small module inline (ids 1, 2, ...: an if-then-else
//       function) and asking -find_num_super_blocks; --read-only leaves the question out.
//   sbweigh-session pairs QUERIES --graph GRAPH --coverage COV --levels L [--seed N]
//                   [--read-only] --out FILE
//       one line reading GRAPH (an early-return chain of L levels from sbweigh-gen chain:
//       blocks 0..L, decisions L+1..3L), one reading its coverage, then QUERIES pair
//       queries on function 0 of module 1 at random levels, block pairs and block and
//       decision pairs by turns; --read-only writes the two reading lines only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sbweigh-session: %s\n", message.c_str());
  std::exit(1);
}

// splitmix64, as the input generator uses.
uint64_t next(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int64_t number(const char* text, const char* what) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < 0) fail(std::string("bad ") + what + " `" + text + "'");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: sbweigh-session modules COUNT ... | pairs QUERIES ... (see the source)");
  std::string_view mode = argv[1];
  int64_t count = number(argv[2], "count");
  std::string out, graph, coverage;
  int64_t levels = 0;
  uint64_t seed = 1;
  bool read_only = false;
  for (int i = 3; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) fail(std::string(a) + " expects a value");
      return argv[++i];
    };
    if (a == "--out")
      out = value();
    else if (a == "--graph")
      graph = value();
    else if (a == "--coverage")
      coverage = value();
    else if (a == "--levels")
      levels = number(value(), "level count");
    else if (a == "--seed")
      seed = static_cast<uint64_t>(number(value(), "seed"));
    else if (a == "--read-only")
      read_only = true;
    else
      fail("unknown option `" + std::string(a) + "'");
  }
  if (out.empty()) fail("needs --out FILE");
  FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) fail("cannot open `" + out + "' for writing");

  if (mode == "modules") {
    const char* ask = read_only ? "" : " -find_num_super_blocks";
    for (int64_t m = 1; m <= count; ++m) {
      // Module m: one function, blocks 0..3, decisions 4 (0 to 1) and 5 (0 to 2), joins 1 to 3 and 2 to 3.
      std::fprintf(file, "-read_module_graph_info -%s\n%lld 1 0\n4 2 2\n0 1 0\n0 2 0\n1 3\n2 3\n0\n", ask,
                   static_cast<long long>(m));
    }
  } else if (mode == "pairs") {
    if (graph.empty() || coverage.empty() || levels < 1) fail("pairs needs --graph, --coverage and --levels");
    std::fprintf(file, "-read_module_graph_info %s\n-read_module_coverage_info %s\n", graph.c_str(), coverage.c_str());
    for (int64_t q = 0; !read_only && q < count; ++q) {
      int64_t b1 = static_cast<int64_t>(next(seed) % static_cast<uint64_t>(levels));
      int64_t b2 = static_cast<int64_t>(next(seed) % static_cast<uint64_t>(levels));
      int64_t d = levels + 1 + static_cast<int64_t>(next(seed) % static_cast<uint64_t>(2 * levels));
      if (q % 2 == 0) {
        std::fprintf(file, "-find_block_pair_weight 1 0 %lld %lld\n", static_cast<long long>(b1),
                     static_cast<long long>(b2));
      } else {
        std::fprintf(file, "-find_block_decision_pair_weight 1 0 %lld %lld\n", static_cast<long long>(b1),
                     static_cast<long long>(d));
      }
    }
  } else {
    fail("unknown mode `" + std::string(mode) + "'");
  }
  if (std::fclose(file) != 0) fail("cannot write `" + out + "'");
  return 0;
}
