/*
 * Reads one input through a single growing buffer, either as whitespace-separated tokens or as
 * newline-ended lines, so the two kinds of read can follow each other in the same buffer. fill()
 * keeps the unread bytes [pos_, end_), moves them to the front and appends what the descriptor
 * yields. next_token, read_line and the inline read_groups all advance the same pos_ and line_.
 * next_number hands a token to parse_integer, and describe_number_problem turns a failed read into
 * a message built from the last recorded token.
 */
#include "weights/Input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "weights/lib/global.h"

namespace {
constexpr size_t kBufferSize = 1 << 16;

// The value of an optionally signed decimal token, or why it has none.
InputSource::NumberResult parse_integer(std::string_view token, int32_t& value) {
  // token is never empty here, because next_token only returns runs of at least one byte, so
  // token[0] can be read.
  size_t i = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  if (i == token.size()) return InputSource::NumberResult::NotInteger;
  uint64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    unsigned digit = static_cast<unsigned char>(token[i]) - '0';
    if (digit > 9) return InputSource::NumberResult::NotInteger;
    magnitude = magnitude * 10 + digit;
    // The clamp keeps the magnitude from overflowing on long tokens while the remaining bytes are
    // still checked, so "99999999999x" is NotInteger rather than OutOfRange.
    if (magnitude > (uint64_t{1} << 31)) magnitude = (uint64_t{1} << 31) + 1;  // too big; keep checking the form
  }
  // The negative bound is one larger: "-2147483648" reads as INT32_MIN, while "2147483648" is
  // OutOfRange.
  if (magnitude > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return InputSource::NumberResult::OutOfRange;
  // The negation goes through int64 because a magnitude of 2^31 has no positive int32 form.
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return InputSource::NumberResult::Ok;
}
}  // namespace

InputSource::InputSource(int fd, std::string name, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), name_(std::move(name)), buffer_(kBufferSize) {
  struct stat status;
  // Only a regular file has a known size; pipes and terminals keep size_ at -1. The size counts
  // from the current offset, so bytes already consumed by someone else are excluded.
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset >= 0 && offset <= status.st_size) size_ = status.st_size - offset;
  }
}

// A memory source starts at_end_, so fill() never reads from the descriptor -1.
InputSource::InputSource(std::string_view bytes, std::string name)
    : fd_(-1),
      owns_fd_(false),
      name_(std::move(name)),
      buffer_(bytes.begin(), bytes.end()),
      size_(static_cast<int64_t>(bytes.size())),
      end_(bytes.size()),
      at_end_(true) {}

InputSource::~InputSource() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<InputSource> InputSource::open_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<InputSource>(fd, path, true);
}

bool InputSource::fill() {
  if (at_end_) return false;
  if (pos_ > 0) {
    // The recorded token survives the move only if it lies in the kept region; otherwise its
    // length is zeroed so messages show nothing stale.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    if (token_start_ >= pos_) {
      token_start_ -= pos_;
    } else {
      token_length_ = 0;
    }
    end_ -= pos_;
    // dropped_ keeps bytes_left_at_most() correct after the buffer front moves.
    dropped_ += static_cast<int64_t>(pos_);
    pos_ = 0;
  }
  // Growth happens only when the buffer is full, so a token longer than the buffer still fits
  // after successive fills.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    // A read error is treated like end of input.
    if (n <= 0) {
      at_end_ = true;
      return false;
    }
    end_ += static_cast<size_t>(n);
    return true;
  }
}

bool InputSource::next_token(std::string_view& token) {
  for (;;) {
    while (pos_ < end_ && is_space(buffer_[pos_])) {
      if (buffer_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ < end_) break;
    if (!fill()) {
      token_line_ = line_;
      token_length_ = 0;
      return false;
    }
  }
  token_line_ = line_;
  size_t scan = pos_;
  for (;;) {
    while (scan < end_ && !is_space(buffer_[scan])) ++scan;
    // A token touching end_ may continue in the next read. The offset is kept because fill() moves
    // pos_ to 0.
    if (scan < end_ || at_end_) break;
    size_t offset = scan - pos_;
    if (!fill()) {
      scan = pos_ + offset;
      break;
    }
    scan = pos_ + offset;
  }
  token_start_ = pos_;
  token_length_ = scan - pos_;
  token = std::string_view(buffer_.data() + pos_, token_length_);
  pos_ = scan;
  return true;
}

InputSource::NumberResult InputSource::next_number(int32_t& value) {
  std::string_view token;
  if (!next_token(token)) return NumberResult::End;
  return parse_integer(token, value);
}

bool InputSource::read_line(char* buffer, size_t capacity) {
  size_t stored = 0;
  bool read_any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) {
      if (!read_any) return false;
      break;
    }
    char c = buffer_[pos_];
    read_any = true;
    if (c == '\n') {
      ++pos_;
      ++line_;
      break;
    }
    // With capacity 4, "abcdef\n" yields "abc"; the next call yields "def" and consumes the
    // newline.
    if (stored + 1 >= capacity) break;
    buffer[stored++] = c;
    ++pos_;
  }
  buffer[stored] = '\0';
  token_line_ = line_;
  return true;
}

std::string InputSource::location() const { return printable(name_) + ":" + std::to_string(token_line_); }

std::string InputSource::last_token_for_message() const {
  // Tokens longer than 40 bytes are shown as their first 40 bytes followed by "...".
  constexpr size_t kShown = 40;
  std::string_view token(buffer_.data() + token_start_, token_length_);
  if (token.size() <= kShown) return printable(token);
  return printable(token.substr(0, kShown)) + "...";
}

namespace {
std::string quoted(const std::string& text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.push_back('`');
  result.append(text);
  result.push_back('\'');
  return result;
}
}  // namespace

std::string describe_number_problem(InputSource::NumberResult result, const InputSource& source) {
  switch (result) {
    case InputSource::NumberResult::End:
      return "the input ends early";
    case InputSource::NumberResult::NotInteger:
      return quoted(source.last_token_for_message()) + " is not an integer";
    case InputSource::NumberResult::OutOfRange:
      return quoted(source.last_token_for_message()) + " is outside the 32-bit integer range";
    case InputSource::NumberResult::Ok:
      break;
  }
  return "no problem";
}
