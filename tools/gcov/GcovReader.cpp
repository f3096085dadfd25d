#include "GcovReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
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
    case TagFunction:
      return "FUNCTION";
    case TagBlocks:
      return "BLOCKS";
    case TagArcs:
      return "ARCS";
    case TagLines:
      return "LINES";
    case TagArcCounts:
      return "ARC_COUNTS";
    case TagObjectSummary:
      return "OBJECT_SUMMARY";
    case TagProgramSummary:
      return "PROGRAM_SUMMARY";
    default:
      return "tag " + hex(tag);
  }
}

std::string quoted(const std::string& name) {
  std::string text(1, '\'');
  text += printable(name);
  text += '\'';
  return text;
}

uint32_t byte_swap(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24); }

// A file being read: its name, the byte source, the byte order and layout
// once the header has told them, the offset reached, and the first failure.
class Input {
 public:
  Input(const std::string& name, ByteSource& source) : name_(name), source_(source) {}

  size_t offset() const { return offset_; }
  bool big_endian() const { return big_endian_; }
  Layout layout() const { return layout_; }
  void set_layout(Layout layout) { layout_ = layout; }

  // Bytes per unit of a length word (and of a string length).
  uint64_t unit() const { return layout_ == Layout::Gcc12 ? 1 : 4; }

  // Reads `n` bytes into `out` (replacing its contents), growing it only as
  // the bytes arrive. Returns how many came: fewer than `n` at the end of
  // the input (or on a read error, which is then the status).
  size_t take(uint64_t n, std::vector<unsigned char>& out) {
    out.clear();
    while (out.size() < n) {
      size_t step = size_t(std::min<uint64_t>(n - out.size(), std::max<size_t>(out.size(), 65536)));
      size_t had = out.size();
      out.resize(had + step);
      size_t got = read_fully(out.data() + had, step);
      out.resize(had + got);
      if (got < step) break;
    }
    return out.size();
  }

  // Reads and drops `n` bytes; returns how many came.
  uint64_t skip(uint64_t n) {
    unsigned char buffer[65536];
    uint64_t done = 0;
    while (done < n) {
      size_t step = size_t(std::min<uint64_t>(n - done, sizeof buffer));
      size_t got = read_fully(buffer, step);
      done += got;
      if (got < step) break;
    }
    return done;
  }

  // Reads one word; returns how many of its 4 bytes came.
  size_t word(uint32_t& value) {
    unsigned char b[4];
    size_t got = read_fully(b, 4);
    if (got == 4) value = decode(b);
    return got;
  }

  // The magic word sets the byte order; false (with the message) when it is
  // not `magic` in either order.
  bool magic(uint32_t magic, const char* what, uint32_t other_magic, const char* other_what) {
    unsigned char b[4];
    size_t got = read_fully(b, 4);
    if (got < 4) return got_short_header();
    uint32_t little = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    if (little == magic || byte_swap(little) == magic) {
      big_endian_ = little != magic;
      return true;
    }
    if (little == other_magic || byte_swap(little) == other_magic)
      return fail(std::string("is a ") + other_what + ", not a " + what);
    return fail(std::string("not a ") + what + " (bad magic " + hex(little) + ")");
  }

  // A header word; false (with the message) at the end of the input.
  bool header_word(uint32_t& value) { return word(value) == 4 || got_short_header(); }

  // A header string: its length word, then that many units.
  bool header_string(std::string& text) {
    uint32_t length = 0;
    if (!header_word(length)) return false;
    std::vector<unsigned char> bytes;
    if (take(length * unit(), bytes) < length * unit()) return got_short_header();
    return decode_string(bytes.data(), bytes.size(), text, "the header");
  }

  // The text of a string's bytes: up to the first NUL, which must come, and
  // after which only NUL bytes (padding) may follow.
  bool decode_string(const unsigned char* bytes, size_t size, std::string& text, const std::string& where) {
    text.clear();
    if (size == 0) return true;
    size_t end = 0;
    while (end < size && bytes[end] != 0) ++end;
    if (end == size) return fail(where + ": a string does not end with a NUL byte");
    for (size_t i = end; i < size; ++i)
      if (bytes[i] != 0) return fail(where + ": a string holds a NUL byte before its end");
    text.assign(reinterpret_cast<const char*>(bytes), end);
    return true;
  }

  uint32_t decode(const unsigned char* b) const {
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return big_endian_ ? byte_swap(v) : v;
  }

  bool fail(const std::string& message) {
    if (status_.is_ok()) status_ = Status::input_error(printable(name_) + ": " + message);
    return false;
  }

  bool got_short_header() {
    if (!status_.is_ok()) return false;
    return fail("truncated: the file ends inside the header (" + std::to_string(offset_) + " bytes)");
  }

  // Out of memory, as a message.
  void out_of_memory() {
    status_ = Status::input_error(printable(name_) + ": out of memory at byte " + std::to_string(offset_));
  }

  const Status& status() const { return status_; }

 private:
  size_t read_fully(unsigned char* out, size_t n) {
    size_t done = 0;
    while (done < n && !ended_) {
      size_t got = source_.read(out + done, n - done);
      if (got == 0) {
        ended_ = true;
        std::string error = source_.error();
        if (!error.empty()) fail("cannot read: " + error);
      }
      done += got;
    }
    offset_ += done;
    return done;
  }

  const std::string& name_;
  ByteSource& source_;
  size_t offset_ = 0;
  bool ended_ = false;
  bool big_endian_ = false;
  Layout layout_ = Layout::Gcc12;
  Status status_;
};

// The payload of one record, parsed in place; reads stop at its end.
class Record {
 public:
  Record(Input& in, uint32_t tag, size_t start, const std::vector<unsigned char>& bytes)
      : in_(in), tag_(tag), start_(start), bytes_(bytes) {}

  size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  bool word(uint32_t& value) {
    if (remaining() < 4) return short_read();
    value = in_.decode(bytes_.data() + pos_);
    pos_ += 4;
    return true;
  }

  // A word that must fit in a signed 32-bit number (lines, columns, counts of blocks).
  bool small_word(uint32_t& value, const char* what) {
    if (!word(value)) return false;
    if (value > MaxId) return fail(std::string(what) + " " + std::to_string(value) + " is out of range");
    return true;
  }

  // A length word, then that many units of text padded with NULs.
  bool string(std::string& text) {
    uint32_t length = 0;
    if (!word(length)) return false;
    uint64_t size = length * in_.unit();
    if (size > remaining()) return short_read();
    if (!in_.decode_string(bytes_.data() + pos_, size_t(size), text, where())) return false;
    pos_ += size_t(size);
    return true;
  }

  bool fail(const std::string& message) { return in_.fail(where() + ": " + message); }

 private:
  std::string where() const { return tag_name(tag_) + " record at byte " + std::to_string(start_); }
  bool short_read() { return fail("its contents run past its length of " + std::to_string(bytes_.size()) + " bytes"); }

  Input& in_;
  uint32_t tag_;
  size_t start_;
  const std::vector<unsigned char>& bytes_;
  size_t pos_ = 0;
};

// Reads the payload of a record whose length word announced `size` bytes.
bool load_payload(Input& in, uint32_t tag, size_t start, uint64_t size, std::vector<unsigned char>& payload) {
  size_t got = in.take(size, payload);
  if (got == size) return true;
  if (!in.status().is_ok()) return false;
  return in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " claims " + std::to_string(size) +
                 " bytes, but only " + std::to_string(got) +
                 " remain: the record is longer than the file (truncated?)");
}

// The file table of a notes file: each name once, in order of first appearance.
class FileTable {
 public:
  explicit FileTable(std::vector<std::string>& files) : files_(files) {}
  uint32_t index(const std::string& name) {
    auto [it, added] = by_name_.try_emplace(name, uint32_t(files_.size()));
    if (added) files_.push_back(name);
    return it->second;
  }

 private:
  std::vector<std::string>& files_;
  std::unordered_map<std::string, uint32_t> by_name_;
};

std::string where_function(const NotesFunction& f) {
  return "function " + quoted(f.name) + " (FUNCTION record at byte " + std::to_string(f.offset) + ")";
}

// Checks a function once all its records are read.
bool finish_function(Input& in, const NotesFunction& f) {
  if (f.num_blocks == 0) return in.fail(where_function(f) + " has no BLOCKS record");
  // GCC's block count is one word: every block but the entry and the exit
  // touches at least one arc, which keeps the output proportional to the
  // input. (Clang's BLOCKS record holds a word per block.)
  if (in.layout() != Layout::Clang && uint64_t(f.num_blocks) > 2 + 2 * uint64_t(f.arcs.size()))
    return in.fail(where_function(f) + " claims " + std::to_string(f.num_blocks) + " blocks but has only " +
                   std::to_string(f.arcs.size()) + " arcs");
  if (uint64_t(f.num_blocks) + f.arcs.size() > MaxId)
    return in.fail(where_function(f) + " has more blocks and arcs than a function can number");
  return true;
}

bool read_function_record(Record& r, Layout layout, NotesFunction& f, FileTable& files) {
  std::string file;
  if (!(r.word(f.ident) && r.word(f.lineno_checksum) && r.word(f.cfg_checksum) && r.string(f.name))) return false;
  if (layout == Layout::Clang) {
    // Clang: the file and the start line only.
    if (!(r.string(file) && r.small_word(f.start_line, "start line"))) return false;
    f.has_end = false;
  } else {
    if (!(r.word(f.artificial) && r.string(file))) return false;
    uint32_t* position[4] = {&f.start_line, &f.start_column, &f.end_line, &f.end_column};
    const char* what[4] = {"start line", "start column", "end line", "end column"};
    for (int i = 0; i < 4; ++i)
      if (!r.small_word(*position[i], what[i])) return false;
  }
  f.file = files.index(file);
  if (!r.at_end()) return r.fail("its length is longer than its contents");
  return true;
}

bool read_blocks_record(Record& r, Layout layout, uint64_t size, NotesFunction& f) {
  if (f.num_blocks != 0) return r.fail("second BLOCKS record of function " + quoted(f.name));
  if (layout == Layout::Clang) {
    // One flags word per block (unused: always 0 as written).
    if (size % 4 != 0) return r.fail("bad length " + std::to_string(size) + " (4 bytes per block expected)");
    if (size / 4 > MaxId) return r.fail("block count " + std::to_string(size / 4) + " is out of range");
    f.num_blocks = uint32_t(size / 4);
  } else {
    if (size != 4) return r.fail("bad length " + std::to_string(size) + " (4 expected)");
    if (!r.small_word(f.num_blocks, "block count")) return false;
  }
  if (f.num_blocks < 2)
    return r.fail("function " + quoted(f.name) + " has " + std::to_string(f.num_blocks) +
                  " blocks (an entry and an exit block at least expected)");
  return true;
}

bool read_arcs_record(Record& r, uint64_t size, NotesFunction& f) {
  if (size < 4 || (size - 4) % 8 != 0)
    return r.fail("bad length " + std::to_string(size) + " (4 plus 8 per arc expected)");
  uint32_t source = 0;
  r.word(source);
  if (source >= f.num_blocks)
    return r.fail("source block " + std::to_string(source) + " is out of range (function " + quoted(f.name) + " has " +
                  std::to_string(f.num_blocks) + " blocks)");
  if (source == ExitBlock) return r.fail("an arc leaves the exit block");
  while (!r.at_end()) {
    NotesArc arc;
    arc.source = source;
    r.word(arc.target);
    r.word(arc.flags);
    if (arc.target >= f.num_blocks)
      return r.fail("block " + std::to_string(arc.target) + " is out of range (function " + quoted(f.name) + " has " +
                    std::to_string(f.num_blocks) + " blocks)");
    if (arc.target == EntryBlock) return r.fail("an arc enters the entry block");
    f.arcs.push_back(arc);
  }
  return true;
}

// LINES: the block, then line numbers; a 0 word followed by a file name
// switches the file; a 0 word followed by an empty name ends the list.
bool read_lines_record(Record& r, NotesFunction& f, FileTable& files) {
  uint32_t block = 0;
  if (!r.word(block)) return false;
  if (block >= f.num_blocks)
    return r.fail("block " + std::to_string(block) + " is out of range (function " + quoted(f.name) + " has " +
                  std::to_string(f.num_blocks) + " blocks)");
  uint32_t file = f.file;  // until a file name says otherwise
  std::string name;
  for (;;) {
    uint32_t line = 0;
    if (!r.word(line)) return false;
    if (line != 0) {
      if (line > MaxId) return r.fail("line " + std::to_string(line) + " is out of range");
      f.lines.push_back(NotesLine{block, file, line});
      continue;
    }
    if (!r.string(name)) return false;
    if (name.empty()) break;
    file = files.index(name);
  }
  if (!r.at_end()) return r.fail("bytes follow the end of its line list");
  return true;
}

// Magic, version (which sets the layout) and stamp of either file.
bool read_header_start(Input& in, uint32_t magic, const char* what, uint32_t other_magic, const char* other_what,
                       uint32_t& version, uint32_t& stamp) {
  if (!in.magic(magic, what, other_magic, other_what) || !in.header_word(version)) return false;
  Layout layout;
  if (!layout_of_version(version, layout)) {
    std::string found = describe_version(version);
    return in.fail("unsupported version " + version_text(version) + (found.empty() ? "" : " (" + found + ")") +
                   "; the versions read are " + VersionsRead);
  }
  in.set_layout(layout);
  return in.header_word(stamp);
}

void read_notes_body(Input& in, Notes& notes) {
  if (!read_header_start(in, NotesMagic, "notes file", DataMagic, "data file", notes.version, notes.stamp)) return;
  notes.layout = in.layout();
  notes.big_endian = in.big_endian();
  if (notes.layout != Layout::Clang) {
    uint32_t checksum = 0, unexecuted = 0;  // read past, not used
    if (notes.layout == Layout::Gcc12 && !in.header_word(checksum)) return;
    if (!(in.header_string(notes.cwd) && in.header_word(unexecuted))) return;
  }

  FileTable files(notes.files);
  NotesFunction* current = nullptr;
  std::vector<unsigned char> payload;
  for (;;) {
    size_t start = in.offset();
    uint32_t tag = 0, length = 0;
    size_t got = in.word(tag);
    if (got == 0 && in.status().is_ok()) {
      // GCC's notes end with the file; Clang's with a zero record first.
      if (notes.layout == Layout::Clang) {
        in.fail("truncated: the file ends at byte " + std::to_string(start) + " without its end marker");
        return;
      }
      break;
    }
    if (got < 4 || in.word(length) < 4) {
      if (in.status().is_ok())
        in.fail("truncated: the file ends inside the record header at byte " + std::to_string(start));
      return;
    }
    uint64_t size = length * in.unit();
    if (tag == 0 && notes.layout != Layout::Clang) {
      // GCC writes no zero tag into notes: the rest is not records (and an
      // endless stream of zeros ends here).
      in.fail("a record with the zero tag at byte " + std::to_string(start));
      return;
    }
    if (tag == 0 && notes.layout == Layout::Clang) {
      std::vector<unsigned char> rest;
      if (length != 0)
        in.fail("the end marker at byte " + std::to_string(start) + " has the length " + std::to_string(length));
      else if (in.take(1, rest) != 0)
        in.fail("bytes follow the end marker at byte " + std::to_string(start));
      break;
    }
    bool known = tag == TagFunction || tag == TagBlocks || tag == TagArcs || tag == TagLines;
    if (!known) {  // other records are skipped whole
      uint64_t skipped = in.skip(size);
      if (skipped < size && in.status().is_ok())
        in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " claims " + std::to_string(size) +
                " bytes, but only " + std::to_string(skipped) +
                " remain: the record is longer than the file (truncated?)");
      if (!in.status().is_ok()) return;
      continue;
    }
    if (!load_payload(in, tag, start, size, payload)) return;
    Record r(in, tag, start, payload);
    bool ok = true;
    if (tag == TagFunction) {
      if (current && !finish_function(in, *current)) return;
      notes.functions.emplace_back();
      current = &notes.functions.back();
      current->offset = start;
      ok = read_function_record(r, notes.layout, *current, files);
    } else if (!current) {
      ok = r.fail("comes before any FUNCTION record");
    } else if (tag == TagBlocks) {
      ok = read_blocks_record(r, notes.layout, size, *current);
    } else if (current->num_blocks == 0) {
      ok = r.fail("comes before the BLOCKS record of function " + quoted(current->name));
    } else if (tag == TagArcs) {
      ok = read_arcs_record(r, size, *current);
    } else {
      ok = read_lines_record(r, *current, files);
    }
    if (!ok) return;
  }
  if (current) finish_function(in, *current);
}

void read_data_body(Input& in, const Notes& notes, const std::string& notes_name, std::vector<FunctionCounts>& counts) {
  counts.assign(notes.functions.size(), FunctionCounts());
  uint32_t version = 0, stamp = 0, checksum = 0;
  if (!in.magic(DataMagic, "data file", NotesMagic, "notes file") || !in.header_word(version)) return;
  if (version != notes.version) {
    in.fail("version " + version_text(version) + " differs from the notes file " + printable(notes_name) + " (" +
            version_text(notes.version) + ")");
    return;
  }
  in.set_layout(notes.layout);
  if (!in.header_word(stamp)) return;
  if (notes.layout == Layout::Gcc12 && !in.header_word(checksum)) return;
  if (stamp != notes.stamp) {
    in.fail("stamp " + hex(stamp) + " does not match the notes file " + printable(notes_name) + " (" +
            hex(notes.stamp) + "): the data comes from another compilation");
    return;
  }

  std::unordered_map<uint32_t, size_t> by_ident;
  by_ident.reserve(notes.functions.size());
  for (size_t i = 0; i < notes.functions.size(); ++i)
    if (!by_ident.emplace(notes.functions[i].ident, i).second) {
      in.fail("the notes file " + printable(notes_name) + " has two functions with ident " +
              hex(notes.functions[i].ident));
      return;
    }

  // The function whose counters come next, and whether they came.
  size_t current = notes.functions.size();
  bool current_has_counts = true;
  auto check_counts_came = [&]() {
    if (current_has_counts) return true;
    const NotesFunction& f = notes.functions[current];
    if (f.num_counted_arcs() == 0) return true;
    return in.fail("function " + quoted(f.name) + " has no ARC_COUNTS record (the notes file " + printable(notes_name) +
                   " expects " + std::to_string(f.num_counted_arcs()) + " counts)");
  };

  std::vector<unsigned char> payload;
  for (;;) {
    size_t start = in.offset();
    uint32_t tag = 0, length_word = 0;
    size_t got = in.word(tag);
    if (got < 4) {
      if (in.status().is_ok())
        in.fail("truncated: the file ends at byte " + std::to_string(start) + " without its end marker");
      return;
    }
    if (tag == 0) {
      // GCC ends with a zero word, Clang with a zero record (a zero length word too).
      if (notes.layout == Layout::Clang && (in.word(length_word) < 4 || length_word != 0)) {
        if (in.status().is_ok())
          in.fail("truncated: the end marker at byte " + std::to_string(start) + " lacks its zero length");
        return;
      }
      std::vector<unsigned char> rest;
      if (in.take(1, rest) != 0) in.fail("bytes follow the end marker at byte " + std::to_string(start));
      break;
    }
    if (in.word(length_word) < 4) {
      if (in.status().is_ok())
        in.fail("truncated: the file ends inside the record header at byte " + std::to_string(start));
      return;
    }
    // A negative length on a GCC counter record: that many bytes of counters,
    // all 0, not stored.
    int64_t length = static_cast<int32_t>(length_word);
    bool zeros = length < 0;
    if (zeros && (tag != TagArcCounts || notes.layout == Layout::Clang)) {
      in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " has the negative length " +
              std::to_string(length));
      return;
    }
    uint64_t size = uint64_t(zeros ? -length : length) * in.unit();

    if (tag == TagFunction) {
      if (!load_payload(in, tag, start, size, payload)) return;
      if (!check_counts_came()) return;
      Record r(in, tag, start, payload);
      if (size == 0 && notes.layout != Layout::Clang) {
        // GCC: a function whose counters another object file holds (a
        // discarded copy of an inline function); its counts stay absent.
        current = notes.functions.size();
        current_has_counts = true;
        continue;
      }
      if (size != 12) {
        r.fail("bad length " + std::to_string(size) + " (12 expected)");
        return;
      }
      uint32_t ident = 0, lineno_checksum = 0, cfg_checksum = 0;
      r.word(ident);
      r.word(lineno_checksum);
      r.word(cfg_checksum);
      auto found = by_ident.find(ident);
      if (found == by_ident.end()) {
        r.fail("function ident " + hex(ident) + " is not in the notes file " + printable(notes_name));
        return;
      }
      current = found->second;
      const NotesFunction& f = notes.functions[current];
      if (counts[current].present) {
        r.fail("second record of function " + quoted(f.name));
        return;
      }
      counts[current].present = true;
      if (lineno_checksum != f.lineno_checksum || cfg_checksum != f.cfg_checksum) {
        r.fail("the checksums of function " + quoted(f.name) + " (" + hex(lineno_checksum) + ", " + hex(cfg_checksum) +
               ") do not match the notes file " + printable(notes_name) + " (" + hex(f.lineno_checksum) + ", " +
               hex(f.cfg_checksum) + ")");
        return;
      }
      current_has_counts = false;
    } else if (tag == TagArcCounts) {
      std::vector<unsigned char> none;
      if (!zeros && !load_payload(in, tag, start, size, payload)) return;
      Record r(in, tag, start, zeros ? none : payload);
      if (current == notes.functions.size() || current_has_counts) {
        r.fail("does not follow a FUNCTION record");
        return;
      }
      if (size % 8 != 0) {
        r.fail("bad length " + std::to_string(size) + " (8 bytes per count expected)");
        return;
      }
      const NotesFunction& f = notes.functions[current];
      size_t expected = f.num_counted_arcs();
      if (size / 8 != expected) {
        r.fail("function " + quoted(f.name) + " has " + std::to_string(size / 8) + " arc counts, the notes file " +
               printable(notes_name) + " expects " + std::to_string(expected));
        return;
      }
      FunctionCounts& out = counts[current];
      out.arc_counts.assign(f.arcs.size(), 0);
      if (!zeros) {
        for (size_t a = 0; a < f.arcs.size(); ++a) {
          if (f.arcs[a].flags & ArcOnTree) continue;
          uint32_t low = 0, high = 0;  // low word first
          r.word(low);
          r.word(high);
          out.arc_counts[a] = uint64_t(high) << 32 | low;
        }
      }
      current_has_counts = true;
    } else {
      // Summaries and other records are skipped whole.
      uint64_t skipped = in.skip(size);
      if (skipped < size) {
        if (in.status().is_ok())
          in.fail(tag_name(tag) + " record at byte " + std::to_string(start) + " claims " + std::to_string(size) +
                  " bytes, but only " + std::to_string(skipped) +
                  " remain: the record is longer than the file (truncated?)");
        return;
      }
    }
  }
  if (current < notes.functions.size() && !check_counts_came()) return;
  // Functions without counters in the file (absent, or with no counted arc) count 0 everywhere.
  for (size_t i = 0; i < notes.functions.size(); ++i)
    if (counts[i].arc_counts.size() != notes.functions[i].arcs.size())
      counts[i].arc_counts.assign(notes.functions[i].arcs.size(), 0);
}

// A file opened for reading, closed on destruction.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  ~FileSource() override { std::fclose(file_); }
  size_t read(unsigned char* out, size_t n) override {
    size_t got = std::fread(out, 1, n, file_);
    if (got == 0 && std::ferror(file_)) error_ = std::strerror(errno);
    return got;
  }
  std::string error() const override { return error_; }

 private:
  std::FILE* file_;
  std::string error_;
};

// Runs `body` on a fresh Input over `source`; out of memory becomes a message.
template <typename Body>
Status read_guarded(const std::string& name, ByteSource& source, Body body) {
  Input in(name, source);
  try {
    body(in);
  } catch (const std::bad_alloc&) {
    in.out_of_memory();
  } catch (const std::length_error&) {
    in.out_of_memory();
  }
  return in.status();
}

Status cannot_open(const std::string& path) {
  return Status::input_error(printable(path) + ": cannot open: " + std::strerror(errno));
}

}  // namespace

bool layout_of_version(uint32_t version, Layout& layout) {
  unsigned char c0 = version >> 24, c1 = (version >> 16) & 0xff, c2 = (version >> 8) & 0xff, c3 = version & 0xff;
  if (c3 != '*') return false;
  if (c0 == 'B' && (c1 == '1' || c1 == '2') && c2 >= '0' && c2 <= '9') {
    layout = c1 == '1' ? Layout::Gcc11 : Layout::Gcc12;
    return true;
  }
  if (c0 == '4' && c1 == '0' && c2 == '8') {
    layout = Layout::Clang;
    return true;
  }
  return false;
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

std::string describe_version(uint32_t version) {
  unsigned char c0 = version >> 24, c1 = (version >> 16) & 0xff, c2 = (version >> 8) & 0xff;
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  // GCC 5 and later: a letter for the tens of the major version, then its
  // last digit, then the minor version.
  if (c0 >= 'A' && c0 <= 'Z' && digit(c1) && digit(c2))
    return "GCC " + std::to_string((c0 - 'A') * 10 + (c1 - '0')) + "." + std::string(1, char(c2));
  // Before: major, then two digits of minor (also what Clang imitates).
  if (digit(c0) && digit(c1) && digit(c2))
    return "the GCC " + std::string(1, char(c0)) + "." + std::to_string((c1 - '0') * 10 + (c2 - '0')) + " layout";
  return std::string();
}

size_t NotesFunction::num_counted_arcs() const {
  size_t n = 0;
  for (const NotesArc& arc : arcs) n += (arc.flags & ArcOnTree) == 0;
  return n;
}

size_t MemorySource::read(unsigned char* out, size_t n) {
  size_t got = std::min(n, size_ - pos_);
  if (got) std::memcpy(out, data_ + pos_, got);
  pos_ += got;
  return got;
}

Status read_notes(const std::string& name, ByteSource& source, Notes& notes) {
  notes = Notes();
  return read_guarded(name, source, [&](Input& in) { read_notes_body(in, notes); });
}

Status read_notes(const std::string& name, const std::vector<unsigned char>& bytes, Notes& notes) {
  MemorySource source(bytes);
  return read_notes(name, source, notes);
}

Status read_notes_file(const std::string& path, Notes& notes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return cannot_open(path);
  FileSource source(file);
  return read_notes(path, source, notes);
}

Status read_data(const std::string& name, ByteSource& source, const Notes& notes, const std::string& notes_name,
                 std::vector<FunctionCounts>& counts) {
  return read_guarded(name, source, [&](Input& in) { read_data_body(in, notes, notes_name, counts); });
}

Status read_data(const std::string& name, const std::vector<unsigned char>& bytes, const Notes& notes,
                 const std::string& notes_name, std::vector<FunctionCounts>& counts) {
  MemorySource source(bytes);
  return read_data(name, source, notes, notes_name, counts);
}

Status read_data_file(const std::string& path, const Notes& notes, const std::string& notes_name,
                      std::vector<FunctionCounts>& counts) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return cannot_open(path);
  FileSource source(file);
  return read_data(path, source, notes, notes_name, counts);
}

}  // namespace gcov
