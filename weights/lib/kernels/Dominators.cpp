#include "weights/lib/kernels/Dominators.h"

#include <algorithm>

#include "weights/lib/global.h"
#include "weights/lib/kernels/DepthFirst.h"

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::vector<int32_t>& idom,
                          std::vector<int32_t>* search_order) {
  const int32_t n = next.size();
  const size_t size = static_cast<size_t>(n) + 1;
  // Every per-vertex array in one block: one heap call, not a dozen (this
  // runs twice for every function of a module).
  std::vector<int32_t> storage(9 * size, 0);
  int32_t* cursor = storage.data();
  auto take = [&cursor](size_t count) {
    int32_t* block = cursor;
    cursor += count;
    return block;
  };
  int32_t* number = take(size);   // by node: depth-first number 1..n, 0 until reached
  int32_t* node_at = take(size);  // by number: the node
  int32_t* parent = take(size);   // by number: the parent's number in the search tree
  int32_t* semi = take(size);
  int32_t* label = take(size);
  int32_t* ancestor = take(size);  // 0: a root of the LINK forest
  int32_t* dom = take(size);
  int32_t* bucket_head = take(size);  // by number: first vertex whose semidominator it is, 0 for none
  int32_t* bucket_next = take(size);

  int32_t count = 0;
  {
    WalkStack stack;
    stack.reserve(std::min<size_t>(static_cast<size_t>(n), 4096));
    depth_first(
        next, root, stack,
        [&](int32_t w, int32_t from) {
          if (number[w] != 0) return false;
          number[w] = ++count;
          node_at[count] = w;
          parent[count] = from < 0 ? 0 : number[from];
          return true;
        },
        [](int32_t) {});
  }
  if (count != n) return false;
  if (search_order != nullptr) search_order->assign(node_at + 1, node_at + 1 + n);
  for (int32_t k = 0; k <= n; ++k) semi[k] = label[k] = k;
  std::vector<int32_t> chain;
  auto eval = [&](int32_t v) {
    if (ancestor[v] == 0) return v;
    // Compress the path to the forest root, deepest first.
    int32_t x = v;
    while (ancestor[ancestor[x]] != 0) {
      chain.push_back(x);
      x = ancestor[x];
    }
    while (!chain.empty()) {
      int32_t y = chain.back();
      chain.pop_back();
      int32_t a = ancestor[y];
      if (semi[label[a]] < semi[label[y]]) label[y] = label[a];
      ancestor[y] = ancestor[a];
    }
    return label[v];
  };
  for (int32_t w = n; w >= 2; --w) {
    for (int32_t v : previous[node_at[w]]) {
      int32_t u = eval(number[v]);
      if (semi[u] < semi[w]) semi[w] = semi[u];
    }
    bucket_next[w] = bucket_head[semi[w]];
    bucket_head[semi[w]] = w;
    int32_t p = parent[w];
    ancestor[w] = p;
    for (int32_t v = bucket_head[p]; v != 0; v = bucket_next[v]) {
      int32_t u = eval(v);
      dom[v] = semi[u] < semi[v] ? u : p;
    }
    bucket_head[p] = 0;
  }
  idom.assign(static_cast<size_t>(n), -1);
  for (int32_t w = 2; w <= n; ++w) {
    if (dom[w] != semi[w]) dom[w] = dom[dom[w]];
    idom[node_at[w]] = node_at[dom[w]];
  }
  return true;
}
