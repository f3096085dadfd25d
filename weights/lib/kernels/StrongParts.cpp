#include "weights/lib/kernels/StrongParts.h"

#include <algorithm>

#include "weights/lib/kernels/DepthFirst.h"

Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket,
                               int32_t num_buckets) {
  const size_t n = table_order.size();
  // Grow the parts in the order the walks make them.
  std::vector<int32_t> part(n, -1), members, begin{0};
  members.reserve(n);
  {
    std::vector<int32_t> finished = post_order(successors, table_order);
    WalkStack stack;
    stack.reserve(std::min<size_t>(n, 4096));
    for (auto r = finished.rbegin(); r != finished.rend(); ++r) {
      if (part[*r] >= 0) continue;
      const int32_t t = static_cast<int32_t>(begin.size()) - 1;
      depth_first(
          predecessors, *r, stack,
          [&](int32_t w, int32_t) {
            if (part[w] >= 0) return false;
            part[w] = t;
            members.push_back(w);
            return true;
          },
          [](int32_t) {});
      begin.push_back(static_cast<int32_t>(members.size()));
    }
  }
  // Number them by the bucket of their first member, stable.
  const int32_t count = static_cast<int32_t>(begin.size()) - 1;
  Adjacency by_bucket = group_by_key(
      num_buckets, static_cast<size_t>(count), [&](size_t t) { return bucket[members[begin[t]]]; },
      [](size_t t) { return static_cast<int32_t>(t); });
  const std::vector<int32_t>& made_in_order = by_bucket.targets;  // made_in_order[k]: the part numbered k
  Parts parts;
  parts.begin.assign(static_cast<size_t>(count) + 1, 0);
  parts.members.resize(members.size());
  std::vector<int32_t> number_of(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    int32_t t = made_in_order[k];
    number_of[t] = k;
    parts.begin[k + 1] = parts.begin[k] + (begin[t + 1] - begin[t]);
    std::copy(members.begin() + begin[t], members.begin() + begin[t + 1], parts.members.begin() + parts.begin[k]);
  }
  for (size_t v = 0; v < n; ++v) part[v] = number_of[part[v]];
  parts.part = std::move(part);
  return parts;
}
