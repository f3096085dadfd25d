#include "weights/lib/kernels/Dominators.h"

#include <algorithm>

#include "weights/lib/kernels/DepthFirst.h"

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::span<int32_t> idom,
                          std::span<int32_t> search_order, std::span<int32_t> finish_order, Scratch& scratch) {
  const int32_t n = next.size();
  const size_t size = static_cast<size_t>(n) + 1;
  Scratch::Frame frame(scratch);
  // By depth-first number 1..n unless said otherwise.
  std::span<int32_t> number = frame.ints(size, 0);  // by node: its number, 0 until reached
  int32_t* node_at = frame.ints(size).data();
  int32_t* parent = frame.ints(size).data();  // the parent's number in the search tree
  int32_t* semi = frame.ints(size).data();
  int32_t* label = frame.ints(size).data();
  int32_t* best = frame.ints(size).data();      // semi[label[v]], read without going through label
  int32_t* ancestor = frame.ints(size).data();  // 0: a root of the LINK forest
  int32_t* dom = frame.ints(size).data();
  int32_t* bucket_head = frame.ints(size).data();  // first vertex whose semidominator it is, 0 for none
  int32_t* bucket_next = frame.ints(size).data();

  // Numbers 0 (no vertex) and 1..n start the same way.
  semi[0] = label[0] = best[0] = ancestor[0] = bucket_head[0] = 0;
  int32_t count = 0, finished = 0;
  depth_first(
      next, root, frame.stack(),
      [&](int32_t w, int32_t from) {
        if (number[w] != 0) return false;
        number[w] = ++count;
        node_at[count] = w;
        parent[count] = from < 0 ? 0 : number[from];
        semi[count] = label[count] = best[count] = count;
        ancestor[count] = bucket_head[count] = 0;
        return true;
      },
      [&](int32_t v) {
        if (!finish_order.empty()) finish_order[finished++] = v;
      });
  if (count != n) return false;
  if (!search_order.empty()) std::copy(node_at + 1, node_at + 1 + n, search_order.begin());
  int32_t* chain = frame.ints(size).data();  // eval's path to the forest root, deepest last
  // Compresses the path from v to its forest root, deepest first: label[v]
  // is then the vertex of least semidominator on it (root excluded), best[v]
  // that semidominator.
  auto compress = [&](int32_t v) {
    int32_t depth = 0;
    int32_t x = v;
    while (ancestor[ancestor[x]] != 0) {
      chain[depth++] = x;
      x = ancestor[x];
    }
    while (depth > 0) {
      int32_t y = chain[--depth];
      int32_t a = ancestor[y];
      if (best[a] < best[y]) {
        label[y] = label[a];
        best[y] = best[a];
      }
      ancestor[y] = ancestor[a];
    }
  };
  for (int32_t w = n; w >= 2; --w) {
    // A vertex not yet in the forest is its own label, and its
    // semidominator still its number.
    int32_t least = semi[w];
    for (int32_t v : previous[node_at[w]]) {
      int32_t u = number[v];
      if (ancestor[u] != 0) {
        compress(u);
        u = best[u];
      }
      least = std::min(least, u);
    }
    semi[w] = best[w] = least;
    bucket_next[w] = bucket_head[semi[w]];
    bucket_head[semi[w]] = w;
    int32_t p = parent[w];
    ancestor[w] = p;
    for (int32_t v = bucket_head[p]; v != 0; v = bucket_next[v]) {
      compress(v);  // v is in the forest: linked before p
      dom[v] = best[v] < semi[v] ? label[v] : p;
    }
    bucket_head[p] = 0;
  }
  idom[root] = -1;
  for (int32_t w = 2; w <= n; ++w) {
    if (dom[w] != semi[w]) dom[w] = dom[dom[w]];
    idom[node_at[w]] = node_at[dom[w]];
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
