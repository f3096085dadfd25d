#include "weights/Function.h"

#include <algorithm>
#include <string>
#include <vector>

#include "weights/Module.h"
#include "weights/lib/IterHashTable.h"

Function::Function(Module* owner, int32_t fun_id, int32_t num_block_buckets, int32_t num_decision_buckets,
                   int32_t num_super_block_buckets, int32_t num_flow_graph_node_buckets,
                   int32_t num_dominator_graph_node_buckets, HashTable<Block>::HashFunction block_hash,
                   HashTable<Decision>::HashFunction decision_hash,
                   HashTable<SuperBlock>::HashFunction super_block_hash,
                   Graph<Attribute>::NodeHashFunction flow_graph_node_hash,
                   Graph<SuperBlock>::NodeHashFunction dominator_graph_node_hash)
    : module(owner),
      id(fun_id),
      block_table(num_block_buckets, block_hash),
      decision_table(num_decision_buckets, decision_hash),
      super_block_table(num_super_block_buckets, super_block_hash),
      flow_graph(num_flow_graph_node_buckets, flow_graph_node_hash),
      super_block_dominator_graph(num_dominator_graph_node_buckets, dominator_graph_node_hash),
      NumBlockBuckets(num_block_buckets),
      NumDecisionBuckets(num_decision_buckets),
      NumSuperBlockBuckets(num_super_block_buckets),
      NumFlowGraphNodeBuckets(num_flow_graph_node_buckets),
      NumDominatorGraphNodeBuckets(num_dominator_graph_node_buckets),
      hash_block(block_hash),
      hash_decision(decision_hash),
      hash_super_block(super_block_hash),
      hash_flow_graph_node(flow_graph_node_hash),
      hash_dominator_graph_node(dominator_graph_node_hash) {}

Function::~Function() {
  block_store_.clear();
  decision_store_.clear();
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) delete pSuperBlock;
  delete[] name;
}

Block* Function::create_block(int32_t block_id) {
  Block* pBlock = block_store_.create(block_id, this);
  block_table.insert(pBlock);
  return pBlock;
}

Block* Function::find_or_create_block(int32_t block_id) {
  Block* pBlock = find_block(block_id);
  return pBlock != nullptr ? pBlock : create_block(block_id);
}

Decision* Function::create_decision(int32_t decision_id, Block* pSource, Block* pTarget) {
  Decision* pDecision = decision_store_.create(decision_id, this, pSource, pTarget);
  decision_table.insert(pDecision);
  return pDecision;
}

void Function::set_position(int32_t first_line, int32_t first_column, int32_t last_line, int32_t last_column) {
  start_line = first_line;
  start_column = first_column;
  end_line = last_line;
  end_column = last_column;
}

std::string Function::where() const {
  return "module " + std::to_string(module->id) + ", function " + std::to_string(id);
}

Status Function::read_graph(InputSource& in, bool with_positions, int64_t max_attributes) {
  FunctionRecord record;
  RETURN_IF_ERROR(read_function_record(in, with_positions, max_attributes, module->id, id, record));
  Status built = FunctionAnalysis::build(record, analysis_);
  if (!built.is_ok()) return Status::input_error(in.location() + ": " + where() + ": " + built.message());
  build_from(record);
  return Status::ok();
}

void Function::build_from(const FunctionRecord& record) {
  const int32_t nb = record.num_blocks;
  const int32_t n = record.num_attributes();
  num_graph_blocks_ = nb;
  if (record.with_positions()) {
    name = copy_string(record.name.c_str());
    set_position(record.position.start_line, record.position.start_column, record.position.end_line,
                 record.position.end_column);
  }
  // Blocks and decisions with their nodes, in id order: a node's creation
  // index is its attribute id.
  attributes_.resize(static_cast<size_t>(n));
  block_store_.reserve(static_cast<size_t>(nb));
  block_table.reserve(0, static_cast<size_t>(nb));
  decision_store_.reserve(record.decisions.size());
  decision_table.reserve(nb, record.decisions.size());
  flow_graph.reserve_nodes(0, static_cast<size_t>(n));
  for (int32_t block_id = 0; block_id < nb; ++block_id) {
    Block* pBlock = create_block(block_id);
    WEIGHTS_CHECK(pBlock != nullptr, "pBlock = create_block(block_id)");
    pBlock->flow_graph_node = flow_graph.add_node(pBlock);
    if (record.with_positions()) {
      const Position& p = record.block_positions[block_id];
      pBlock->set_position(p.start_line, p.start_column, p.end_line, p.end_column);
    }
    attributes_[block_id] = pBlock;
  }
  for (int32_t i = 0; i < n - nb; ++i) {
    const FunctionRecord::Decision& d = record.decisions[i];
    Decision* pDecision = create_decision(nb + i, find_block(d.source), find_block(d.target));
    WEIGHTS_CHECK(pDecision != nullptr, "pDecision = create_decision(decision_id, pSourceBlock, pTargetBlock)");
    pDecision->flow_graph_node = flow_graph.add_node(pDecision);
    if (d.ignored) pDecision->ignored = 1;
    if (record.with_positions()) {
      const Position& p = record.decision_positions[i];
      pDecision->set_position(p.start_line, p.start_column, p.end_line, p.end_column);
      pDecision->label = copy_string(record.decision_labels[i].c_str());
    }
    attributes_[nb + i] = pDecision;
  }
  for (int32_t block_id : record.ignored_blocks) attributes_[block_id]->ignored = 1;
  counted_.resize(static_cast<size_t>(n));
  for (int32_t a = 0; a < n; ++a) counted_[a] = attributes_[a]->ignored == 0;
  // The repaired flow graph's node sets, in the analysis's orders.
  for (int32_t a = 0; a < n; ++a) {
    GraphNode<Attribute>* pNode = attributes_[a]->flow_graph_node;
    for (int32_t b : analysis_.flow_successors(a)) pNode->successors.append(attributes_[b]->flow_graph_node);
    for (int32_t b : analysis_.flow_predecessors(a)) pNode->predecessors.append(attributes_[b]->flow_graph_node);
  }
}

// ---------------------------------------------------------------- coverage

void Function::set_block_covered(int32_t block_id) { mark_block(block_id, 1); }
void Function::set_block_uncovered(int32_t block_id) { mark_block(block_id, 0); }
Status Function::set_decision_covered(int32_t decision_id) { return mark_decision(decision_id, 1); }
Status Function::set_decision_uncovered(int32_t decision_id) { return mark_decision(decision_id, 0); }

void Function::mark_block(int32_t block_id, int32_t covered) {
  Block* pBlock = find_or_create_block(block_id);
  WEIGHTS_CHECK(pBlock != nullptr, "pBlock = find_or_create_block(block_id)");
  pBlock->covered = covered;
  if (block_id < num_graph_blocks_) set_counted(block_id, covered == 0 && pBlock->ignored == 0);
}

Status Function::mark_decision(int32_t decision_id, int32_t covered) {
  Decision* pDecision = find_decision(decision_id);
  if (pDecision == nullptr) {
    return Status::input_error(where() + ": decision " + std::to_string(decision_id) +
                               " is not a decision of the function");
  }
  pDecision->covered = covered;
  set_counted(decision_id, covered == 0 && pDecision->ignored == 0);
  return Status::ok();
}

void Function::set_counted(int32_t attribute, bool counted) {
  if (counted_[attribute] == counted) return;
  counted_[attribute] = counted;
  path_weights_valid_ = false;
}

void Function::reset_coverage() {
  for (Block* pBlock : block_table.items_in_order()) pBlock->covered = 0;
  for (Decision* pDecision : decision_table.items_in_order()) pDecision->covered = 0;
  for (size_t a = 0; a < counted_.size(); ++a) set_counted(static_cast<int32_t>(a), attributes_[a]->ignored == 0);
}

// ---------------------------------------------------------------- weights

int32_t Function::find_super_block_attributes(const SuperBlock& super_block, List<Attribute>& out) const {
  out.clear();
  // Members are distinct attributes, so listing the ones not ignored lists
  // each id once.
  for (ListNode<Attribute>* p = super_block.items.head; p != nullptr; p = p->next) {
    if (p->item->ignored == 0) out.append(p->item);
  }
  return out.size();
}

int32_t Function::count_uncovered_members(const SuperBlock& super_block) const {
  int32_t count = 0;
  for (ListNode<Attribute>* p = super_block.items.head; p != nullptr; p = p->next) {
    if (p->item->ignored == 0 && p->item->covered == 0) ++count;
  }
  return count;
}

int32_t Function::count_uncovered(const List<SuperBlock>& super_blocks) const {
  int32_t count = 0;
  for (ListNode<SuperBlock>* p = super_blocks.head; p != nullptr; p = p->next) {
    count += count_uncovered_members(*p->item);
  }
  return count;
}

void Function::compute_super_block_weights() {
  std::vector<int32_t> weights;
  analysis_.weights(counted_, weights);
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) pSuperBlock->weight = weights[pSuperBlock->id];
}

Status Function::find_super_block_ancestors(int32_t super_block_id, List<SuperBlock>& ancestors) {
  ancestors.clear();
  SuperBlock* pSuperBlock = super_block_table.find_key(super_block_id);
  if (pSuperBlock == nullptr || pSuperBlock->condensed_node == nullptr) {
    return Status::input_error(where() + ": super block " + std::to_string(super_block_id) +
                               " is not a super block of the function");
  }
  std::vector<int32_t> found;
  analysis_.ancestors(super_block_id, found);
  for (int32_t s : found) ancestors.append(super_block_table.find_key(s));
  return Status::ok();
}

Status Function::super_block_of(const Attribute* pAttribute, SuperBlock*& pSuperBlock) const {
  pSuperBlock = pAttribute->get_partition_handle();
  if (pSuperBlock != nullptr && pSuperBlock->condensed_node != nullptr) return Status::ok();
  std::string name_text = dynamic_cast<const Decision*>(pAttribute) ? "decision " : "block ";
  return Status::input_error(where() + ": " + name_text + std::to_string(pAttribute->id) +
                             " belongs to no super block (it is not part of the flow graph)");
}

Status Function::find_pair_weight(const Attribute* pAttribute1, const Attribute* pAttribute2, int32_t& weight) {
  SuperBlock* pFirst = nullptr;
  SuperBlock* pSecond = nullptr;
  RETURN_IF_ERROR(super_block_of(pAttribute1, pFirst));
  RETURN_IF_ERROR(super_block_of(pAttribute2, pSecond));
  if (!path_weights_valid_) {
    analysis_.path_weights(counted_, path_weights_);
    path_weights_valid_ = true;
  }
  weight = analysis_.pair_weight(pAttribute1->id, pAttribute2->id, counted_, path_weights_);
  return Status::ok();
}

Status Function::find_block_pair_weight(int32_t block1_id, int32_t block2_id, int32_t& weight) {
  Block* pFirst = find_block(block1_id);
  if (pFirst == nullptr) {
    return Status::input_error(where() + ": block " + std::to_string(block1_id) + " is not a block of the function");
  }
  Block* pSecond = find_block(block2_id);
  if (pSecond == nullptr) {
    return Status::input_error(where() + ": block " + std::to_string(block2_id) + " is not a block of the function");
  }
  return find_pair_weight(pFirst, pSecond, weight);
}

Status Function::find_block_decision_pair_weight(int32_t block_id, int32_t decision_id, int32_t& weight) {
  Block* pBlock = find_block(block_id);
  if (pBlock == nullptr) {
    return Status::input_error(where() + ": block " + std::to_string(block_id) + " is not a block of the function");
  }
  Decision* pDecision = find_decision(decision_id);
  if (pDecision == nullptr) {
    return Status::input_error(where() + ": decision " + std::to_string(decision_id) +
                               " is not a decision of the function");
  }
  return find_pair_weight(pBlock, pDecision, weight);
}

// ---------------------------------------------------------------- reports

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
        os << (key < num_graph_blocks_ ? 'B' : 'D') << key << ' ';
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
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    os << "Super Block " << pSuperBlock->id << ':';
    write_line_end(os);
    int32_t attributes = 0;
    for (ListNode<Attribute>* p = pSuperBlock->items.head; p != nullptr; p = p->next) {
      if (p->item->ignored == 0) ++attributes;
    }
    write_name_line(os, "\tAttributes (", attributes, [&] {
      for (ListNode<Attribute>* p = pSuperBlock->items.head; p != nullptr; p = p->next) {
        if (p->item->ignored == 0) p->item->print_name(os) << ' ';
      }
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

OutStream& Function::print_super_blocks_info(OutStream& os) const {
  os << '{';
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    os << '{' << pSuperBlock->id << ' ';
    for (ListNode<Attribute>* p = pSuperBlock->items.head; p != nullptr; p = p->next) {
      if (p->item->ignored == 0) p->item->print_name(os) << ' ';
    }
    os << "} ";
  }
  return os << "} ";
}

OutStream& Function::print_super_blocks_weights(OutStream& os) const {
  os << '{';
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    os << '{' << pSuperBlock->id << ' ' << pSuperBlock->weight << "} ";
  }
  return os << "} ";
}
