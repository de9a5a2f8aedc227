/*
 * Pins down the cache of URL answers: which entry goes when it is full, what counts as the same
 * key, and how a clear shuts out late answers. A lookup that hits also counts as a use, so the
 * checks themselves change the eviction order and their sequence matters. A lookup can hand out a
 * generation number, which a later store passes back to prove that no clear came between.
 */
#include "source/component/service/url_whitelist_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace mardel {
namespace {

std::string Url(int i) { return "http://host" + std::to_string(i) + ".example/"; }

bool Cached(UrlWhitelistCache& cache, const std::string& url) {
  bool answer = false;
  return cache.Lookup(url, &answer);
}

TEST(UrlWhitelistCacheTest, KeepsTheHundredMostRecentlyUsed) {
  UrlWhitelistCache cache;
  EXPECT_EQ(cache.Capacity(), 100u);
  for (int i = 0; i < 100; ++i) cache.Store(Url(i), i % 2 == 0);
  EXPECT_EQ(cache.Size(), 100u);

  bool answer = false;
  ASSERT_TRUE(cache.Lookup(Url(0), &answer));  // refreshed: now the most recent
  EXPECT_TRUE(answer);
  cache.Store(Url(100), false);  // evicts the least recently used: Url(1)
  EXPECT_EQ(cache.Size(), 100u);
  EXPECT_TRUE(Cached(cache, Url(0)));
  EXPECT_FALSE(Cached(cache, Url(1)));
  EXPECT_TRUE(Cached(cache, Url(2)));
  EXPECT_TRUE(Cached(cache, Url(100)));

  // Storing an existing URL replaces its answer and evicts nothing.
  cache.Store(Url(3), true);
  EXPECT_EQ(cache.Size(), 100u);
  ASSERT_TRUE(cache.Lookup(Url(3), &answer));
  EXPECT_TRUE(answer);
  // Url(0) and Url(2) were refreshed by the Cached checks and Url(3) by its store, and Url(1) is
  // gone, which leaves Url(4) as the oldest.
  cache.Store(Url(101), true);  // the oldest now is Url(4)
  EXPECT_TRUE(Cached(cache, Url(3)));
  EXPECT_FALSE(Cached(cache, Url(4)));
}

TEST(UrlWhitelistCacheTest, KeyIsTheExactText) {
  UrlWhitelistCache cache;
  cache.Store("http://a.example/", true);
  bool answer = false;
  EXPECT_FALSE(cache.Lookup("HTTP://A.EXAMPLE/", &answer));
  EXPECT_FALSE(cache.Lookup("http://a.example", &answer));
  EXPECT_FALSE(answer);  // a miss writes nothing
  // The length 19 is 17 characters of URL plus the NUL and the x; without it the string would end
  // at the NUL and equal the stored key.
  std::string withNul("http://a.example/\0x", 19);
  EXPECT_FALSE(cache.Lookup(withNul, &answer));
  EXPECT_TRUE(cache.Lookup("http://a.example/", &answer));
  EXPECT_TRUE(answer);
}

TEST(UrlWhitelistCacheTest, ClearEmptiesAndTheCacheRefills) {
  UrlWhitelistCache cache(2);
  cache.Store("a", true);
  cache.Store("b", false);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_FALSE(Cached(cache, "a"));
  cache.Store("c", true);
  cache.Store("d", true);
  // Capacity is 2, so the third store after the clear evicts "c".
  cache.Store("e", true);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_FALSE(Cached(cache, "c"));
}

// An answer asked before a Clear (an update) never lands after it.
TEST(UrlWhitelistCacheTest, AStoreFromAnOlderGenerationIsDropped) {
  UrlWhitelistCache cache;
  bool answer = false;
  uint64_t before = 0;
  // A miss still reports the generation, which the caller keeps while it works out the answer.
  EXPECT_FALSE(cache.Lookup("a", &answer, &before));
  cache.Clear();
  EXPECT_FALSE(cache.Store("a", true, before));
  EXPECT_FALSE(Cached(cache, "a"));

  uint64_t now = 0;
  EXPECT_FALSE(cache.Lookup("a", &answer, &now));
  EXPECT_NE(now, before);
  EXPECT_TRUE(cache.Store("a", true, now));
  ASSERT_TRUE(cache.Lookup("a", &answer, &now));
  EXPECT_TRUE(answer);
  EXPECT_TRUE(cache.Store("a", false, now));  // same generation: replaces
  ASSERT_TRUE(cache.Lookup("a", &answer));
  EXPECT_FALSE(answer);
  EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
