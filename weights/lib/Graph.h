// Graph: a directed graph of items (not owned), one GraphNode per item, keyed
// by the item's id. Node-table order (bucket by bucket, insertion order inside
// a bucket) is the order of every walk over all nodes; a node's successor and
// predecessor sets are in the order their edges were first added.
// Costs: find_node, add_node, add_edge O(1) expected (node sets keep an index
// once long); remove_edge O(set length); the collections, number_nodes and
// make_partitions are O(N + E) with explicit stacks (no recursion) and a visit
// stamp for membership instead of searching the result list.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "weights/lib/Arena.h"
#include "weights/lib/GraphNode.h"
#include "weights/lib/HashTable.h"
#include "weights/lib/IterHashTable.h"
#include "weights/lib/List.h"
#include "weights/lib/global.h"
#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/DepthFirst.h"
#include "weights/lib/kernels/StrongParts.h"

template <class Type>
class GraphPartition;

template <class Type>
class Graph {
 public:
  using Node = GraphNode<Type>;
  using NodeHashFunction = int32_t (*)(const GraphNode<Type>*);

  Graph(int32_t bucket_count, NodeHashFunction hash_function)
      : nodes(bucket_count, hash_function), num_node_buckets(bucket_count), node_hash(hash_function) {}
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Find-or-add the target's node, then the source's, then the node form.
  virtual void add_edge(Type* pSource, Type* pTarget) {
    Node* pTargetNode = find_or_add_node(pTarget);
    Node* pSourceNode = find_or_add_node(pSource);
    add_edge(pSourceNode, pTargetNode);
  }

  // Appends the target to the source's successors and the source to the
  // target's predecessors, each unless already there. Self-edges are allowed.
  virtual void add_edge(Node* pSource, Node* pTarget) {
    if (!pSource->successors.contains(pTarget->key)) pSource->successors.append(pTarget);
    if (!pTarget->predecessors.contains(pSource->key)) pTarget->predecessors.append(pSource);
  }

  // Both items must have nodes.
  virtual void remove_edge(Type* pSource, Type* pTarget) {
    Node* pTargetNode = find_node(pTarget);
    Node* pSourceNode = find_node(pSource);
    if (pTargetNode == nullptr || pSourceNode == nullptr) return;
    remove_edge(pSourceNode, pTargetNode);
  }

  virtual void remove_edge(Node* pSource, Node* pTarget) {
    pSource->successors.remove(pTarget);
    pTarget->predecessors.remove(pSource);
  }

  // Empties `result`, then collects pNode and every node reachable from it in
  // depth-first pre-order (successors in set order); returns the count.
  virtual int32_t find_descendent_nodes(Node* pNode, List<Node>& result) {
    result.clear();
    return collect_pre_order(pNode, &Node::successors, next_walk_stamp(), [&](Node* n) { result.append(n); });
  }

  // The items of pItem's node and of every node reachable from it, in
  // depth-first pre-order; -1 (with `items` emptied) when pItem has no node.
  virtual int32_t find_descendent_items(Type* pItem, List<Type>& items) {
    items.clear();
    Node* pNode = find_node(pItem);
    if (pNode == nullptr) return -1;
    return collect_pre_order(pNode, &Node::successors, next_walk_stamp(), [&](Node* n) { items.append(n->item); });
  }

  virtual ~Graph() {
    nodes.clear();
    node_arena_.clear();
  }

  // The node standing for an item with pItem's id, or null.
  Node* find_node(const Type* pItem) const { return nodes.find_key(item_key(*pItem)); }
  Node* find_node_by_key(int32_t key) const { return nodes.find_key(key); }

  Node* add_node(Type* pItem) {
    Node* pNode = node_arena_.create(pItem);
    WEIGHTS_CHECK(pNode != nullptr, "pNode = new GraphNode<Type>(pItem)");
    nodes.insert(pNode);
    return pNode;
  }

  // The creation index (0, 1, 2, ...) of one of this graph's nodes, from its
  // address alone, without reading the node.
  int32_t index_of_node(const Node* pNode) const { return static_cast<int32_t>(node_arena_.index_of(pNode)); }

  // Calls visit(node) for every node in creation order:
  // the memory order, for bulk passes whose result does not depend on order.
  template <class Visit>
  void for_each_node_in_creation_order(Visit visit) const {
    node_arena_.for_each(visit);
  }

  // The graph as arrays for the kernels, nodes numbered by creation index:
  // their successor and predecessor sets in set order, the node-table order
  // (table_order[p] the p-th node) and each node's bucket. O(N + E).
  void capture(Adjacency& successors, Adjacency& predecessors, std::vector<int32_t>& table_order,
               std::vector<int32_t>& bucket, std::vector<Node*>* nodes = nullptr) const {
    const size_t n = static_cast<size_t>(num_nodes());
    successors.begin.assign(n + 1, 0);
    predecessors.begin.assign(n + 1, 0);
    successors.targets.clear();
    predecessors.targets.clear();
    bucket.resize(n);
    if (nodes != nullptr) nodes->resize(n);
    size_t c = 0;
    for_each_node_in_creation_order([&](const Node* pNode) {
      if (nodes != nullptr) (*nodes)[c] = const_cast<Node*>(pNode);
      bucket[c] = node_hash(pNode);
      for (ListNode<Node>* link = pNode->successors.head; link != nullptr; link = link->next) {
        successors.targets.push_back(index_of_node(link->item));
      }
      for (ListNode<Node>* link = pNode->predecessors.head; link != nullptr; link = link->next) {
        predecessors.targets.push_back(index_of_node(link->item));
      }
      successors.begin[c + 1] = static_cast<int32_t>(successors.targets.size());
      predecessors.begin[c + 1] = static_cast<int32_t>(predecessors.targets.size());
      ++c;
    });
    // Bucket by bucket, each in insertion order, which is creation order.
    table_order =
        group_by_key(
            num_node_buckets, n, [&](size_t v) { return bucket[v]; }, [](size_t v) { return static_cast<int32_t>(v); })
            .targets;
  }

  // Makes room for `n` more nodes whose keys are first..first+n-1.
  void reserve_nodes(int32_t first, size_t n) {
    node_arena_.reserve(n);
    nodes.reserve(first, n);
  }

  Node* find_or_add_node(Type* pItem) {
    Node* pNode = find_node(pItem);
    return pNode != nullptr ? pNode : add_node(pItem);
  }

  // The items of pItem's node's successors, in set order; -1 and `items`
  // untouched when pItem has no node.
  int32_t find_successor_items(Type* pItem, List<Type>& items) {
    Node* pNode = find_node(pItem);
    if (pNode == nullptr) return -1;
    items.clear();
    uint32_t stamp = next_walk_stamp();
    for (ListNode<Node>* p = pNode->successors.head; p != nullptr; p = p->next) {
      if (p->item->visit_stamp == stamp) continue;
      p->item->visit_stamp = stamp;
      items.append(p->item->item);
    }
    return items.size();
  }

  // pItem and every item from which it can be reached, in depth-first
  // pre-order along predecessors; -1 (with `ancestors` emptied) without a node.
  int32_t find_ancestor_items(Type* pItem, List<Type>& ancestors) {
    ancestors.clear();
    Node* pNode = find_node(pItem);
    if (pNode == nullptr) return -1;
    return collect_pre_order(pNode, &Node::predecessors, next_walk_stamp(),
                             [&](Node* n) { ancestors.append(n->item); });
  }

  // The union of the ancestor walks of every item of `items`, in list order,
  // each ancestor listed once; -1 at the first item without a node.
  int32_t find_ancestor_items(const List<Type>& items, List<Type>& ancestors) {
    ancestors.clear();
    uint32_t stamp = next_walk_stamp();
    int32_t count = 0;
    for (ListNode<Type>* p = items.head; p != nullptr; p = p->next) {
      Node* pNode = find_node(p->item);
      if (pNode == nullptr) return -1;
      count += collect_pre_order(pNode, &Node::predecessors, stamp, [&](Node* n) { ancestors.append(n->item); });
    }
    WEIGHTS_ASSERT(count == ancestors.size());
    return count;
  }

  // Items of the nodes without predecessors, in node-table order.
  int32_t find_root_items(List<Type>& items) const { return collect_items_where(items, &Node::predecessors); }
  // Items of the nodes without successors, in node-table order.
  int32_t find_leaf_items(List<Type>& items) const { return collect_items_where(items, &Node::successors); }

  int32_t num_nodes() const { return nodes.size(); }
  int32_t num_edges() const {
    int32_t total = 0;
    IterHashTable<Node> iter(nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) total += pNode->successors.size();
    return total;
  }
  int32_t num_predecessors(const Node* pNode) const { return pNode->predecessors.size(); }

  // Numbers every node 1..N in depth-first post-order (walks started from each
  // unnumbered node in node-table order, successors in set order) and leaves
  // all nodes in `list` in reverse post-order. O(N + E).
  void number_nodes(List<Node>& list) {
    list.clear();
    IterHashTable<Node> iter(nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) pNode->post_order_number = 0;
    int32_t number = 0;
    NodeStack stack;
    iter.attach(nodes);
    for (Node* pStart = iter.next(); pStart != nullptr; pStart = iter.next()) {
      depth_first(
          NodeLists{&Node::successors}, pStart, static_cast<Node*>(nullptr), stack,
          [](Node* pNode, Node*) {
            if (pNode->post_order_number != 0) return false;
            pNode->post_order_number = -1;
            return true;
          },
          [&](Node* pNode) {
            pNode->post_order_number = ++number;
            list.prepend(pNode);
          });
    }
    WEIGHTS_ASSERT(number == nodes.size());
    WEIGHTS_ASSERT(number == list.size());
  }

  // Cuts the graph into its strongly connected parts (see below).
  int32_t make_partitions(HashTable<GraphPartition<Type>>& table);

  HashTable<Node> nodes;       // the nodes, in the table order of all walks
  int32_t num_node_buckets;    // kept for companion graphs of the same shape
  NodeHashFunction node_hash;  // kept for the same reason

 protected:
  // A fresh stamp: a node whose visit_stamp equals it was reached by the walk.
  uint32_t next_walk_stamp() {
    if (++walk_stamp_ == 0) {
      IterHashTable<Node> iter(nodes);
      for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) pNode->visit_stamp = 0;
      walk_stamp_ = 1;
    }
    return walk_stamp_;
  }

  // The walk over node sets: a cursor is a link of the set named by `direction`.
  struct NodeLists {
    NodeSet<Type> Node::*direction;
    ListNode<Node>* first(Node* pNode) const { return (pNode->*direction).head; }
    static ListNode<Node>* last(Node*) { return nullptr; }
    static Node* at(ListNode<Node>* link) { return link->item; }
    static ListNode<Node>* next(ListNode<Node>* link) { return link->next; }
  };
  using NodeStack = std::vector<std::pair<Node*, ListNode<Node>*>>;

  // Depth-first pre-order from pStart along the node sets named by `direction`,
  // skipping nodes already stamped with `stamp`; visit() gets each new node.
  // Returns the number visited.
  template <class Visit>
  int32_t collect_pre_order(Node* pStart, NodeSet<Type> Node::*direction, uint32_t stamp, Visit visit) {
    int32_t count = 0;
    NodeStack stack;
    depth_first(
        NodeLists{direction}, pStart, static_cast<Node*>(nullptr), stack,
        [&](Node* pNode, Node*) {
          if (pNode->visit_stamp == stamp) return false;
          pNode->visit_stamp = stamp;
          visit(pNode);
          ++count;
          return true;
        },
        [](Node*) {});
    return count;
  }

 private:
  int32_t collect_items_where(List<Type>& items, NodeSet<Type> Node::*empty_set) const {
    items.clear();
    IterHashTable<Node> iter(nodes);
    for (Node* pNode = iter.next(); pNode != nullptr; pNode = iter.next()) {
      if ((pNode->*empty_set).size() == 0) items.append(pNode->item);
    }
    return items.size();
  }

  uint32_t walk_stamp_ = 0;
  Arena<Node> node_arena_;  // owns the nodes
};

#include "weights/lib/GraphPartition.h"

// Strongly connected parts (strongly_connected_parts over the graph's
// arrays): number_nodes orders the nodes by decreasing finishing time; then,
// in that order, each node not yet in a part grows a part along predecessor
// edges over nodes not yet in one. Parts are numbered by the node-table
// bucket of their first member, then in the order they were made; members in
// the order the walk reached them. Empties `table` (entries are dropped, not
// deleted), fills it, marks every node, sets every item's partition handle
// and returns the number of parts. O(N + E + buckets).
template <class Type>
int32_t Graph<Type>::make_partitions(HashTable<GraphPartition<Type>>& table) {
  List<Node> order;
  number_nodes(order);
  Adjacency successors, predecessors;
  std::vector<int32_t> table_order, bucket;
  std::vector<Node*> by_index;
  capture(successors, predecessors, table_order, bucket, &by_index);
  Parts parts = strongly_connected_parts(successors, predecessors, table_order, bucket);
  table.clear();
  for (int32_t k = 0; k < parts.count(); ++k) {
    GraphPartition<Type>* pPartition = new GraphPartition<Type>(k);
    WEIGHTS_CHECK(pPartition != nullptr, "pPartition = new GraphPartition<Type>(partition_id)");
    for (int32_t member : parts.members_of(k)) {
      Type* pItem = by_index[member]->item;
      pPartition->items.append(pItem);
      pItem->set_partition_handle(pPartition);
    }
    table.insert(pPartition);
  }
  for (Node* pNode : by_index) pNode->mark = 1;
  return table.size();
}
