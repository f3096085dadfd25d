// Depth-first walks, written once with an explicit stack: the order is that
// of the recursive walk (a node is entered, then its neighbours in list
// order, then it is left), the depth no limit; the graph library's object
// graphs walk with the same template. Cost: O(nodes entered + their list
// lengths) per walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

// The one depth-first walk. It runs over any graph that `lists` describes:
//   Cursor first(Node v)            the place of v's first neighbour
//   Cursor last(Node v)             the place past v's last neighbour
//   Node at(Cursor c), Cursor next(Cursor c)
// (a cursor is compared with last(v) by ==; last(v) is read when v is
// entered and when the walk comes back to it, not at every neighbour).
// From `start`: enter(w, from) decides whether w is entered (from is the node
// whose list led to it; `none` for the start) and records it; entered nodes
// are followed; leave(v) runs once all of v's neighbours were offered.
// Returns at once when enter(start, none) refuses. `stack` is the caller's,
// so that many walks allocate it once: a std::vector of (Node, Cursor) pairs,
// or anything with its empty, emplace_back, back and pop_back (an
// ArrayStack); it is empty before and after a walk.
template <class Lists, class Node, class Stack, class Enter, class Leave>
void depth_first(const Lists& lists, Node start, Node none, Stack& stack, Enter enter, Leave leave) {
  if (!enter(start, none)) return;
  // The node being walked and its cursor are held here; the stack holds the
  // nodes below it, each with the place to resume its list.
  Node v = start;
  auto cursor = lists.first(start);
  auto last = lists.last(start);
  for (;;) {
    if (cursor != last) {
      Node w = lists.at(cursor);
      cursor = lists.next(cursor);
      if (enter(w, v)) {
        stack.emplace_back(v, cursor);
        v = w;
        cursor = lists.first(w);
        last = lists.last(w);
      }
      continue;
    }
    leave(v);
    if (stack.empty()) return;
    auto [below, resume] = stack.back();
    v = below;
    cursor = resume;
    last = lists.last(below);
    stack.pop_back();
  }
}

// The stack of a walk over arrays (node and place pairs, as a WalkStack's)
// in room the caller took: two integers for each node the walk can enter.
// It never checks for room, and costs nothing to set up.
class ArrayStack {
 public:
  explicit ArrayStack(std::span<int32_t> room) : bottom_(room.data()), top_(room.data()) {}
  bool empty() const { return top_ == bottom_; }
  void emplace_back(int32_t v, ptrdiff_t cursor) {
    top_[0] = v;
    top_[1] = static_cast<int32_t>(cursor);
    top_ += 2;
  }
  std::pair<int32_t, int32_t> back() const { return {top_[-2], top_[-1]}; }
  void pop_back() { top_ -= 2; }

 private:
  int32_t* bottom_;
  int32_t* top_;
};

// The walk over an Adjacency (or a view of one): nodes are ints, a cursor is
// a place in the target array, held in pointer width while walked (stacks
// keep it as an int).
struct ArrayLists {
  AdjacencyView graph;
  ptrdiff_t first(int32_t v) const { return graph.first(v); }
  ptrdiff_t last(int32_t v) const { return graph.last(v); }
  int32_t at(ptrdiff_t cursor) const { return graph.targets[cursor]; }
  static ptrdiff_t next(ptrdiff_t cursor) { return cursor + 1; }
};
template <class Enter, class Leave>
void depth_first(AdjacencyView graph, int32_t start, WalkStack& stack, Enter enter, Leave leave) {
  depth_first(ArrayLists{graph}, start, int32_t{-1}, stack, enter, leave);
}

// Depth-first post-order of the whole graph: walks started from every
// unvisited node in the order `starts` lists them (which names every node).
// Writes one entry per node into `finished`. O(N + E); 3 N integers of
// working memory, the walk's stack included.
void post_order(AdjacencyView graph, std::span<const int32_t> starts, std::span<int32_t> finished, Scratch& scratch);
std::vector<int32_t> post_order(AdjacencyView graph, std::span<const int32_t> starts);

// How many nodes `start` reaches (itself included). O(reached + their edges).
int32_t count_reachable(const Adjacency& graph, int32_t start);

// A tree's pre-order: order[i] the i-th node, index[v] its place, end[v] the
// place just past its subtree, so that u is an ancestor of v (or v itself)
// exactly when index[u] <= index[v] < end[u].
struct TreeOrder {
  std::vector<int32_t> order;
  std::vector<int32_t> index;
  std::vector<int32_t> end;

  bool contains(int32_t ancestor, int32_t v) const { return index[ancestor] <= index[v] && index[v] < end[ancestor]; }
};

// The pre-order of the tree (or forest) given by parents (parent[v], -1 for a
// root) in which each node's child with the largest subtree comes first (the
// first of equals in `top_down`), then its other children in `top_down`
// order; roots one after the other in `top_down` order. Each heavy path then
// lies in one stretch of the order, and a path from a node to the root
// crosses O(log N) stretches. `top_down` lists every node once, each after its
// parent. Writes order, index and end (one entry per node each).
// O(N), without a walk: subtree sizes bottom-up, then places top-down;
// 2 N integers of working memory.
void heavy_first_tree_order(std::span<const int32_t> parent, std::span<const int32_t> top_down,
                            std::span<int32_t> order, std::span<int32_t> index, std::span<int32_t> end,
                            Scratch& scratch);
TreeOrder heavy_first_tree_order(std::span<const int32_t> parent, std::span<const int32_t> top_down);

// The places of a tree's pre-order `order` again (one entry per node each):
// index[v] the place of v, end[v] the place just past its subtree. What
// heavy_first_tree_order writes beside its order, made from the order and
// the parents alone, so that a kept tree needs only those two. O(N), no
// working memory.
void tree_places(std::span<const int32_t> parent, std::span<const int32_t> order, std::span<int32_t> index,
                 std::span<int32_t> end);
