// Shared helpers of the container and graph library tests: blocks as graph
// items, hash functions by key modulo a bucket count, reading lists back as
// id vectors, and matching the fatal reports in death tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "Block.h"
#include "weights/Attribute.h"
#include "weights/lib/Graph.h"
#include "weights/lib/GraphNode.h"
#include "weights/lib/GraphPartition.h"
#include "weights/lib/HashTable.h"
#include "weights/lib/IterHashTable.h"
#include "weights/lib/IterList.h"
#include "weights/lib/List.h"

namespace libtest {

using Node = GraphNode<Attribute>;
using Partition = GraphPartition<Attribute>;

// Node hash: key modulo Buckets (keys are never negative in these tests).
template <int32_t Buckets>
int32_t node_hash(const Node* pNode) {
  return pNode->key % Buckets;
}

// Partition table and condensed graph hashes: partition id modulo Buckets.
template <int32_t Buckets>
int32_t partition_hash(const Partition* pPartition) {
  return pPartition->id % Buckets;
}
template <int32_t Buckets>
int32_t partition_node_hash(const GraphNode<Partition>* pNode) {
  return pNode->key % Buckets;
}

// Blocks by id, owned here, with stable addresses; graphs only point to them.
class Blocks {
 public:
  Attribute* operator[](int32_t id) {
    for (Block& block : blocks_) {
      if (block.id == id) return &block;
    }
    return &blocks_.emplace_back(id, nullptr);
  }
  // A new block, without searching for an existing one (large graphs).
  Attribute* make(int32_t id) { return &blocks_.emplace_back(id, nullptr); }

 private:
  std::deque<Block> blocks_;
};

// The ids of a list of items, head to tail.
template <class Type>
std::vector<int32_t> ids(const List<Type>& list) {
  std::vector<int32_t> result;
  IterList<Type> iter(list);
  for (Type* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(p->id);
  return result;
}

// The keys of a list of graph nodes, head to tail.
template <class Type>
std::vector<int32_t> keys(const List<GraphNode<Type>>& list) {
  std::vector<int32_t> result;
  IterList<GraphNode<Type>> iter(list);
  for (GraphNode<Type>* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(p->key);
  return result;
}

// The keys of a graph's nodes in node-table order.
template <class Type>
std::vector<int32_t> table_order(const Graph<Type>& graph) {
  std::vector<int32_t> result;
  IterHashTable<GraphNode<Type>> iter(graph.nodes);
  for (GraphNode<Type>* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(p->key);
  return result;
}

template <class Type>
std::vector<int32_t> successor_keys(const Graph<Type>& graph, int32_t key) {
  GraphNode<Type>* pNode = graph.find_node_by_key(key);
  EXPECT_NE(pNode, nullptr) << "no node " << key;
  return pNode == nullptr ? std::vector<int32_t>{} : keys(pNode->successors);
}

template <class Type>
std::vector<int32_t> predecessor_keys(const Graph<Type>& graph, int32_t key) {
  GraphNode<Type>* pNode = graph.find_node_by_key(key);
  EXPECT_NE(pNode, nullptr) << "no node " << key;
  return pNode == nullptr ? std::vector<int32_t>{} : keys(pNode->predecessors);
}

// What an item list prints as, read through the OutStream.
template <class Printable>
std::string printed(const Printable& value) {
  OutStream os;
  os << value;
  return os.str();
}

// Deletes the partitions a make_partitions left in `table` (the caller owns them).
inline void delete_partitions(HashTable<Partition>& table) {
  std::vector<Partition*> all;
  IterHashTable<Partition> iter(table);
  for (Partition* p = iter.next(); p != nullptr; p = iter.next()) all.push_back(p);
  table.clear();
  for (Partition* p : all) delete p;
}

// `text` as an extended regular expression matching exactly that text.
inline std::string literal(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// In a death test's child: send standard output to standard error, so that
// an "Error: " report (written to standard output) can be matched.
inline void standard_output_to_error() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The regular expression of exactly one "Error: " report line.
inline std::string error_report(const std::string& message) {
  std::string result = "^";
  result += literal("Error: " + message + "\n");
  result += "$";
  return result;
}

// The regular expression of a failed consistency check in weights/lib/<file>
// (any header of the library when `file` is empty).
inline std::string assertion_text(const std::string& condition, const std::string& file = "") {
  std::string source = file.empty() ? "[A-Za-z]+\\.h" : literal(file);
  return literal("Assertion failed: " + condition + ", file weights/lib/") + source + literal(", line ") + "[0-9]+";
}

}  // namespace libtest
