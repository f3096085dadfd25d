/*
 * Finds and reads the text of a source file for the page. read_source tries the noted path first,
 * then the source root joined with ever shorter trailing parts of it, and stops at the first
 * regular file found. read_file then reads that file whole, and the text is indexed into line
 * starts and ends.
 */
#include "SourceText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace report {

namespace fs = std::filesystem;

namespace {

// True when `path` names a regular file (links followed).
bool is_file(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the regular file `path` into `text`; an errno, or 0.
int read_file(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps the open from waiting when the name is a FIFO or a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info;
  // The opened file itself is checked, since what is_file saw may have changed before the open.
  const int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  text.clear();
  text.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failure = errno;
      ::close(fd);
      return failure;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

}  // namespace

SourceText read_source(const std::string& path, const fs::path& source_root) {
  SourceText source;
  fs::path found;
  if (is_file(path)) {
    found = path;
  } else {
    // The trailing parts of the path under the root, the longest first.
    const fs::path relative = fs::path(path).relative_path();
    std::vector<fs::path> parts(relative.begin(), relative.end());
    // For "/build/x/src/a.c", relative_path has 4 parts, so at most 4 candidates are tried,
    // stopping at the first regular file.
    for (size_t first = 0; first < parts.size() && found.empty(); ++first) {
      fs::path candidate = source_root;
      for (size_t i = first; i < parts.size(); ++i) candidate /= parts[i];
      if (is_file(candidate)) found = candidate;
    }
  }
  if (found.empty()) {
    source.error = "not found";
    return source;
  }
  source.path = found.string();
  if (const int error = read_file(source.path, source.text)) {
    source.error = std::string("cannot read: ") + std::strerror(error);
    source.text.clear();
    return source;
  }
  for (size_t begin = 0; begin < source.text.size();) {
    size_t end = source.text.find('\n', begin);
    const size_t next = end == std::string::npos ? source.text.size() : end + 1;
    if (end == std::string::npos) end = source.text.size();
    // A "\r" before "\n" is dropped from the line. Text "a\nb" gives two lines, "a\n" gives one,
    // and an empty file gives none.
    if (end > begin && source.text[end - 1] == '\r') --end;
    source.line_begin.push_back(begin);
    source.line_end.push_back(end);
    begin = next;
  }
  return source;
}

}  // namespace report
