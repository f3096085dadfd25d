// Utf8: where a UTF-8 sequence ends, for the renderers that must write valid
// UTF-8 whatever bytes the files and names hold. Constant time per sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace report {

// The length (1 to 4) of the UTF-8 sequence that starts at text[i], or 0 when
// the bytes there are not UTF-8: a byte that cannot lead, a missing or bad
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF.
inline size_t utf8_length(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  const size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
  if (n >= 3) {
    const auto c1 = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 >= 0x90))
      return 0;
  }
  return n;
}

}  // namespace report
