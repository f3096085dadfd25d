// Progress: a line on standard error saying how many files have been read,
// while a long read goes on. Shown only when standard error is a terminal and
// the read has taken more than a moment; rewritten in place at most a few
// times a second, and erased when the read is done.
#pragma once

#include <chrono>
#include <cstddef>

namespace report {

class Progress {
 public:
  // `total` files to read; `enabled` false: never shows anything.
  Progress(size_t total, bool enabled);
  ~Progress() { finish(); }

  // `done` files read so far.
  void update(size_t done);
  // Erases the line if one was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  size_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace report
