// DominatorTree: the tree of immediate dominators of a flow graph, one tree
// node per flow graph item and an edge from each item's immediate dominator to
// it; children in increasing vertex (post-order) number. The direction and the
// search root come from the subclass (PreDominatorTree, PostDominatorTree).
// Algorithm: Lengauer and Tarjan, balanced LINK/EVAL with path compression,
// O(E alpha(E, N)); the depth-first search and COMPRESS use explicit stacks and
// visit in the order of the recursive formulation. Vertex records live in one
// array; the per-vertex successor, predecessor and bucket sets are compact
// arrays in the same orders as linked lists would keep them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "weights/lib/DominatorTreeNode.h"
#include "weights/lib/Graph.h"
#include "weights/lib/Tree.h"

// Successor sets of vertices 1..N: the successors of v are
// vertices[begin[v] .. begin[v+1]-1], in set order.
struct VertexSuccessors {
  std::vector<int32_t> begin;
  std::vector<int32_t> vertices;
};

// The Lengauer-Tarjan computation over `records` (index 0..N, `number` set,
// everything else 0): depth-first numbering from `root`, semidominators,
// relative and finally immediate dominators in each record's `dom` (the
// root's is 0). Returns the number of vertices the search reached; when that
// is not N it stops right after the search.
template <class Record>
int32_t compute_dominators(Record* records, int32_t N, int32_t root, const VertexSuccessors& graph) {
  // Predecessors as the search met them: linked cells, appended per vertex.
  std::vector<int32_t> pred_head(static_cast<size_t>(N) + 1, -1), pred_tail(static_cast<size_t>(N) + 1, -1);
  std::vector<int32_t> pred_vertex, pred_next;
  pred_vertex.reserve(graph.vertices.size());
  pred_next.reserve(graph.vertices.size());
  auto append_predecessor = [&](int32_t w, int32_t v) {
    int32_t cell = static_cast<int32_t>(pred_vertex.size());
    pred_vertex.push_back(v);
    pred_next.push_back(-1);
    if (pred_tail[w] < 0) {
      pred_head[w] = cell;
    } else {
      pred_next[pred_tail[w]] = cell;
    }
    pred_tail[w] = cell;
  };

  // Depth-first search from the root. A vertex's parent is appended to its
  // predecessors when its visit returns, as the recursive search does.
  int32_t numNodes = 0;
  auto start_visit = [&](int32_t v) {
    ++numNodes;
    Record& r = records[v];
    r.semi = numNodes;
    records[numNodes].vertex = v;
    r.label = v;
    r.child = 0;
    r.ancestor = 0;
    r.size = 1;
  };
  std::vector<std::pair<int32_t, int32_t>> stack;  // (vertex, next successor position)
  start_visit(root);
  stack.emplace_back(root, graph.begin[root]);
  while (!stack.empty()) {
    auto& [v, position] = stack.back();
    if (position < graph.begin[v + 1]) {
      int32_t w = graph.vertices[position++];
      if (records[w].semi == 0) {
        records[w].parent = v;
        start_visit(w);
        stack.emplace_back(w, graph.begin[w]);
      } else {
        append_predecessor(w, v);
      }
      continue;
    }
    int32_t finished = v;
    stack.pop_back();
    if (!stack.empty()) append_predecessor(finished, records[finished].parent);
  }
  if (numNodes != N) return numNodes;

  records[0].size = 0;
  records[0].label = 0;
  records[0].semi = 0;

  std::vector<int32_t> chain;  // COMPRESS's path, deepest last
  auto compress = [&](int32_t v) {
    while (records[records[v].ancestor].ancestor != 0) {
      chain.push_back(v);
      v = records[v].ancestor;
    }
    while (!chain.empty()) {
      int32_t x = chain.back();
      chain.pop_back();
      Record& r = records[x];
      const Record& a = records[r.ancestor];
      if (records[a.label].semi < records[r.label].semi) r.label = a.label;
      r.ancestor = a.ancestor;
    }
  };
  auto eval = [&](int32_t v) {
    if (records[v].ancestor == 0) return records[v].label;
    compress(v);
    int32_t ancestor_label = records[records[v].ancestor].label;
    return records[ancestor_label].semi < records[records[v].label].semi ? ancestor_label : records[v].label;
  };
  auto link = [&](int32_t v, int32_t w) {
    int32_t s = w;
    while (records[records[w].label].semi < records[records[records[s].child].label].semi) {
      int32_t c = records[s].child;
      if (records[s].size + records[records[c].child].size >= 2 * records[c].size) {
        records[c].ancestor = s;
        records[s].child = records[c].child;
      } else {
        records[c].size = records[s].size;
        records[s].ancestor = c;
        s = c;
      }
    }
    records[s].label = records[w].label;
    records[v].size += records[w].size;
    if (records[v].size < 2 * records[w].size) std::swap(s, records[v].child);
    while (s != 0) {
      records[s].ancestor = v;
      s = records[s].child;
    }
  };

  // Buckets: vertices whose semidominator is the bucket's vertex, in the order
  // they were added.
  std::vector<int32_t> bucket_head(static_cast<size_t>(N) + 1, 0), bucket_tail(static_cast<size_t>(N) + 1, 0);
  std::vector<int32_t> bucket_next(static_cast<size_t>(N) + 1, 0);
  for (int32_t i = N; i >= 2; --i) {
    int32_t w = records[i].vertex;
    for (int32_t cell = pred_head[w]; cell >= 0; cell = pred_next[cell]) {
      int32_t u = eval(pred_vertex[cell]);
      if (records[u].semi < records[w].semi) records[w].semi = records[u].semi;
    }
    int32_t semi_vertex = records[records[w].semi].vertex;
    bucket_next[w] = 0;
    if (bucket_tail[semi_vertex] == 0) {
      bucket_head[semi_vertex] = w;
    } else {
      bucket_next[bucket_tail[semi_vertex]] = w;
    }
    bucket_tail[semi_vertex] = w;

    int32_t parent = records[w].parent;
    link(parent, w);
    for (int32_t v = bucket_head[parent]; v != 0;) {
      int32_t following = bucket_next[v];
      int32_t u = eval(v);
      records[v].dom = records[u].semi < records[v].semi ? u : parent;
      v = following;
    }
    bucket_head[parent] = bucket_tail[parent] = 0;
  }
  for (int32_t i = 2; i <= N; ++i) {
    int32_t w = records[i].vertex;
    if (records[w].dom != records[records[w].semi].vertex) records[w].dom = records[records[w].dom].dom;
  }
  records[root].dom = 0;
  return numNodes;
}

template <class Type>
class DominatorTree : public Tree<Type> {
 public:
  using Node = GraphNode<Type>;
  using Tree<Type>::Tree;

  ~DominatorTree() override {
    delete[] dominator_nodes;
    dominator_nodes = nullptr;
    N = 0;
  }

  // Computes the tree of `flow_graph` into this empty tree. O(E alpha).
  void make_dominator_tree(Graph<Type>& flow_graph) {
    if (this->num_nodes() != 0) {
      report_error("DominatorTree::make_dominator_tree() : nonempty tree!", standard_output());
    }
    N = flow_graph.num_nodes();
    dominator_nodes = new DominatorTreeNode<Type>[static_cast<size_t>(N) + 1];
    for (int32_t i = 0; i <= N; ++i) dominator_nodes[i].number = i;
    {
      List<Node> order;
      flow_graph.number_nodes(order);
    }
    // Every record's semi is 0 from construction.
    init_dominator_nodes(flow_graph);
    numNodes = compute_dominators(dominator_nodes, N, root, successors_);
    WEIGHTS_ASSERT(N == numNodes);
    for (int32_t i = 1; i <= N; ++i) {
      if (i == root) continue;
      this->add_edge(dominator_nodes[dominator_nodes[i].dom].node, dominator_nodes[i].node);
    }
    successors_ = VertexSuccessors();
    WEIGHTS_CHECK(this->find_root_item() != nullptr, "find_root_item()");
  }

  // Creates the tree node of every flow graph item, fills the vertex successor
  // sets in the subclass's direction and sets `root`.
  virtual void init_dominator_nodes(Graph<Type>& flow_graph) = 0;

  int32_t N = 0;         // nodes of the flow graph the tree was made from
  int32_t root = 0;      // vertex number of the search root
  int32_t numNodes = 0;  // vertices numbered by the depth-first search
  DominatorTreeNode<Type>* dominator_nodes = nullptr;  // N + 1 records by vertex number

 protected:
  // The common body of init_dominator_nodes: `forward` follows successors
  // (else predecessors), `slot` is the item field that receives the tree node;
  // the root is the first node, in node-table order, without predecessors
  // (forward) or successors; `no_root_text` names the check when none exists.
  void init_vertices(Graph<Type>& flow_graph, bool forward, Node* Type::*slot, const char* no_root_text) {
    NodeSet<Type> Node::*out = forward ? &Node::successors : &Node::predecessors;
    NodeSet<Type> Node::*in = forward ? &Node::predecessors : &Node::successors;
    successors_.begin.assign(static_cast<size_t>(N) + 2, 0);
    Node* pRoot = nullptr;
    IterHashTable<Node> iter(flow_graph.nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      int32_t k = pNode->post_order_number;
      Type* pItem = pNode->item;
      Node* pTreeNode = this->find_or_add_node(pItem);
      dominator_nodes[k].node = pTreeNode;
      pItem->*slot = pTreeNode;
      successors_.begin[static_cast<size_t>(k) + 1] = (pNode->*out).size();
      if (pRoot == nullptr && (pNode->*in).size() == 0) pRoot = pNode;
    }
    for (int32_t k = 1; k <= N + 1; ++k) successors_.begin[k] += successors_.begin[k - 1];
    successors_.vertices.resize(static_cast<size_t>(successors_.begin[N + 1]));
    iter.attach(flow_graph.nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      int32_t position = successors_.begin[pNode->post_order_number];
      for (ListNode<Node>* p = (pNode->*out).head; p != nullptr; p = p->next) {
        successors_.vertices[position++] = p->item->post_order_number;
      }
    }
    WEIGHTS_CHECK(pRoot != nullptr, no_root_text);
    root = pRoot->post_order_number;
  }

  VertexSuccessors successors_;  // vertex successor sets while the tree is computed
};
