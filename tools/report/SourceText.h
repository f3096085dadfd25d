// SourceText: the text of a source file a page shows, found and read when the
// page is written. The file is looked for where the notes file says it is;
// when nothing is there, under the source root, by the trailing parts of that
// path, the longest first (/build/x/src/a.c as ROOT/build/x/src/a.c, then
// ROOT/x/src/a.c, ROOT/src/a.c, ROOT/a.c), so that sources checked out
// elsewhere than where they were built are found. Only regular files are read.
// Cost: a few file-system look-ups per part of the path, then the file's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace report {

struct SourceText {
  std::string path;   // the file read; empty when none was found
  std::string error;  // empty when the file was read, else why not (one line, the name not included)
  std::string text;
  // Line n (1-based) is text[line_begin[n-1], line_end[n-1]), without its line end ("\n" or "\r\n").
  std::vector<size_t> line_begin;
  std::vector<size_t> line_end;

  int32_t num_lines() const { return static_cast<int32_t>(line_begin.size()); }
  std::string_view line(int32_t n) const {
    return std::string_view(text).substr(line_begin[n - 1], line_end[n - 1] - line_begin[n - 1]);
  }
};

// Finds and reads the source file noted as `path` (absolute). A file that
// cannot be found or read leaves `error` set and no lines.
SourceText read_source(const std::string& path, const std::filesystem::path& source_root);

}  // namespace report
