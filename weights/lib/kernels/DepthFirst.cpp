#include "weights/lib/kernels/DepthFirst.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {
// The walks of post_order over memory it was given. Kept out of line: inlined
// into the function that sets up that memory, the walk's loop has too few
// registers left and keeps its cursor and arrays on the stack.
[[gnu::noinline]] void post_order_walks(AdjacencyView graph, std::span<const int32_t> starts,
                                        std::span<int32_t> finished, int32_t* seen, std::span<int32_t> room) {
  const size_t n = starts.size();
  size_t count = 0;
  ArrayStack stack(room);
  for (int32_t start : starts) {
    if (count == n) break;  // every node finished: the starts left would all be refused
    depth_first(
        ArrayLists{graph}, start, int32_t{-1}, stack,
        [&](int32_t w, int32_t) {
          if (seen[w]) return false;
          seen[w] = 1;
          return true;
        },
        [&](int32_t v) { finished[count++] = v; });
  }
}
}  // namespace

void post_order(AdjacencyView graph, std::span<const int32_t> starts, std::span<int32_t> finished, Scratch& scratch) {
  Scratch::Frame frame(scratch);
  int32_t* const seen = frame.ints(starts.size(), 0).data();
  post_order_walks(graph, starts, finished, seen, frame.ints(2 * starts.size()));
}

std::vector<int32_t> post_order(AdjacencyView graph, std::span<const int32_t> starts) {
  std::vector<int32_t> finished(starts.size());
  Scratch scratch;
  post_order(graph, starts, finished, scratch);
  return finished;
}

int32_t count_reachable(const Adjacency& graph, int32_t start) {
  std::vector<uint8_t> seen(static_cast<size_t>(graph.size()), 0);
  WalkStack stack;
  int32_t reached = 0;
  depth_first(
      graph, start, stack,
      [&](int32_t w, int32_t) {
        if (seen[w]) return false;
        seen[w] = 1;
        ++reached;
        return true;
      },
      [](int32_t) {});
  return reached;
}

namespace {
// The two passes of heavy_first_tree_order over memory it was given, n nodes.
// Kept out of line for the same reason as post_order_walks: inlined beside the
// scratch set-up, the places pass kept two of its arrays on the stack.
// `heavy` holds, by node side by side: [2 v] its child with the largest
// subtree (set when its first child is met bottom-up; read only for nodes
// that have children), [2 v + 1] that child's subtree size (0 for none) and,
// once the node is placed, the place of its next child that is not the heavy
// one.
[[gnu::noinline]] void heavy_first_places(const int32_t* parent, const int32_t* top_down, size_t n, int32_t* order,
                                          int32_t* index, int32_t* end, int32_t* heavy) {
  // Subtree sizes, held in `end` until each node is placed. Bottom-up, a
  // node's size is complete when it is met; among equal children the one met
  // last is the first in `top_down`. (Which child is larger, and below
  // whether a child is the heavy one, is not predictable: the choices are
  // conditional moves and masks, not branches.)
  std::fill(end, end + n, 1);
  for (size_t i = n; i-- > 0;) {
    const int32_t v = top_down[i], p = parent[v];
    if (p < 0) continue;
    int32_t* const of_p = heavy + 2 * static_cast<std::ptrdiff_t>(p);
    const int32_t size = end[v], largest = of_p[1], was = of_p[0];
    end[p] += size;
    const bool larger = size >= largest;
    of_p[0] = larger ? v : was;
    of_p[1] = larger ? size : largest;
  }
  // Top-down, a node's place is known from its parent's: right after it for
  // the heavy child, else the parent's next free place.
  int32_t next_root = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = top_down[i], p = parent[v], size = end[v];
    int32_t at;
    if (p < 0) {
      at = next_root;
      next_root += size;
    } else {
      int32_t* const of_p = heavy + 2 * static_cast<std::ptrdiff_t>(p);
      const int32_t free = of_p[1], after = index[p] + 1;
      const int32_t heavy_mask = -static_cast<int32_t>(of_p[0] == v);  // all ones for the heavy child
      at = free + ((after - free) & heavy_mask);
      of_p[1] = free + (size & ~heavy_mask);
    }
    index[v] = at;
    order[at] = v;
    end[v] = at + size;
    heavy[2 * static_cast<std::ptrdiff_t>(v) + 1] += at + 1;
  }
}
}  // namespace

void heavy_first_tree_order(std::span<const int32_t> parent, std::span<const int32_t> top_down,
                            std::span<int32_t> order, std::span<int32_t> index, std::span<int32_t> end,
                            Scratch& scratch) {
  const size_t n = top_down.size();
  Scratch::Frame frame(scratch);
  heavy_first_places(parent.data(), top_down.data(), n, order.data(), index.data(), end.data(),
                     frame.ints(2 * n, 0).data());
}

TreeOrder heavy_first_tree_order(std::span<const int32_t> parent, std::span<const int32_t> top_down) {
  const size_t n = parent.size();
  TreeOrder tree;
  tree.order.resize(n);
  tree.index.resize(n);
  tree.end.resize(n);
  Scratch scratch;
  heavy_first_tree_order(parent, top_down, tree.order, tree.index, tree.end, scratch);
  return tree;
}

void tree_places(std::span<const int32_t> parent, std::span<const int32_t> order, std::span<int32_t> index,
                 std::span<int32_t> end) {
  // Bottom-up (every node comes after its parent in a pre-order): a node's
  // subtree size, held in `end`, is complete when the node is met, and
  // becomes its end there.
  const size_t n = order.size();
  std::fill(end.begin(), end.end(), 1);
  for (size_t i = n; i-- > 0;) {
    const int32_t v = order[i], p = parent[v], size = end[v], at = static_cast<int32_t>(i);
    index[v] = at;
    end[v] = at + size;
    if (p >= 0) end[p] += size;
  }
}
