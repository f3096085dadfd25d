// Immediate dominators of a graph from a root, by Lengauer and Tarjan with
// path compression (the simple LINK), over depth-first numbers so that the
// main loops run through memory in order. Immediate dominators are unique, so
// the result does not depend on the order of the lists.
// Cost: O(E log N) time, 11 integers per node and one per edge of working memory.
#pragma once

#include <cstdint>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

// By node: its immediate dominator along `next` from `root`; -1 for the root.
// Every node must be reachable from the root.
std::vector<int32_t> immediate_dominators(const Adjacency& next, int32_t root);
