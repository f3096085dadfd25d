/*
 * A buffered output stream plus the process's text helpers: console and error output, escaping of
 * raw bytes for display, and splitting a line into words. An OutStream built on a descriptor
 * collects bytes in a 64 KiB buffer and writes it out when a write would overflow it or on
 * flush(). An OutStream built without one keeps everything in a memory buffer that only grows.
 * report_error and assertion_failed flush pending output before they end the process.
 */
#include "weights/lib/global.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kFileBufferSize = 1 << 16;
}

OutStream::OutStream(int fd)
    : fd_(fd), data_(static_cast<char*>(std::malloc(kFileBufferSize))), len_(0), capacity_(kFileBufferSize), error_(0) {
  WEIGHTS_ASSERT(data_ != nullptr);
}

OutStream::OutStream() : fd_(-1), data_(static_cast<char*>(std::malloc(256))), len_(0), capacity_(256), error_(0) {
  WEIGHTS_ASSERT(data_ != nullptr);
}

OutStream::~OutStream() {
  flush();
  std::free(data_);
}

OutStream& OutStream::operator<<(const char* text) { return write(text, text ? std::strlen(text) : 0); }

// A descriptor stream first flushes and grows only when one write is larger than the whole buffer.
// With len_ 60000, extra 10000 and capacity_ 65536, the flush empties the buffer and the bytes
// fit.
void OutStream::grow(size_t extra) {
  if (fd_ >= 0) {
    flush();
    if (len_ + extra <= capacity_) return;
  }
  size_t wanted = capacity_ * 2;
  while (wanted < len_ + extra) wanted *= 2;
  char* bigger = static_cast<char*>(std::realloc(data_, wanted));
  WEIGHTS_ASSERT(bigger != nullptr);
  data_ = bigger;
  capacity_ = wanted;
}

OutStream& OutStream::write(const char* bytes, size_t n) {
  if (len_ + n > capacity_) grow(n);
  if (n > 0) std::memcpy(data_ + len_, bytes, n);
  len_ += n;
  return *this;
}

OutStream& OutStream::write_integer(int64_t value) {
  advance_to(put_integer(room(kLongestInteger), value));
  return *this;
}

bool OutStream::flush() {
  // After the first failed write every later flush drops its bytes but still empties the buffer,
  // so the stream keeps reporting false.
  if (fd_ >= 0 && error_ == 0 && len_ > 0) error_ = write_all(fd_, data_, len_);
  if (fd_ >= 0) len_ = 0;
  return error_ == 0;
}

// Loops over partial writes and retries when interrupted; returns 0 or the errno of the first real
// failure.
int write_all(int fd, const char* bytes, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t written = ::write(fd, bytes + done, n - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(written);
  }
  return 0;
}

OutStream& standard_output() {
  // Never deleted, so its destructor never flushes; its bytes leave only on an explicit flush or a
  // full buffer.
  static OutStream* stream = new OutStream(STDOUT_FILENO);  // lives until exit
  return *stream;
}

// Backslash, newline, CR and tab become two-character escapes, other control bytes become \x plus
// two hex digits, and other bytes pass unchanged. "a\tb" yields a, backslash, t, b.
std::string printable(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      hex(byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      hex(byte);  // a C1 control character in UTF-8: both bytes escaped
      hex(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

OutStream& operator<<(OutStream& os, Bool value) { return os << (value == True ? "true" : "false"); }

OutStream& write_line_end(OutStream& os) {
  // The newline ends the line; the bytes reach the descriptor when the command
  // is done (see standard_output), which keeps the output identical and fast.
  return os << '\n';
}

void report_error(const char* message, OutStream& os) {
  os << "Error: " << message;
  write_line_end(os);
  os.flush();
  standard_output().flush();
  // _Exit runs no destructors and flushes no stdio, hence the two flushes before it.
  std::_Exit(1);
}

char* copy_string(const char* text) {
  // A null text is copied as an empty string; the caller frees the copy with delete[].
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

namespace {
bool is_word_delimiter(char c) { return c == ' ' || c == '\t'; }

// Calls visit(begin, length) for each word of `line`, in order.
template <class Visit>
int for_each_word(const char* line, Visit visit) {
  // Only space and tab delimit, and runs of them count once, so "  ab\t c " gives "ab" and "c" and
  // returns 2.
  int count = 0;
  const char* p = line;
  while (*p != '\0') {
    while (*p != '\0' && is_word_delimiter(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !is_word_delimiter(*p)) ++p;
    visit(start, static_cast<size_t>(p - start));
    ++count;
  }
  return count;
}
}  // namespace

// words needs room for count_words(line) pointers; each word is a new[] copy that free_words
// releases.
int split_into_words(const char* line, char** words) {
  int stored = 0;
  return for_each_word(line, [&](const char* start, size_t n) {
    char* word = new char[n + 1];
    std::memcpy(word, start, n);
    word[n] = '\0';
    words[stored++] = word;
  });
}

int count_words(const char* line) {
  return for_each_word(line, [](const char*, size_t) {});
}

void free_words(int count, char** words) {
  for (int i = 0; i < count; ++i) delete[] words[i];
}

void assertion_failed(const char* condition, const char* file, int line) {
  // Flushes standard output first so that earlier output appears before the failure message.
  standard_output().flush();
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}
