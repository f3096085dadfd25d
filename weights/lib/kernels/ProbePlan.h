// Probe plan: which attributes of a function must carry a probe so that the
// coverage of every complete run can be told from the probes that fired, and
// the coverage that follows from a set of fired probes.
//
// Setting. A function's flow graph has one entry s and one exit t, and every
// node lies on a path from s to t. A complete run is a walk from s to t (a
// call that may not return has its edge to t, so stopping there is a walk to
// t too); it covers the nodes it visits. The ancestors of a node y are
// anc(y) = dom(y) | pdom(y) (its dominators and post-dominators, y included):
// exactly the nodes every complete run through y visits. A super block is a
// class of nodes with the same ancestors, so a run covers all of a super block
// or none of it; super block m is an ancestor of super block k when m's nodes
// lie in anc(y) for y in k, and Desc(m) is the set of nodes of m's proper
// descendants.
//
// Inference. A run fires the probes of the super blocks it covers. The
// inferred coverage is the union of anc(p) over the fired probes p.
//
// The rule. Super block m gets a probe exactly when some complete run covers m
// and no node of Desc(m).
//
// The inference is exact for every complete run R. Everything inferred is
// covered: a fired probe p is on R, and R visits all of anc(p). Everything
// covered is inferred: let m be covered by R. Among the super blocks that are
// descendants of m or m itself and that R covers, take one, d, none of whose
// proper descendants R covers (the super block graph is acyclic and finite).
// R covers d and nothing of Desc(d), so d has a probe by the rule; it fires,
// and m's nodes lie in anc of it. So the inferred coverage is R's coverage.
//
// No chosen probe can be dropped. If m has a probe, the rule gives a run W
// that covers m and nothing of Desc(m). The probes fired by W lie in super
// blocks W covers, none of them a proper descendant of m; without m's own
// probe nothing fired lies in m or below it, so m (covered by W) would not be
// inferred. Hence the plan is the smallest set of super blocks for this
// inference, and every super block it leaves out is inferred correctly.
//
// Deciding the rule in linear time. Fix m, a member x of m, and
// Z = m | Desc(m) = the nodes y with x in anc(y) (the x-dominated or
// x-post-dominated nodes: two subtrees, one per tree). Two facts about paths
// that do not visit x:
//   (a) a path from s that does not visit x and ends outside Z visits no
//       node of Z: a node x dominates is reached only through x, and from a
//       node x post-dominates every path to a node x does not post-dominate
//       passes x (else that node's way to t would avoid x);
//   (b) symmetrically, a path to t that does not visit x and starts outside Z
//       visits no node of Z: every path from a node x does not dominate to a
//       node x dominates passes x, and from a node x post-dominates every way
//       to t passes x.
// Call an edge u' -> u with u' outside Z and u in m an entry of m (and s an
// entry when s is in m), an edge v -> v' with v in m and v' outside Z an exit
// of m (and t an exit when t is in m). Then some complete run covers m and
// nothing of Desc(m) exactly when some entry member u of m reaches some exit
// member v along edges between members of m:
//   if: u' is not dominated by x, so s reaches it on a path avoiding x,
//   which by (a) avoids Z; v' is not post-dominated by x, so it reaches t on
//   a path avoiding x, which by (b) avoids Z. s ~> u' -> u ~> v -> v' ~> t is
//   a complete run meeting Z only in m, and it covers all of m.
//   only if: a run meeting Z only in m enters Z first at a node u of m (from
//   outside, or u = s) and, staying in m, reaches a node v of m from which it
//   leaves Z, or which is t (the run ends in Z only at a member of m, since
//   it visits nothing of Desc(m)).
// Whether u' lies outside Z is "is x an ancestor of u' in either tree", an
// O(1) interval test on the trees' pre-order numbers. So the whole plan is one
// pass over the edges and one multi-source search inside the super blocks:
// O(N + E) after the two dominator trees, which the super blocks need anyway.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/Weights.h"

// One function's graphs as the plan needs them. Nodes are 0..n-1.
struct ProbeGraph {
  AdjacencyView successors;  // the flow graph
  int32_t num_nodes = 0;
  int32_t entry = -1;
  int32_t exit = -1;
  TreeView dominators;                      // the dominator tree
  TreeView post_dominators;                 // the post-dominator tree
  std::span<const int32_t> super_block_of;  // by node, super blocks 0..num_super_blocks-1
  int32_t num_super_blocks = 0;
};

// probe[k]: the node that carries super block k's probe (its member with the
// smallest number: a block whenever the super block has one, since blocks are
// numbered before decisions), or -1 when k needs none. O(N + E).
std::vector<int32_t> plan_probes(const ProbeGraph& graph);

// How many probes the published dominator rule places on the same graph:
// every leaf of the dominator tree and every node with an edge to a node it
// does not dominate, each counted once. O(N + E).
int32_t count_dominator_rule_probes(const ProbeGraph& graph);

// The coverage inferred from fired probes: covered[v] = 1 for every node on
// the dominator tree path or the post-dominator tree path from a fired node
// to its root (covered is resized to n and cleared first). Each node is
// visited at most once per tree: O(N).
void expand_probes(std::span<const int32_t> fired, const TreeView& dominators, const TreeView& post_dominators,
                   std::vector<uint8_t>& covered);
