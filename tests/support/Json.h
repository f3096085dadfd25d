// JSON read into a tree for tests: every value, objects with their keys in
// the order written (so a test can check a documented key order), strings
// with their escapes decoded, numbers as 64-bit integers (what our programs
// write). Strict: a trailing comma, a raw control character in a string or
// text after the value is an error. Nesting is limited to 64 levels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json {

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<Json> items;                          // Array
  std::vector<std::pair<std::string, Json>> members;  // Object, in order

  bool has(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
  const Json& operator[](const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return m.second;
    static const Json missing;
    ADD_FAILURE() << "no key " << key;
    return missing;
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
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return fail("short \\u escape");
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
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
      size_t used = 0;
      v.number = std::stoll(s_.substr(i_, 24), &used);
      i_ += used;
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

inline ::testing::AssertionResult parse_json(const std::string& text, Json& value) {
  std::string error;
  if (JsonReader(text).read(value, error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not JSON: " << error << "\n" << text.substr(0, 2000);
}

}  // namespace json
