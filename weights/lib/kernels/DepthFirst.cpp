#include "weights/lib/kernels/DepthFirst.h"

#include <algorithm>
#include <utility>

std::vector<int32_t> post_order(AdjacencyView graph, std::span<const int32_t> starts) {
  const size_t n = starts.size();
  std::vector<int32_t> finished;
  finished.reserve(n);
  std::vector<uint8_t> seen(n, 0);
  WalkStack stack;
  stack.reserve(std::min<size_t>(n, 4096));
  for (int32_t start : starts) {
    depth_first(
        graph, start, stack,
        [&](int32_t w, int32_t) {
          if (seen[w]) return false;
          seen[w] = 1;
          return true;
        },
        [&](int32_t v) { finished.push_back(v); });
  }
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

TreeOrder tree_order(const Adjacency& children, int32_t root) {
  const size_t n = static_cast<size_t>(children.size());
  TreeOrder tree;
  tree.order.reserve(n);
  tree.index.assign(n, -1);
  tree.end.assign(n, -1);
  WalkStack stack;
  stack.reserve(std::min<size_t>(n, 4096));
  depth_first(
      children, root, stack,
      [&](int32_t w, int32_t) {
        tree.index[w] = static_cast<int32_t>(tree.order.size());
        tree.order.push_back(w);
        return true;
      },
      [&](int32_t v) { tree.end[v] = static_cast<int32_t>(tree.order.size()); });
  return tree;
}

TreeOrder heavy_first_tree_order(std::span<const int32_t> parent, int32_t root, std::span<const int32_t> top_down) {
  Adjacency children = tree_children(parent, top_down);
  {
    std::vector<int32_t> size(parent.size(), 1);
    for (size_t i = top_down.size(); i-- > 0;) {
      int32_t v = top_down[i];
      if (parent[v] >= 0) size[parent[v]] += size[v];
    }
    for (int32_t v = 0; v < children.size(); ++v) {
      int32_t heavy = children.first(v);
      for (int32_t i = children.first(v) + 1; i < children.last(v); ++i) {
        if (size[children.targets[i]] > size[children.targets[heavy]]) heavy = i;
      }
      if (heavy < children.last(v)) std::swap(children.targets[children.first(v)], children.targets[heavy]);
    }
  }
  return tree_order(children, root);
}

Adjacency tree_children(std::span<const int32_t> parent, std::span<const int32_t> node_order) {
  return group_by_key(
      static_cast<int32_t>(parent.size()), node_order.size(), [&](size_t i) { return parent[node_order[i]]; },
      [&](size_t i) { return node_order[i]; });
}
