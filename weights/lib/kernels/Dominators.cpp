#include "weights/lib/kernels/Dominators.h"

#include <algorithm>
#include <cstddef>

#include "weights/lib/kernels/DepthFirst.h"

namespace {

// The depth-first search from the root that numbers the vertices 1, 2, ...
// as it enters them: number[v] (by node, zeros before) and, by number,
// tree[2 k] the node, tree[2 k + 1] its parent's number (number[n], past the
// nodes, which stays 0, for the root). Writes the nodes in the order it leaves them to `left`; `room` is
// the walk's stack (two integers a node). Returns how many it numbered.
// Kept out of line, so that the linking loops' values do not crowd the
// walk's registers.
[[gnu::noinline]] int32_t number_vertices(const Adjacency& next, int32_t root, int32_t* number, int32_t* tree,
                                          std::span<int32_t> room, int32_t* left) {
  ArrayStack stack(room);
  int32_t count = 0;
  depth_first(
      ArrayLists{next}, root, next.size(), stack,
      [&](int32_t w, int32_t from) {
        if (number[w] != 0) return false;
        number[w] = ++count;
        tree[2 * static_cast<ptrdiff_t>(count)] = w;
        tree[2 * static_cast<ptrdiff_t>(count) + 1] = number[from];
        return true;
      },
      [&](int32_t v) { *left++ = v; });
  return count;
}

}  // namespace

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::span<int32_t> idom,
                          std::span<int32_t> search_order, std::span<int32_t> finish_order, Scratch& scratch) {
  const int32_t n = next.size();
  const size_t size = static_cast<size_t>(n) + 1;
  Scratch::Frame frame(scratch);
  // One block for every array: by depth-first number 1..n unless said
  // otherwise, two entries of a vertex side by side where the loops read them
  // together (one base register reaches both). An entry is written when its
  // vertex is entered (node_at, parent) or when it is linked into the
  // forest, in decreasing numbers (the rest), and read only after that;
  // number and bucket_head start as zeros.
  int32_t* const block = frame.ints(12 * size).data();
  int32_t* const number = block;  // by node: its number, 0 until reached; [n] 0, the start's parent
  int32_t* const buckets = number + size;
  int32_t* const tree = buckets + 2 * size;
  int32_t* const forest = tree + 2 * size;
  int32_t* const settled = forest + 2 * size;
  int32_t* const chain = settled + 2 * size;  // eval's path to the forest root, deepest last
  // first vertex whose semidominator it is (0 for none), and the next one in that bucket
  auto bucket_head = [buckets](ptrdiff_t x) -> int32_t& { return buckets[2 * x]; };
  auto bucket_next = [buckets](ptrdiff_t x) -> int32_t& { return buckets[2 * x + 1]; };
  auto node_at = [tree](ptrdiff_t x) -> int32_t& { return tree[2 * x]; };
  auto parent = [tree](ptrdiff_t x) -> int32_t& { return tree[2 * x + 1]; };    // in the search tree
  auto ancestor = [forest](ptrdiff_t x) -> int32_t& { return forest[2 * x]; };  // in the LINK forest
  auto best = [forest](ptrdiff_t x) -> int32_t& { return forest[2 * x + 1]; };  // semi[label[v]]
  auto label = [settled](ptrdiff_t x) -> int32_t& { return settled[2 * x]; };
  // minus a vertex whose dominator it is, until the last pass settles it
  auto dom = [settled](ptrdiff_t x) -> int32_t& { return settled[2 * x + 1]; };
  std::fill(block, block + 3 * size, 0);
  const int32_t count = number_vertices(next, root, number, tree, {chain + size, 2 * size},
                                        finish_order.empty() ? chain : finish_order.data());
  if (count != n) return false;
  if (!search_order.empty()) {
    for (int32_t x = 1; x <= n; ++x) search_order[static_cast<size_t>(x - 1)] = node_at(x);
  }

  // Vertices are linked in decreasing numbers, so while w is being linked
  // those above it are in the forest and those below it are not.
  // Compresses the path from v to its forest root, deepest first: label(v)
  // is then the vertex of least semidominator on it (root excluded), best(v)
  // that semidominator. Vertices from `linked` up are in the forest.
  auto compress = [&](int32_t v, int32_t linked) {
    int32_t depth = 0;
    int32_t x = v;
    while (ancestor(x) >= linked) {
      chain[depth++] = x;
      x = ancestor(x);
    }
    while (depth > 0) {
      int32_t y = chain[--depth];
      int32_t a = ancestor(y);
      if (best(a) < best(y)) {
        label(y) = label(a);
        best(y) = best(a);
      }
      ancestor(y) = ancestor(a);
    }
  };
  // A vertex's dominator is known when its bucket is emptied, unless it is
  // that of a vertex with a smaller number: the last pass, in increasing
  // numbers from the first such vertex, takes those.
  idom[root] = -1;
  int32_t first_deferred = n + 1;
  const AdjacencyView into = previous;
  for (ptrdiff_t w = n; w >= 2; --w) {
    const int32_t node = node_at(w);
    const int32_t p = parent(w);
    // The semidominator: the search parent when it is the only predecessor
    // (most vertices of a flow graph); else the least over the predecessors
    // of their number (one not yet in the forest is its own label, its
    // semidominator still its number) or, for one in the forest, eval's best.
    int32_t least = p;
    if (into.last(node) - into.first(node) > 1) {
      least = static_cast<int32_t>(w);
      for (const int32_t* in = into.targets + into.first(node), *end = into.targets + into.last(node); in != end;
           ++in) {
        int32_t u = number[*in];
        if (u > w) {
          compress(u, static_cast<int32_t>(w) + 1);
          u = best(u);
        }
        least = std::min(least, u);
      }
    }
    best(w) = least;
    label(w) = static_cast<int32_t>(w);
    ancestor(w) = p;
    if (least == p) {
      // The bucket of p would give p at once.
      dom(w) = p;
      idom[node] = node_at(p);
    } else {
      bucket_next(w) = bucket_head(least);
      bucket_head(least) = static_cast<int32_t>(w);
    }
    // The bucket of w - 1 is full now: a vertex's semidominator is a proper
    // ancestor in the search tree, so a vertex with children is the one
    // numbered just before its first child (w when w's parent is w - 1; a
    // vertex without children has an empty bucket), and every vertex that
    // can wait in it has a larger number, so it is in the forest with
    // everything above w - 1, as eval needs.
    const ptrdiff_t q = w - 1;
    for (int32_t v = bucket_head(q); v != 0; v = bucket_next(v)) {
      compress(v, static_cast<int32_t>(w));
      if (best(v) < q) {
        dom(v) = -label(v);
        first_deferred = std::min(first_deferred, v);
      } else {
        dom(v) = static_cast<int32_t>(q);
        idom[node_at(v)] = node_at(q);
      }
    }
  }
  for (int32_t w = first_deferred; w <= n; ++w) {
    if (dom(w) < 0) {
      dom(w) = dom(-dom(w));
      idom[node_at(w)] = node_at(dom(w));
    }
  }
  return true;
}

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::vector<int32_t>& idom,
                          std::vector<int32_t>* search_order) {
  const size_t n = static_cast<size_t>(next.size());
  std::vector<int32_t> dominators(n), search(search_order ? n : 0);
  Scratch scratch;
  if (!immediate_dominators(next, previous, root, dominators, search, {}, scratch)) return false;
  idom = std::move(dominators);
  if (search_order) *search_order = std::move(search);
  return true;
}
