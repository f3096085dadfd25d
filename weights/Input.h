// InputSource: buffered reading of one input (a file, standard input, or bytes
// in memory) as whitespace-separated tokens and as command lines, sharing one
// buffer so that an interactive session can interleave the two exactly: the
// data a reader takes right after a command line, and the rest of the line on
// which that data ended as the next command line. Token and line reads cost
// O(length) with no formatted stream extraction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The character classes of the data formats, by byte: a digit's value (0 to
// 9); white space (blank, tab, newline, vertical tab, form feed, carriage
// return), and among it the newline, which also counts as one line (the top
// bit, so that class >> 7 counts it); anything else.
struct CharClasses {
  static constexpr uint8_t kOther = 0x20, kSpace = 0x40, kNewline = 0x80;
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (uint8_t& c : of) c = kOther;
    for (int digit = 0; digit <= 9; ++digit) of['0' + digit] = static_cast<uint8_t>(digit);
    for (unsigned char c : {' ', '\t', '\v', '\f', '\r'}) of[c] = kSpace;
    of[static_cast<unsigned char>('\n')] = kSpace | kNewline;
  }
  uint8_t operator[](char c) const { return of[static_cast<unsigned char>(c)]; }
};
inline constexpr CharClasses kCharClasses;

class InputSource {
 public:
  // Reads file descriptor `fd` (closed on destruction when `owns_fd`).
  InputSource(int fd, std::string name, bool owns_fd);
  // Reads the given bytes.
  InputSource(std::string_view bytes, std::string name);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Opens `path` for reading; null when it cannot be opened.
  static std::unique_ptr<InputSource> open_file(const std::string& path);

  // The next token: a run of characters other than white space (blank, tab,
  // newline, carriage return, vertical tab, form feed). False at end of input.
  // The view stays valid until the next read.
  bool next_token(std::string_view& token);

  enum class NumberResult { Ok, End, NotInteger, OutOfRange };
  // The next token as an optionally signed decimal 32-bit integer.
  NumberResult next_integer(int32_t& value) {
    int64_t read = 0;
    return read_groups<1>(1, read, [&value](const int32_t* values) {
      value = values[0];
      return true;
    });
  }
  // Reads up to `groups` groups of K integers (tokens as next_integer reads
  // them), handing each group to take(values) in input order, and stops early
  // when take returns false (the result is Ok then). Returns the problem of
  // the first value that is not an integer; `read` counts the values read
  // well, the group handed over last included. On return the most recent
  // token (location(), last_token_for_message()) is the last one read. The
  // common token (white space, then up to nine
  // digits followed by white space in the buffer) is read inline in one pass
  // with the position and the line held in locals; the rest by next_number().
  // O(bytes read).
  template <int K, class Take>
  NumberResult read_groups(int64_t groups, int64_t& read, Take&& take);

  // The white space of both data formats: blank, tab, newline, vertical tab,
  // form feed, carriage return.
  static bool is_space(char c) { return (kCharClasses[c] & CharClasses::kSpace) != 0; }

  // Reads a command line: characters up to the next newline, at most
  // capacity - 1 of them (the newline is consumed, not stored; a longer line
  // is cut and its rest read as the next line). NUL-terminates. False when
  // the input is at its end with nothing read.
  bool read_line(char* buffer, size_t capacity);

  // At most how many bytes the input still holds: what is left of a regular
  // file (as large as it was when opened) or of the bytes given; -1 when
  // that cannot be known (a pipe, a terminal).
  int64_t bytes_left_at_most() const {
    return size_ < 0 ? -1 : std::max<int64_t>(0, size_ - dropped_ - static_cast<int64_t>(pos_));
  }

  const std::string& name() const { return name_; }
  // "NAME:LINE" of the most recent token (or of the current position), the
  // name shown through printable().
  std::string location() const;
  // The most recent token, for messages (shortened when long, through printable()).
  std::string last_token_for_message() const;

 private:
  bool fill();                               // keeps [pos_, end_) and reads more; false when nothing more comes
  NumberResult next_number(int32_t& value);  // next_integer beyond its common case

  int fd_;
  bool owns_fd_;
  std::string name_;
  std::vector<char> buffer_;  // the bytes [pos_, end_), then a 0 at end_ that ends every scan inline
  int64_t size_ = -1;         // the bytes a regular file held from where reading began; -1 when unknown
  int64_t dropped_ = 0;       // bytes read before buffer_[0]
  size_t pos_ = 0;            // next unread byte
  size_t end_ = 0;            // end of valid bytes
  bool at_end_ = false;       // the descriptor reported end of input (or a memory source)
  int64_t line_ = 1;          // line of the next unread byte
  int64_t token_line_ = 1;
  size_t token_start_ = 0;  // the latest token: buffer_[token_start_, +token_length_)
  size_t token_length_ = 0;
};

// Describes a failed number read for a message ("input ends early", ...).
std::string describe_number_problem(InputSource::NumberResult result, const InputSource& source);

template <int K, class Take>
[[gnu::always_inline]] inline InputSource::NumberResult InputSource::read_groups(int64_t groups, int64_t& read,
                                                                                 Take&& take) {
  constexpr uint8_t kSpace = CharClasses::kSpace;
  const char* data = buffer_.data();
  const char* p = data + pos_;
  int64_t line = line_;
  uint8_t type = kCharClasses[*p];  // the class of *p
  const char* token = nullptr;      // the latest token read inline, [token, p), when not yet recorded
  NumberResult result = NumberResult::Ok;
  int64_t group = 0;  // the groups read in full, the one taken last included
  for (; group < groups; ++group) {
    int32_t values[K];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
      while (type & kSpace) {
        line += type >> 7;
        type = kCharClasses[*++p];
      }
      // The 0 after the bytes ends both scans: a token that reaches it may go
      // on in the next read, and takes the long way.
      uint32_t magnitude = type;
      if (magnitude <= 9) {
        // Up to nine digits; a tenth is left for the long way (a digit is
        // no white space). One or two digits need no count.
        const char* q = p + 1;
        type = kCharClasses[*q];
        if (type <= 9) {
          uint64_t wide = magnitude * 10 + type;  // wraps only past nine digits, then unused
          while ((type = kCharClasses[*++q]) <= 9) wide = wide * 10 + type;
          magnitude = static_cast<uint32_t>(wide);
          if (q - p > 9) type = CharClasses::kOther;
        }
        if (type & kSpace) [[likely]] {
          values[k] = static_cast<int32_t>(magnitude);
          token = p;
          p = q;
          continue;
        }
      }
      pos_ = static_cast<size_t>(p - data);
      line_ = line;
      result = next_number(values[k]);  // records its token itself
      data = buffer_.data();
      p = data + pos_;
      line = line_;
      type = kCharClasses[*p];
      token = nullptr;
      if (result != NumberResult::Ok) [[unlikely]] {
        read = group * K + k;
        return result;
      }
    }
    if (!take(static_cast<const int32_t*>(values))) {
      ++group;
      break;
    }
  }
  read = group * K;
  pos_ = static_cast<size_t>(p - data);
  line_ = line;
  if (token != nullptr) {
    token_line_ = line;
    token_start_ = static_cast<size_t>(token - data);
    token_length_ = static_cast<size_t>(p - token);
  }
  return result;
}
