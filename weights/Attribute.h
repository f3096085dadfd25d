// Attribute: one coverable element of a Function, a Block or a Decision. It is
// the item of every graph the Function builds, carries the coverage marks the
// weights count, and prints itself in three forms: verbose (print), short
// (print_name: B3, D12) and one-line record (print_record).
#pragma once

#include <cstdint>

#include "weights/lib/GraphNode.h"
#include "weights/lib/GraphPartition.h"
#include "weights/lib/global.h"

class Function;
class Attribute;
using SuperBlock = GraphPartition<Attribute>;

class Attribute {
 public:
  Attribute(int32_t attribute_id, Function* owner) : id(attribute_id), function(owner) {}
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;
  virtual ~Attribute() = default;

  virtual OutStream& print(OutStream& os) const = 0;
  virtual OutStream& print_name(OutStream& os) const = 0;
  virtual OutStream& print_record(OutStream& os) const = 0;

  // The five lines both verbose forms share: kind and id, positions, marks.
  OutStream& print(OutStream& os, const char* kind) const;

  void set_position(int32_t first_line, int32_t first_column, int32_t last_line, int32_t last_column) {
    start_line = first_line;
    start_column = first_column;
    end_line = last_line;
    end_column = last_column;
  }
  SuperBlock* get_partition_handle() const { return partition; }
  void set_partition_handle(SuperBlock* pPartition) { partition = pPartition; }

  bool operator==(const Attribute& other) const { return id == other.id; }

  int32_t id;                                            // unique among the blocks and decisions of one Function
  Function* function;                                    // owner; not owned
  int32_t covered = 0;                                   // 1 while the latest coverage says executed
  int32_t ignored = 0;                                   // 1 when the graph info excludes it from every weight
  GraphNode<Attribute>* flow_graph_node = nullptr;       // null: no place in the flow graph (coverage-made block)
  SuperBlock* partition = nullptr;                       // its super block; null: none
  GraphNode<Attribute>* pre_dominator_node = nullptr;    // valid only while super blocks are computed
  GraphNode<Attribute>* post_dominator_node = nullptr;   // likewise
  GraphNode<Attribute>* dominator_graph_node = nullptr;  // likewise
  int32_t start_line = 0;
  int32_t start_column = 0;
  int32_t end_line = 0;
  int32_t end_column = 0;
};

inline OutStream& operator<<(OutStream& os, const Attribute& attribute) { return attribute.print(os); }
