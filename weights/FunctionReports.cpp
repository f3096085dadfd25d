// The reports of a Function: the full dump (from the object model, made when
// missing) and the two one-line dumps (from the analysis: super blocks in
// table order, members in the analysis's order, stored weights).
#include <string_view>
#include <vector>

#include "weights/Function.h"

namespace {
// "<label>(<n>): " then each name and a blank, then the line end; n is -1 when
// the attribute has no node.
template <class Names>
void write_name_line(OutStream& os, const char* label, int32_t count, Names write_names) {
  os << label << count << "): ";
  write_names();
  write_line_end(os);
}
}  // namespace

OutStream& Function::print_control_neighbours(const Attribute& attribute, OutStream& os) const {
  // The attribute's own handle, not a lookup by id: a block that only the
  // coverage data created has no node even when a decision shares its id.
  // A neighbour's short name comes from its node's key: flow graph nodes are
  // the blocks 0..nb-1 and the decisions after them, so the key tells the
  // kind without a visit to the attribute (what keeps this dump fast on
  // functions of millions of attributes).
  const GraphNode<Attribute>* pNode = attribute.flow_graph_node;
  auto write_set = [&](const char* label, const NodeSet<Attribute>* set) {
    write_name_line(os, label, set ? set->size() : -1, [&] {
      if (set == nullptr) return;
      for (ListNode<GraphNode<Attribute>>* p = set->head; p != nullptr; p = p->next) {
        int32_t key = p->item->key;
        os << (key < analysis_.num_blocks() ? 'B' : 'D') << key << ' ';
      }
    });
  };
  write_set("\tControl Successors   (", pNode ? &pNode->successors : nullptr);
  write_set("\tControl Predecessors (", pNode ? &pNode->predecessors : nullptr);
  return os;
}

OutStream& Function::print_blocks(OutStream& os) const {
  for (Block* pBlock : block_table.items_in_order()) {
    pBlock->print(os);
    print_control_neighbours(*pBlock, os);
  }
  return os;
}

OutStream& Function::print_decisions(OutStream& os) const {
  for (Decision* pDecision : decision_table.items_in_order()) {
    pDecision->print(os);
    print_control_neighbours(*pDecision, os);
  }
  return os;
}

OutStream& Function::print_super_blocks(OutStream& os) const {
  List<Attribute> attributes;
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    os << "Super Block " << pSuperBlock->id << ':';
    write_line_end(os);
    write_name_line(os, "\tAttributes (", find_super_block_attributes(*pSuperBlock, attributes), [&] {
      for (ListNode<Attribute>* p = attributes.head; p != nullptr; p = p->next) p->item->print_name(os) << ' ';
    });
    const GraphNode<SuperBlock>* pNode = pSuperBlock->condensed_node;
    auto write_set = [&](const char* label, const NodeSet<SuperBlock>* set) {
      write_name_line(os, label, set ? set->size() : -1, [&] {
        if (set == nullptr) return;
        for (ListNode<GraphNode<SuperBlock>>* p = set->head; p != nullptr; p = p->next) os << p->item->key << ' ';
      });
    };
    write_set("\tDominator Graph Successors   (", pNode ? &pNode->successors : nullptr);
    write_set("\tDominator Graph Predecessors (", pNode ? &pNode->predecessors : nullptr);
    os << "\tCurrent Weight: " << pSuperBlock->weight;
    write_line_end(os);
  }
  return os;
}

OutStream& Function::print(OutStream& os) const {
  // The full dump prints the object model: made here, once, when missing
  // (a function built by the library's own calls keeps what they made).
  Function& self = const_cast<Function&>(*this);
  if (!has_flow_objects_) self.build_flow_objects();
  if (!has_super_block_objects_ && super_block_table.size() == 0 && analysis_.num_super_blocks() > 0) {
    self.compute_super_blocks();
  }
  os << "******************* Function " << id << ": " << (name ? name : "") << " *******************";
  write_line_end(os);
  write_line_end(os);
  os << "Start Position:      " << start_line << '.' << start_column;
  write_line_end(os);
  os << "End Position:        " << end_line << '.' << end_column;
  write_line_end(os);
  os << "Number of Blocks:\t" << block_table.size();
  write_line_end(os);
  os << "Number of Decisions:\t" << decision_table.size();
  write_line_end(os);
  os << "Number of Super Blocks:\t" << super_block_dominator_graph.num_nodes();
  write_line_end(os);
  std::vector<const SuperBlock*> leaves;
  for (GraphNode<SuperBlock>* pNode : super_block_dominator_graph.nodes.items_in_order()) {
    if (pNode->successors.size() == 0) leaves.push_back(pNode->item);
  }
  int32_t count = static_cast<int32_t>(leaves.size());
  WEIGHTS_ASSERT(count > 0);
  os << "Super Block Leaves (" << count << "): ";
  for (const SuperBlock* pLeaf : leaves) os << pLeaf->id << ' ';
  write_line_end(os);
  write_line_end(os);
  os << "Blocks:";
  write_line_end(os);
  write_line_end(os);
  print_blocks(os);
  write_line_end(os);
  os << "Decisions:";
  write_line_end(os);
  write_line_end(os);
  print_decisions(os);
  write_line_end(os);
  os << "Super Blocks:";
  write_line_end(os);
  write_line_end(os);
  print_super_blocks(os);
  return write_line_end(os);
}

template <class Visit>
void Function::for_each_super_block_in_table_order(Visit visit) const {
  // Ids 0..count-1 inserted in order: bucket by bucket (id modulo the bucket
  // count), ascending inside a bucket.
  // Both bounds held here: the visits write bytes, which could alias them.
  const int32_t count = analysis_.num_super_blocks(), buckets = NumSuperBlockBuckets;
  for (int32_t bucket = 0; bucket < buckets && bucket < count; ++bucket) {
    for (int32_t s = bucket; s < count; s += buckets) visit(s);
  }
}

OutStream& Function::print_super_blocks_info(OutStream& os) const {
  os << '{';
  if (analysis_.num_blocks() == 0) {
    // A function made object by object: its tables are all there is.
    List<Attribute> attributes;
    for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
      os << '{' << pSuperBlock->id << ' ';
      find_super_block_attributes(*pSuperBlock, attributes);
      for (ListNode<Attribute>* p = attributes.head; p != nullptr; p = p->next) p->item->print_name(os) << ' ';
      os << "} ";
    }
    return os << "} ";
  }
  std::vector<int32_t> attributes;
  for_each_super_block_in_table_order([&](int32_t s) {
    os << '{' << s << ' ';
    find_super_block_attributes(s, attributes);
    for (int32_t a : attributes) os << (a < analysis_.num_blocks() ? 'B' : 'D') << a << ' ';
    os << std::string_view("} ");
  });
  return os << "} ";
}

OutStream& Function::print_super_blocks_weights(OutStream& os) const {
  os << '{';
  if (analysis_.num_blocks() == 0) {
    for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
      os << '{' << pSuperBlock->id << ' ' << pSuperBlock->weight << "} ";
    }
    return os << "} ";
  }
  // "{id weight} " for each, written straight into the buffer, which is
  // asked for room a few kilobytes at a time.
  constexpr size_t kMost = 2 * OutStream::kLongestInteger + 4, kRoom = 4096;
  const int32_t* weights = weights_.data();
  char* out = os.room(kRoom);
  char* last = out + (kRoom - kMost);  // the last place an item surely fits
  for_each_super_block_in_table_order([&](int32_t s) {
    if (out > last) {
      os.advance_to(out);
      out = os.room(kRoom);
      last = out + (kRoom - kMost);
    }
    *out++ = '{';
    out = OutStream::put_integer(out, s);
    *out++ = ' ';
    out = OutStream::put_integer(out, weights[s]);
    out[0] = '}';
    out[1] = ' ';
    out += 2;
  });
  os.advance_to(out);
  return os << std::string_view("} ");
}
