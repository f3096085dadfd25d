// Where a mapped function's blocks and decisions are in the source: the
// lines kept for tools that read files (block_lines, each decision's line and
// target line) and the positions and labels of the graph info, which can only
// name lines of the function's own file.
//
// The function's own lines are the lines of its own file (the file of its
// FUNCTION record) from its start line to its end line (Clang gives no end
// line: there, the largest line of the file from the start line on that the
// function's blocks hold, which also becomes the position's end). Lines outside them
// come from code the compiler inlined: a function defined elsewhere in the
// same file, a header, an #included fragment.
//
// - A block's position is a run of consecutive own lines that the block
//   holds: the run holding the first own line listed for it. A block
//   without an own line (entry, exit, code inlined from elsewhere) has no
//   position (line 0).
// - A decision's line is where the compiler's own reader shows its branch.
//   gcov, for GCC's files: the largest line the source block holds in the
//   function's own file; for a block without a line there, the largest line
//   it holds in the last file listed for it. llvm-cov, for Clang's files: the
//   last line listed for the block. A block without any line gives no line (0).
// - A decision's position is its line when that is an own line, else the
//   largest own line of the source block, else none (0).
// - A label is PLACE:ARM. PLACE names the decision's line: L<line> in the
//   function's own file, L<line>@<file name without directories> in another
//   file, B<block> for a source block without lines; when several branch
//   blocks share a PLACE, each gets #1, #2, ... in block order. ARM is
//   taken, fallthrough, throw, or case_/to_ and the target's first line in
//   the same notation (B<block> when it has none). Two arms of one branch
//   that read the same get _B<target block>, then _2, _3, ... if still
//   equal. A label is unique within its function.
//
// Cost: linear in the function's lines and arcs, plus sorting each block's
// own lines; labels through hash sets.
#pragma once

#include <string>
#include <vector>

#include "GcovMapping.h"
#include "GcovReader.h"

namespace gcov {

// Fills block positions, block_lines and each decision's line, target line,
// position and label of `g` (made by map_graph from `f`, a function of `notes`).
void place_function(const NotesFunction& f, const Notes& notes, FunctionGraph& g);

}  // namespace gcov
