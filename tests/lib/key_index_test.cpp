// The key index against a plain map under random inserts, erases and
// re-inserts of the same keys: dense ranges, sparse keys (the hashed form,
// with erased slots reused), a range that becomes compact again, negative and
// extreme keys.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

#include "weights/lib/KeyIndex.h"

namespace {

struct Item {
  int32_t id;
};

struct Case {
  const char* name;
  std::vector<int32_t> keys;  // the keys the operations draw from
};

std::vector<int32_t> range(int32_t first, int32_t count, int32_t step = 1) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < count; ++i) keys.push_back(first + i * step);
  return keys;
}

TEST(KeyIndex, AgreesWithAMapThroughEraseAndReuse) {
  std::vector<int32_t> mixed = range(0, 200);
  for (int32_t k : range(1000000, 50, 7919)) mixed.push_back(k);
  const Case cases[] = {
      {"dense from zero", range(0, 300)},
      {"dense from a high start", range(5000, 300)},
      {"sparse", range(-1000000, 300, 104729)},
      {"dense and sparse", mixed},
      {"extreme", {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}},
  };
  std::mt19937 random(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items(c.keys.size() * 2);
    KeyIndex<Item> index;
    std::map<int32_t, Item*> expected;
    for (int step = 0; step < 20000; ++step) {
      const size_t pick = random() % c.keys.size();
      const int32_t key = c.keys[pick];
      switch (random() % 3) {
        case 0: {  // insert: the first item of a key stays
          Item* pItem = &items[pick * 2 + random() % 2];
          bool stored = index.insert(key, pItem);
          ASSERT_EQ(stored, expected.count(key) == 0) << "key " << key;
          if (stored) expected[key] = pItem;
          break;
        }
        case 1:  // erase, present or not
          index.erase(key);
          expected.erase(key);
          break;
        default: {
          auto found = expected.find(key);
          ASSERT_EQ(index.find(key), found == expected.end() ? nullptr : found->second) << "key " << key;
        }
      }
      ASSERT_EQ(index.size(), expected.size());
    }
    // Everything erased, then every key again: each takes its new item.
    for (int32_t key : c.keys) index.erase(key);
    ASSERT_EQ(index.size(), 0u);
    for (size_t i = 0; i < c.keys.size(); ++i) ASSERT_TRUE(index.insert(c.keys[i], &items[i * 2 + 1]));
    for (size_t i = 0; i < c.keys.size(); ++i) ASSERT_EQ(index.find(c.keys[i]), &items[i * 2 + 1]);
  }
}

TEST(KeyIndex, SparseKeysThatBecomeCompactAgain) {
  std::vector<Item> items(2000);
  KeyIndex<Item> index;
  // Far-apart keys make it hash; erase them and fill a compact range: the
  // regrowth turns it back into a plain array, with every key still found.
  for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(index.insert(i * 1000003, &items[i]));
  for (int32_t i = 1; i < 100; ++i) index.erase(i * 1000003);
  for (int32_t i = 1; i < 1500; ++i) ASSERT_TRUE(index.insert(i, &items[i + 100]));
  EXPECT_EQ(index.find(0), &items[0]);
  for (int32_t i = 1; i < 1500; ++i) ASSERT_EQ(index.find(i), &items[i + 100]);
  EXPECT_EQ(index.find(1000003), nullptr);
  EXPECT_EQ(index.size(), 1500u);
}

}  // namespace
