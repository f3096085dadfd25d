/*
 * Throttles a progress line on standard error. update shows nothing until kFirstAfter has passed
 * since construction, and after that rewrites the line at most once per kEvery; finish erases the
 * line only if one was shown, and the destructor calls finish.
 */
#include "Progress.h"

#include <unistd.h>

#include <string>

#include "weights/lib/global.h"

namespace report {

namespace {

constexpr auto kFirstAfter = std::chrono::milliseconds(300);
constexpr auto kEvery = std::chrono::milliseconds(100);

// A progress line that cannot be shown is not an error.
void show(const std::string& text) { (void)write_all(STDERR_FILENO, text.data(), text.size()); }

}  // namespace

Progress::Progress(size_t total, bool enabled) : total_(total), enabled_(enabled), start_(Clock::now()) {}

void Progress::update(size_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Updates at 250 ms and 350 ms after construction: the first is skipped and the second is shown,
  // so the next can appear no sooner than 450 ms.
  if (now - start_ < kFirstAfter || (shown_ && now - last_ < kEvery)) return;
  last_ = now;
  shown_ = true;
  show("\rsbweigh-report: reading " + std::to_string(done) + " of " + std::to_string(total_) + " files\x1b[K");
}

void Progress::finish() {
  if (!shown_) return;
  // Cleared so that the destructor, after an explicit finish, writes nothing.
  shown_ = false;
  show("\r\x1b[K");
}

}  // namespace report
