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
  // The next token as an optionally signed decimal 32-bit integer. The common
  // case (white space, up to nine digits and white space after them, all in
  // the buffer) is read inline in one pass; the rest by next_number().
  NumberResult next_integer(int32_t& value) {
    const char* const data = buffer_.data();
    const char* p = data + pos_;
    const char* const end = data + end_;
    while (p < end && is_space(*p)) {
      if (*p == '\n') ++line_;
      ++p;
    }
    pos_ = static_cast<size_t>(p - data);
    constexpr ptrdiff_t kShortToken = 10;  // nine digits and a white space
    uint32_t digit;
    if (end - p >= kShortToken && (digit = static_cast<unsigned char>(*p) - '0') <= 9) {
      uint32_t magnitude = digit;
      const char* q = p + 1;
      for (; q - p < 9 && (digit = static_cast<unsigned char>(*q) - '0') <= 9; ++q) magnitude = magnitude * 10 + digit;
      if (is_space(*q)) {
        value = static_cast<int32_t>(magnitude);
        token_line_ = line_;
        token_start_ = pos_;
        token_length_ = static_cast<size_t>(q - p);
        pos_ = static_cast<size_t>(q - data);
        return NumberResult::Ok;
      }
    }
    return next_number(value);
  }
  // The white space of both data formats: blank, tab, newline, vertical tab,
  // form feed, carriage return.
  // (Both tests are made, without a branch between them.)
  static bool is_space(char c) { return (c == ' ') | (static_cast<unsigned char>(c - '\t') <= '\r' - '\t'); }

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
  std::vector<char> buffer_;
  int64_t size_ = -1;    // the bytes a regular file held from where reading began; -1 when unknown
  int64_t dropped_ = 0;  // bytes read before buffer_[0]
  size_t pos_ = 0;       // next unread byte
  size_t end_ = 0;       // end of valid bytes
  bool at_end_ = false;  // the descriptor reported end of input (or a memory source)
  int64_t line_ = 1;     // line of the next unread byte
  int64_t token_line_ = 1;
  size_t token_start_ = 0;  // the latest token: buffer_[token_start_, +token_length_)
  size_t token_length_ = 0;
};

// Describes a failed number read for a message ("input ends early", ...).
std::string describe_number_problem(InputSource::NumberResult result, const InputSource& source);
