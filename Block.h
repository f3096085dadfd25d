// Block: a basic block of a Function; prints as "Block: <id>" (verbose) and B<id>.
#pragma once

#include "weights/Attribute.h"

class Block : public Attribute {
 public:
  Block(int32_t block_id, Function* owner) : Attribute(block_id, owner) {}
  ~Block() override = default;

  OutStream& print(OutStream& os) const override;
  OutStream& print_name(OutStream& os) const override;
  OutStream& print_record(OutStream& os) const override;
};
