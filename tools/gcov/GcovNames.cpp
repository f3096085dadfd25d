#include "GcovNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include "weights/lib/global.h"

namespace gcov {

std::string escape_word(std::string_view text) {
  if (text.empty()) return "\\x00";
  std::string shown = printable(text);
  if (shown.find(' ') == std::string::npos) return shown;
  std::string word;
  word.reserve(shown.size() + 8);
  for (char c : shown) {
    if (c == ' ')
      word += "\\x20";
    else
      word += c;
  }
  return word;
}

namespace {

// Back-references of a mangled name: substitutions S_ and S<base 36>_, and
// template parameters T_ and T<number>_. Counted generously (a source name
// holding such letters counts too), which only makes the bound stricter.
size_t count_back_references(const std::string& name) {
  size_t count = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != 'S' && name[i] != 'T') continue;
    size_t j = i + 1;
    bool upper = name[i] == 'S';
    while (j < name.size() && ((name[j] >= '0' && name[j] <= '9') || (upper && name[j] >= 'A' && name[j] <= 'Z'))) ++j;
    if (j < name.size() && name[j] == '_') ++count;
  }
  return count;
}

}  // namespace

std::string Demangler::display_name(const std::string& name) {
  if (name.size() < 3 || name.compare(0, 2, "_Z") != 0 || total_ >= MaxTotal) return name;
  size_t references = count_back_references(name);
  if (references >= 20 || (name.size() << references) > MaxGrowth) return name;
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || text == nullptr) {
    std::free(text);
    return name;
  }
  std::string shown(text);
  std::free(text);
  total_ += shown.size();
  return shown;
}

}  // namespace gcov
