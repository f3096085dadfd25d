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

namespace {
// What a value of a function record is, for messages: "<record> <index>
// <field>" (record may be null, then just the field). Only formatted when
// something is wrong.
struct Field {
  const char* record;
  int64_t index;
  const char* field;

  std::string text() const {
    if (record == nullptr) return field;
    return std::string(record) + " " + std::to_string(index) + " " + field;
  }
};

// Reads the values of one function record, turning every problem into a
// message that says where it happened.
class RecordReader {
 public:
  RecordReader(InputSource& in, const Function& function) : in_(in), function_(function) {}

  Status integer(int32_t& value, const Field& what) {
    InputSource::NumberResult result = in_.next_integer(value);
    if (result == InputSource::NumberResult::Ok) return Status::ok();
    return error(what.text() + ": " + describe_number_problem(result, in_));
  }
  Status positions(int32_t values[4], const char* record, int64_t index) {
    static const char* const kNames[4] = {"start line", "start column", "end line", "end column"};
    for (int i = 0; i < 4; ++i) RETURN_IF_ERROR(integer(values[i], Field{record, index, kNames[i]}));
    return Status::ok();
  }
  Status word(std::string_view& value, const Field& what) {
    if (in_.next_token(value)) return Status::ok();
    return error(what.text() + ": the input ends early");
  }
  Status error(const std::string& message) const {
    return Status::input_error(in_.location() + ": " + function_.where() + ": " + message);
  }

 private:
  InputSource& in_;
  const Function& function_;
};

std::string not_a_block(const char* record, int64_t index, const char* end, int32_t block_id) {
  return std::string(record) + " " + std::to_string(index) + ": " + end + " block " + std::to_string(block_id) +
         " is not a block of the function";
}
}  // namespace

Status Function::read_graph(InputSource& in, bool with_positions, int64_t max_attributes) {
  // The whole record is read and checked first, and only then built: a
  // count announces records that may never come, and nothing is allocated
  // for them before the data is there (blocks read without positions have no
  // data of their own, so they are made last).
  RecordReader reader(in, *this);
  int32_t position[4];
  if (with_positions) {
    std::string_view word;
    RETURN_IF_ERROR(reader.word(word, Field{nullptr, 0, "function name"}));
    name = copy_string(std::string(word).c_str());
    RETURN_IF_ERROR(reader.positions(position, "function position", id));
    set_position(position[0], position[1], position[2], position[3]);
  }
  int32_t nb = 0, nd = 0, ne = 0;
  RETURN_IF_ERROR(reader.integer(nb, Field{nullptr, 0, "block count"}));
  RETURN_IF_ERROR(reader.integer(nd, Field{nullptr, 0, "decision count"}));
  RETURN_IF_ERROR(reader.integer(ne, Field{nullptr, 0, "edge count"}));
  if (nb < 0 && nd > 0) {
    return reader.error("a negative block count (" + std::to_string(nb) + ") together with " + std::to_string(nd) +
                        " decisions");
  }
  int64_t attributes = int64_t{nb > 0 ? nb : 0} + int64_t{nd > 0 ? nd : 0};
  if (attributes > max_attributes) {
    return reader.error(std::to_string(attributes) + " blocks and decisions exceed the limit of " +
                        std::to_string(max_attributes) + " per function");
  }
  // The blocks of this record are 0..nb-1; every block id must name one.
  auto is_block = [nb](int32_t block_id) { return block_id >= 0 && block_id < nb; };

  struct Positions {
    int32_t value[4];
  };
  std::vector<Positions> block_positions;
  if (with_positions) {
    for (int32_t block_id = 0; block_id < nb; ++block_id) {
      Positions& p = block_positions.emplace_back();
      RETURN_IF_ERROR(reader.positions(p.value, "block", block_id));
    }
  }

  struct DecisionRecord {
    int32_t source, target, ignore;
    Positions positions;
  };
  std::vector<DecisionRecord> decisions;
  std::vector<std::string> labels;
  for (int32_t i = 0; i < nd; ++i) {
    const int32_t decision_id = nb + i;
    DecisionRecord& d = decisions.emplace_back();
    RETURN_IF_ERROR(reader.integer(d.source, Field{"decision", decision_id, "source block"}));
    RETURN_IF_ERROR(reader.integer(d.target, Field{"decision", decision_id, "target block"}));
    RETURN_IF_ERROR(reader.integer(d.ignore, Field{"decision", decision_id, "ignored flag"}));
    if (!is_block(d.source)) return reader.error(not_a_block("decision", decision_id, "source", d.source));
    if (!is_block(d.target)) return reader.error(not_a_block("decision", decision_id, "target", d.target));
    if (with_positions) {
      RETURN_IF_ERROR(reader.positions(d.positions.value, "decision", decision_id));
      std::string_view label;
      RETURN_IF_ERROR(reader.word(label, Field{"decision", decision_id, "label"}));
      labels.emplace_back(label);
    }
  }

  std::vector<std::pair<int32_t, int32_t>> edges;
  for (int32_t i = 0; i < ne; ++i) {
    auto& [source, target] = edges.emplace_back();
    RETURN_IF_ERROR(reader.integer(source, Field{"edge", i, "source block"}));
    RETURN_IF_ERROR(reader.integer(target, Field{"edge", i, "target block"}));
    if (!is_block(source)) return reader.error(not_a_block("edge", i, "source", source));
    if (!is_block(target)) return reader.error(not_a_block("edge", i, "target", target));
  }

  int32_t ni = 0;
  RETURN_IF_ERROR(reader.integer(ni, Field{nullptr, 0, "ignored block count"}));
  std::vector<int32_t> ignored_blocks;
  for (int32_t i = 0; i < ni; ++i) {
    int32_t& block_id = ignored_blocks.emplace_back();
    RETURN_IF_ERROR(reader.integer(block_id, Field{"ignored block", i, "id"}));
    if (!is_block(block_id)) {
      return reader.error("ignored block " + std::to_string(block_id) + " is not a block of the function");
    }
  }
  if (nb <= 0) return reader.error("the function has no blocks");
  num_graph_blocks_ = nb;

  // Build: blocks with their nodes, decisions with their nodes and edges,
  // plain edges, ignored marks.
  const size_t num_blocks = static_cast<size_t>(nb);
  block_store_.reserve(num_blocks);
  block_table.reserve(0, num_blocks);
  decision_store_.reserve(decisions.size());
  decision_table.reserve(nb, decisions.size());
  flow_graph.reserve_nodes(0, num_blocks + decisions.size());
  for (int32_t block_id = 0; block_id < nb; ++block_id) {
    Block* pBlock = create_block(block_id);
    WEIGHTS_CHECK(pBlock != nullptr, "pBlock = create_block(block_id)");
    pBlock->flow_graph_node = flow_graph.find_or_add_node(pBlock);
    if (with_positions) {
      const int32_t* p = block_positions[block_id].value;
      pBlock->set_position(p[0], p[1], p[2], p[3]);
    }
  }
  block_positions = std::vector<Positions>();
  for (int32_t i = 0; i < nd; ++i) {
    const DecisionRecord& d = decisions[i];
    Block* pSourceBlock = find_block(d.source);
    WEIGHTS_CHECK(pSourceBlock != nullptr, "pSourceBlock = find_block(source)");
    Block* pTargetBlock = find_block(d.target);
    WEIGHTS_CHECK(pTargetBlock != nullptr, "pTargetBlock = find_block(target)");
    int32_t decision_id = nb + i;
    Decision* pDecision = create_decision(decision_id, pSourceBlock, pTargetBlock);
    WEIGHTS_CHECK(pDecision != nullptr, "pDecision = create_decision(decision_id, pSourceBlock, pTargetBlock)");
    pDecision->flow_graph_node = flow_graph.find_or_add_node(pDecision);
    if (d.ignore != 0) pDecision->ignored = 1;
    flow_graph.add_edge(pSourceBlock->flow_graph_node, pDecision->flow_graph_node);
    flow_graph.add_edge(pDecision->flow_graph_node, pTargetBlock->flow_graph_node);
    if (with_positions) {
      const int32_t* p = d.positions.value;
      pDecision->set_position(p[0], p[1], p[2], p[3]);
      pDecision->label = copy_string(labels[i].c_str());
    }
  }
  decisions = std::vector<DecisionRecord>();
  labels = std::vector<std::string>();
  for (auto [source, target] : edges) {
    flow_graph.add_edge(find_block(source)->flow_graph_node, find_block(target)->flow_graph_node);
  }
  edges = std::vector<std::pair<int32_t, int32_t>>();
  for (int32_t block_id : ignored_blocks) find_block(block_id)->ignored = 1;

  // The flow graph test over arrays; they are kept for compute_super_blocks.
  FlowArrays arrays = FlowArrays::capture(flow_graph);
  if (!arrays.verifies()) {
    // The repair of FlowGraph::connect_entry_exit, over the arrays.
    bool applied = connect_entry_exit_over_arrays(flow_graph, arrays, NumSuperBlockBuckets, hash_super_block,
                                                  NumDominatorGraphNodeBuckets, hash_dominator_graph_node);
    if (applied) arrays = FlowArrays::capture(flow_graph);
    if (!applied || !arrays.verifies()) {
      return reader.error("the flow graph cannot be brought to a single entry and a single exit");
    }
  }
  flow_arrays_ = std::make_unique<FlowArrays>(std::move(arrays));
  return Status::ok();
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
}

Status Function::mark_decision(int32_t decision_id, int32_t covered) {
  Decision* pDecision = find_decision(decision_id);
  if (pDecision == nullptr) {
    return Status::input_error(where() + ": decision " + std::to_string(decision_id) +
                               " is not a decision of the function");
  }
  pDecision->covered = covered;
  return Status::ok();
}

void Function::reset_coverage() {
  for (Block* pBlock : block_table.items_in_order()) pBlock->covered = 0;
  for (Decision* pDecision : decision_table.items_in_order()) pDecision->covered = 0;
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

uint32_t Function::next_ancestor_stamp() {
  if (++ancestor_walk_ == 0) {
    std::fill(ancestor_stamp_.begin(), ancestor_stamp_.end(), 0);
    ancestor_walk_ = 1;
  }
  return ancestor_walk_;
}

// Depth-first along predecessor edges, the start first, predecessors in set
// order: the order of the ancestor lists.
void Function::collect_ancestors(SuperBlock* start, uint32_t stamp, std::vector<SuperBlock*>& out) {
  using Node = GraphNode<SuperBlock>;
  if (ancestor_stamp_[static_cast<size_t>(start->id)] == stamp) return;
  ancestor_stamp_[static_cast<size_t>(start->id)] = stamp;
  out.push_back(start);
  std::vector<ListNode<Node>*> stack{start->condensed_node->predecessors.head};
  while (!stack.empty()) {
    ListNode<Node>*& link = stack.back();
    if (link == nullptr) {
      stack.pop_back();
      continue;
    }
    SuperBlock* pSuperBlock = link->item->item;
    link = link->next;
    uint32_t& seen = ancestor_stamp_[static_cast<size_t>(pSuperBlock->id)];
    if (seen == stamp) continue;
    seen = stamp;
    out.push_back(pSuperBlock);
    stack.push_back(pSuperBlock->condensed_node->predecessors.head);
  }
}

void Function::compute_super_block_weights() {
  std::vector<int32_t> weights;
  dominator_weights_.compute(weights);
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) {
    pSuperBlock->weight = weights[first_member_[pSuperBlock->id]];
  }
}

Status Function::find_super_block_ancestors(int32_t super_block_id, List<SuperBlock>& ancestors) {
  ancestors.clear();
  SuperBlock* pSuperBlock = super_block_table.find_key(super_block_id);
  if (pSuperBlock == nullptr || pSuperBlock->condensed_node == nullptr) {
    return Status::input_error(where() + ": super block " + std::to_string(super_block_id) +
                               " is not a super block of the function");
  }
  std::vector<SuperBlock*> found;
  collect_ancestors(pSuperBlock, next_ancestor_stamp(), found);
  for (SuperBlock* pAncestor : found) ancestors.append(pAncestor);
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
  std::vector<SuperBlock*> ancestors;
  uint32_t stamp = next_ancestor_stamp();
  collect_ancestors(pFirst, stamp, ancestors);
  collect_ancestors(pSecond, stamp, ancestors);
  weight = 0;
  for (SuperBlock* pAncestor : ancestors) weight += count_uncovered_members(*pAncestor);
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
