#include "weights/lib/kernels/StrongParts.h"

#include <algorithm>

#include "weights/lib/kernels/DepthFirst.h"

namespace {
// Kosaraju's second walks: from every node of `finished` not yet in a part,
// read from its end. Part t's members go to made[made_begin[t],
// made_begin[t + 1]); the bucket of its first member to finished[n - 1 - t]
// (a slot already read: a part is made at most once per slot). Returns the
// number of parts. Kept out of line for the same reason as post_order's
// walks: inlined, the walk's loop runs short of registers.
[[gnu::noinline]] int32_t backward_walks(const Adjacency& predecessors, std::span<const int32_t> bucket,
                                         std::span<int32_t> finished, int32_t* part, int32_t* made, int32_t* made_begin,
                                         int32_t& used_buckets, std::span<int32_t> room) {
  const size_t n = finished.size();
  ArrayStack stack(room);
  int32_t count = 0;
  int32_t listed = 0;
  int32_t used = 0;
  for (size_t i = n; i-- > 0;) {
    const int32_t start = finished[i];
    if (part[start] >= 0) continue;
    made_begin[count] = listed;
    finished[n - 1 - static_cast<size_t>(count)] = bucket[start];
    used = std::max(used, bucket[start] + 1);
    depth_first(
        ArrayLists{predecessors}, start, int32_t{-1}, stack,
        [&](int32_t w, int32_t) {
          if (part[w] >= 0) return false;
          part[w] = count;
          made[listed++] = w;
          return true;
        },
        [](int32_t) {});
    ++count;
  }
  made_begin[count] = listed;
  used_buckets = used;
  return count;
}
}  // namespace

void strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                              std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                              int32_t num_buckets, Parts& parts, Scratch& scratch) {
  const size_t n = table_order.size();
  static_cast<void>(num_buckets);  // the walks find the buckets in use
  Scratch::Frame frame(scratch);
  // Grow the parts in the order the walks make them: part t holds
  // made[made_begin[t], made_begin[t + 1]).
  parts.part.resize(n);
  int32_t* const part = parts.part.data();
  std::fill(part, part + n, -1);
  int32_t* const made = frame.ints(n).data();
  int32_t* const made_begin = frame.ints(n + 1).data();
  // The post-order; then the bucket of each part's first member.
  int32_t* const finished = frame.ints(n).data();
  post_order(successors, table_order, {finished, n}, scratch);
  int32_t used_buckets = 0;  // past the last bucket a first member lies in: a small graph uses few
  int32_t count;
  {
    Scratch::Frame walks(scratch);
    count =
        backward_walks(predecessors, bucket, {finished, n}, part, made, made_begin, used_buckets, walks.ints(2 * n));
  }
  // Number them by the bucket of their first member, stable; then lay out
  // their members in that order, each member told its part's number.
  std::span<int32_t> made_in_order = frame.ints(static_cast<size_t>(count));  // [k]: the part numbered k
  group_by_key(
      frame.ints(static_cast<size_t>(used_buckets) + 1), made_in_order, used_buckets, static_cast<size_t>(count),
      [&](size_t t) { return finished[n - 1 - t]; }, [](size_t t) { return static_cast<int32_t>(t); });
  parts.begin.resize(static_cast<size_t>(count) + 1);
  parts.members.resize(n);
  int32_t* const begin = parts.begin.data();
  int32_t* const members = parts.members.data();
  int32_t placed = 0;
  begin[0] = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t t = made_in_order[k];
    for (int32_t j = made_begin[t]; j < made_begin[t + 1]; ++j) {
      const int32_t w = made[j];
      members[placed++] = w;
      part[w] = k;
    }
    begin[k + 1] = placed;
  }
}

Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                               int32_t num_buckets) {
  Parts parts;
  Scratch scratch;
  strongly_connected_parts(successors, predecessors, table_order, bucket, num_buckets, parts, scratch);
  return parts;
}
