// List and IterList: positions of append, prepend and remove, key equality,
// printing, and iteration past the end.
#include "weights/lib/List.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_test_support.h"
#include "weights/lib/DominatorTreeNode.h"
#include "weights/lib/IterList.h"

namespace {

// An item compared by id; `copy` tells apart two items with one id.
struct Item {
  // Equality reads only id, so copy is what lets contents() show which of two equal items a list
  // still holds.
  int32_t id;
  int32_t copy = 0;
  bool operator==(const Item& other) const { return id == other.id; }
};
// Prints just the id between angle brackets, which gives the "[<4><10>]" expected when a list of
// two items is printed.
OutStream& operator<<(OutStream& os, const Item& item) { return os << '<' << item.id << '>'; }

// (id, copy) of every item, head to tail, and the list's own bookkeeping.
std::vector<std::pair<int32_t, int32_t>> contents(const List<Item>& list) {
  // Filled head to tail by IterList until next() returns null, so an empty list gives an empty
  // vector.
  std::vector<std::pair<int32_t, int32_t>> result;
  IterList<Item> iter(list);
  for (Item* p = iter.next(); p != nullptr; p = iter.next()) result.emplace_back(p->id, p->copy);
  return result;
}

// Recounts the nodes by following next from head, then checks that size() agrees, that tail is the
// last node reached (null when empty) and that nothing follows tail.
void expect_consistent(const List<Item>& list) {
  int32_t n = 0;
  ListNode<Item>* last = nullptr;
  for (ListNode<Item>* p = list.head; p != nullptr; p = p->next) {
    ++n;
    last = p;
  }
  EXPECT_EQ(list.size(), n);
  EXPECT_EQ(list.tail, last);
  if (n > 0) {
    EXPECT_EQ(list.tail->next, nullptr);
  }
}

using Contents = std::vector<std::pair<int32_t, int32_t>>;

TEST(List, AppendThenPrependOnEmptyList) {
  Item a{1}, b{2};
  List<Item> list;
  list.append(&a);
  list.prepend(&b);
  EXPECT_EQ(contents(list), (Contents{{2, 0}, {1, 0}}));
  EXPECT_EQ(list.size(), 2);
  expect_consistent(list);

  List<Item> other;
  other.prepend(&a);  // a prepend into an empty list is also its tail
  other.append(&b);
  EXPECT_EQ(contents(other), (Contents{{1, 0}, {2, 0}}));
  expect_consistent(other);
}

TEST(List, RemoveKeepsLinksRightInEveryPosition) {
  // Each case below builds a fresh list from these same four items, so every case starts from 1,
  // 2, 3, 4.
  Item items[] = {{1}, {2}, {3}, {4}};
  const struct {
    const char* name;
    int32_t remove;
    Contents after;
  } cases[] = {
      {"head", 1, {{2, 0}, {3, 0}, {4, 0}}},
      {"middle", 3, {{1, 0}, {2, 0}, {4, 0}}},
      {"tail", 4, {{1, 0}, {2, 0}, {3, 0}}},
      {"absent", 9, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List<Item> list;
    for (Item& item : items) list.append(&item);
    ListNode<Item>* head = list.head;
    Item key{c.remove, 7};  // a key object: compared by id, never by address
    list.remove(&key);
    EXPECT_EQ(contents(list), c.after);
    expect_consistent(list);
    // Only removing the first item may move head; the absent case must leave head alone as well.
    if (c.remove != 1) {
      EXPECT_EQ(list.head, head);
    }
    // A following append links after the (possibly new) tail.
    Item extra{5};
    // Appending after the removal shows that tail was kept right: in the tail case 3 items plus
    // this one give size 4 and end with id 5.
    list.append(&extra);
    EXPECT_EQ(contents(list).back(), (std::pair<int32_t, int32_t>{5, 0}));
    EXPECT_EQ(list.size(), static_cast<int32_t>(c.after.size()) + 1);
    expect_consistent(list);
  }
}

TEST(List, RemoveOnlyItemEmptiesList) {
  Item a{1};
  List<Item> list;
  list.append(&a);
  // Removing the only item must null both ends, or a later append would link after a detached
  // node.
  list.remove(&a);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.size(), 0);
  list.remove(&a);  // absent now: no change
  EXPECT_EQ(list.size(), 0);
  list.append(&a);
  EXPECT_EQ(contents(list), (Contents{{1, 0}}));
  expect_consistent(list);
}

TEST(List, RemoveTakesOnlyTheEqualItemNearestTheHead) {
  Item first{3, 1}, other{4}, second{3, 2};
  List<Item> list;
  list.append(&first);
  list.append(&other);
  list.append(&second);
  Item key{3};
  // Both items have id 3 and differ only in copy: the first remove takes copy 1, the one nearer
  // the head, and the second takes copy 2.
  list.remove(&key);
  EXPECT_EQ(contents(list), (Contents{{4, 0}, {3, 2}}));
  list.remove(&key);
  EXPECT_EQ(contents(list), (Contents{{4, 0}}));
  expect_consistent(list);
}

TEST(List, FindItemReturnsStoredPointerOfFirstEqualItem) {
  Item first{3, 1}, second{3, 2}, other{8};
  List<Item> list;
  // An empty list yields null rather than the key; later the stored pointer, not the temporary
  // key, comes back.
  EXPECT_EQ(list.find_item(Item{3}), nullptr);
  list.append(&other);
  list.append(&first);
  list.append(&second);
  EXPECT_EQ(list.find_item(Item{3}), &first);
  EXPECT_EQ(list.find_item(Item{8}), &other);
  EXPECT_EQ(list.find_item(Item{9}), nullptr);
}

TEST(List, EqualityWalksBothListsInStep) {
  Item one{1}, two{2}, three{3}, one_again{1, 5};
  // Appends the pointers in vector order, so left and right differ only in the items the case
  // names.
  auto make = [](List<Item>& list, std::vector<Item*> items) {
    for (Item* p : items) list.append(p);
  };
  const struct {
    const char* name;
    std::vector<Item*> left, right;
    bool equal;
  } cases[] = {
      {"both empty", {}, {}, true},
      {"same ids, other objects", {&one, &two}, {&one_again, &two}, true},
      {"other order", {&one, &two}, {&two, &one}, false},
      {"shared prefix, longer", {&one, &two}, {&one, &two, &three}, false},
      {"shared prefix, shorter", {&one, &two, &three}, {&one, &two}, false},
      {"empty and not", {}, {&one}, false},
  };
  for (const auto& c : cases) {
    List<Item> left, right;
    make(left, c.left);
    make(right, c.right);
    // Checking both directions catches a walk that stops when the shorter list ends and would call
    // a prefix equal.
    EXPECT_EQ(left == right, c.equal) << c.name;
    EXPECT_EQ(right == left, c.equal) << c.name;
  }
}

TEST(List, PrintsItemsBetweenBrackets) {
  List<Item> empty;
  // An empty list still prints its brackets.
  EXPECT_EQ(libtest::printed(empty), "[]");

  Item a{4}, b{10};
  List<Item> list;
  list.append(&a);
  list.append(&b);
  EXPECT_EQ(libtest::printed(list), "[<4><10>]");
}

TEST(List, DominatorRecordsPrintTheirNumbersWithABlank) {
  DominatorTreeNode<Attribute> two, five;
  two.number = 2;
  five.number = 5;
  List<DominatorTreeNode<Attribute>> list;
  list.append(&two);
  list.append(&five);
  // DominatorTreeNode entries print their number followed by a blank, unlike Item's bracketed id.
  EXPECT_EQ(libtest::printed(list), "[2 5 ]");
}

TEST(IterList, ReturnsNullAtOnceOnEmptyListAndForeverPastTheEnd) {
  List<Item> empty;
  IterList<Item> none(empty);
  EXPECT_EQ(none.next(), nullptr);
  // A second call on an exhausted iterator must still return null, not restart.
  EXPECT_EQ(none.next(), nullptr);

  Item a{1}, b{2};
  List<Item> list;
  list.append(&a);
  list.append(&b);
  IterList<Item> iter(list);
  EXPECT_EQ(iter.next(), &a);
  EXPECT_EQ(iter.next(), &b);
  // Three further calls past the end all return null.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(iter.next(), nullptr);
}

TEST(IterList, RemovingTheItemJustReturnedIsSafe) {
  Item items[] = {{1}, {2}, {3}, {4}};
  List<Item> list;
  for (Item& item : items) list.append(&item);
  std::vector<int32_t> seen;
  IterList<Item> iter(list);
  for (Item* p = iter.next(); p != nullptr; p = iter.next()) {
    seen.push_back(p->id);
    // Removes ids 1, 2 and 4 while iterating; the test expects the iterator still to reach every
    // item, leaving only 3.
    if (p->id % 2 == 0 || p->id == 1) list.remove(p);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(contents(list), (Contents{{3, 0}}));
  expect_consistent(list);
}

}  // namespace
