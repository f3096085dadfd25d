/*
 * Implements the bucket functions as id or key modulo the matching bucket count; for example,
 * block id 200 gives 200 % 97 = 6.
 */
#include "weights/hash.h"

int32_t hash_block(const Block* pBlock) { return pBlock->id % NumBlockBuckets; }
int32_t hash_decision(const Decision* pDecision) { return pDecision->id % NumDecisionBuckets; }
int32_t hash_super_block(const SuperBlock* pSuperBlock) { return pSuperBlock->id % NumSuperBlockBuckets; }
int32_t hash_flow_graph_node(const GraphNode<Attribute>* pNode) { return pNode->key % NumFlowGraphNodeBuckets; }
int32_t hash_dominator_graph_node(const GraphNode<SuperBlock>* pNode) {
  return pNode->key % NumDominatorGraphNodeBuckets;
}
