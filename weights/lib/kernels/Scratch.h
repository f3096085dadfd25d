// Scratch: working memory that the kernels borrow. A caller that runs them
// many times (once for every function of a module) keeps one Scratch and
// lends it to every call: the memory is then allocated once, at the largest
// size a call needed, and is warm in the cache when the next call starts.
// Arrays are taken inside a Frame and all given back when it ends; frames
// nest (a kernel that calls another opens its own inside the caller's).
// Cost: a take is O(1) plus the filling asked for. When the memory runs out
// the array comes from the heap, and goes back when its frame ends; the next
// outermost frame then starts with memory as large as the frames needed at
// their peak.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The stack of a depth-first walk over arrays: (node, place of its next
// neighbour) pairs.
using WalkStack = std::vector<std::pair<int32_t, int32_t>>;

class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  class Frame {
   public:
    explicit Frame(Scratch& scratch)
        : scratch_(scratch), top_(scratch.top_), spilled_(scratch.spilled_.size()), stacks_(scratch.stacks_used_) {
      if (scratch.open_frames_++ == 0) scratch.grow_to_peak();
    }
    ~Frame() {
      scratch_.top_ = top_;
      scratch_.spilled_.resize(spilled_);
      scratch_.stacks_used_ = stacks_;
      --scratch_.open_frames_;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // n integers, their values undefined.
    std::span<int32_t> ints(size_t n) { return {scratch_.take(n), n}; }
    // n integers, each `value`.
    std::span<int32_t> ints(size_t n, int32_t value) {
      std::span<int32_t> array = ints(n);
      std::fill(array.begin(), array.end(), value);
      return array;
    }
    // An empty walk stack.
    WalkStack& stack() { return scratch_.take_stack(); }

   private:
    Scratch& scratch_;
    size_t top_;
    size_t spilled_;
    size_t stacks_;
  };

  // Gives the memory back to the system (no frame may be open).
  void release() {
    memory_.reset();
    spilled_.clear();
    capacity_ = peak_ = 0;
    stacks_.clear();
  }
  // Integers the scratch holds, for the memory figures.
  size_t capacity() const { return capacity_; }

 private:
  int32_t* take(size_t n) {
    int32_t* array;
    if (top_ + n <= capacity_) {
      array = memory_.get() + top_;
    } else {
      spilled_.push_back(std::make_unique_for_overwrite<int32_t[]>(n));
      array = spilled_.back().get();
    }
    top_ += n;
    if (top_ > peak_) peak_ = top_;
    return array;
  }
  WalkStack& take_stack() {
    if (stacks_used_ == stacks_.size()) stacks_.push_back(std::make_unique<WalkStack>());
    WalkStack& stack = *stacks_[stacks_used_++];
    stack.clear();
    return stack;
  }
  // Before the outermost frame: one block as large as the peak, when the
  // frames before had to take from the heap.
  void grow_to_peak() {
    if (peak_ <= capacity_) return;
    memory_ = std::make_unique_for_overwrite<int32_t[]>(peak_);
    capacity_ = peak_;
  }

  std::unique_ptr<int32_t[]> memory_;
  size_t capacity_ = 0;                              // integers in memory_
  size_t top_ = 0;                                   // integers taken by the open frames (spilled ones included)
  size_t peak_ = 0;                                  // the most top_ has been since the last release
  std::vector<std::unique_ptr<int32_t[]>> spilled_;  // taken from the heap inside the open frames
  std::vector<std::unique_ptr<WalkStack>> stacks_;
  size_t stacks_used_ = 0;
  int open_frames_ = 0;
};
