#include "Progress.h"

#include <unistd.h>

#include <string>

namespace report {

namespace {

constexpr auto kFirstAfter = std::chrono::milliseconds(300);
constexpr auto kEvery = std::chrono::milliseconds(100);

void write_all(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a progress line that cannot be shown is not an error
    done += static_cast<size_t>(n);
  }
}

}  // namespace

Progress::Progress(size_t total, bool enabled) : total_(total), enabled_(enabled), start_(Clock::now()) {}

void Progress::update(size_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstAfter || (shown_ && now - last_ < kEvery)) return;
  last_ = now;
  shown_ = true;
  write_all("\rsbweigh-report: reading " + std::to_string(done) + " of " + std::to_string(total_) + " files\x1b[K");
}

void Progress::finish() {
  if (!shown_) return;
  shown_ = false;
  write_all("\r\x1b[K");
}

}  // namespace report
