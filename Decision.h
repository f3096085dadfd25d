// Decision: a branch edge from one block of a Function to another; prints as
// "Decision: <id>" with its source, target and label (verbose) and D<id>.
#pragma once

#include "Block.h"
#include "weights/Attribute.h"

class Decision : public Attribute {
 public:
  Decision(int32_t decision_id, Function* owner, Block* pSource, Block* pTarget)
      : Attribute(decision_id, owner), source_block(pSource), target_block(pTarget) {}
  ~Decision() override { delete[] label; }

  OutStream& print(OutStream& os) const override;
  OutStream& print_name(OutStream& os) const override;
  OutStream& print_record(OutStream& os) const override;

  Block* source_block;    // the block the branch leaves; not owned
  Block* target_block;    // the block the branch enters; not owned
  char* label = nullptr;  // owned; null: no label
};
