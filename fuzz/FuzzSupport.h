// What the libFuzzer harnesses share: the Tool's limits under fuzzing, the
// check of what a failure writes on the error stream (one report, no raw
// control byte), and a bound on the work an input may announce without data
// behind it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "weights/Status.h"
#include "weights/Tool.h"

namespace fuzz {

// Blocks plus decisions of one function. A function of this size is built as
// the tool would build it; above it the reader must refuse the count before
// allocating anything.
constexpr int64_t kAttributeLimit = 100000;

// Blocks read without positions are the one count with no data behind it: a
// few bytes per function announce up to kAttributeLimit blocks, and the tool
// builds them (that is its contract, not a fault). An input whose positive
// numbers up to kAttributeLimit add up to more than `budget` could announce
// that many blocks in total; such inputs are skipped so that the memory limit
// catches real growth only. Larger numbers are refused as counts by the tool
// itself, so they stay in play (as ids, values, out-of-range counts).
inline bool within_budget(std::string_view text, int64_t budget) {
  int64_t total = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c < '0' || c > '9') {
      ++i;
      continue;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (value <= kAttributeLimit) value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (value <= kAttributeLimit) total += value;
    if (total > budget) return false;
  }
  return true;
}

[[noreturn]] inline void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "harness check failed: %s\n----\n%s\n----\n", what, text.c_str());
  std::abort();
}

// Where `text` holds a control byte that printable() would have escaped
// (below 0x20, DEL, and the UTF-8 forms of U+0080..U+009F), newlines left
// alone when `newlines_allowed`; npos when it holds none. O(length).
inline size_t find_control(std::string_view text, bool newlines_allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n' && newlines_allowed) continue;
    if (c < 0x20 || c == 0x7f || (c == 0xc2 && next >= 0x80 && next <= 0x9f)) return i;
  }
  return std::string_view::npos;
}

// A message shown to a person: no raw control byte in it.
inline void check_shown(std::string_view message, const std::string& context) {
  if (find_control(message, false) != std::string_view::npos) fail("a message holds a raw control byte", context);
}

inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) fail("the error stream does not end with a newline", std::string(text));
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

inline bool is_usage(std::string_view line) { return line.rfind("Usage: sbweigh ", 0) == 0; }

// A failed operation's report: exactly one line "sbweigh: ..." (input
// errors), or the message and the usage line (argument errors), no raw
// control byte in either.
inline void check_report(const Status& status, const std::string& err) {
  std::vector<std::string_view> lines = lines_of(err);
  for (std::string_view line : lines) check_shown(line, err);
  if (status.kind() == Status::Kind::InputError) {
    if (lines.size() != 1 || lines[0].rfind("sbweigh: ", 0) != 0 || lines[0].size() <= 9) {
      fail("an input error is not one \"sbweigh: \" line", err);
    }
  } else if (status.kind() == Status::Kind::ArgumentError) {
    if (lines.size() != 2 || !is_usage(lines[1]) || lines[0].empty()) {
      fail("an argument error is not its message and the usage line", err);
    }
  } else {
    fail("a report of no error", err);
  }
}

// The error stream of a whole run with the given exit status: usage lines
// (from -help) and, when the run failed, its report at the end; no raw
// control byte in any of them.
inline void check_run(int status, const std::string& err) {
  std::vector<std::string_view> lines = lines_of(err);
  for (std::string_view line : lines) check_shown(line, err);
  size_t usage_lines = 0;
  while (usage_lines < lines.size() && is_usage(lines[usage_lines])) ++usage_lines;
  size_t rest = lines.size() - usage_lines;
  if (status == 0) {
    if (rest != 0) fail("a run that ended well wrote more than usage lines", err);
    return;
  }
  if (status != 1) fail("an exit status other than 0 and 1", err);
  if (rest == 1 && lines.back().rfind("sbweigh: ", 0) == 0 && lines.back().size() > 9) return;
  if (rest == 2 && is_usage(lines.back()) && !lines[usage_lines].empty() &&
      lines[usage_lines].rfind("sbweigh: ", 0) != 0) {
    return;
  }
  fail("a failed run did not end with one report", err);
}

// Runs `status`'s report through the Tool and checks it; clears the stream.
inline void report_and_check(Tool& tool, const Status& status, OutStream& err) {
  if (status.is_ok()) {
    if (!err.str().empty()) fail("an operation that succeeded wrote to the error stream", err.str());
    return;
  }
  tool.report(status);
  check_report(status, err.str());
  err.clear_buffer();
}

// The stored weights against their definition: after a weight dump, each
// super block's weight (computed from the two dominator trees) must equal the
// uncovered, not ignored members of the super block and its ancestors
// (walked in the super block dominator graph), and the pair weight of any of
// its members with itself. Checks at most `limit` super blocks in all, in
// functions of up to 2000 blocks and decisions.
inline void check_weights(Tool& tool, int limit) {
  tool.run_dump_super_blocks_weights();
  for (ListNode<Module>* pm = tool.registered_modules().head; pm != nullptr; pm = pm->next) {
    for (ListNode<Function>* pf = pm->item->functions.head; pf != nullptr; pf = pf->next) {
      Function* pFunction = pf->item;
      // Each check walks ancestors' members: large functions would make the
      // harness slow without reaching other code.
      if (pFunction->analysis().num_attributes() > 2000) continue;
      // The object model, made from the analysis, walked by the graph library.
      if (pFunction->super_block_table.size() == 0) pFunction->compute_super_blocks();
      for (SuperBlock* pSuperBlock : pFunction->super_block_table.items_in_order()) {
        if (limit-- <= 0) return;
        List<SuperBlock> ancestors;
        if (pFunction->super_block_dominator_graph.find_ancestor_items(pSuperBlock, ancestors) <= 0) {
          fail("a super block of the table has no ancestors", pFunction->where());
        }
        int32_t walked = pFunction->count_uncovered(ancestors);
        if (walked != pSuperBlock->weight) {
          fail("a stored weight differs from its ancestors' uncovered members",
               pFunction->where() + ", super block " + std::to_string(pSuperBlock->id) + ": stored " +
                   std::to_string(pSuperBlock->weight) + ", walked " + std::to_string(walked));
        }
        if (pSuperBlock->items.head == nullptr) continue;
        const Attribute* pMember = pSuperBlock->items.head->item;
        int32_t pair = -1;
        Status status = pFunction->find_pair_weight(pMember, pMember, pair);
        if (!status.is_ok() || pair != walked) {
          fail("a member's pair weight with itself differs from its super block's weight",
               pFunction->where() + ", super block " + std::to_string(pSuperBlock->id) + ": " + status.message());
        }
      }
    }
  }
}

// Marks about half of the blocks and decisions of the first functions
// covered, chosen by `seed`: the weights then differ from the plain counts.
inline void mark_some_covered(Tool& tool, uint64_t seed) {
  int functions = 0;
  for (ListNode<Module>* pm = tool.registered_modules().head; pm != nullptr; pm = pm->next) {
    for (ListNode<Function>* pf = pm->item->functions.head; pf != nullptr && functions < 8; pf = pf->next) {
      ++functions;
      Function* pFunction = pf->item;
      uint64_t bits = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(functions);
      int marked = 0;
      const int32_t blocks = pFunction->analysis().num_blocks();
      const int32_t attributes = pFunction->analysis().num_attributes();
      for (int32_t block_id = 0; block_id < blocks; ++block_id) {
        if (++marked > 256) break;
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        if (bits >> 63) pFunction->set_block_covered(block_id);
      }
      for (int32_t decision_id = blocks; decision_id < attributes; ++decision_id) {
        if (++marked > 512) break;
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        if (bits >> 63) (void)pFunction->set_decision_covered(decision_id);
      }
    }
  }
}

inline uint64_t hash_bytes(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

}  // namespace fuzz
