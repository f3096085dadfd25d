// Readers of the coverage files that GCC 11, GCC 12, Clang 14 and Clang 16
// write for a program built with --coverage: the notes file (.gcno, written by
// the compiler: every function's blocks, arcs and source lines) and the data
// file (.gcda, written by the instrumented program: one 64-bit count per arc
// that is not on the spanning tree).
//
// Both read a stream in one pass, record by record, in time linear in its
// size; records keep their file order. A record is read only as far as the
// bytes behind it go: memory grows with what the file holds, never with what
// a length word announces, so a lying length or an endless input fails or
// streams without claiming memory ahead of the data.
//
// Failures are values: a reader returns an input-error Status whose message
// names the file, what is wrong and the byte offset, with every name from a
// file shown through printable(); it never throws, asserts or exits. Running
// out of memory is such a failure too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "weights/Status.h"

namespace gcov {

// Magic words ("gcno", "gcda"); the byte order in which a file holds its magic
// is the byte order of every word of that file.
inline constexpr uint32_t NotesMagic = 0x67636e6f;
inline constexpr uint32_t DataMagic = 0x67636461;

// Record tags.
inline constexpr uint32_t TagFunction = 0x01000000;
inline constexpr uint32_t TagBlocks = 0x01410000;
inline constexpr uint32_t TagArcs = 0x01430000;
inline constexpr uint32_t TagLines = 0x01450000;
inline constexpr uint32_t TagArcCounts = 0x01a10000;
inline constexpr uint32_t TagObjectSummary = 0xa1000000;
inline constexpr uint32_t TagProgramSummary = 0xa3000000;

// Arc flags in the notes file.
inline constexpr uint32_t ArcOnTree = 1;       // no counter: derived from flow conservation
inline constexpr uint32_t ArcFake = 2;         // call that may not return -> exit block (GCC)
inline constexpr uint32_t ArcFallthrough = 4;  // falls through to the next block (GCC)

// Block 0 is every function's entry block, block 1 its exit block.
inline constexpr uint32_t EntryBlock = 0;
inline constexpr uint32_t ExitBlock = 1;

// The layouts read, told apart by the version word (see README.md for each
// one's fields):
enum class Layout {
  Gcc11,  // GCC 11 ('B1x*'): lengths and strings in 4-byte words
  Gcc12,  // GCC 12 ('B2x*'): lengths and strings in bytes, a checksum word in both headers
  Clang,  // Clang 14 and 16 ('408*', GCC 4.8's layout): lengths in words, short function
          // records, one word per block, zero records at the ends
};

// The layout of a version word, or false when it is not one read here.
bool layout_of_version(uint32_t version, Layout& layout);

// The version word as text: its four characters when printable, else hex.
std::string version_text(uint32_t version);

// What a version word says about the compiler ("GCC 13.2", "the GCC 4.8
// layout"), or "" when it follows no known scheme.
std::string describe_version(uint32_t version);

// The versions this reader reads, for messages.
inline constexpr const char* VersionsRead = "GCC 11 ('B1x*'), GCC 12 ('B2x*'), Clang 14 and 16 ('408*')";

struct NotesArc {
  uint32_t source = 0;
  uint32_t target = 0;
  uint32_t flags = 0;  // ArcOnTree | ArcFake | ArcFallthrough
};

// One line number of a block's line list, with the file it lies in.
struct NotesLine {
  uint32_t block = 0;
  uint32_t file = 0;  // index into Notes::files
  uint32_t line = 0;  // 1 or more
};

struct NotesFunction {
  size_t offset = 0;  // byte offset of the FUNCTION record, for messages
  uint32_t ident = 0;
  uint32_t lineno_checksum = 0;
  uint32_t cfg_checksum = 0;
  std::string name;  // as stored (C++ names are mangled), may hold any byte but NUL
  uint32_t artificial = 0;
  uint32_t file = 0;  // the source file holding the function: index into Notes::files
  uint32_t start_line = 0, start_column = 0, end_line = 0, end_column = 0;
  bool has_end = true;         // false: the layout gives no end line or columns (Clang), all 0
  uint32_t num_blocks = 0;     // 0 until the BLOCKS record; at least 2 once read
  std::vector<NotesArc> arcs;  // in notes order, which is the order of the data file's counters
  // Every line number of every LINES record, in notes order, with its file.
  // Lines listed before any file name lie in the function's own file.
  std::vector<NotesLine> lines;

  // Number of arcs with a counter in the data file (those not on the tree).
  size_t num_counted_arcs() const;
};

struct Notes {
  Layout layout = Layout::Gcc12;
  bool big_endian = false;
  uint32_t version = 0;
  uint32_t stamp = 0;  // ties a data file to the compilation that wrote these notes
  std::string cwd;     // the compilation directory; empty when the layout has none (Clang)
  // Every source file name the file holds (FUNCTION records and LINES
  // records), once each, in order of first appearance, as written.
  std::vector<std::string> files;
  std::vector<NotesFunction> functions;  // in file order
};

// Arc counts of one notes function: one value per arc of NotesFunction::arcs;
// counted arcs hold the data file's value, tree arcs 0 until derived.
struct FunctionCounts {
  bool present = false;  // false: the data file has no counts for the function (all 0)
  std::vector<uint64_t> arc_counts;
};

// Where a reader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes into `out` and returns how many; 0 at the end of
  // the input or on an error (then error() says which).
  virtual size_t read(unsigned char* out, size_t n) = 0;
  virtual std::string error() const { return std::string(); }
};

// Bytes in memory (tests, fuzzers).
class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<unsigned char>& bytes) : MemorySource(bytes.data(), bytes.size()) {}
  size_t read(unsigned char* out, size_t n) override;

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Reads a notes file. `name` is used in messages only, as every name there
// through printable(): pass it as given.
Status read_notes(const std::string& name, ByteSource& in, Notes& notes);
Status read_notes(const std::string& name, const std::vector<unsigned char>& bytes, Notes& notes);
// Opens and reads the notes file at `path` ("PATH: cannot open: ..." and the like).
Status read_notes_file(const std::string& path, Notes& notes);

// Reads a data file that belongs to `notes` (read from `notes_name`; both
// names as given, for messages): checks
// its version and stamp, every function's checksums and counter count against
// the notes, and fills counts[i] for notes.functions[i].
Status read_data(const std::string& name, ByteSource& in, const Notes& notes, const std::string& notes_name,
                 std::vector<FunctionCounts>& counts);
Status read_data(const std::string& name, const std::vector<unsigned char>& bytes, const Notes& notes,
                 const std::string& notes_name, std::vector<FunctionCounts>& counts);
Status read_data_file(const std::string& path, const Notes& notes, const std::string& notes_name,
                      std::vector<FunctionCounts>& counts);

}  // namespace gcov
