#include "weights/lib/kernels/StrongParts.h"

#include <algorithm>

#include "weights/lib/kernels/DepthFirst.h"

void strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                              std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                              int32_t num_buckets, Parts& parts, Scratch& scratch) {
  const size_t n = table_order.size();
  Scratch::Frame frame(scratch);
  // Grow the parts in the order the walks make them: part t holds
  // made[made_begin[t], made_begin[t + 1]).
  std::vector<int32_t>& part = parts.part;
  part.assign(n, -1);
  std::span<int32_t> made = frame.ints(n);
  std::span<int32_t> made_begin = frame.ints(n + 1);
  int32_t count = 0;
  int32_t listed = 0;
  {
    Scratch::Frame walks(scratch);
    std::span<int32_t> finished = walks.ints(n);
    post_order(successors, table_order, finished, scratch);
    WalkStack& stack = walks.stack();
    for (size_t i = n; i-- > 0;) {
      if (part[finished[i]] >= 0) continue;
      made_begin[count] = listed;
      depth_first(
          predecessors, finished[i], stack,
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
  }
  // Number them by the bucket of their first member, stable (over the
  // buckets up to the last one used: a small graph uses few).
  std::span<int32_t> made_in_order = frame.ints(static_cast<size_t>(count));  // [k]: the part numbered k
  int32_t used_buckets = 0;
  for (int32_t t = 0; t < count && used_buckets < num_buckets; ++t) {
    used_buckets = std::max(used_buckets, bucket[made[made_begin[t]]] + 1);
  }
  group_by_key(
      frame.ints(static_cast<size_t>(used_buckets) + 1), made_in_order, used_buckets, static_cast<size_t>(count),
      [&](size_t t) { return bucket[made[made_begin[t]]]; }, [](size_t t) { return static_cast<int32_t>(t); });
  std::span<int32_t> number_of = frame.ints(static_cast<size_t>(count));
  parts.begin.resize(static_cast<size_t>(count) + 1);
  parts.begin[0] = 0;
  parts.members.resize(n);
  for (int32_t k = 0; k < count; ++k) {
    int32_t t = made_in_order[k];
    number_of[t] = k;
    parts.begin[k + 1] = parts.begin[k] + (made_begin[t + 1] - made_begin[t]);
    std::copy(made.begin() + made_begin[t], made.begin() + made_begin[t + 1], parts.members.begin() + parts.begin[k]);
  }
  for (size_t v = 0; v < n; ++v) part[v] = number_of[part[v]];
}

Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                               int32_t num_buckets) {
  Parts parts;
  Scratch scratch;
  strongly_connected_parts(successors, predecessors, table_order, bucket, num_buckets, parts, scratch);
  return parts;
}
