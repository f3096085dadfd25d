#include "weights/lib/kernels/Dominators.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "weights/lib/kernels/DepthFirst.h"

namespace {

// A linked vertex's entry in the forest, four integers by depth-first
// number: its forest parent, a mark (see `dom` below), and the key
// label | best << 32 read and written as one 64-bit value, so that the least
// of two keys (least best, then least label) is one comparison without a
// branch. label: a vertex of least semidominator on the path from the
// vertex up to its forest root; best: that semidominator. Any such vertex
// gives the same dominators, so ties may go either way.
constexpr ptrdiff_t kAncestor = 0, kDom = 1, kKey = 2;

// The lesser key, chosen without a branch (either is as likely).
inline uint64_t least(uint64_t a, uint64_t b) { return __builtin_expect_with_probability(b < a, 1, 0.5) ? b : a; }

// The depth-first search from the root that numbers the vertices 1, 2, ...
// as it enters them: number[v] (by node, zeros before); order[k - 1] the
// node numbered k; and the forest entry of k: its search parent's number
// (number[n], past the nodes, which stays 0, for the root) as forest parent,
// 0 as mark, and k as label and best (what a vertex not yet linked stands
// for). A vertex met again from another node (one with more than one
// predecessor) gets instead that node's number as mark, or -1 when it is
// met again more than once. Writes the nodes in the order it leaves them to
// `left`; `room` is the walk's stack (two integers a node). Returns how many
// it numbered. Kept out of line, so that the linking loops' values do not
// crowd the walk's registers.
[[gnu::noinline]] int32_t number_vertices(const Adjacency& next, int32_t root, int32_t* number, int32_t* order,
                                          int32_t* forest, std::span<int32_t> room, int32_t* left) {
  ArrayStack stack(room);
  // The count in both halves: the next vertex's label and best.
  uint64_t counted = 0;
  depth_first(
      ArrayLists{next}, root, next.size(), stack,
      [&](int32_t w, int32_t from) {
        const int32_t seen = number[w];
        if (seen != 0) {
          int32_t& other = forest[4 * static_cast<ptrdiff_t>(seen) + kDom];
          other = number[from] | -static_cast<int32_t>(other != 0);
          return false;
        }
        counted += 0x100000001u;
        const auto count = static_cast<int32_t>(counted);
        number[w] = count;
        order[count - 1] = w;
        int32_t* entry = forest + 4 * static_cast<ptrdiff_t>(count);
        const uint64_t head = static_cast<uint32_t>(number[from]);
        std::memcpy(entry + kAncestor, &head, sizeof head);
        std::memcpy(entry + kKey, &counted, sizeof counted);
        return true;
      },
      [&](int32_t v) { *left++ = v; });
  return static_cast<int32_t>(counted);
}

}  // namespace

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::span<int32_t> idom,
                          std::span<int32_t> search_order, std::span<int32_t> finish_order, Scratch& scratch) {
  const int32_t n = next.size();
  const size_t size = static_cast<size_t>(n) + 1;
  Scratch::Frame frame(scratch);
  // One block for every array: by depth-first number 1..n unless said
  // otherwise, entries of a vertex side by side where the loops read them
  // together (one base register reaches them). A forest entry is written
  // when its vertex is entered and when it is linked into the forest, in
  // decreasing numbers, and read only after that; number and pairs start as
  // zeros.
  int32_t* const block = frame.ints(11 * size).data();
  int32_t* const number = block;  // by node: its number, 0 until reached; [n] 0, the start's parent
  // pairs[2 x]: the next vertex in the bucket x waits in (0 ends it);
  // pairs[2 x + 1]: the first vertex whose semidominator is x - 1 (0 for
  // none; [1] a bucket that is never looked at).
  int32_t* const pairs = number + size;
  int32_t* const forest = pairs + 2 * size;
  int32_t* const room = forest + 4 * size;  // the search's stack, two integers a node
  int32_t* const spare = room + 2 * size;   // search and finish orders when the caller wants none
  int32_t* const order = search_order.empty() ? spare : search_order.data();
  int32_t* const left = finish_order.empty() ? spare + size : finish_order.data();
  auto ancestor = [forest](ptrdiff_t x) -> int32_t& { return forest[4 * x + kAncestor]; };
  // before linking, the search's mark of more predecessors (see above);
  // after, minus a vertex whose dominator it is (when the last pass takes
  // it), else not negative
  auto dom = [forest](ptrdiff_t x) -> int32_t& { return forest[4 * x + kDom]; };
  auto key = [forest](ptrdiff_t x) {
    uint64_t value;
    std::memcpy(&value, forest + 4 * x + kKey, sizeof value);
    return value;
  };
  auto set_key = [forest](ptrdiff_t x, uint64_t value) { std::memcpy(forest + 4 * x + kKey, &value, sizeof value); };
  auto best = [forest](ptrdiff_t x) -> int32_t& { return forest[4 * x + kKey + 1]; };
  auto node_at = [order](ptrdiff_t x) { return order[x - 1]; };
  auto bucket_next = [pairs](ptrdiff_t x) -> int32_t& { return pairs[2 * x]; };
  auto bucket_head = [pairs](ptrdiff_t x) -> int32_t& { return pairs[2 * x + 3]; };  // x from -1 up
  std::fill(block, block + 3 * size, 0);
  const int32_t count = number_vertices(next, root, number, order, forest, {room, 2 * size}, left);
  if (count != n) return false;

  // Vertices are linked in decreasing numbers, so while w is being linked
  // those above it are in the forest and those below it are not. eval: the
  // least key on the path from x up to its forest root, with path halving:
  // each vertex passed on the way takes its parent's key into its own and
  // skips to its grandparent. Vertices from `linked` up are in the forest;
  // one below is its own key. The root's key may count as well, so no step
  // asks whether the grandparent is the root: when w's predecessors are
  // evaluated (linked = w + 1) the root r of a predecessor u above w reaches
  // w through the search tree down to u and the edge from u, all above w,
  // so w's semidominator is at most r anyway (and r = w holds w's parent as
  // best); when the bucket of q = w - 1 is emptied the root is q, with q as
  // best and label, which wins no comparison that decides a dominator.
  auto eval = [&](ptrdiff_t x, int32_t linked) {
    uint64_t found = key(x);
    for (int32_t a = ancestor(x); a >= linked; a = ancestor(x)) {
      const uint64_t above = key(a);
      const int32_t g = ancestor(a);
      set_key(x, least(key(x), above));
      ancestor(x) = g;
      found = least(found, least(above, key(g)));
      x = g;
    }
    return found;
  };
  // A vertex's dominator is known when its bucket is emptied, unless it is
  // that of a vertex with a smaller number: the last pass, in increasing
  // numbers from the first such vertex, takes those.
  idom[root] = -1;
  int32_t first_deferred = n + 1;
  const AdjacencyView into = previous;
  for (ptrdiff_t w = n; w >= 2; --w) {
    const int32_t node = node_at(w);
    // The semidominator: the search parent when it is the only predecessor
    // (most vertices of a flow graph), and then the dominator as well (its
    // bucket would give it at once).
    const int32_t p = ancestor(w);
    const int32_t more = dom(w);
    best(w) = p;
    idom[node] = node_at(p);
    if (more != 0) {
      // Else the least over the predecessors of eval's best (a predecessor
      // not yet in the forest stands for its own number): the parent's and
      // the search's other one, or, when it met more, those of the whole
      // list. A vertex whose semidominator is not its parent waits in the
      // semidominator's bucket (the parent's goes to a bucket that is never
      // looked at).
      int32_t semi = p;
      if (more > 0) {
        semi = std::min(semi, static_cast<int32_t>(eval(more, static_cast<int32_t>(w) + 1) >> 32));
      } else {
        for (const int32_t* in = into.targets + into.first(node), *end = into.targets + into.last(node); in != end;
             ++in) {
          semi = std::min(semi, static_cast<int32_t>(eval(number[*in], static_cast<int32_t>(w) + 1) >> 32));
        }
      }
      best(w) = semi;
      dom(w) = 0;
      const int32_t bucket = semi | -static_cast<int32_t>(semi == p);
      bucket_next(w) = bucket_head(bucket);
      bucket_head(bucket) = static_cast<int32_t>(w);
    }
    // The bucket of w - 1 is full now: a vertex's semidominator is a proper
    // ancestor in the search tree, so a vertex with children is the one
    // numbered just before its first child (w when w's parent is w - 1; a
    // vertex without children has an empty bucket), and every vertex that
    // can wait in it has a larger number, so it is in the forest with
    // everything above w - 1, as eval needs.
    const ptrdiff_t q = w - 1;
    for (int32_t v = bucket_head(q); v != 0; v = bucket_next(v)) {
      const uint64_t found = eval(v, static_cast<int32_t>(w));
      if (static_cast<int32_t>(found >> 32) < q) {
        dom(v) = -static_cast<int32_t>(found & 0xffffffffu);
        first_deferred = std::min(first_deferred, v);
      } else {
        idom[node_at(v)] = node_at(q);
      }
    }
  }
  for (int32_t w = first_deferred; w <= n; ++w) {
    if (dom(w) < 0) idom[node_at(w)] = idom[node_at(-dom(w))];
  }
  return true;
}

bool immediate_dominators(const Adjacency& next, const Adjacency& previous, int32_t root, std::vector<int32_t>& idom,
                          std::vector<int32_t>* search_order) {
  const size_t n = static_cast<size_t>(next.size());
  std::vector<int32_t> dominators(n), search(search_order ? n : 0);
  Scratch scratch;
  if (!immediate_dominators(next, previous, root, dominators, search, {}, scratch)) return false;
  idom = std::move(dominators);
  if (search_order) *search_order = std::move(search);
  return true;
}
