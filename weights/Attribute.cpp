/*
 * Prints Blocks and Decisions in two styles. The verbose style starts with the five lines
 * Attribute::print shares, then Decision adds its source block, target block and label. The record
 * style is one line: a kind letter, then space-separated numbers, and for a Decision its label
 * last.
 */
#include "weights/Attribute.h"

#include "Block.h"
#include "Decision.h"

// Each line ends through write_line_end; the result of the last one is returned so calls can
// chain.
OutStream& Attribute::print(OutStream& os, const char* kind) const {
  os << kind << ": " << id;
  write_line_end(os);
  os << "\tStart Position : " << start_line << '.' << start_column;
  write_line_end(os);
  os << "\tEnd Position   : " << end_line << '.' << end_column;
  write_line_end(os);
  os << "\tcovered: " << static_cast<Bool>(covered);
  write_line_end(os);
  os << "\tignored: " << static_cast<Bool>(ignored);
  return write_line_end(os);
}

namespace {
// " <value>" for each value of a record line.
OutStream& write_record_values(OutStream& os, std::initializer_list<int32_t> values) {
  for (int32_t value : values) os << ' ' << value;
  return os;
}
}  // namespace

OutStream& Block::print(OutStream& os) const { return Attribute::print(os, "Block"); }

OutStream& Block::print_name(OutStream& os) const { return os << 'B' << id; }

OutStream& Block::print_record(OutStream& os) const {
  os << 'B';
  write_record_values(os, {id, start_line, start_column, end_line, end_column});
  return write_line_end(os);
}

// Both source_block and target_block are dereferenced, so a Decision must have both before it is
// printed.
OutStream& Decision::print(OutStream& os) const {
  Attribute::print(os, "Decision");
  os << "\tSource Block: ";
  source_block->print_name(os);
  write_line_end(os);
  os << "\tTarget Block: ";
  target_block->print_name(os);
  write_line_end(os);
  os << "\tLabel: " << (label ? label : "");
  return write_line_end(os);
}

OutStream& Decision::print_name(OutStream& os) const { return os << 'D' << id; }

// Seven numbers, then a space and the label; a null label leaves the line ending in that space,
// e.g. "D 5 10 1 10 8 2 3 ".
OutStream& Decision::print_record(OutStream& os) const {
  os << 'D';
  write_record_values(os, {id, start_line, start_column, end_line, end_column, source_block->id, target_block->id});
  os << ' ' << (label ? label : "");
  return write_line_end(os);
}
