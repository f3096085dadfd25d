// Immediate dominators of a graph from a root, by Lengauer and Tarjan with
// path compression (the simple LINK), over depth-first numbers so that the
// main loops run through memory in order. Immediate dominators are unique, so
// the result does not depend on the order of the lists.
// Cost: O(E log N) time, 9 integers per node of working memory.
#pragma once

#include <cstdint>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

// idom[v]: v's immediate dominator along `next` from `root`; -1 for the root.
// `previous` holds the same edges the other way round (v's list: the nodes
// whose lists in `next` hold v). With `search_order`, also the nodes in the
// order the depth-first search reached them (each after its dominators).
// False, with nothing computed, when some node cannot be reached from the root.
bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::vector<int32_t>& idom,
                          std::vector<int32_t>* search_order = nullptr);
