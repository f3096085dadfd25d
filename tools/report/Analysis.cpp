#include "Analysis.h"

#include "Block.h"
#include "Decision.h"
#include "weights/Module.h"
#include "weights/Tool.h"

namespace report {

namespace {

// The model's reader and its objects, kept alive as long as an analysis
// of one of its functions is.
struct Reader {
  InputSource no_input{std::string_view(), "standard input"};
  OutStream out, err;
  Tool tool{no_input, out, err};
};

Position position_of(const Attribute& a) { return {a.start_line, a.start_column, a.end_line, a.end_column}; }

}  // namespace

Analysis::Analysis() = default;
Analysis::~Analysis() = default;
Analysis::Analysis(Analysis&&) noexcept = default;
Analysis& Analysis::operator=(Analysis&&) noexcept = default;

void Analysis::weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const {
  for (size_t a = 0; a < attributes_.size(); ++a) {
    attributes_[a]->covered = 0;
    attributes_[a]->ignored = counted[a] ? 0 : 1;
  }
  function_->compute_super_block_weights();
  by_super_block.assign(static_cast<size_t>(num_super_blocks()), 0);
  for (SuperBlock* pSuperBlock : function_->super_block_table.items_in_order())
    by_super_block[static_cast<size_t>(pSuperBlock->id)] = pSuperBlock->weight;
}

void Analysis::ancestors(int32_t super_block, std::vector<int32_t>& out) const {
  out.clear();
  List<SuperBlock> found;
  Status status = function_->find_super_block_ancestors(super_block, found);
  WEIGHTS_ASSERT(status.is_ok());
  for (ListNode<SuperBlock>* p = found.head; p != nullptr; p = p->next) out.push_back(p->item->id);
}

Status analyse_graph_module(InputSource& graph, InputSource* coverage, bool records, ModuleAnalysis& result) {
  result = ModuleAnalysis();
  auto reader = std::make_shared<Reader>();
  RETURN_IF_ERROR(reader->tool.read_module_graph_info(graph));
  if (coverage != nullptr) RETURN_IF_ERROR(reader->tool.read_module_coverage_info(*coverage));
  const Module& module = *reader->tool.registered_modules().head->item;
  result.module_id = module.id;
  const size_t num_functions = static_cast<size_t>(module.functions.size());
  if (records) {
    result.records.resize(num_functions);
    result.covered.resize(num_functions);
  }
  result.analyses.resize(num_functions);
  size_t f = 0;
  for (ListNode<Function>* p = module.functions.head; p != nullptr; p = p->next, ++f) {
    Function& function = *p->item;
    Analysis& analysis = result.analyses[f];
    analysis.owner_ = reader;
    analysis.function_ = &function;
    // Blocks are the ids below the first decision; a block that only the
    // coverage made has no place in the flow graph and is left out.
    int32_t nb = 0;
    while (Block* pBlock = function.find_block(nb)) {
      if (pBlock->flow_graph_node == nullptr) break;
      ++nb;
    }
    const int32_t nd = static_cast<int32_t>(function.decision_table.size());
    analysis.num_blocks_ = nb;
    analysis.attributes_.resize(static_cast<size_t>(nb + nd));
    for (int32_t b = 0; b < nb; ++b) analysis.attributes_[b] = function.find_block(b);
    for (int32_t i = 0; i < nd; ++i) {
      analysis.attributes_[nb + i] = function.find_decision(nb + i);
      WEIGHTS_ASSERT(analysis.attributes_[nb + i] != nullptr);
    }
    if (records) {
      FunctionRecord& record = result.records[f];
      record.num_blocks = nb;
      const bool positions = function.name != nullptr;
      if (positions) {
        record.name = function.name;
        record.position = {function.start_line, function.start_column, function.end_line, function.end_column};
      }
      for (int32_t b = 0; b < nb; ++b) {
        const Attribute& block = *analysis.attributes_[b];
        if (positions) record.block_positions.push_back(position_of(block));
        if (block.ignored) record.ignored_blocks.push_back(b);
      }
      record.decisions.resize(static_cast<size_t>(nd));
      for (int32_t i = 0; i < nd; ++i) {
        const auto& decision = static_cast<const Decision&>(*analysis.attributes_[nb + i]);
        FunctionRecord::Decision& d = record.decisions[i];
        d.source = decision.source_block->id;
        d.target = decision.target_block->id;
        d.ignored = decision.ignored != 0;
        if (positions) {
          d.position = position_of(decision);
          d.label = decision.label ? decision.label : "";
        }
      }
      std::vector<uint8_t>& covered = result.covered[f];
      covered.resize(analysis.attributes_.size());
      for (size_t a = 0; a < covered.size(); ++a) covered[a] = analysis.attributes_[a]->covered > 0;
    }

    // Super blocks in id order, members in the model's order.
    const int32_t num_super_blocks = static_cast<int32_t>(function.super_block_table.size());
    std::vector<const SuperBlock*> by_id(static_cast<size_t>(num_super_blocks));
    for (SuperBlock* pSuperBlock : function.super_block_table.items_in_order()) by_id[pSuperBlock->id] = pSuperBlock;
    analysis.super_block_of_.assign(analysis.attributes_.size(), -1);
    analysis.member_begin_.assign(1, 0);
    for (const SuperBlock* pSuperBlock : by_id) {
      for (ListNode<Attribute>* q = pSuperBlock->items.head; q != nullptr; q = q->next) {
        analysis.members_.push_back(q->item->id);
        analysis.super_block_of_[q->item->id] = pSuperBlock->id;
      }
      analysis.member_begin_.push_back(static_cast<int32_t>(analysis.members_.size()));
    }
  }
  return Status::ok();
}

}  // namespace report
