// Process-wide helpers shared by every layer: the buffered output stream all
// printing goes through, truth values, the line end, the fatal error report of
// the graph library, string copies, splitting a command line into words, and
// the consistency check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Buffered text output. Every print operation of the system writes to one of
// these and returns it. A stream either writes to a file descriptor (flushed
// when the buffer fills, on flush() and on destruction) or collects its bytes
// in memory (tests, fuzzers). Appending costs O(length); numbers are formatted
// by hand, without locale or formatted stream machinery. The first failed
// write to the descriptor is kept (error()); from then on the stream drops
// what it is given, and whoever owns it reports the failure.
class OutStream {
 public:
  // A stream writing to file descriptor `fd`.
  explicit OutStream(int fd);
  // A stream collecting its bytes in memory; read them with str().
  OutStream();
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  OutStream& operator<<(std::string_view text) {
    if (text.size() > 4 || capacity_ - len_ < 4) return write(text.data(), text.size());
    for (char c : text) data_[len_++] = c;  // a few characters, copied here
    return *this;
  }
  OutStream& operator<<(const char* text);
  OutStream& operator<<(char c) {
    if (len_ == capacity_) grow(1);
    data_[len_++] = c;
    return *this;
  }
  OutStream& operator<<(int32_t value) {
    advance_to(put_integer(room(kLongestInteger), value));
    return *this;
  }
  OutStream& operator<<(int64_t value) { return write_integer(value); }
  OutStream& write(const char* bytes, size_t n);
  OutStream& write_integer(int64_t value);

  // Writing straight into the buffer, for the dumps that print many short
  // items: room(n) makes room for n more bytes and returns where they go;
  // write at most n bytes from there, then hand their end to advance_to().
  char* room(size_t n) {
    if (capacity_ - len_ < n) grow(n);
    return data_ + len_;
  }
  void advance_to(char* end) { len_ = static_cast<size_t>(end - data_); }
  // The most bytes put_integer writes: "-9223372036854775808".
  static constexpr size_t kLongestInteger = 20;
  // Writes `value` in decimal at `out` ('-' first when negative) and returns
  // the end of what it wrote: two digits at a time from a table.
  static char* put_integer(char* out, int64_t value);

  // Hands buffered bytes to the descriptor; no effect on an in-memory stream.
  // Returns false once a write to the descriptor has failed.
  bool flush();
  bool failed() const { return error_ != 0; }
  // The errno of the first failed write (EPIPE: the reader has gone away);
  // 0 while every write has succeeded.
  int error() const { return error_; }

  // The bytes collected so far (in-memory streams), or still buffered.
  std::string str() const { return std::string(data_, len_); }
  void clear_buffer() { len_ = 0; }

 private:
  void grow(size_t extra);
  int fd_;  // -1: in-memory stream
  char* data_;
  size_t len_;
  size_t capacity_;
  int error_;  // 0: no write has failed; else the errno of the first failure
};

namespace out_stream_detail {
// "00", "01", ..., "99": the decimal digits of 0..99, two bytes each.
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
}  // namespace out_stream_detail

inline char* OutStream::put_integer(char* out, int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0) *out++ = '-';
  if (magnitude < 10) {  // most of what the dumps print
    *out = static_cast<char>('0' + magnitude);
    return out + 1;
  }
  // Digits counted first, then written from the last, two at a time.
  size_t digits = 2;
  for (uint64_t bound = 100; digits < 20 && magnitude >= bound; bound *= 10) ++digits;
  char* const end = out + digits;
  char* at = end;
  for (; magnitude >= 100; magnitude /= 100) {
    at -= 2;
    std::memcpy(at, out_stream_detail::kDigitPairs + 2 * (magnitude % 100), 2);
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, out_stream_detail::kDigitPairs + 2 * magnitude, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

// Writes all `n` bytes to descriptor `fd`, going on after partial writes and
// interruptions. Returns 0, or the errno of the write that failed.
int write_all(int fd, const char* bytes, size_t n);

// The process's standard output. Everything the commands print goes here; it is
// flushed after each command, before anything is written to standard error, and
// at exit.
OutStream& standard_output();

// `text` made safe to show in a one-line message: a backslash becomes "\\",
// newline, carriage return and tab become "\n", "\r", "\t", every other
// control byte (below 0x20, DEL, and the UTF-8 forms of U+0080..U+009F) becomes
// "\xHH" per byte. Other bytes, UTF-8 text included, stay as they are. Every
// name or path that comes from a file or a command line goes through it before
// it reaches a message. O(length).
std::string printable(std::string_view text);

// Truth values of the covered and ignored marks: stored as a plain integer;
// only 1 prints as "true".
enum Bool : int32_t { False = 0, True = 1 };
OutStream& operator<<(OutStream& os, Bool value);

// Ends a line: a newline, then a (logical) flush. Every line of output ends so.
OutStream& write_line_end(OutStream& os);

// The graph library's fatal report: "Error: " + message and a line end on `os`,
// then the process ends with status 1. Used only for misuse of the library
// (a tree computed twice, a tree without a single root, ...), never for input.
[[noreturn]] void report_error(const char* message, OutStream& os);

// A newly allocated copy of `text` (delete[] it); a null text gives "".
char* copy_string(const char* text);

// Cuts `line` into words at runs of blanks and tabs (strtok rules: no empty
// words) and stores a copy_string of each in words[0], words[1], ...; returns
// the count. The caller provides room for every word the line can hold.
int split_into_words(const char* line, char** words);
// Deletes words[0..count-1]; the table itself belongs to the caller.
void free_words(int count, char** words);
// Number of words split_into_words would store for `line` (to size the table).
int count_words(const char* line);

// Consistency check for internal invariants: on failure writes
// "Assertion failed: <condition>, file <source>, line <n>" to standard error
// (after flushing standard output) and aborts. Never used for input errors.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);
#define WEIGHTS_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : assertion_failed(#condition, __FILE__, __LINE__))
// The same, with the condition text given separately (for checks whose text
// names an assignment that the code performs on its own line).
#define WEIGHTS_CHECK(condition, text) ((condition) ? static_cast<void>(0) : assertion_failed(text, __FILE__, __LINE__))
