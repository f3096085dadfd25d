#include "GcovReader.h"

#include <cstdio>
#include <limits>
#include <unordered_map>

#include "weights/lib/global.h"

namespace gcov {

namespace {

constexpr uint32_t MaxId = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

std::string tag_name(uint32_t tag) {
  switch (tag) {
    case TagFunction: return "FUNCTION";
    case TagBlocks: return "BLOCKS";
    case TagArcs: return "ARCS";
    case TagLines: return "LINES";
    case TagArcCounts: return "ARC_COUNTS";
    case TagObjectSummary: return "OBJECT_SUMMARY";
    default: return "tag " + hex(tag);
  }
}

uint32_t byte_swap(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Reads words and strings from a byte range of one file. Reads stop at
// `limit`: the end of the file, or the end of the record being parsed. The
// first failure is kept in `status`; later reads fail without changing it.
class Cursor {
 public:
  Cursor(const std::string &name, const std::vector<unsigned char> &bytes)
      : name_(name), bytes_(bytes), limit_(bytes.size()) {}

  size_t pos() const { return pos_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return limit_ - pos_; }
  bool at_limit() const { return pos_ == limit_; }
  bool big_endian() const { return big_endian_; }

  // Reads the magic word and sets the byte order from it; false (with the
  // message) when it is not `magic` in either order.
  bool magic(uint32_t magic, const char *what, uint32_t other_magic, const char *other_what) {
    if (bytes_.size() < 4) return fail("truncated: the file ends inside the header (" +
                                       std::to_string(bytes_.size()) + " bytes)");
    uint32_t little = raw_word(0);
    if (little == magic || byte_swap(little) == magic) {
      big_endian_ = little != magic;
      pos_ = 4;
      return true;
    }
    if (little == other_magic || byte_swap(little) == other_magic)
      return fail(std::string("is a ") + other_what + ", not a " + what);
    return fail(std::string("not a GCC ") + what + " (bad magic " + hex(little) + ")");
  }

  // Parsing the payload of the record at `start` up to `end`.
  void enter_record(uint32_t tag, size_t start, size_t end) {
    record_tag_ = tag;
    record_start_ = start;
    limit_ = end;
  }

  void leave_record() {
    pos_ = limit_;
    limit_ = bytes_.size();
    record_start_ = npos;
  }

  bool word(uint32_t &value) {
    if (remaining() < 4) return short_read();
    value = raw_word(pos_);
    pos_ += 4;
    return true;
  }

  // A length word, then that many bytes; the text stops at the first NUL.
  bool string(std::string &text) {
    uint32_t length = 0;
    if (!word(length)) return false;
    if (length > remaining()) return short_read();
    size_t end = pos_ + length;
    size_t stop = pos_;
    while (stop < end && bytes_[stop] != 0) ++stop;
    text.assign(reinterpret_cast<const char *>(bytes_.data()) + pos_, stop - pos_);
    pos_ = end;
    return true;
  }

  // A word that must fit in a signed 32-bit number (lines, columns, counts of blocks).
  bool small_word(uint32_t &value, const char *what) {
    if (!word(value)) return false;
    if (value > MaxId) return fail_here(std::string(what) + " " + std::to_string(value) + " is out of range");
    return true;
  }

  bool fail(const std::string &message) {
    if (status_.is_ok()) status_ = Status::input_error(printable(name_) + ": " + message);
    return false;
  }

  // A message about the current record (or the header), with its position.
  bool fail_here(const std::string &message) {
    if (record_start_ == npos) return fail("header: " + message);
    return fail(tag_name(record_tag_) + " record at byte " + std::to_string(record_start_) + ": " +
                message);
  }

  Status status() const { return status_; }

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);

  uint32_t raw_word(size_t at) const {
    uint32_t v = uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 |
                 uint32_t(bytes_[at + 3]) << 24;
    return big_endian_ ? byte_swap(v) : v;
  }

  bool short_read() {
    if (record_start_ == npos)
      return fail("truncated: the file ends inside the header (" + std::to_string(bytes_.size()) +
                  " bytes)");
    return fail_here("its contents run past its length of " + std::to_string(limit_ - record_start_ - 8) +
                     " bytes");
  }

  const std::string &name_;
  const std::vector<unsigned char> &bytes_;
  size_t pos_ = 0;
  size_t limit_;
  bool big_endian_ = false;
  uint32_t record_tag_ = 0;
  size_t record_start_ = npos;
  Status status_;
};

// Reads a record's tag and length and checks that the payload fits in the
// file. `length` is the length word as stored (signed in data files).
bool record_header(Cursor &in, uint32_t &tag, uint32_t &length) {
  size_t start = in.pos();
  if (in.remaining() < 8)
    return in.fail("truncated: the file ends inside the record header at byte " + std::to_string(start));
  in.word(tag);
  in.word(length);
  return true;
}

bool record_fits(Cursor &in, uint32_t tag, size_t start, uint64_t length) {
  if (length > in.remaining())
    return in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " claims " +
                   std::to_string(length) + " bytes, but only " + std::to_string(in.remaining()) +
                   " remain: the record is longer than the file (truncated?)");
  return true;
}

std::string quoted(const std::string &name) {
  std::string text(1, '\'');
  text += printable(name);
  text += '\'';
  return text;
}

// The file table of a notes file: each name once, in order of first appearance.
class FileTable {
 public:
  explicit FileTable(std::vector<std::string> &files) : files_(files) {}
  uint32_t index(const std::string &name) {
    auto [it, added] = by_name_.try_emplace(name, uint32_t(files_.size()));
    if (added) files_.push_back(name);
    return it->second;
  }

 private:
  std::vector<std::string> &files_;
  std::unordered_map<std::string, uint32_t> by_name_;
};

// Checks a function once all its records are read.
bool finish_function(Cursor &in, const NotesFunction &f) {
  std::string where = "function " + quoted(f.name) + " (FUNCTION record at byte " + std::to_string(f.offset) + ")";
  if (f.num_blocks == 0) return in.fail(where + " has no BLOCKS record");
  // Every block but the entry and the exit touches at least one arc, which
  // also keeps the output proportional to the input.
  if (uint64_t(f.num_blocks) > 2 + 2 * uint64_t(f.arcs.size()))
    return in.fail(where + " claims " + std::to_string(f.num_blocks) + " blocks but has only " +
                   std::to_string(f.arcs.size()) + " arcs");
  if (uint64_t(f.num_blocks) + f.arcs.size() > MaxId)
    return in.fail(where + " has more blocks and arcs than a function can number");
  return true;
}

bool read_function_record(Cursor &in, NotesFunction &f, FileTable &files) {
  uint32_t position[4] = {0, 0, 0, 0};
  std::string file;
  if (!(in.word(f.ident) && in.word(f.lineno_checksum) && in.word(f.cfg_checksum) && in.string(f.name) &&
        in.word(f.artificial) && in.string(file)))
    return false;
  f.file = files.index(file);
  const char *what[4] = {"start line", "start column", "end line", "end column"};
  for (int i = 0; i < 4; ++i)
    if (!in.small_word(position[i], what[i])) return false;
  f.start_line = position[0];
  f.start_column = position[1];
  f.end_line = position[2];
  f.end_column = position[3];
  if (!in.at_limit()) return in.fail_here("its length is longer than its contents");
  return true;
}

bool read_arcs_record(Cursor &in, NotesFunction &f, uint32_t length) {
  if (length < 4 || (length - 4) % 8 != 0)
    return in.fail_here("bad length " + std::to_string(length) + " (4 plus 8 per arc expected)");
  uint32_t source = 0;
  in.word(source);
  if (source >= f.num_blocks)
    return in.fail_here("source block " + std::to_string(source) + " is out of range (function " +
                        quoted(f.name) + " has " + std::to_string(f.num_blocks) + " blocks)");
  if (source == ExitBlock) return in.fail_here("an arc leaves the exit block");
  while (!in.at_limit()) {
    NotesArc arc;
    arc.source = source;
    in.word(arc.target);
    in.word(arc.flags);
    if (arc.target >= f.num_blocks)
      return in.fail_here("block " + std::to_string(arc.target) + " is out of range (function " +
                          quoted(f.name) + " has " + std::to_string(f.num_blocks) + " blocks)");
    if (arc.target == EntryBlock) return in.fail_here("an arc enters the entry block");
    f.arcs.push_back(arc);
  }
  return true;
}

// LINES: the block, then line numbers; a 0 word followed by a file name
// switches the file; a 0 word followed by an empty name ends the list.
bool read_lines_record(Cursor &in, NotesFunction &f, FileTable &files) {
  uint32_t block = 0;
  if (!in.word(block)) return false;
  if (block >= f.num_blocks)
    return in.fail_here("block " + std::to_string(block) + " is out of range (function " + quoted(f.name) +
                        " has " + std::to_string(f.num_blocks) + " blocks)");
  uint32_t file = f.file;  // until a file name says otherwise
  std::string name;
  for (;;) {
    uint32_t line = 0;
    if (!in.word(line)) return false;
    if (line != 0) {
      if (line > MaxId) return in.fail_here("line " + std::to_string(line) + " is out of range");
      f.lines.push_back(NotesLine{block, file, line});
      continue;
    }
    if (!in.string(name)) return false;
    if (name.empty()) break;
    file = files.index(name);
  }
  if (!in.at_limit()) return in.fail_here("bytes follow the end of its line list");
  return true;
}

}  // namespace

bool is_supported_version(uint32_t version) {
  unsigned char c0 = version >> 24, c1 = (version >> 16) & 0xff, c2 = (version >> 8) & 0xff, c3 = version & 0xff;
  return c0 == 'B' && c1 == '2' && c2 >= '0' && c2 <= '9' && c3 == '*';
}

std::string version_text(uint32_t version) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = (version >> shift) & 0xff;
    if (c < 0x20 || c > 0x7e) return hex(version);
    text += static_cast<char>(c);
  }
  return "'" + text + "'";
}

size_t NotesFunction::num_counted_arcs() const {
  size_t n = 0;
  for (const NotesArc &arc : arcs) n += (arc.flags & ArcOnTree) == 0;
  return n;
}

Status read_notes(const std::string &name, const std::vector<unsigned char> &bytes, Notes &notes) {
  notes = Notes();
  Cursor in(name, bytes);
  if (!in.magic(NotesMagic, "notes file", DataMagic, "data file")) return in.status();
  notes.big_endian = in.big_endian();
  if (!in.word(notes.version)) return in.status();
  if (!is_supported_version(notes.version)) {
    in.fail("unsupported version " + version_text(notes.version) + " (GCC 12's 'B2x*' expected)");
    return in.status();
  }
  uint32_t checksum = 0, unexecuted = 0;  // read past, not used
  if (!(in.word(notes.stamp) && in.word(checksum) && in.string(notes.cwd) && in.word(unexecuted)))
    return in.status();

  FileTable files(notes.files);
  NotesFunction *current = nullptr;
  while (in.pos() < in.size()) {
    size_t start = in.pos();
    uint32_t tag = 0, length = 0;
    if (!record_header(in, tag, length) || !record_fits(in, tag, start, length)) return in.status();
    in.enter_record(tag, start, in.pos() + length);
    bool ok = true;
    if (tag == TagFunction) {
      if (current && !finish_function(in, *current)) return in.status();
      notes.functions.emplace_back();
      current = &notes.functions.back();
      current->offset = start;
      ok = read_function_record(in, *current, files);
    } else if (tag == TagBlocks || tag == TagArcs || tag == TagLines) {
      if (!current) {
        in.fail_here("comes before any FUNCTION record");
        return in.status();
      }
      if (tag == TagBlocks) {
        if (current->num_blocks != 0) ok = in.fail_here("second BLOCKS record of function " + quoted(current->name));
        else if (length != 4) ok = in.fail_here("bad length " + std::to_string(length) + " (4 expected)");
        else if (!in.small_word(current->num_blocks, "block count")) ok = false;
        else if (current->num_blocks < 2)
          ok = in.fail_here("function " + quoted(current->name) + " has " + std::to_string(current->num_blocks) +
                            " blocks (an entry and an exit block at least expected)");
      } else if (current->num_blocks == 0) {
        ok = in.fail_here("comes before the BLOCKS record of function " + quoted(current->name));
      } else if (tag == TagArcs) {
        ok = read_arcs_record(in, *current, length);
      } else {
        ok = read_lines_record(in, *current, files);
      }
    }
    // Other tags are skipped whole.
    if (!ok) return in.status();
    in.leave_record();
  }
  if (current && !finish_function(in, *current)) return in.status();
  return in.status();
}

Status read_data(const std::string &name, const std::vector<unsigned char> &bytes, const Notes &notes,
                 const std::string &notes_name, std::vector<FunctionCounts> &counts) {
  counts.assign(notes.functions.size(), FunctionCounts());
  Cursor in(name, bytes);
  if (!in.magic(DataMagic, "data file", NotesMagic, "notes file")) return in.status();
  uint32_t version = 0, stamp = 0, checksum = 0;
  if (!in.word(version)) return in.status();
  if (version != notes.version) {
    in.fail("version " + version_text(version) + " differs from the notes file " + printable(notes_name) + " (" +
            version_text(notes.version) + ")");
    return in.status();
  }
  if (!(in.word(stamp) && in.word(checksum))) return in.status();
  if (stamp != notes.stamp) {
    in.fail("stamp " + hex(stamp) + " does not match the notes file " + printable(notes_name) + " (" + hex(notes.stamp) +
            "): the data comes from another compilation");
    return in.status();
  }

  std::unordered_map<uint32_t, size_t> by_ident;
  by_ident.reserve(notes.functions.size());
  for (size_t i = 0; i < notes.functions.size(); ++i)
    if (!by_ident.emplace(notes.functions[i].ident, i).second) {
      in.fail("the notes file " + printable(notes_name) + " has two functions with ident " +
              hex(notes.functions[i].ident));
      return in.status();
    }

  // The function whose counters come next, and whether they came.
  size_t current = notes.functions.size();
  bool current_has_counts = true;
  auto check_counts_came = [&]() {
    if (current_has_counts) return true;
    const NotesFunction &f = notes.functions[current];
    if (f.num_counted_arcs() == 0) return true;
    return in.fail("function " + quoted(f.name) + " has no ARC_COUNTS record (the notes file " + printable(notes_name) +
                   " expects " + std::to_string(f.num_counted_arcs()) + " counts)");
  };

  for (;;) {
    size_t start = in.pos();
    if (in.remaining() < 4) {
      in.fail("truncated: the file ends at byte " + std::to_string(start) + " without its end marker");
      return in.status();
    }
    uint32_t tag = 0, length_word = 0;
    in.word(tag);
    if (tag == 0) {
      if (!in.at_limit()) {
        in.fail("bytes follow the end marker at byte " + std::to_string(start));
        return in.status();
      }
      break;
    }
    if (!in.word(length_word)) {
      in.fail("truncated: the file ends inside the record header at byte " + std::to_string(start));
      return in.status();
    }
    int64_t length = static_cast<int32_t>(length_word);
    // A negative length on a counter record: -length/8 counters, all 0, not stored.
    size_t stored = length < 0 ? 0 : static_cast<size_t>(length);
    if (length < 0 && tag != TagArcCounts) {
      in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " has the negative length " +
              std::to_string(length));
      return in.status();
    }
    if (!record_fits(in, tag, start, stored)) return in.status();
    in.enter_record(tag, start, in.pos() + stored);

    if (tag == TagFunction) {
      if (!check_counts_came()) return in.status();
      uint32_t ident = 0, lineno_checksum = 0, cfg_checksum = 0;
      if (length != 12) {
        in.fail_here("bad length " + std::to_string(length) + " (12 expected)");
        return in.status();
      }
      in.word(ident);
      in.word(lineno_checksum);
      in.word(cfg_checksum);
      auto found = by_ident.find(ident);
      if (found == by_ident.end()) {
        in.fail_here("function ident " + hex(ident) + " is not in the notes file " + printable(notes_name));
        return in.status();
      }
      current = found->second;
      const NotesFunction &f = notes.functions[current];
      if (counts[current].present) {
        in.fail_here("second record of function " + quoted(f.name));
        return in.status();
      }
      counts[current].present = true;
      if (lineno_checksum != f.lineno_checksum || cfg_checksum != f.cfg_checksum) {
        in.fail_here("the checksums of function " + quoted(f.name) + " (" + hex(lineno_checksum) + ", " +
                     hex(cfg_checksum) + ") do not match the notes file " + printable(notes_name) + " (" +
                     hex(f.lineno_checksum) + ", " + hex(f.cfg_checksum) + ")");
        return in.status();
      }
      current_has_counts = false;
    } else if (tag == TagArcCounts) {
      if (current == notes.functions.size() || current_has_counts) {
        in.fail_here("does not follow a FUNCTION record");
        return in.status();
      }
      uint64_t byte_count = length < 0 ? static_cast<uint64_t>(-length) : static_cast<uint64_t>(length);
      if (byte_count % 8 != 0) {
        in.fail_here("bad length " + std::to_string(length) + " (8 bytes per count expected)");
        return in.status();
      }
      const NotesFunction &f = notes.functions[current];
      size_t expected = f.num_counted_arcs();
      if (byte_count / 8 != expected) {
        in.fail_here("function " + quoted(f.name) + " has " + std::to_string(byte_count / 8) +
                     " arc counts, the notes file " + printable(notes_name) + " expects " + std::to_string(expected));
        return in.status();
      }
      FunctionCounts &out = counts[current];
      out.arc_counts.assign(f.arcs.size(), 0);
      if (length > 0) {
        for (size_t a = 0; a < f.arcs.size(); ++a) {
          if (f.arcs[a].flags & ArcOnTree) continue;
          uint32_t low = 0, high = 0;  // low word first
          in.word(low);
          in.word(high);
          out.arc_counts[a] = uint64_t(high) << 32 | low;
        }
      }
      current_has_counts = true;
    }
    // OBJECT_SUMMARY and other records are skipped whole.
    in.leave_record();
  }
  if (current < notes.functions.size() && !check_counts_came()) return in.status();
  // Functions without counters in the file (absent, or with no counted arc) count 0 everywhere.
  for (size_t i = 0; i < notes.functions.size(); ++i)
    if (counts[i].arc_counts.size() != notes.functions[i].arcs.size())
      counts[i].arc_counts.assign(notes.functions[i].arcs.size(), 0);
  return in.status();
}

}  // namespace gcov
