/*
 * Holds one function's analysis, its compact coverage arrays and, optionally, its block, decision
 * and super-block objects. read parses a record, builds the analysis and lays the weights and the
 * covered, ignored and counted marks out in one zeroed allocation; read_graph then builds the flow
 * objects as well. The coverage markers write the arrays and, when the objects exist, the objects
 * too; blocks outside the graph go to a separate extra list. mark_run clears path_weights_valid_
 * when any counted mark changes, and pair_weight recomputes the cached path weights only then. The
 * lookup helpers word every error about a missing id and run before a query reads the arrays.
 */
#include "weights/Function.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "weights/Module.h"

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

// Blocks and decisions go with their stores, while super blocks are deleted one by one through the
// table.
Function::~Function() {
  block_store_.clear();
  decision_store_.clear();
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) delete pSuperBlock;
  delete[] name;
}

// No lookup is done first; callers that may repeat an id use find_or_create_block.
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

Status Function::read(InputSource& in, bool with_positions, int64_t max_attributes) {
  // One record per thread, read again for every function: a module's
  // functions then reuse its lists (a large function's are given back).
  thread_local FunctionRecord record;
  // The guard's destructor runs on every return, failures included: a record of kLargeRecord
  // attributes or more is replaced by an empty one to release its storage, while smaller records
  // keep their buffers for the next function.
  struct GiveBackLarge {
    ~GiveBackLarge() {
      if (record.num_attributes() >= kLargeRecord) record = FunctionRecord();
    }
  } give_back_large;
  RETURN_IF_ERROR(read_function_record(in, with_positions, max_attributes, module->id, id, record));
  Status built = FunctionAnalysis::build(record, analysis_);
  // The analysis error is prefixed with the input location and where(), for example "...: module
  // 2, function 5: " followed by the message.
  if (!built.is_ok()) return Status::input_error(in.location() + ": " + where() + ": " + built.message());
  const int32_t nb = record.num_blocks, n = record.num_attributes();
  const size_t size = static_cast<size_t>(n);
  const size_t num_super_blocks = static_cast<size_t>(analysis_.num_super_blocks());
  // The allocation holds num_super_blocks weights, then 3n mark bytes rounded up to whole int32s;
  // for n = 5 that is 15 bytes, so (15 + 3) / 4 = 4 ints.
  state_ = std::make_unique<int32_t[]>(num_super_blocks + (3 * size + 3) / 4);  // all 0
  weights_ = {state_.get(), num_super_blocks};
  uint8_t* const marks = reinterpret_cast<uint8_t*>(state_.get() + num_super_blocks);
  covered_ = {marks, size};
  ignored_ = {marks + size, size};
  counted_ = {marks + 2 * size, size};
  // Counted: every attribute that is not ignored.
  uint8_t* const ignored = marks + size;
  uint8_t* const counted = marks + 2 * size;
  // Attributes 0..nb-1 are blocks and nb + i is decision i. Since nothing is covered yet, counted
  // starts as "not ignored", and every id in ignored_blocks must be below nb.
  std::memset(counted, 1, static_cast<size_t>(nb));
  for (int32_t b : record.ignored_blocks) {
    ignored[b] = 1;
    counted[b] = 0;
  }
  const FunctionRecord::Decision* decisions = record.decisions.data();
  for (int32_t i = 0; i < n - nb; ++i) {
    const uint8_t mark = decisions[i].ignored ? 1 : 0;
    ignored[nb + i] = mark;
    // A decision's counted mark is the inverse of its ignored mark, so 1 becomes 0 and 0 becomes
    // 1.
    counted[nb + i] = mark ^ 1;
  }
  if (record.with_positions()) {
    name = copy_string(record.name.c_str());
    set_position(record.position.start_line, record.position.start_column, record.position.end_line,
                 record.position.end_column);
  }
  // The edges and marks live on in the analysis and the arrays; only the
  // positions and labels are kept for the full dump.
  if (record.with_positions()) keep_positions(record);
  // The markers and lookups stop consulting block and decision objects until objects are built
  // again.
  has_flow_objects_ = false;
  return Status::ok();
}

void Function::keep_positions(const FunctionRecord& record) {
  // A label is kept up to its first 0, as the objects take it; the block has
  // room for every label whole.
  static_assert(sizeof(Position) == 4 * sizeof(int32_t));
  // The 4n ints hold the block positions followed by the decision positions, so the two lists
  // together must not exceed n entries.
  const size_t n = static_cast<size_t>(record.num_attributes());
  const LabelList& labels = record.decision_labels;
  // Each label needs one extra byte for its terminating 0, added here per label.
  const size_t text = labels.text().size() + labels.size();
  positions_ = std::make_unique_for_overwrite<int32_t[]>(4 * n + (text + 3) / 4);
  int32_t* extent = positions_.get();
  for (const std::vector<Position>* list : {&record.block_positions, &record.decision_positions}) {
    if (!list->empty()) std::memcpy(extent, list->data(), list->size() * sizeof(Position));
    extent += 4 * list->size();
  }
  char* kept = reinterpret_cast<char*>(extent);
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::string_view label = labels[i];
    // A label is cut at its first embedded 0, so "a\0b" is kept as "a".
    const void* zero = std::memchr(label.data(), 0, label.size());
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - label.data()) : label.size();
    std::memcpy(kept, label.data(), length);
    kept[length] = '\0';
    kept += length + 1;
  }
}

Status Function::read_graph(InputSource& in, bool with_positions, int64_t max_attributes) {
  RETURN_IF_ERROR(read(in, with_positions, max_attributes));
  build_flow_objects();
  return Status::ok();
}

// ---------------------------------------------------------------- coverage

void Function::mark_any_block(int32_t block_id, int32_t covered) {
  if (has_flow_objects_) {
    Block* pBlock = find_or_create_block(block_id);
    WEIGHTS_CHECK(pBlock != nullptr, "pBlock = find_or_create_block(block_id)");
    pBlock->covered = covered;
  }
  if (is_graph_block(block_id)) {
    set_covered(block_id, covered);
    return;
  }
  if (!extra_blocks_) extra_blocks_ = std::make_unique<ExtraBlocks>();
  ExtraBlock* pExtra = extra_blocks_->index.find(block_id);
  if (pExtra == nullptr) {
    pExtra = &extra_blocks_->list.emplace_back(ExtraBlock{block_id, 0});
    extra_blocks_->index.insert(block_id, pExtra);
  }
  pExtra->covered = covered;
}

void Function::mark_blocks(int32_t first_block, std::span<const int32_t> values) {
  size_t marked = 0;
  // Without objects, the leading ids that fall inside the graph blocks go through mark_run in one
  // pass. With 10 blocks, first_block 8 and 5 values, ids 8 and 9 go through mark_run and ids 10
  // to 12 through mark_any_block. A negative first_block sends every value through mark_any_block.
  if (!has_flow_objects_ && first_block >= 0) {
    marked = std::min(values.size(), static_cast<size_t>(std::max(analysis_.num_blocks() - first_block, 0)));
    mark_run(first_block, values.first(marked));
  }
  for (; marked < values.size(); ++marked) {
    mark_any_block(first_block + static_cast<int32_t>(marked), values[marked] > 0);
  }
}

void Function::mark_run(int32_t first, std::span<const int32_t> values) {
  const size_t at = static_cast<size_t>(first);
  uint8_t* const covered = covered_.data() + at;
  const uint8_t* const ignored = ignored_.data() + at;
  uint8_t* const counted = counted_.data() + at;
  uint8_t changed = 0;
  // Any positive value counts as covered, and an attribute is counted only when it is neither
  // covered nor ignored; changed collects every counted mark that flips.
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t is_covered = values[i] > 0;
    const uint8_t is_counted = (is_covered ^ 1) & (ignored[i] ^ 1);
    changed |= counted[i] ^ is_counted;
    covered[i] = is_covered;
    counted[i] = is_counted;
  }
  // Using &= means an earlier invalidation is never undone here.
  path_weights_valid_ &= changed == 0;
}

Status Function::mark_any_decision(int32_t decision_id, int32_t covered) {
  // An unknown decision fails before any mark is touched.
  RETURN_IF_ERROR(decision_or_error(decision_id));
  if (has_flow_objects_) find_decision(decision_id)->covered = covered;
  if (is_decision(decision_id)) set_covered(decision_id, covered);
  return Status::ok();
}

void Function::reset_coverage() {
  if (has_flow_objects_) {
    for (Block* pBlock : block_table.items_in_order()) pBlock->covered = 0;
    for (Decision* pDecision : decision_table.items_in_order()) pDecision->covered = 0;
  }
  // Every attribute, block or decision, is reset through set_covered.
  for (size_t a = 0; a < covered_.size(); ++a) set_covered(static_cast<int32_t>(a), 0);
  if (extra_blocks_) {
    for (ExtraBlock& extra : extra_blocks_->list) extra.covered = 0;
  }
}

// ---------------------------------------------------------------- weights

int32_t Function::find_super_block_attributes(const SuperBlock& super_block, List<Attribute>& out) const {
  // out is cleared first, so it holds only this super block's attributes.
  out.clear();
  // Members are distinct attributes, so listing the ones not ignored lists
  // each id once.
  for (ListNode<Attribute>* p = super_block.items.head; p != nullptr; p = p->next) {
    if (p->item->ignored == 0) out.append(p->item);
  }
  return out.size();
}

int32_t Function::find_super_block_attributes(int32_t super_block_id, std::vector<int32_t>& out) const {
  out.clear();
  // The array form filters the analysis's members with ignored_, just as the object form filters
  // by each attribute's ignored field.
  for (int32_t a : analysis_.members(super_block_id)) {
    if (ignored_[a] == 0) out.push_back(a);
  }
  return static_cast<int32_t>(out.size());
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
  // The weights are always recomputed into weights_; they are copied onto objects only when
  // super-block objects exist.
  analysis_.weights(counted_, weights_);
  if (!has_super_block_objects_) return;
  for (SuperBlock* pSuperBlock : super_block_table.items_in_order()) pSuperBlock->weight = weights_[pSuperBlock->id];
}

Status Function::find_super_block_ancestors(int32_t super_block_id, std::vector<int32_t>& ancestors) const {
  ancestors.clear();
  RETURN_IF_ERROR(super_block_or_error(super_block_id));
  analysis_.ancestors(super_block_id, ancestors);
  return Status::ok();
}

Status Function::find_super_block_ancestors(int32_t super_block_id, List<SuperBlock>& ancestors) {
  ancestors.clear();
  std::vector<int32_t> found;
  RETURN_IF_ERROR(find_super_block_ancestors(super_block_id, found));
  // The super-block objects are built on demand, so the table lookup below can find every id the
  // analysis returned.
  if (!has_super_block_objects_) compute_super_blocks();
  for (int32_t s : found) ancestors.append(super_block_table.find_key(s));
  return Status::ok();
}

// ---------------------------------------------------------------- lookups
// Every message about a missing block, decision or super block is worded here.

Status Function::block_or_error(int32_t block_id) const {
  // A block exists when it is a graph block, an extra block, or, while the objects exist, a block
  // object.
  if (is_graph_block(block_id) || find_extra_block(block_id) != nullptr ||
      (has_flow_objects_ && find_block(block_id) != nullptr)) {
    return Status::ok();
  }
  return Status::input_error(where() + ": block " + std::to_string(block_id) + " is not a block of the function");
}

Status Function::block_in_flow_graph(int32_t block_id) const {
  if (is_graph_block(block_id)) return Status::ok();
  return not_in_flow_graph("block", block_id);
}

Status Function::not_in_flow_graph(const char* kind, int32_t id) const {
  return Status::input_error(where() + ": " + kind + " " + std::to_string(id) +
                             " belongs to no super block (it is not part of the flow graph)");
}

Status Function::decision_or_error(int32_t decision_id) const {
  if (is_decision(decision_id) || (has_flow_objects_ && find_decision(decision_id) != nullptr)) return Status::ok();
  return Status::input_error(where() + ": decision " + std::to_string(decision_id) +
                             " is not a decision of the function");
}

Status Function::super_block_or_error(int32_t super_block_id) const {
  if (super_block_id >= 0 && super_block_id < analysis_.num_super_blocks()) return Status::ok();
  return Status::input_error(where() + ": super block " + std::to_string(super_block_id) +
                             " is not a super block of the function");
}

int32_t Function::pair_weight(int32_t attribute1, int32_t attribute2) {
  // The cache is allocated on first use and recomputed only after a change in counted marks has
  // invalidated it.
  if (!path_weights_) path_weights_ = std::make_unique<FunctionAnalysis::PathWeights>();
  if (!path_weights_valid_) {
    analysis_.path_weights(counted_, *path_weights_);
    path_weights_valid_ = true;
  }
  return analysis_.pair_weight(attribute1, attribute2, counted_, *path_weights_);
}

Status Function::find_pair_weight(const Attribute* pAttribute1, const Attribute* pAttribute2, int32_t& weight) {
  for (const Attribute* pAttribute : {pAttribute1, pAttribute2}) {
    const bool is_a_decision = dynamic_cast<const Decision*>(pAttribute) != nullptr;
    const bool in_graph = is_a_decision ? is_decision(pAttribute->id) : is_graph_block(pAttribute->id);
    // When super-block objects exist, an attribute without a partition handle is also reported as
    // outside the flow graph.
    if (!in_graph || (has_super_block_objects_ && pAttribute->get_partition_handle() == nullptr)) {
      return not_in_flow_graph(is_a_decision ? "decision" : "block", pAttribute->id);
    }
  }
  weight = pair_weight(pAttribute1->id, pAttribute2->id);
  return Status::ok();
}

Status Function::find_block_pair_weight(int32_t block1_id, int32_t block2_id, int32_t& weight) {
  // Existence is tested before flow-graph membership, so an unknown id gets the "not a block"
  // message, and a known block outside the graph gets the "belongs to no super block" one.
  RETURN_IF_ERROR(block_or_error(block1_id));
  RETURN_IF_ERROR(block_or_error(block2_id));
  RETURN_IF_ERROR(block_in_flow_graph(block1_id));
  RETURN_IF_ERROR(block_in_flow_graph(block2_id));
  weight = pair_weight(block1_id, block2_id);
  return Status::ok();
}

Status Function::find_block_decision_pair_weight(int32_t block_id, int32_t decision_id, int32_t& weight) {
  // The block and decision are both checked for existence before the block's flow-graph test,
  // following the same order as the block-pair query.
  RETURN_IF_ERROR(block_or_error(block_id));
  RETURN_IF_ERROR(decision_or_error(decision_id));
  RETURN_IF_ERROR(block_in_flow_graph(block_id));
  weight = pair_weight(block_id, decision_id);
  return Status::ok();
}
