#include "weights/lib/kernels/Adjacency.h"

bool drop_repeats(Adjacency& lists, int32_t num_values, Scratch& scratch) {
  Scratch::Frame frame(scratch);
  std::span<int32_t> listed_by =
      frame.ints(static_cast<size_t>(num_values), -1);  // listed_by[x] == v: x is in v's list
  int32_t kept = 0;
  const int32_t n = lists.size();
  for (int32_t v = 0; v < n; ++v) {
    int32_t from = lists.begin[v], to = lists.begin[v + 1];
    lists.begin[v] = kept;
    for (int32_t i = from; i < to; ++i) {
      int32_t x = lists.targets[i];
      if (listed_by[x] == v) continue;
      listed_by[x] = v;
      lists.targets[kept++] = x;
    }
  }
  if (n > 0) lists.begin[n] = kept;
  const bool dropped = static_cast<size_t>(kept) < lists.targets.size();
  lists.targets.resize(static_cast<size_t>(kept));
  return dropped;
}

bool drop_repeats(Adjacency& lists, int32_t num_values) {
  Scratch scratch;
  return drop_repeats(lists, num_values, scratch);
}
