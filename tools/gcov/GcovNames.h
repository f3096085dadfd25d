// Names from coverage files made fit for their two readers: the graph info,
// where a name or label must be one word, and people, who read C++ names
// demangled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gcov {

// `text` as one word of the graph info, reversibly: printable()'s escapes (a
// backslash doubled; newline, carriage return and tab as \n, \r, \t; every
// other control byte as \xHH), and a blank as \x20. The empty text becomes
// \x00, which no name can stand for (names end at their first NUL byte).
// Other bytes, UTF-8 text included, stay as they are. O(length).
std::string escape_word(std::string_view text);

// Demangles C++ names (the "_Z..." names both GCC and Clang write) for people,
// within a bound: demangled text can grow exponentially with the name (each
// back-reference may repeat everything before it), so a name is demangled only
// when its length times 2 to the number of its back-references stays within
// MaxGrowth, and only until the demangled text of all names passes
// MaxTotal. Other names, and names the demangler refuses, stay as given.
class Demangler {
 public:
  static constexpr size_t MaxGrowth = size_t(1) << 20;
  static constexpr size_t MaxTotal = size_t(64) << 20;

  std::string display_name(const std::string& name);

 private:
  size_t total_ = 0;
};

}  // namespace gcov
