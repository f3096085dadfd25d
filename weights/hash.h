// The bucket counts and hash functions of a Function's tables and graphs: an
// id modulo the table's bucket count (the remainder of signed division; ids
// are never negative where these run).
#pragma once

#include <cstdint>

#include "Block.h"
#include "Decision.h"
#include "weights/Attribute.h"
#include "weights/lib/GraphNode.h"

constexpr int32_t NumBlockBuckets = 97;
constexpr int32_t NumDecisionBuckets = 97;
constexpr int32_t NumSuperBlockBuckets = 97;
constexpr int32_t NumFlowGraphNodeBuckets = 194;
constexpr int32_t NumDominatorGraphNodeBuckets = 97;

int32_t hash_block(const Block* pBlock);
int32_t hash_decision(const Decision* pDecision);
int32_t hash_super_block(const SuperBlock* pSuperBlock);
int32_t hash_flow_graph_node(const GraphNode<Attribute>* pNode);
int32_t hash_dominator_graph_node(const GraphNode<SuperBlock>* pNode);
