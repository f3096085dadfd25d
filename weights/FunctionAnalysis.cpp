#include "weights/FunctionAnalysis.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "weights/hash.h"
#include "weights/lib/kernels/Dominators.h"
#include "weights/lib/kernels/FlowRepair.h"
#include "weights/lib/kernels/ProbePlan.h"
#include "weights/lib/kernels/StrongParts.h"

namespace {
using Edges = std::vector<std::pair<int32_t, int32_t>>;

// The working arrays of the analysis, kept between functions (one set per
// thread): a module of many small functions allocates them once, and finds
// them warm in the cache at each function. After a function of
// kLargeRecord attributes or more they are given back, so that they add
// nothing to what the commands after it need.
struct Workspace {
  Scratch scratch;
  Adjacency successors, predecessors;           // the flow lists
  Adjacency dominance, dominance_predecessors;  // the block dominator graph
  Parts parts;                                  // its strongly connected parts
  Edges edges;                                  // the flow graph's when it needs repair; then the super block graph's
  Adjacency super_block_successors, super_block_predecessors;
};

// Leases nest (a query that needs the flow lists first has them made): the
// outermost one gives a large function's workspace back.
class WorkspaceLease {
 public:
  explicit WorkspaceLease(int32_t num_attributes) : large_(num_attributes >= kLargeRecord) {
    if (!held()) held() = std::make_unique<Workspace>();
    ++depth();
  }
  ~WorkspaceLease() {
    if (--depth() == 0 && large_) held().reset();
  }
  WorkspaceLease(const WorkspaceLease&) = delete;
  WorkspaceLease& operator=(const WorkspaceLease&) = delete;
  Workspace* operator->() const { return held().get(); }
  // A large function frees each array after its last use.
  template <class Array>
  void done_with(Array& array) const {
    if (large_) array = Array();
  }

 private:
  static std::unique_ptr<Workspace>& held() {
    thread_local std::unique_ptr<Workspace> workspace;
    return workspace;
  }
  static int& depth() {
    thread_local int leases = 0;
    return leases;
  }
  bool large_;
};

// The flow graph's table order: by bucket (id modulo the bucket count), then
// by id (the order the nodes were made). Fills the order and every node's bucket.
void flow_table_order(std::span<int32_t> order, std::span<int32_t> bucket) {
  const int32_t n = static_cast<int32_t>(order.size());
  if (n <= NumFlowGraphNodeBuckets) {  // a bucket each: the order of the ids
    for (int32_t v = 0; v < n; ++v) order[v] = bucket[v] = v;
    return;
  }
  size_t k = 0;
  for (int32_t b = 0; b < NumFlowGraphNodeBuckets; ++b) {
    for (int32_t v = b; v < n; v += NumFlowGraphNodeBuckets) {
      bucket[v] = b;
      order[k++] = v;
    }
  }
}

// Whether u comes before v in the table order, whose buckets `bucket` holds.
bool earlier_in_table(int32_t u, int32_t v, std::span<const int32_t> bucket) {
  return bucket[u] != bucket[v] ? bucket[u] < bucket[v] : u < v;
}

// The block dominator graph's successor lists: x's successors are its
// dominator tree children, then its post-dominator tree children that are
// not among them, each in `vertex_order` (the flow graph's depth-first
// post-order over the table order).
void dominance_lists(std::span<const int32_t> pre_parent, std::span<const int32_t> post_parent,
                     std::span<const int32_t> vertex_order, Adjacency& dominance) {
  const size_t n = vertex_order.size();
  const int32_t *pre = pre_parent.data(), *post = post_parent.data(), *order = vertex_order.data();
  // Items 0..n-1 list each node under its dominator, items n..2n-1 under its
  // post-dominator when that is another node.
  group_by_key(
      dominance, static_cast<int32_t>(n), 2 * n,
      [=](size_t i) {
        const bool second = i >= n;
        const int32_t v = order[second ? i - n : i], p = pre[v], q = post[v];
        return !second ? p : q == p ? -1 : q;
      },
      [=](size_t i) { return order[i >= n ? i - n : i]; });
}

// The flow test and both trees: parents, each tree's search order (every
// node after its parent) and the forward search's post-order, one entry per
// node each. False unless the graph has one root and one leaf, every node is
// reached from the root and the leaf from every node.
struct Trees {
  int32_t entry = -1, exit = -1;
  std::span<int32_t> pre_parent, post_parent, pre_search, post_search, post_order;
};
bool analyse_flow(const Adjacency& successors, const Adjacency& predecessors, Trees& trees, Scratch& scratch) {
  // The only root and leaf are the first ones in table order.
  if (!has_one_root_and_one_leaf(successors, predecessors, trees.entry, trees.exit)) return false;
  // The trees' searches are the reachability tests.
  return immediate_dominators(successors, predecessors, trees.entry, trees.pre_parent, trees.pre_search,
                              trees.post_order, scratch) &&
         immediate_dominators(predecessors, successors, trees.exit, trees.post_parent, trees.post_search, {}, scratch);
}

// Copies `values` to `to` and returns them there; `to` moves past them.
std::span<const int32_t> put(int32_t*& to, std::span<const int32_t> values) {
  int32_t* at = to;
  if (!values.empty()) std::memcpy(at, values.data(), values.size() * sizeof(int32_t));
  to += values.size();
  return {at, values.size()};
}
}  // namespace

Status FunctionAnalysis::build(const FunctionRecord& record, FunctionAnalysis& a) {
  a = FunctionAnalysis();
  const int32_t nb = record.num_blocks;
  const int32_t n = record.num_attributes();
  const size_t size = static_cast<size_t>(n), decisions = record.decisions.size(), plain = record.edges.size();
  a.num_blocks_ = nb;
  a.num_attributes_ = n;
  a.num_plain_edges_ = static_cast<int32_t>(plain);
  const WorkspaceLease w(n);
  Scratch& scratch = w->scratch;
  Scratch::Frame frame(scratch);
  std::span<int32_t> table_order = frame.ints(size), bucket = frame.ints(size);
  flow_table_order(table_order, bucket);

  // The flow graph's edges as read, kept in a block of their exact size.
  a.edges_ = std::make_unique_for_overwrite<int32_t[]>(2 * decisions + 2 * plain);
  for (size_t i = 0; i < decisions; ++i) {
    a.edges_[i] = record.decisions[i].source;
    a.edges_[decisions + i] = record.decisions[i].target;
  }
  for (size_t e = 0; e < plain; ++e) {
    a.edges_[2 * decisions + e] = record.edges[e].first;
    a.edges_[2 * decisions + plain + e] = record.edges[e].second;
  }

  // The flow graph, repaired when it needs it; then both trees.
  Adjacency& flow_successors = w->successors;
  Adjacency& flow_predecessors = w->predecessors;
  a.make_flow_lists(flow_successors, flow_predecessors, scratch);
  Adjacency& dominance = w->dominance;
  int32_t* parts_at = nullptr;  // in the store: super_block_of_, then the members
  {
    Scratch::Frame tree_frame(scratch);  // the parents and orders until the trees are kept
    Trees trees;
    trees.pre_parent = tree_frame.ints(size);
    trees.post_parent = tree_frame.ints(size);
    trees.pre_search = tree_frame.ints(size);
    trees.post_search = tree_frame.ints(size);
    trees.post_order = tree_frame.ints(size);
    if (!analyse_flow(flow_successors, flow_predecessors, trees, scratch)) {
      RepairTables tables{bucket, NumSuperBlockBuckets, [](int32_t part) { return part % NumSuperBlockBuckets; },
                          NumDominatorGraphNodeBuckets,
                          [](int32_t part) { return part % NumDominatorGraphNodeBuckets; }};
      bool applied = repair_edges(flow_successors, flow_predecessors, table_order, tables, a.added_edges_);
      if (applied) a.make_flow_lists(flow_successors, flow_predecessors, scratch);
      if (!applied || !analyse_flow(flow_successors, flow_predecessors, trees, scratch)) {
        return Status::input_error("the flow graph cannot be brought to a single entry and a single exit");
      }
    }
    a.entry_ = trees.entry;
    a.exit_ = trees.exit;
    w.done_with(flow_predecessors);

    // What is final from here on, in one block of its exact size: both
    // trees (parents and heavy-first orders; their places are made again
    // when asked for), then the super block of every attribute and the
    // members of every super block.
    a.store_size_ = 6 * size;
    a.store_ = std::make_unique_for_overwrite<int32_t[]>(a.store_size_);
    int32_t* to = a.store_.get();
    std::span<int32_t> index = tree_frame.ints(size), end = tree_frame.ints(size);
    auto keep_tree = [&](std::span<const int32_t> parent, std::span<const int32_t> search) {
      const std::span<const int32_t> kept_parent = put(to, parent);
      std::span<int32_t> order(to, size);
      to += size;
      heavy_first_tree_order(kept_parent, search, order, index, end, scratch);
      return TreeView{kept_parent, order, {}, {}};
    };
    a.pre_ = keep_tree(trees.pre_parent, trees.pre_search);
    a.post_ = keep_tree(trees.post_parent, trees.post_search);
    parts_at = to;

    // The block dominator graph, over the flow graph's depth-first post-order
    // over the table order: that is the entry's search's own when the entry
    // comes first in the table (the search reached every node).
    std::span<const int32_t> vertex_order = trees.post_order;
    if (trees.entry != table_order[0]) {
      std::span<int32_t> from_table = tree_frame.ints(size);
      post_order(flow_successors, table_order, from_table, scratch);
      vertex_order = from_table;
    }
    w.done_with(flow_successors);
    dominance_lists(a.pre_.parent, a.post_.parent, vertex_order, dominance);
  }
  // Its predecessors, two for every node: the immediate dominator and
  // immediate post-dominator, the one earlier in table order first; where
  // there is one such node (the same, or a root) or none, the node itself
  // stands in, a loop the walk over them never follows.
  Adjacency& dominance_predecessors = w->dominance_predecessors;
  {
    const int32_t *pre_parent = a.pre_.parent.data(), *post_parent = a.post_.parent.data();
    // Every list starts at 2 v, whatever the function: the starts written
    // for an earlier function stay, only those past them are written.
    std::vector<int32_t>& begin = dominance_predecessors.begin;
    const int32_t written = static_cast<int32_t>(begin.size());
    begin.resize(size + 1);
    for (int32_t v = written; v <= n; ++v) begin[v] = 2 * v;
    dominance_predecessors.targets.resize(2 * size);
    int32_t* targets = dominance_predecessors.targets.data();
    for (int32_t v = 0; v < n; ++v) {
      int32_t first = pre_parent[v], second = post_parent[v];
      if (first < 0 || (second >= 0 && earlier_in_table(second, first, bucket))) std::swap(first, second);
      targets[2 * v] = first >= 0 ? first : v;
      targets[2 * v + 1] = second >= 0 && second != first ? second : v;
    }
  }

  // The super blocks: the strongly connected parts of the block dominator
  // graph (their own graph is made when a query needs it).
  Parts& parts = w->parts;
  strongly_connected_parts(dominance, dominance_predecessors, table_order, bucket, parts, scratch);
  w.done_with(dominance_predecessors);
  w.done_with(dominance);
  a.num_super_blocks_ = parts.count();
  a.super_block_of_ = put(parts_at, parts.part).data();
  a.members_ = AdjacencyView{nullptr, put(parts_at, parts.members).data()};
  a.member_begin_.assign(parts.begin.begin(), parts.begin.end());
  a.members_.begin = a.member_begin_.data();
  w.done_with(parts);
  return Status::ok();
}

void FunctionAnalysis::weights(std::span<const uint8_t> counted, std::span<int32_t> by_super_block) const {
  // What the weights read of this function (the kept block with both trees
  // and the members, the members' starts, the counted marks) was made long
  // before, a module's functions being all built first, and is no longer in
  // the cache. Asking for all of it at once lets those loads overlap, where
  // the passes below would wait for each line in turn. Of the kept block at
  // most the first 16 KB is asked for, and of the two short arrays their
  // first and last lines (all of them in most functions): past that the
  // passes' sequential reads keep the hardware fetching ahead.
  const char* const kept = reinterpret_cast<const char*>(store_.get());
  const size_t kept_bytes = std::min<size_t>(store_size_ * sizeof(int32_t), 16384);
  for (size_t k = 0; k < kept_bytes; k += 64) __builtin_prefetch(kept + k);
  for (std::span<const std::byte> array : {std::as_bytes(std::span(member_begin_)), std::as_bytes(counted)}) {
    if (array.empty()) continue;
    __builtin_prefetch(array.data());
    __builtin_prefetch(&array.back());
  }
  const WorkspaceLease w(num_attributes());
  Scratch::Frame frame(w->scratch);
  const size_t n = static_cast<size_t>(num_attributes());
  std::span<int32_t> by_attribute = frame.ints(n);
  // The weights read the places of the post-dominator tree only.
  std::span<int32_t> index = frame.ints(n), end = frame.ints(n);
  tree_places(post_.parent, post_.order, index, end);
  // Every member of a super block has the same weight: the first one's is
  // asked for.
  const std::span<uint8_t> first_member(reinterpret_cast<uint8_t*>(frame.ints((n + 3) / 4).data()), n);
  std::fill(first_member.begin(), first_member.end(), 0);
  for (int32_t s = 0; s < num_super_blocks(); ++s) first_member[static_cast<size_t>(members(s)[0])] = 1;
  dominance_weights(TreeView{pre_.parent, pre_.order, {}, {}}, TreeView{post_.parent, post_.order, index, end}, counted,
                    first_member, by_attribute, w->scratch);
  for (int32_t s = 0; s < num_super_blocks(); ++s) by_super_block[s] = by_attribute[members(s)[0]];
}

void FunctionAnalysis::weights(std::span<const uint8_t> counted, std::vector<int32_t>& by_super_block) const {
  by_super_block.resize(static_cast<size_t>(num_super_blocks()));
  weights(counted, std::span<int32_t>(by_super_block));
}

void FunctionAnalysis::with_places(std::span<int32_t> room, TreeView& pre, TreeView& post) const {
  const size_t n = static_cast<size_t>(num_attributes());
  pre = TreeView{pre_.parent, pre_.order, room.subspan(0, n), room.subspan(n, n)};
  post = TreeView{post_.parent, post_.order, room.subspan(2 * n, n), room.subspan(3 * n, n)};
  tree_places(pre_.parent, pre_.order, room.subspan(0, n), room.subspan(n, n));
  tree_places(post_.parent, post_.order, room.subspan(2 * n, n), room.subspan(3 * n, n));
}

const FunctionAnalysis::QueryState& FunctionAnalysis::trees() const {
  QueryState& q = queries();
  if (q.places.empty() && num_attributes() > 0) {
    q.places.resize(4 * static_cast<size_t>(num_attributes()));
    with_places(q.places, q.pre, q.post);
  }
  return q;
}

FunctionAnalysis::QueryState& FunctionAnalysis::queries() const {
  if (!queries_) {
    queries_ = std::make_unique<QueryState>();
    queries_->stamp.assign(static_cast<size_t>(num_super_blocks_), 0);
  }
  return *queries_;
}

void FunctionAnalysis::make_flow_lists(Adjacency& successors, Adjacency& predecessors, Scratch& scratch) const {
  // The edges as two arrays first (the lists read each edge four times):
  // every decision's first edge (its source to it), every decision's second
  // (it to its target), the plain ones, the repair's. The lists come out as
  // in the order decision by decision: a list holds only first edges or only
  // second edges of decisions, in decision order either way.
  const int32_t nb = num_blocks();
  const size_t decisions = static_cast<size_t>(num_attributes() - nb), plain = static_cast<size_t>(num_plain_edges_);
  const size_t count = 2 * decisions + plain + added_edges_.size();
  Scratch::Frame frame(scratch);
  int32_t* const from = frame.ints(count).data();
  int32_t* const to = frame.ints(count).data();
  const int32_t* kept = edges_.get();  // sources, targets, plain sources, plain targets
  auto copy = [](int32_t* at, const int32_t* values, size_t n) {
    if (n > 0) std::memcpy(at, values, n * sizeof(int32_t));
  };
  copy(from, kept, decisions);
  copy(to + decisions, kept + decisions, decisions);
  for (size_t i = 0; i < decisions; ++i) to[i] = from[decisions + i] = nb + static_cast<int32_t>(i);
  copy(from + 2 * decisions, kept + 2 * decisions, plain);
  copy(to + 2 * decisions, kept + 2 * decisions + plain, plain);
  for (size_t e = 0, i = 2 * decisions + plain; e < added_edges_.size(); ++e, ++i) {
    from[i] = added_edges_[e].first;
    to[i] = added_edges_[e].second;
  }
  edge_lists(
      num_attributes(), count, [from](size_t i) { return from[i]; }, [to](size_t i) { return to[i]; }, successors,
      predecessors, scratch);
}

const FunctionAnalysis::QueryState& FunctionAnalysis::flow_lists() const {
  QueryState& q = queries();
  if (q.has_flow_lists) return q;
  const WorkspaceLease w(num_attributes());
  make_flow_lists(q.flow_successors, q.flow_predecessors, w->scratch);
  q.has_flow_lists = true;
  return q;
}

const FunctionAnalysis::QueryState& FunctionAnalysis::super_block_graph() const {
  QueryState& q = queries();
  if (q.has_graph) return q;
  // Its edges join the parts in the order the block dominator graph meets
  // them in table order; that graph is made again from the trees.
  const size_t n = static_cast<size_t>(num_attributes());
  const WorkspaceLease w(num_attributes());
  Scratch& scratch = w->scratch;
  Scratch::Frame frame(scratch);
  std::span<int32_t> table_order = frame.ints(n), vertex_order = frame.ints(n);
  flow_table_order(table_order, frame.ints(n));
  post_order(flow_lists().flow_successors, table_order, vertex_order, scratch);
  Adjacency& dominance = w->dominance;
  dominance_lists(pre_.parent, post_.parent, vertex_order, dominance);
  Edges& edges = w->edges;
  edges.clear();
  for (int32_t v : table_order) {
    for (int32_t x : dominance[v]) {
      if (super_block_of_[v] != super_block_of_[x]) edges.emplace_back(super_block_of_[v], super_block_of_[x]);
    }
  }
  w.done_with(dominance);
  edge_lists(
      num_super_blocks(), edges.size(), [&](size_t i) { return edges[i].first; },
      [&](size_t i) { return edges[i].second; }, q.successors, q.predecessors, scratch);
  w.done_with(edges);
  q.has_graph = true;
  return q;
}

uint32_t FunctionAnalysis::next_stamp() const {
  QueryState& q = queries();
  if (++q.walk == 0) {
    std::fill(q.stamp.begin(), q.stamp.end(), 0);
    q.walk = 1;
  }
  return q.walk;
}

template <class Visit>
void FunctionAnalysis::walk_ancestors(int32_t super_block, Visit visit) const {
  QueryState& q = queries();
  const uint32_t stamp = q.walk;
  depth_first(
      super_block_graph().predecessors, super_block, q.stack,
      [&](int32_t s, int32_t) {
        if (q.stamp[s] == stamp) return false;
        q.stamp[s] = stamp;
        visit(s);
        return true;
      },
      [](int32_t) {});
}

void FunctionAnalysis::ancestors(int32_t super_block, std::vector<int32_t>& out) const {
  out.clear();
  next_stamp();
  walk_ancestors(super_block, [&](int32_t s) { out.push_back(s); });
}

void FunctionAnalysis::path_weights(std::span<const uint8_t> counted, PathWeights& out) const {
  const size_t n = static_cast<size_t>(num_attributes());
  out.dominators.resize(n);
  out.post_dominators.resize(n);
  path_sums(pre_, counted, out.dominators);
  path_sums(post_, counted, out.post_dominators);
}

void FunctionAnalysis::build_path_index() const {
  QueryState& q = queries();
  if (!q.pre_head.empty() || num_attributes() == 0) return;
  // In a heavy-first pre-order a node continues its parent's heavy path
  // exactly when it comes right after it.
  auto index = [](const TreeView& tree, std::vector<int32_t>& head, std::vector<int32_t>& depth) {
    head.resize(tree.parent.size());
    depth.resize(tree.parent.size());
    for (int32_t v : tree.order) {
      int32_t p = tree.parent[v];
      head[v] = p >= 0 && tree.index[v] == tree.index[p] + 1 ? head[p] : v;
      depth[v] = p >= 0 ? depth[p] + 1 : 0;
    }
  };
  trees();
  index(q.pre, q.pre_head, q.pre_depth);
  index(q.post, q.post_head, q.post_depth);
}

namespace {
// Climbs heavy paths: the path whose top comes later in the pre-order cannot
// hold the common ancestor, so that node moves above its top.
int32_t common_ancestor(int32_t u, int32_t v, const TreeView& tree, const std::vector<int32_t>& head) {
  while (head[u] != head[v]) {
    if (tree.index[head[u]] > tree.index[head[v]]) {
      u = tree.parent[head[u]];
    } else {
      v = tree.parent[head[v]];
    }
  }
  return tree.index[u] < tree.index[v] ? u : v;
}
}  // namespace

int32_t FunctionAnalysis::common_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, queries_->pre, queries_->pre_head);
}

int32_t FunctionAnalysis::common_post_dominator(int32_t u, int32_t v) const {
  return common_ancestor(u, v, queries_->post, queries_->post_head);
}

// Walks the shorter of x's dominator path and y's post-dominator path and
// tests each node for the other: O(min(depth of x, depth of y)).
int32_t FunctionAnalysis::on_both_paths(int32_t x, int32_t y, std::span<const uint8_t> counted) const {
  const TreeView pre = queries_->pre, post = queries_->post;
  int32_t count = 0;
  if (queries_->pre_depth[x] <= queries_->post_depth[y]) {
    for (int32_t z = x; z >= 0; z = pre.parent[z]) count += counted[z] != 0 && post.contains(z, y);
  } else {
    for (int32_t z = y; z >= 0; z = post.parent[z]) count += counted[z] != 0 && pre.contains(z, x);
  }
  return count;
}

// The ancestors of an attribute's super block hold exactly the attributes
// that dominate or post-dominate it (see Weights.h). With D(x) the dominator
// path of x, P(x) its post-dominator path, c the nearest common dominator of
// a and b and e their nearest common post-dominator, D(a) & D(b) = D(c) and
// P(a) & P(b) = P(e), so with f(x, y) = w(D(x) & P(y)):
//   w(D(a) | D(b) | P(a) | P(b)) = w(D(a)) + w(D(b)) - w(D(c)) + w(P(a)) + w(P(b)) - w(P(e))
//     - [f(a,a) + f(a,b) + f(b,a) + f(b,b) - f(a,e) - f(b,e) - f(c,a) - f(c,b) + f(c,e)]
// (the bracket is w((D(a) | D(b)) & (P(a) | P(b))) by inclusion and exclusion
// over the four sets D(u) & P(v)). The tree terms are O(1) from the path
// weights; c and e cost O(log N); each f walks the shorter of two tree paths.
int32_t FunctionAnalysis::pair_weight(int32_t a, int32_t b, std::span<const uint8_t> counted,
                                      const PathWeights& paths) const {
  build_path_index();
  const int32_t c = common_dominator(a, b);
  const int32_t e = common_post_dominator(a, b);
  auto f = [&](int32_t x, int32_t y) { return on_both_paths(x, y, counted); };
  const std::vector<int32_t>& d = paths.dominators;
  const std::vector<int32_t>& p = paths.post_dominators;
  int32_t both = f(a, a) + f(b, b) - f(c, e);
  if (a != b) both += f(a, b) + f(b, a) - f(a, e) - f(b, e) - f(c, a) - f(c, b) + 2 * f(c, e);
  return d[a] + d[b] - d[c] + p[a] + p[b] - p[e] - both;
}

namespace {
ProbeGraph probe_graph(const FunctionAnalysis& a, AdjacencyView successors, const TreeView& pre, const TreeView& post,
                       const int32_t* super_block_of) {
  ProbeGraph g;
  g.successors = successors;
  g.num_nodes = a.num_attributes();
  g.entry = a.entry();
  g.exit = a.exit();
  g.dominators = pre;
  g.post_dominators = post;
  g.super_block_of = {super_block_of, static_cast<size_t>(a.num_attributes())};
  g.num_super_blocks = a.num_super_blocks();
  return g;
}
}  // namespace

std::vector<int32_t> FunctionAnalysis::probe_plan() const {
  const QueryState& q = trees();
  return plan_probes(probe_graph(*this, flow_lists().flow_successors, q.pre, q.post, super_block_of_));
}

int32_t FunctionAnalysis::count_dominator_rule_probes() const {
  const QueryState& q = trees();
  return ::count_dominator_rule_probes(
      probe_graph(*this, flow_lists().flow_successors, q.pre, q.post, super_block_of_));
}

void FunctionAnalysis::expand_probes(std::span<const int32_t> fired, std::vector<uint8_t>& covered) const {
  const QueryState& q = trees();
  ::expand_probes(fired, q.pre, q.post, covered);
}
