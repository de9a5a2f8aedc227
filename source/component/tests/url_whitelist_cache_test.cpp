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
  cache.Store("e", true);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_FALSE(Cached(cache, "c"));
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
