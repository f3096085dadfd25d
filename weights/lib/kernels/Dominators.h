// Immediate dominators of a graph from a root, by Lengauer and Tarjan with
// the simple LINK and path halving (eval compresses the path it climbs in
// the same pass), over depth-first numbers so that the main loops run through
// memory in order. Immediate dominators are unique, so the result does not
// depend on the order of the lists.
// Cost: O(E log N) time; 11 integers per node of working memory, the
// search's stack included.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"

// idom[v]: v's immediate dominator along `next` from `root`; -1 for the root.
// `previous` holds the same edges the other way round (v's list: the nodes
// whose lists in `next` hold v). The depth-first search from the root that
// numbers the nodes (lists in order) also gives, when the spans are not
// empty, search_order: the nodes in the order it entered them (each after
// its dominators), and finish_order: the order it left them (its post-order).
// idom and the non-empty orders have one entry per node. False when some
// node cannot be reached from the root: idom is then untouched, and the
// orders start with the nodes the search reached (the rest as they were).
bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::span<int32_t> idom,
                          std::span<int32_t> search_order, std::span<int32_t> finish_order, Scratch& scratch);
bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::vector<int32_t>& idom,
                          std::vector<int32_t>* search_order = nullptr);
