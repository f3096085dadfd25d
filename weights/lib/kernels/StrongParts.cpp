#include "weights/lib/kernels/StrongParts.h"

#include <algorithm>

#include "weights/lib/kernels/DepthFirst.h"

namespace {
// The forward walk, from every node of `table_order` not yet entered.
// place[v] is 0 for a node not entered; for an open node, its place (from 1)
// on the open stack, which holds the open nodes in the order entered; n + t
// for a node of the t-th part closed. `bounds` holds the places of the open
// nodes that may still be the first-entered node of their part, increasing;
// an edge to an open node drops those above it (they all lie on one cycle
// with it), and the walk leaving the node at the top closes its part: the
// open nodes from it up. roots[t] is the t-th part's first-entered node;
// second[t] the last member of a part of one or two (of one: that node
// again); for a part of three, -2 minus the sum of its other two members;
// -1 for a larger one. Returns the number of parts. Kept out of line:
// inlined, the walk's loop runs short of registers.
[[gnu::noinline]] int32_t close_parts(const Adjacency& successors, std::span<const int32_t> table_order, int32_t* place,
                                      int32_t* open, int32_t* bounds, int32_t* roots, int32_t* second,
                                      std::span<int32_t> room) {
  const int32_t n = static_cast<int32_t>(table_order.size());
  ArrayStack stack(room);
  int32_t top = 0;          // open[0, top)
  int32_t* bound = bounds;  // bounds[0, bound - bounds)
  int32_t count = 0;
  int32_t closed = 0;  // nodes in closed parts
  for (int32_t start : table_order) {
    if (closed == n) break;  // the starts left would all be refused
    if (place[start] != 0) continue;
    depth_first(
        ArrayLists{successors}, start, int32_t{-1}, stack,
        [&](int32_t w, int32_t) {
          const int32_t at = place[w];
          if (at != 0) {
            while (bound[-1] > at) --bound;  // a closed node's n + t drops none
            return false;
          }
          open[top++] = w;
          place[w] = top;
          *bound++ = top;
          return true;
        },
        [&](int32_t v) {
          const int32_t at = place[v];
          if (bound[-1] != at) return;
          --bound;
          const int32_t size = top - (at - 1);
          const int32_t mark = n + count;
          roots[count] = v;
          second[count] = size > 3 ? -1 : size == 3 ? -2 - (open[at] + open[at + 1]) : open[top - 1];
          ++count;
          closed += size;
          // The first and last member (one node twice in a part of one),
          // then the members between.
          place[v] = mark;
          place[open[top - 1]] = mark;
          for (int32_t i = at; i < top - 1; ++i) place[open[i]] = mark;
          top = at - 1;
        });
  }
  return count;
}

// Lays the parts out in the order `order` numbers them (order[k]: the closing
// number of part k), each told its number. A part is walked from its
// first-entered node over predecessors, entering the nodes still marked as
// its own (n + its closing number); a part of up to three members needs no
// walk, its order being set by its first step: a part of one or two is its
// first-entered node, then the other; a part of three is its first-entered
// node, the first of that node's predecessors in the part, then the third.
// Out of line for the same reason as the forward walk.
[[gnu::noinline]] void lay_out(const Adjacency& predecessors, std::span<const int32_t> order, const int32_t* roots,
                               const int32_t* second, int32_t n, int32_t* part, int32_t* members, int32_t* begin,
                               std::span<int32_t> room) {
  ArrayStack stack(room);
  int32_t placed = 0;
  begin[0] = 0;
  const int32_t count = static_cast<int32_t>(order.size());
  for (int32_t k = 0; k < count; ++k) {
    const int32_t t = order[k];
    const int32_t root = roots[t];
    const int32_t other = second[t];
    if (other >= 0) {
      // In a part of one, the root again in the same place.
      const int32_t two = other != root;
      members[placed] = root;
      part[root] = k;
      members[placed + two] = other;
      part[other] = k;
      placed += 1 + two;
    } else if (other <= -2) {
      const int32_t mark = n + t;
      int32_t p = -1;  // found: the part holds a predecessor of its first node
      for (int32_t c : predecessors[root]) {
        if (part[c] == mark && c != root) {
          p = c;
          break;
        }
      }
      const int32_t q = -2 - other - p;
      members[placed] = root;
      members[placed + 1] = p;
      members[placed + 2] = q;
      part[root] = part[p] = part[q] = k;
      placed += 3;
    } else {
      const int32_t mark = n + t;
      depth_first(
          ArrayLists{predecessors}, root, int32_t{-1}, stack,
          [&](int32_t w, int32_t) {
            if (part[w] != mark) return false;
            part[w] = k;
            members[placed++] = w;
            return true;
          },
          [](int32_t) {});
    }
    begin[k + 1] = placed;
  }
}
}  // namespace

void strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                              std::span<const int32_t> table_order, std::span<const int32_t> bucket, Parts& parts,
                              Scratch& scratch) {
  const size_t n = table_order.size();
  Scratch::Frame frame(scratch);
  parts.part.resize(n);
  int32_t* const place = parts.part.data();
  std::fill(place, place + n, 0);
  int32_t* const roots = frame.ints(n).data();
  int32_t* const second = frame.ints(n).data();
  int32_t count;
  {
    Scratch::Frame walk(scratch);
    int32_t* const open = walk.ints(n).data();
    int32_t* const bounds = walk.ints(n).data();
    count = close_parts(successors, table_order, place, open, bounds, roots, second, walk.ints(2 * n));
  }
  // The bucket of each part's first member, by closing number; and past the
  // last bucket one lies in (a small graph uses few).
  const size_t parts_count = static_cast<size_t>(count);
  std::span<int32_t> key = frame.ints(parts_count);
  int32_t used_buckets = 0;
  for (size_t t = 0; t < parts_count; ++t) {
    const int32_t root = roots[t];
    key[t] = bucket[root];
    used_buckets = std::max(used_buckets, key[t] + 1);
  }
  // Numbered by that bucket, stable over the reverse of the closing order.
  std::span<int32_t> order = frame.ints(parts_count);
  group_by_key(
      frame.ints(static_cast<size_t>(used_buckets) + 1), order, used_buckets, parts_count,
      [&](size_t i) { return key[parts_count - 1 - i]; },
      [&](size_t i) { return static_cast<int32_t>(parts_count - 1 - i); });
  parts.begin.resize(parts_count + 1);
  parts.members.resize(n);
  lay_out(predecessors, order, roots, second, static_cast<int32_t>(n), parts.part.data(), parts.members.data(),
          parts.begin.data(), frame.ints(2 * n));
}

Parts strongly_connected_parts(const Adjacency& successors, const Adjacency& predecessors,
                               std::span<const int32_t> table_order, std::span<const int32_t> bucket) {
  Parts parts;
  Scratch scratch;
  strongly_connected_parts(successors, predecessors, table_order, bucket, parts, scratch);
  return parts;
}
