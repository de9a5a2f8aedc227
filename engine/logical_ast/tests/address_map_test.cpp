#include "engine/logical_ast/address_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace logical_ast {
namespace {

// Random finds and emplaces over the addresses of one array (neighbours, so that their hashes
// differ in few bits), with clears between rounds, answer as an unordered map does; a value
// keeps its address while the map grows.
TEST(AddressMapTest, AnswersAsAnUnorderedMapWhileItGrowsAndClears) {
  std::vector<int> objects(3000);
  std::mt19937 random(7);
  AddressMap<const int*, int> map;
  for (const size_t keys : {1, 5, 17, 300, 3000}) {
    std::unordered_map<const int*, int> expected;
    std::unordered_map<const int*, int*> addresses;
    for (int step = 0; step < 6000; ++step) {
      const int* key = &objects[random() % keys];
      if (random() % 2 == 0) {
        const auto [value, kept] = map.Emplace(key, int{step});
        const bool expectedKept = expected.emplace(key, step).second;
        ASSERT_EQ(kept, expectedKept) << step;
        ASSERT_EQ(*value, expected.at(key));
        if (kept) addresses[key] = value;
        ASSERT_EQ(value, addresses.at(key));
      } else {
        int* found = map.Find(key);
        const auto known = expected.find(key);
        ASSERT_EQ(found != nullptr, known != expected.end()) << step;
        if (found != nullptr) {
          ASSERT_EQ(*found, known->second);
          ASSERT_EQ(found, addresses.at(key));
        }
      }
    }
    ASSERT_EQ(map.size(), expected.size());
    for (const auto& [key, value] : addresses) ASSERT_EQ(map.Find(key), value);
    map.Clear();
    EXPECT_EQ(map.size(), 0u);
    for (const auto& [key, value] : expected) ASSERT_EQ(map.Find(key), nullptr);
  }
}

// Keys of several fields whose hashes all collide still find their own values.
TEST(AddressMapTest, CollidingKeysKeepTheirOwnValues) {
  struct Key {
    int kind = 0;
    const void* address = nullptr;
    bool operator==(const Key& other) const {
      return kind == other.kind && address == other.address;
    }
  };
  struct SameHash {
    uint64_t operator()(const Key&) const { return 0; }
  };
  const int objects[3] = {};
  AddressMap<Key, int, SameHash> map;
  for (int kind = 0; kind < 40; ++kind) {
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(map.Emplace(Key{kind, &objects[i]}, kind * 3 + i).second);
  }
  for (int kind = 0; kind < 40; ++kind) {
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(map.Find(Key{kind, &objects[i]}), nullptr);
      EXPECT_EQ(*map.Find(Key{kind, &objects[i]}), kind * 3 + i);
    }
  }
  EXPECT_EQ(map.Find(Key{40, &objects[0]}), nullptr);
  EXPECT_FALSE(map.Emplace(Key{3, &objects[1]}, -1).second);
  EXPECT_EQ(*map.Find(Key{3, &objects[1]}), 10);
}

}  // namespace
}  // namespace logical_ast
