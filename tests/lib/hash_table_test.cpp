// HashTable and IterHashTable: bucket-by-bucket iteration, insertion order
// inside a bucket, the first of equal items kept, and a random comparison
// with a plain array of bucket lists.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "Block.h"
#include "lib_test_support.h"
#include "weights/hash.h"
#include "weights/lib/HashTable.h"
#include "weights/lib/IterHashTable.h"

namespace {

// Equality looks at id alone, so `copy` can tell apart two items the table treats as equal.
struct Item {
  int32_t id;
  int32_t copy = 0;
  bool operator==(const Item& other) const { return id == other.id; }
};

int32_t one_bucket(const Item*) { return 0; }
// Maps any id, negative ones included, into 0..6. For -2: -2 % 7 is -2, plus 7 gives 5, and 5 % 7
// is 5.
int32_t modulo_7(const Item* p) { return ((p->id % 7) + 7) % 7; }

// Collects items through the iterator until next() gives nullptr, so the order is exactly the
// iteration order.
template <class Type>
std::vector<Type*> walk(const HashTable<Type>& table) {
  std::vector<Type*> result;
  IterHashTable<Type> iter(table);
  for (Type* p = iter.next(); p != nullptr; p = iter.next()) result.push_back(p);
  return result;
}

std::vector<int32_t> walk_ids(const HashTable<Item>& table) {
  std::vector<int32_t> result;
  for (Item* p : walk(table)) result.push_back(p->id);
  return result;
}

// The expected order assumes 97 buckets and id modulo 97. Ids 0..200 put three items in buckets 0
// to 6 and two in the rest, so the walk starts 0, 97, 194 and ends 96, 193.
TEST(HashTable, BlocksPastBucketCountComeOutBucketByBucket) {
  std::deque<Block> blocks;
  HashTable<Block> table(NumBlockBuckets, hash_block);
  // A deque keeps element addresses fixed as it grows, so the stored pointers stay valid.
  for (int32_t id = 0; id <= 200; ++id) table.insert(&blocks.emplace_back(id, nullptr));
  EXPECT_EQ(table.size(), 201);

  std::vector<int32_t> expected;
  for (int32_t bucket = 0; bucket < 97; ++bucket) {
    for (int32_t id = bucket; id <= 200; id += 97) expected.push_back(id);
  }
  std::vector<int32_t> seen;
  for (Block* p : walk(table)) seen.push_back(p->id);
  EXPECT_EQ(seen, expected);
  ASSERT_GE(seen.size(), 9u);
  EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.begin() + 9),
            (std::vector<int32_t>{0, 97, 194, 1, 98, 195, 2, 99, 196}));
  EXPECT_EQ(std::vector<int32_t>(seen.end() - 2, seen.end()), (std::vector<int32_t>{96, 193}));
}

// Inside a bucket, items come in insertion order. In the first case, 195, 1 and 98 go to bucket 1
// and 97, 0 and 194 to bucket 0, so bucket 0's items come out first.
TEST(HashTable, InsertionOrderInsideABucketWhateverTheOrderAcrossBuckets) {
  auto mod97 = [](const Item* p) { return p->id % 97; };
  const struct {
    std::vector<int32_t> inserted;
    std::vector<int32_t> walked;
  } cases[] = {
      {{195, 1, 97, 0, 98, 194}, {97, 0, 194, 195, 1, 98}},
      {{5, 3, 102, 100, 0}, {0, 3, 100, 5, 102}},
      {{96, 95, 94, 193}, {94, 95, 96, 193}},
      {{0, 1, 2, 97, 98, 99}, {0, 97, 1, 98, 2, 99}},
  };
  for (const auto& c : cases) {
    std::deque<Item> items;
    // Unary plus turns the captureless lambda into the plain function pointer the table takes.
    HashTable<Item> table(97, +mod97);
    for (int32_t id : c.inserted) table.insert(&items.emplace_back(Item{id}));
    EXPECT_EQ(walk_ids(table), c.walked);
  }
}

// 5 and 12 both go to bucket 5. The second item with id 5 is refused, so lookups find `first`, and
// the size stays 2.
TEST(HashTable, DuplicateKeepsTheFirstItem) {
  Item first{5, 1}, second{5, 2}, other{12};
  HashTable<Item> table(7, modulo_7);
  table.insert(&first);
  table.insert(&other);  // same bucket as 5
  table.insert(&second);
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(table.find_item(Item{5}), &first);
  EXPECT_EQ(table.find_item(Item{12}), &other);
  EXPECT_EQ(table.find_item(Item{19}), nullptr);
  EXPECT_EQ(walk(table), (std::vector<Item*>{&first, &other}));
  EXPECT_EQ(table.index, 5) << "index holds the bucket of the latest insert";
}

// With one bucket the walk is the insertion order, with later repeats dropped: 4 and 30 appear
// once.
TEST(HashTable, OneBucketTableIsAListWithSetSemantics) {
  std::deque<Item> items;
  HashTable<Item> table(1, one_bucket);
  for (int32_t id : {30, 4, 1000, 4, -2, 30, 7}) table.insert(&items.emplace_back(Item{id}));
  EXPECT_EQ(walk_ids(table), (std::vector<int32_t>{30, 4, 1000, -2, 7}));
  EXPECT_EQ(table.size(), 5);
}

// An empty table gives nullptr on the first next() and on every later one.
TEST(HashTable, EmptyTableIteratesToNullAtOnce) {
  HashTable<Item> table(5, modulo_7 /* never called */);
  EXPECT_EQ(table.size(), 0);
  EXPECT_EQ(table.find_item(Item{3}), nullptr);
  IterHashTable<Item> iter(table);
  EXPECT_EQ(iter.next(), nullptr);
  EXPECT_EQ(iter.next(), nullptr);
}

// After a walk, new items still land in their buckets. 17 joins 3 and 10 at the end of bucket 3, 1
// and 8 fill bucket 1, and the repeated 3 is dropped. Then 0 goes to bucket 0 and leads the walk.
TEST(HashTable, IterationAfterFurtherInserts) {
  std::deque<Item> items;
  HashTable<Item> table(7, modulo_7);
  for (int32_t id : {3, 10, 5}) table.insert(&items.emplace_back(Item{id}));
  EXPECT_EQ(walk_ids(table), (std::vector<int32_t>{3, 10, 5}));
  // Into lower, equal and higher buckets after a walk.
  for (int32_t id : {1, 17, 8, 6, 3}) table.insert(&items.emplace_back(Item{id}));
  EXPECT_EQ(walk_ids(table), (std::vector<int32_t>{1, 8, 3, 10, 17, 5, 6}));
  table.insert(&items.emplace_back(Item{0}));
  EXPECT_EQ(walk_ids(table), (std::vector<int32_t>{0, 1, 8, 3, 10, 17, 5, 6}));
  EXPECT_EQ(table.size(), 8);
}

// A default-made iterator gets its table through attach(). Attaching again starts over on the new
// table.
TEST(HashTable, IteratorReattachesToAnotherTable) {
  Item a{1}, b{2};
  HashTable<Item> first(7, modulo_7), second(7, modulo_7);
  first.insert(&a);
  second.insert(&b);
  IterHashTable<Item> iter;
  iter.attach(first);
  EXPECT_EQ(iter.next(), &a);
  EXPECT_EQ(iter.next(), nullptr);
  iter.attach(second);
  EXPECT_EQ(iter.next(), &b);
  EXPECT_EQ(iter.next(), nullptr);
}

// clear() empties the table but does not touch the items. Re-inserting 8 and then 1, both in
// bucket 1, gives that order.
TEST(HashTable, ClearDropsEntriesButNotItems) {
  Item a{1}, b{8};
  HashTable<Item> table(7, modulo_7);
  table.insert(&a);
  table.insert(&b);
  table.clear();
  EXPECT_EQ(table.size(), 0);
  EXPECT_EQ(table.find_item(a), nullptr);
  EXPECT_EQ(walk_ids(table), std::vector<int32_t>{});
  table.insert(&b);
  table.insert(&a);
  EXPECT_EQ(walk_ids(table), (std::vector<int32_t>{8, 1}));
}

// A plain model: one vector per bucket, searched linearly.
struct ModelTable {
  explicit ModelTable(int32_t n) : buckets(static_cast<size_t>(n)) {}
  // Keeps the first item with a given id. Equal ids always hash to the same bucket, so checking
  // one bucket is enough.
  void insert(Item* p, int32_t bucket) {
    for (Item* q : buckets[static_cast<size_t>(bucket)]) {
      if (q->id == p->id) return;
    }
    buckets[static_cast<size_t>(bucket)].push_back(p);
  }
  Item* find(int32_t id, int32_t bucket) const {
    for (Item* q : buckets[static_cast<size_t>(bucket)]) {
      if (q->id == id) return q;
    }
    return nullptr;
  }
  // Buckets are joined in index order, matching how the table is walked.
  std::vector<Item*> walk() const {
    std::vector<Item*> result;
    for (const auto& bucket : buckets) result.insert(result.end(), bucket.begin(), bucket.end());
    return result;
  }
  std::vector<std::vector<Item*>> buckets;
};

// Ids small and dense, sparse, huge and negative: the table's key lookup must
// give the same answers and the same order as the plain buckets, with walks,
// lookups and reservations interleaved with inserts.
TEST(HashTable, MatchesPlainBucketListsOnRandomInserts) {
  // A fixed seed makes every run draw the same sequence.
  std::mt19937 random(20240611);
  const struct {
    const char* name;
    int32_t buckets;
    HashTable<Item>::HashFunction hash;
    std::vector<int32_t> id_pool_limits;  // {low, high}
  } cases[] = {
      {"dense ids, 7 buckets", 7, modulo_7, {0, 60}},
      {"sparse ids, 7 buckets", 7, modulo_7, {0, 2000000000}},
      {"negative and huge ids, 7 buckets", 7, modulo_7, {INT32_MIN + 1, INT32_MAX}},
      {"mixed ids, one bucket", 1, one_bucket, {-50, 5000}},
      {"dense negative ids, 7 buckets", 7, modulo_7, {-300, 40}},
      {"ids near the lowest, one bucket", 1, one_bucket, {INT32_MIN, INT32_MIN + 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      // Only 40 ids are drawn per round, so inserts repeat ids and exercise the first-kept rule.
      // Odd rounds also add INT32_MAX.
      std::uniform_int_distribution<int32_t> pick_id(c.id_pool_limits[0], c.id_pool_limits[1]);
      std::vector<int32_t> pool;
      for (int i = 0; i < 40; ++i) pool.push_back(pick_id(random));
      if (round % 2 == 1) pool.push_back(INT32_MAX);
      std::uniform_int_distribution<size_t> from_pool(0, pool.size() - 1);

      std::deque<Item> items;
      HashTable<Item> table(c.buckets, c.hash);
      ModelTable model(c.buckets);
      int32_t n_inserts = 1 + static_cast<int32_t>(random() % 300);
      for (int32_t i = 0; i < n_inserts; ++i) {
        if (random() % 32 == 0) {
          // Room for a range of keys changes nothing that can be seen.
          table.reserve(pool[from_pool(random)], random() % 200);
        }
        Item* p = &items.emplace_back(Item{pool[from_pool(random)], i});
        table.insert(p);
        // The model takes its bucket from the same hash function as the table.
        model.insert(p, c.hash(p));
        if (random() % 16 == 0) {
          // A full walk is compared after about one insert in 16.
          ASSERT_EQ(walk(table), model.walk());
        }
        // The looked-up id may never have been inserted, in which case both sides must give
        // nullptr.
        Item key{pool[from_pool(random)]};
        ASSERT_EQ(table.find_item(key), model.find(key.id, c.hash(&key))) << "id " << key.id;
      }
      ASSERT_EQ(walk(table), model.walk());
      // The size counts distinct ids, since refused duplicates are not stored.
      ASSERT_EQ(table.size(), static_cast<int32_t>(model.walk().size()));
    }
  }
}

// The hash returns the id itself, so id 3 in a 3-bucket table gives index 3 and trips the range
// assertion on insert.
TEST(HashTableDeathTest, InsertChecksTheBucketIndex) {
  auto out_of_range = [](const Item* p) { return p->id; };
  EXPECT_DEATH(
      {
        Item item{3};
        HashTable<Item> table(3, +out_of_range);
        table.insert(&item);
      },
      libtest::assertion_text("(0 <= index) && (index < num_buckets)", "HashTable.h"));
}

}  // namespace
