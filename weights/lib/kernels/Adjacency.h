// Adjacency: the neighbour lists of nodes 0..n-1 in two arrays, and the one
// builder that makes every list of lists in the project: a stable counting
// sort of items by an integer key.
// Order: a list holds its values in the order the builder met their items.
// Cost: building O(items + keys); a list is read in O(1) plus its length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/Scratch.h"

struct Adjacency {
  std::vector<int32_t> begin;    // node v's neighbours: targets[begin[v], begin[v+1]); n + 1 entries
  std::vector<int32_t> targets;  // all lists, node after node

  int32_t size() const { return begin.empty() ? 0 : static_cast<int32_t>(begin.size()) - 1; }
  int32_t first(int32_t v) const { return begin[v]; }
  int32_t last(int32_t v) const { return begin[v + 1]; }
  int32_t degree(int32_t v) const { return begin[v + 1] - begin[v]; }
  std::span<const int32_t> operator[](int32_t v) const {
    return {targets.data() + begin[v], static_cast<size_t>(begin[v + 1] - begin[v])};
  }
};

// The same lists read in place, in arrays laid out as an Adjacency's but
// owned elsewhere (an Adjacency converts to it).
struct AdjacencyView {
  const int32_t* begin = nullptr;
  const int32_t* targets = nullptr;

  AdjacencyView() = default;
  AdjacencyView(const int32_t* begin_array, const int32_t* target_array) : begin(begin_array), targets(target_array) {}
  AdjacencyView(const Adjacency& lists) : begin(lists.begin.data()), targets(lists.targets.data()) {}  // NOLINT
  int32_t first(int32_t v) const { return begin[v]; }
  int32_t last(int32_t v) const { return begin[v + 1]; }
  std::span<const int32_t> operator[](int32_t v) const {
    return {targets + begin[v], static_cast<size_t>(begin[v + 1] - begin[v])};
  }
};

// Whether group_by_key looks at the sign of every key: a caller whose keys
// are never negative (node ids) says so, and no item is tested.
enum class NegativeKeys { left_out, none };

// One grouping of items for group_together: list k, written into begin and
// targets, holds value(i) for every item i with key(i) == k; `listed` is set
// to how many were listed.
template <class Key, class Value>
struct Grouping {
  std::span<int32_t> begin;    // num_keys + 1 entries
  std::span<int32_t> targets;  // room for every item not left out
  int32_t num_keys;
  Key key;
  Value value;
  int32_t listed = 0;
};
template <class Key, class Value>
Grouping(std::span<int32_t>, std::span<int32_t>, int32_t, Key, Value) -> Grouping<Key, Value>;

// Makes every grouping of the same items 0..count-1 (see group_by_key), all
// in the same two passes over the items.
template <NegativeKeys kNegative = NegativeKeys::left_out, class... Groupings>
void group_together(size_t count, Groupings&... groupings) {
  constexpr bool kTest = kNegative == NegativeKeys::left_out;
  (std::fill(groupings.begin.begin(), groupings.begin.end(), 0), ...);
#pragma GCC unroll 4
  for (size_t i = 0; i < count; ++i) {
    (
        [&](auto& g) {
          int32_t k = g.key(i);
          if (!kTest || k >= 0) ++g.begin[static_cast<size_t>(k)];
        }(groupings),
        ...);
  }
  // begin[k] becomes the end of list k, then the fill below moves it to the
  // start: items from the back of each list, in decreasing order.
  (
      [](auto& g) {
        int32_t listed = 0;
#pragma GCC unroll 4
        for (int32_t k = 0; k < g.num_keys; ++k) {
          listed += g.begin[k];
          g.begin[k] = listed;
        }
        g.listed = listed;
      }(groupings),
      ...);
#pragma GCC unroll 4
  for (size_t left = count; left > 0; --left) {
    const size_t i = left - 1;
    (
        [&](auto& g) {
          int32_t k = g.key(i);
          if (!kTest || k >= 0) g.targets[static_cast<size_t>(--g.begin[static_cast<size_t>(k)])] = g.value(i);
        }(groupings),
        ...);
  }
  ((groupings.begin[groupings.num_keys] = groupings.listed), ...);
}

// Groups items 0..count-1 by key: list k holds value(i) for every item i with
// key(i) == k, in increasing i (a stable counting sort; items whose key is
// negative are left out). O(count + num_keys), two passes over the items.
// This form writes the lists into the caller's arrays: begin has
// num_keys + 1 entries, targets room for every item not left out; returns
// how many were listed.
template <NegativeKeys kNegative = NegativeKeys::left_out, class Key, class Value>
int32_t group_by_key(std::span<int32_t> begin, std::span<int32_t> targets, int32_t num_keys, size_t count, Key key,
                     Value value) {
  Grouping grouping{begin, targets, num_keys, key, value};
  group_together<kNegative>(count, grouping);
  return grouping.listed;
}
// The same into `lists`, reusing its arrays' room.
template <NegativeKeys kNegative = NegativeKeys::left_out, class Key, class Value>
void group_by_key(Adjacency& lists, int32_t num_keys, size_t count, Key key, Value value) {
  lists.begin.resize(static_cast<size_t>(num_keys) + 1);
  lists.targets.resize(count);
  lists.targets.resize(
      static_cast<size_t>(group_by_key<kNegative>(lists.begin, lists.targets, num_keys, count, key, value)));
}
template <NegativeKeys kNegative = NegativeKeys::left_out, class Key, class Value>
Adjacency group_by_key(int32_t num_keys, size_t count, Key key, Value value) {
  Adjacency lists;
  group_by_key<kNegative>(lists, num_keys, count, key, value);
  return lists;
}

// Drops every value that its list already holds earlier; the rest keep their
// order. Values lie in 0..num_values-1. True when some value was dropped.
// O(n + total length + num_values); num_values integers of working memory.
bool drop_repeats(Adjacency& lists, int32_t num_values, Scratch& scratch);
bool drop_repeats(Adjacency& lists, int32_t num_values);

// The lists of the directed edges (from(i), to(i)), i = 0..count-1, over nodes
// 0..n-1: by_source[v] the targets of v's edges, by_target[v] the sources of
// the edges into v, each in edge order, each neighbour once (the first of
// repeated edges counts). O(n + count).
template <class From, class To>
void edge_lists(int32_t n, size_t count, From from, To to, Adjacency& by_source, Adjacency& by_target,
                Scratch& scratch) {
  // Both lists in the same passes over the edges.
  for (Adjacency* lists : {&by_source, &by_target}) {
    lists->begin.resize(static_cast<size_t>(n) + 1);
    lists->targets.resize(count);
  }
  Grouping sources{std::span<int32_t>(by_source.begin), std::span<int32_t>(by_source.targets), n, from, to};
  Grouping targets{std::span<int32_t>(by_target.begin), std::span<int32_t>(by_target.targets), n, to, from};
  group_together<NegativeKeys::none>(count, sources, targets);
  // An edge repeated shows in both lists: without one in the first, the
  // second has none either.
  if (drop_repeats(by_source, n, scratch)) drop_repeats(by_target, n, scratch);
}
template <class From, class To>
void edge_lists(int32_t n, size_t count, From from, To to, Adjacency& by_source, Adjacency& by_target) {
  Scratch scratch;
  edge_lists(n, count, from, to, by_source, by_target, scratch);
}
