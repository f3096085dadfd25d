#include "weights/lib/kernels/Adjacency.h"

bool drop_repeats(Adjacency& lists, int32_t num_values, Scratch& scratch) {
  const int32_t n = lists.size();
  Scratch::Frame frame(scratch);
  int32_t* const listed_by =
      frame.ints(static_cast<size_t>(num_values), -1).data();  // listed_by[x] == v: x is in v's list
  int32_t* const begin = lists.begin.data();
  int32_t* const targets = lists.targets.data();
  // Look first, moving nothing: most lists hold no repeat, and a list of
  // fewer than two values never does.
  int32_t v = 0, i = 0;
  for (; v < n; ++v) {
    if (begin[v + 1] - begin[v] < 2) continue;
    const int32_t end = begin[v + 1];
    for (i = begin[v]; i < end; ++i) {
      const int32_t x = targets[i];
      if (listed_by[x] == v) break;
      listed_by[x] = v;
    }
    if (i < end) break;  // targets[i] repeats a value of list v
  }
  if (v == n) return false;
  // From the first repeat on, the values kept close up behind `kept`; list v
  // keeps what came before it, and listed_by holds those values.
  int32_t kept = i;
  for (int32_t end = begin[v + 1];;) {
    for (; i < end; ++i) {
      const int32_t x = targets[i];
      if (listed_by[x] == v) continue;
      listed_by[x] = v;
      targets[kept++] = x;
    }
    if (++v == n) break;
    begin[v] = kept;
    end = begin[v + 1];
  }
  begin[n] = kept;
  lists.targets.resize(static_cast<size_t>(kept));
  return true;
}

bool drop_repeats(Adjacency& lists, int32_t num_values) {
  Scratch scratch;
  return drop_repeats(lists, num_values, scratch);
}
