// Helpers of the coverage importer tests: paths of the programs compiled and
// run during the build, a builder of notes and data files in either byte
// order, and a reader of the two text forms independent of the writer; a
// fresh directory per test and a runner of commands that captures status and
// output come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "GcovMapping.h"
#include "GcovReader.h"
#include "GcovText.h"
#include "tests/support/Files.h"
#include "tests/support/Shell.h"

namespace gcov {
inline void PrintTo(const SourceLine& l, std::ostream* os) { *os << "{file " << l.file << ", line " << l.line << "}"; }
}  // namespace gcov

namespace gcov_test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using files::read_text;
using shell::run;
using shell::RunResult;

// The compilers whose files the tests read (those installed), GCC 12 first.
inline std::vector<std::string> compilers() {
  std::vector<std::string> list;
  std::string all = GCOV_COMPILERS;
  for (size_t start = 0; start <= all.size();) {
    size_t comma = std::min(all.find(',', start), all.size());
    if (comma > start) list.push_back(all.substr(start, comma - start));
    start = comma + 1;
  }
  return list;
}

// Base path (without extension) of an object of a program built and run by
// the test build: programs/COMPILER/PROGRAM/OBJECT (OBJECT is the program's
// name for programs of one source file).
inline std::string object(const std::string& compiler, const std::string& name, const std::string& object) {
  return std::string(GCOV_PROGRAMS_DIR) + "/" + compiler + "/" + name + "/" + object;
}
inline std::string program(const std::string& compiler, const std::string& name) {
  return object(compiler, name, name);
}
// The same, as GCC 12 built it.
inline std::string program(const std::string& name) { return program("gcc-12", name); }

inline std::string source(const std::string& name) { return std::string(GCOV_SOURCES_DIR) + "/" + name; }

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The 1-based line of `file` that holds the comment marker "@name" (followed
// by a blank or the line's end); 0 when there is none.
inline int32_t marker_line(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line, marker = "@" + name;
  for (int32_t number = 1; std::getline(in, line); ++number) {
    size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    size_t after = at + marker.size();
    if (after == line.size() || line[after] == ' ') return number;
  }
  return 0;
}

// A fresh directory for the running test.
inline fs::path work_dir() { return files::fresh_test_dir(GCOV_WORK_DIR); }

// Text joined from pieces (strings, C strings, numbers through std::to_string).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string text;
  ((text += parts), ...);
  return text;
}

// ---------------------------------------------------------------------------
// Notes and data files made by hand.

// A file's words and records in one of the layouts read (GcovReader.h):
// lengths and string lengths in bytes (GCC 12) or 4-byte words (the others).
class FileBuilder {
 public:
  FileBuilder(bool big_endian, gcov::Layout layout) : big_(big_endian), layout_(layout) {}

  void word(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(big_ ? v >> (24 - 8 * i) : v >> (8 * i)));
  }
  // GCC 12: the length with the NUL, then the bytes; the others: the length in
  // words, then the text padded with NULs (at least one). The empty string is
  // a 0 length alone.
  void string(const std::string& s) {
    if (s.empty()) {
      word(0);
      return;
    }
    size_t padded = layout_ == gcov::Layout::Gcc12 ? s.size() + 1 : (s.size() / 4 + 1) * 4;
    word(uint32_t(layout_ == gcov::Layout::Gcc12 ? padded : padded / 4));
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.resize(bytes.size() + padded - s.size(), 0);
  }
  size_t begin_record(uint32_t tag) {
    word(tag);
    word(0);
    return bytes.size();
  }
  void end_record(size_t payload_start) {
    size_t size = bytes.size() - payload_start;
    uint32_t length = uint32_t(layout_ == gcov::Layout::Gcc12 ? size : size / 4);
    size_t at = payload_start - 4;
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<unsigned char>(big_ ? length >> (24 - 8 * i) : length >> (8 * i));
  }
  gcov::Layout layout() const { return layout_; }

  std::vector<unsigned char> bytes;

 private:
  bool big_;
  gcov::Layout layout_;
};

struct SynthArc {
  uint32_t source, target, flags;
};

// One block's line list: line numbers, and file names where the file changes.
struct SynthLines {
  uint32_t block;
  std::vector<std::variant<uint32_t, std::string>> items;
};

struct SynthFunction {
  uint32_t ident = 1;
  uint32_t lineno_checksum = 0x11, cfg_checksum = 0x22;
  std::string name = "f";
  std::string file = "f.c";
  uint32_t start_line = 10, start_column = 1, end_line = 20, end_column = 1;  // Clang: the start line only
  uint32_t num_blocks = 3;
  std::vector<SynthArc> arcs;  // one ARCS record per run of arcs with the same source
  std::vector<SynthLines> lines;
};

inline constexpr uint32_t Version = 0x4232322a;       // 'B22*', GCC 12.2
inline constexpr uint32_t VersionGcc11 = 0x4231332a;  // 'B13*', GCC 11.3
inline constexpr uint32_t VersionClang = 0x3430382a;  // '408*'

inline gcov::Layout layout_of(uint32_t version) {
  gcov::Layout layout = gcov::Layout::Gcc12;
  gcov::layout_of_version(version, layout);
  return layout;
}

inline std::vector<unsigned char> make_notes(const std::vector<SynthFunction>& functions, bool big_endian = false,
                                             uint32_t stamp = 0x1234, uint32_t version = Version) {
  FileBuilder b(big_endian, layout_of(version));
  const bool clang = b.layout() == gcov::Layout::Clang;
  b.word(gcov::NotesMagic);
  b.word(version);
  b.word(stamp);
  if (b.layout() == gcov::Layout::Gcc12) b.word(0);
  if (!clang) {
    b.string("/tmp");
    b.word(1);
  }
  for (const SynthFunction& f : functions) {
    size_t r = b.begin_record(gcov::TagFunction);
    b.word(f.ident);
    b.word(f.lineno_checksum);
    b.word(f.cfg_checksum);
    b.string(f.name);
    if (clang) {
      b.string(f.file);
      b.word(f.start_line);
    } else {
      b.word(0);
      b.string(f.file);
      b.word(f.start_line);
      b.word(f.start_column);
      b.word(f.end_line);
      b.word(f.end_column);
    }
    b.end_record(r);
    r = b.begin_record(gcov::TagBlocks);
    if (clang) {
      for (uint32_t i = 0; i < f.num_blocks; ++i) b.word(0);
    } else {
      b.word(f.num_blocks);
    }
    b.end_record(r);
    for (size_t i = 0; i < f.arcs.size();) {
      r = b.begin_record(gcov::TagArcs);
      b.word(f.arcs[i].source);
      size_t j = i;
      for (; j < f.arcs.size() && f.arcs[j].source == f.arcs[i].source; ++j) {
        b.word(f.arcs[j].target);
        b.word(f.arcs[j].flags);
      }
      b.end_record(r);
      i = j;
    }
    for (const SynthLines& l : f.lines) {
      r = b.begin_record(gcov::TagLines);
      b.word(l.block);
      for (const auto& item : l.items) {
        if (const uint32_t* line = std::get_if<uint32_t>(&item)) {
          b.word(*line);
        } else {
          b.word(0);
          b.string(std::get<std::string>(item));
        }
      }
      b.word(0);
      b.string("");
      b.end_record(r);
    }
  }
  if (clang) {  // the zero record
    b.word(0);
    b.word(0);
  }
  return b.bytes;
}

// counts[i]: the counters of functions[i] (its arcs not on the tree), or
// nullopt for all zero (GCC's negative-length form; zeros written out for Clang).
inline std::vector<unsigned char> make_data(const std::vector<SynthFunction>& functions,
                                            const std::vector<std::optional<std::vector<uint64_t>>>& counts,
                                            bool big_endian = false, uint32_t stamp = 0x1234,
                                            uint32_t version = Version) {
  FileBuilder b(big_endian, layout_of(version));
  const bool clang = b.layout() == gcov::Layout::Clang;
  b.word(gcov::DataMagic);
  b.word(version);
  b.word(stamp);
  if (b.layout() == gcov::Layout::Gcc12) b.word(0xabcd);
  size_t r = 0;
  if (!clang) {
    r = b.begin_record(gcov::TagObjectSummary);
    b.word(1);
    b.word(1);
    b.end_record(r);
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    const SynthFunction& f = functions[i];
    r = b.begin_record(gcov::TagFunction);
    b.word(f.ident);
    b.word(f.lineno_checksum);
    b.word(f.cfg_checksum);
    b.end_record(r);
    size_t n = 0;
    for (const SynthArc& a : f.arcs) n += (a.flags & gcov::ArcOnTree) == 0;
    if (counts[i] || clang) {
      r = b.begin_record(gcov::TagArcCounts);
      std::vector<uint64_t> values = counts[i] ? *counts[i] : std::vector<uint64_t>(n, 0);
      for (uint64_t c : values) {
        b.word(uint32_t(c));
        b.word(uint32_t(c >> 32));
      }
      b.end_record(r);
    } else {
      b.word(gcov::TagArcCounts);
      b.word(uint32_t(-int32_t(b.layout() == gcov::Layout::Gcc12 ? 8 * n : 2 * n)));
    }
  }
  if (clang) {
    r = b.begin_record(gcov::TagProgramSummary);
    b.word(0);
    b.word(0);
    b.word(1);
    b.end_record(r);
    b.word(0);
  }
  b.word(0);
  return b.bytes;
}

// ---------------------------------------------------------------------------
// The two text forms read back, as the tool reads them: whitespace-separated
// integers and words.

struct TextDecision {
  int32_t source = 0, target = 0, ignored = 0;
  std::array<int32_t, 4> position{};
  std::string label;
};

struct TextFunction {
  std::string name;
  std::array<int32_t, 4> position{};
  int32_t num_blocks = 0;
  std::vector<std::array<int32_t, 4>> blocks;
  std::vector<TextDecision> decisions;
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<int32_t> ignored;
};

struct TextGraph {
  int32_t module_id = 0, positions = 0;
  std::vector<TextFunction> functions;
};

struct TextCoverage {
  int32_t module_id = 0;
  std::vector<std::pair<std::vector<int64_t>, std::vector<int64_t>>> functions;  // block values, decision values
};

// Reads one module; fails (with a message) on a missing value or anything left over.
inline ::testing::AssertionResult parse_graph(const std::string& text, TextGraph& g) {
  std::istringstream in(text);
  int32_t nf = 0;
  if (!(in >> g.module_id >> nf >> g.positions)) return ::testing::AssertionFailure() << "bad module header";
  for (int32_t i = 0; i < nf; ++i) {
    TextFunction f;
    int32_t nd = 0, ne = 0, ni = 0;
    if (!(in >> f.name)) return ::testing::AssertionFailure() << "function " << i << ": no name";
    for (int32_t& p : f.position) in >> p;
    in >> f.num_blocks >> nd >> ne;
    f.blocks.resize(size_t(std::max(f.num_blocks, 0)));
    for (auto& b : f.blocks)
      for (int32_t& p : b) in >> p;
    f.decisions.resize(size_t(std::max(nd, 0)));
    for (auto& d : f.decisions) {
      in >> d.source >> d.target >> d.ignored;
      for (int32_t& p : d.position) in >> p;
      in >> d.label;
    }
    f.edges.resize(size_t(std::max(ne, 0)));
    for (auto& e : f.edges) in >> e.first >> e.second;
    in >> ni;
    f.ignored.resize(size_t(std::max(ni, 0)));
    for (int32_t& b : f.ignored) in >> b;
    if (!in) return ::testing::AssertionFailure() << "function " << i << " (" << f.name << ") is cut short";
    g.functions.push_back(std::move(f));
  }
  std::string rest;
  if (in >> rest) return ::testing::AssertionFailure() << "text after the module: " << rest;
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult parse_coverage(const std::string& text, TextCoverage& c) {
  std::istringstream in(text);
  int32_t nf = 0;
  if (!(in >> c.module_id >> nf)) return ::testing::AssertionFailure() << "bad coverage header";
  for (int32_t i = 0; i < nf; ++i) {
    int32_t nb = 0, nd = 0;
    in >> nb >> nd;
    std::vector<int64_t> blocks(size_t(std::max(nb, 0))), decisions(size_t(std::max(nd, 0)));
    for (auto& v : blocks) in >> v;
    for (auto& v : decisions) in >> v;
    if (!in) return ::testing::AssertionFailure() << "coverage function " << i << " is cut short";
    c.functions.emplace_back(std::move(blocks), std::move(decisions));
  }
  std::string rest;
  if (in >> rest) return ::testing::AssertionFailure() << "text after the coverage: " << rest;
  return ::testing::AssertionSuccess();
}

// True when every block is reachable from block 0 and reaches block 1, along
// decisions and edges.
inline ::testing::AssertionResult on_entry_exit_paths(const TextFunction& f) {
  size_t n = f.blocks.size();
  std::vector<std::vector<int32_t>> succ(n), pred(n);
  auto add = [&](int32_t s, int32_t t) {
    succ[size_t(s)].push_back(t);
    pred[size_t(t)].push_back(s);
  };
  for (const auto& d : f.decisions) add(d.source, d.target);
  for (const auto& e : f.edges) add(e.first, e.second);
  auto reach = [&](const std::vector<std::vector<int32_t>>& adj, int32_t from) {
    std::vector<char> seen(n, 0);
    std::vector<int32_t> stack{from};
    seen[size_t(from)] = 1;
    while (!stack.empty()) {
      int32_t v = stack.back();
      stack.pop_back();
      for (int32_t w : adj[size_t(v)])
        if (!seen[size_t(w)]) seen[size_t(w)] = 1, stack.push_back(w);
    }
    return seen;
  };
  auto from_entry = reach(succ, 0), to_exit = reach(pred, 1);
  for (size_t b = 0; b < n; ++b)
    if (!from_entry[b] || !to_exit[b])
      return ::testing::AssertionFailure() << f.name << ": block " << b << (from_entry[b] ? "" : " is not reached")
                                           << (to_exit[b] ? "" : " does not reach the exit");
  if (!pred[0].empty()) return ::testing::AssertionFailure() << f.name << ": the entry has a predecessor";
  if (!succ[1].empty()) return ::testing::AssertionFailure() << f.name << ": the exit has a successor";
  return ::testing::AssertionSuccess();
}

}  // namespace gcov_test
