// JSON read into a tree, for tests and the test tools: every value, objects
// with their keys in the order written (so a test can check a documented key
// order), strings with their escapes decoded, numbers as 64-bit integers
// (what our programs and the compilers' readers write). Strict: a trailing
// comma, a raw control character in a string, a number that is not a 64-bit
// integer or text after the value is an error. Nesting is limited to 64
// levels. Linear in the size of the text.
#pragma once

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace json {

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<Json> items;                            // Array
  std::vector<std::pair<std::string, Json>> members;  // Object, in order

  // The member named `key`; nullptr when there is none.
  const Json* get(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
  bool has(const std::string& key) const { return get(key) != nullptr; }
  // The member named `key`, or item i; a missing one throws std::out_of_range
  // (a test that asks for it fails there).
  const Json& operator[](const std::string& key) const {
    if (const Json* value = get(key)) return *value;
    throw std::out_of_range("no key " + key);
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (const auto& m : members) k.push_back(m.first);
    return k;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // Reads one value and checks nothing but white space follows.
  bool read(Json& value, std::string& error) {
    if (!parse(value, 0)) {
      error = error_ + " at byte " + std::to_string(i_);
      return false;
    }
    skip();
    if (i_ != s_.size()) {
      error = "text after the value at byte " + std::to_string(i_);
      return false;
    }
    return true;
  }

  // Reads values one after another, separated by white space, to the end (as
  // programs that write one document per input file give them); none for
  // white space alone.
  bool read_all(std::vector<Json>& values, std::string& error) {
    for (skip(); i_ < s_.size(); skip()) {
      values.emplace_back();
      if (!parse(values.back(), 0)) {
        error = error_ + " at byte " + std::to_string(i_);
        return false;
      }
    }
    return true;
  }

 private:
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool fail(const char* what) {
    error_ = what;
    return false;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(i_, n, word) != 0) return fail("bad literal");
    i_ += n;
    return true;
  }
  bool string(std::string& out) {
    if (s_[i_] != '"') return fail("expected a string");
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c < 0x20) return fail("raw control character in a string");
      if (c != '\\') {
        out += s_[i_++];
        continue;
      }
      if (++i_ >= s_.size()) return fail("string ends in an escape");
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          const char* digits = s_.data() + i_;
          if (i_ + 4 > s_.size() || std::from_chars(digits, digits + 4, code, 16).ptr != digits + 4)
            return fail("bad \\u escape");
          i_ += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    if (i_ >= s_.size()) return fail("unterminated string");
    ++i_;
    return true;
  }
  bool parse(Json& v, int depth) {
    if (depth > 64) return fail("nested too deep");
    skip();
    if (i_ >= s_.size()) return fail("unexpected end");
    const char c = s_[i_];
    if (c == 'n') return literal("null");
    if (c == 't') {
      v.type = Json::Type::Bool;
      v.boolean = true;
      return literal("true");
    }
    if (c == 'f') {
      v.type = Json::Type::Bool;
      return literal("false");
    }
    if (c == '"') {
      v.type = Json::Type::String;
      return string(v.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.type = Json::Type::Number;
      const char* begin = s_.data() + i_;
      const auto [end, error] = std::from_chars(begin, s_.data() + s_.size(), v.number);
      if (error != std::errc()) return fail("not a 64-bit integer");
      i_ += static_cast<size_t>(end - begin);
      return true;
    }
    const bool object = c == '{';
    if (!object && c != '[') return fail("unexpected character");
    v.type = object ? Json::Type::Object : Json::Type::Array;
    ++i_;
    skip();
    if (i_ < s_.size() && s_[i_] == (object ? '}' : ']')) {
      ++i_;
      return true;
    }
    for (;;) {
      skip();
      if (object) {
        std::string key;
        if (!string(key)) return false;
        skip();
        if (i_ >= s_.size() || s_[i_++] != ':') return fail("expected ':'");
        v.members.emplace_back(std::move(key), Json());
        if (!parse(v.members.back().second, depth + 1)) return false;
      } else {
        v.items.emplace_back();
        if (!parse(v.items.back(), depth + 1)) return false;
      }
      skip();
      if (i_ >= s_.size()) return fail("unexpected end");
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] == (object ? '}' : ']')) {
        ++i_;
        return true;
      }
      return fail("expected ',' or a closing bracket");
    }
  }

  const std::string& s_;
  size_t i_ = 0;
  std::string error_;
};

}  // namespace json
