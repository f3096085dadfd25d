// Json: a writer of JSON text that places the commas (objects, arrays, keys,
// values in the order they are given), for every JSON the report writes.
// Strings are UTF-8: control characters are escaped, bytes that are not
// UTF-8 become U+FFFD. Appending costs O(length).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Utf8.h"

namespace report {

// Appends `text` as a JSON string.
inline void append_string(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const size_t n = utf8_length(text, i);
      if (n == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      out.append(text.data() + i, n);
      i += n;
      continue;
    }
    ++i;
  }
  out += '"';
}

// A JSON writer that places commas: open/close objects and arrays, keys, values.
class Json {
 public:
  std::string out;

  Json& begin_object() { return open('{'); }
  Json& end_object() { return close('}'); }
  Json& begin_array() { return open('['); }
  Json& end_array() { return close(']'); }
  Json& key(std::string_view name) {
    comma();
    append_string(out, name);
    out += ':';
    after_key_ = true;
    return *this;
  }
  Json& value(std::string_view text) {
    comma();
    append_string(out, text);
    return *this;
  }
  Json& value(const char* text) { return value(std::string_view(text)); }
  Json& value(int64_t number) {
    comma();
    out += std::to_string(number);
    return *this;
  }
  Json& value(int32_t number) { return value(static_cast<int64_t>(number)); }
  Json& value(bool truth) {
    comma();
    out += truth ? "true" : "false";
    return *this;
  }
  Json& null() {
    comma();
    out += "null";
    return *this;
  }

 private:
  Json& open(char c) {
    comma();
    out += c;
    first_ = true;
    return *this;
  }
  Json& close(char c) {
    out += c;
    first_ = false;
    return *this;
  }
  void comma() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_) out += ',';
    first_ = false;
  }
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace report
