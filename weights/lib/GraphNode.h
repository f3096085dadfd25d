// GraphNode: one node of a Graph, standing for one item (not owned), with the
// sets of its successor and predecessor nodes in the order their edges were
// first added. A node set is a List that never holds two nodes with one key;
// once a set grows past a few entries it keeps a key index, so adding an edge
// to a node with 100,000 successors costs O(1) expected, not a scan.
#pragma once

#include <cstdint>
#include <memory>

#include "weights/lib/KeyIndex.h"
#include "weights/lib/List.h"

template <class Type>
class GraphNode;

// A List of nodes with set semantics on the node key. append/prepend insert
// without checking (callers test contains() first); remove drops the first
// node with an equal key. contains() scans short sets and uses the index on
// long ones.
template <class Type>
class NodeSet : public List<GraphNode<Type>> {
  using Base = List<GraphNode<Type>>;
  static constexpr int32_t kIndexFrom = 8;  // sets longer than this keep an index

 public:
  bool contains(int32_t key) const {
    if (index_) return index_->find(key) != nullptr;
    for (ListNode<GraphNode<Type>>* p = this->head; p != nullptr; p = p->next) {
      if (p->item->key == key) return true;
    }
    return false;
  }
  void append(GraphNode<Type>* pNode) override {
    Base::append(pNode);
    note_added(pNode);
  }
  void prepend(GraphNode<Type>* pNode) override {
    Base::prepend(pNode);
    note_added(pNode);
  }
  void remove(GraphNode<Type>* pNode) override {
    ListNode<GraphNode<Type>>* previous = nullptr;
    for (ListNode<GraphNode<Type>>* p = this->head; p != nullptr; previous = p, p = p->next) {
      if (p->item->key == pNode->key) {
        if (index_) index_->erase(pNode->key);
        this->unlink(previous, p);
        return;
      }
    }
  }

 private:
  void note_added(GraphNode<Type>* pNode) {
    if (index_) {
      index_->insert(pNode->key, pNode);
    } else if (this->count > kIndexFrom) {
      index_ = std::make_unique<KeyIndex<GraphNode<Type>>>();
      for (ListNode<GraphNode<Type>>* p = this->head; p != nullptr; p = p->next) {
        index_->insert(p->item->key, p->item);
      }
    }
  }
  std::unique_ptr<KeyIndex<GraphNode<Type>>> index_;  // null for short sets
};

template <class Type>
class GraphNode {
 public:
  explicit GraphNode(Type* pItem) : key(item_key(*pItem)), item(pItem) {}
  GraphNode(const GraphNode&) = delete;
  GraphNode& operator=(const GraphNode&) = delete;

  bool operator==(const GraphNode& other) const { return key == other.key; }

  // (The four integers come first so that they share words: a node is then
  // 104 bytes, not 112.)
  int32_t key;                    // the item's id when the node was made
  int32_t mark = 0;               // 0 unmarked, 1 marked (marking and partition walks)
  int32_t post_order_number = 0;  // 0 not numbered, -1 being visited, 1..N finished
  uint32_t visit_stamp = 0;       // equals the graph's walk stamp once a collection walk reached it
  Type* item;                     // the item the node stands for; not owned
  NodeSet<Type> successors;       // targets of outgoing edges, insertion order
  NodeSet<Type> predecessors;     // sources of incoming edges, insertion order
};

template <class Type>
int32_t item_key(const GraphNode<Type>& node) {
  return node.key;
}

// The node dump: "Node <key>:", the item's print form, the successor and
// predecessor keys, and an empty line. A List of nodes prints these between
// "[" and "]".
template <class Type>
OutStream& operator<<(OutStream& os, const GraphNode<Type>& node) {
  os << "Node " << node.key << ':';
  write_line_end(os);
  os << "\tValue:\t" << *node.item;
  write_line_end(os);
  os << "\tSuccessors:\t";
  for (ListNode<GraphNode<Type>>* p = node.successors.head; p != nullptr; p = p->next) {
    os << p->item->key << ' ';
  }
  write_line_end(os);
  os << "\tPredecessors:\t";
  for (ListNode<GraphNode<Type>>* p = node.predecessors.head; p != nullptr; p = p->next) {
    os << p->item->key << ' ';
  }
  write_line_end(os);
  return write_line_end(os);
}
