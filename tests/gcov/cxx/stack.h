// A small template stack that throws when misused, and a template
// algorithm over any container.
#pragma once

#include <stdexcept>
#include <vector>

template <typename T>
class Stack {
 public:
  void push(const T &value) {
    if (items_.size() >= 4) throw std::length_error("stack full");
    items_.push_back(value);
  }
  T pop() {
    if (items_.empty()) throw std::out_of_range("stack empty");
    T value = items_.back();
    items_.pop_back();
    return value;
  }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<T> items_;
};

template <typename Container>
typename Container::value_type largest(const Container &values) {
  typename Container::value_type best{};
  bool first = true;
  for (const auto &v : values) {
    if (first || best < v) best = v;
    first = false;
  }
  return best;
}
