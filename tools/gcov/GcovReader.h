// Readers of GCC 12's coverage files: the notes file (.gcno, written by the
// compiler: every function's blocks, arcs and source lines) and the data file
// (.gcda, written by the instrumented program: one 64-bit count per arc that
// is not on the spanning tree). Both read a whole file held in memory, in one
// pass, in time linear in its size; records keep their file order.
// Failures are values: a reader returns an input-error Status whose message
// names the file, what is wrong and the byte offset, with every name from a
// file shown through printable(); it never throws, asserts or exits.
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

// Arc flags in the notes file.
inline constexpr uint32_t ArcOnTree = 1;       // no counter: derived from flow conservation
inline constexpr uint32_t ArcFake = 2;         // call that may not return -> exit block
inline constexpr uint32_t ArcFallthrough = 4;  // falls through to the next block

// Block 0 is every function's entry block, block 1 its exit block.
inline constexpr uint32_t EntryBlock = 0;
inline constexpr uint32_t ExitBlock = 1;

// True for the version words of the GCC 12 release series ("B2" digit "*");
// this reader was checked against "B22*" (GCC 12.2).
bool is_supported_version(uint32_t version);

// The version word as text: its four characters when printable, else hex.
std::string version_text(uint32_t version);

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
  uint32_t num_blocks = 0;  // 0 until the BLOCKS record; at least 2 once read
  std::vector<NotesArc> arcs;  // in notes order, which is the order of the data file's counters
  // Every line number of every LINES record, in notes order, with its file.
  // Lines listed before any file name lie in the function's own file.
  std::vector<NotesLine> lines;

  // Number of arcs with a counter in the data file (those not on the tree).
  size_t num_counted_arcs() const;
};

struct Notes {
  bool big_endian = false;
  uint32_t version = 0;
  uint32_t stamp = 0;  // ties a data file to the compilation that wrote these notes
  std::string cwd;
  // Every source file name the file holds (FUNCTION records and LINES
  // records), once each, in order of first appearance, as written.
  std::vector<std::string> files;
  std::vector<NotesFunction> functions;  // in file order
};

// Arc counts of one notes function: one value per arc of NotesFunction::arcs;
// counted arcs hold the data file's value, tree arcs 0 until derived.
struct FunctionCounts {
  bool present = false;  // false: the data file has no record of the function (all counts 0)
  std::vector<uint64_t> arc_counts;
};

// Reads a notes file. `name` is used in messages only.
Status read_notes(const std::string &name, const std::vector<unsigned char> &bytes, Notes &notes);

// Reads a data file that belongs to `notes` (read from `notes_name`): checks
// its stamp, every function's checksums and counter count against the notes,
// and fills counts[i] for notes.functions[i].
Status read_data(const std::string &name, const std::vector<unsigned char> &bytes,
                 const Notes &notes, const std::string &notes_name,
                 std::vector<FunctionCounts> &counts);

}  // namespace gcov
