/*
 * Exercises vector_t against a counting allocator: growth, appends of its own elements, copy and
 * move, failed allocations, and removal. The fixture's allocator counts live blocks, bad frees and
 * references, so a leak or a lost reference shows up when the fixture is torn down. Failures are
 * provoked by naming which coming allocation must fail, which ties those checks to the order in
 * which the vector allocates.
 */
#include "tova/rtl/vector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/basic_string.h"

namespace tova {
namespace types {
namespace {

using fake_host::FakeAllocator;

class VectorTest : public ::testing::Test {
 protected:
  // Runs after the test body's vectors and strings are gone but while the allocator still exists,
  // so all three counts must be back at zero.
  void TearDown() override {
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
  }
  FakeAllocator allocator;
};

TEST_F(VectorTest, LayoutIsFourWords) {
  EXPECT_EQ(sizeof(vector_t<unsigned char>), 32u);
  EXPECT_EQ(sizeof(vector_t<string8_t>), 32u);
}

TEST_F(VectorTest, AppendGrowsToAtLeastFourThenTwiceTheSizeOrTheNeededSize) {
  struct Step {
    size_t appended;
    size_t capacity;
  };
  // Growth from a full vector takes the larger of twice the size and the size needed: 4 elements
  // plus 1 give 8, but 6 plus 20 need 26, more than 12. The last step then doubles 26 to 52.
  const Step steps[] = {{1, 4}, {3, 4}, {1, 8}, {1, 8}, {20, 26}, {1, 52}};
  vector_t<unsigned char> v(&allocator);
  unsigned char next = 0;
  for (const Step& step : steps) {
    unsigned char items[32];
    for (size_t i = 0; i < step.appended; ++i) items[i] = next++;
    v.append(items, items + step.appended);
    EXPECT_EQ(v.capacity(), step.capacity) << v.size();
    // With one-byte elements the live bytes equal the capacity only if the old storage was given
    // back after growing.
    EXPECT_EQ(allocator.LiveBytes(), step.capacity);
  }
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i);
}

TEST_F(VectorTest, AppendOfOwnElementsIsSafeAlsoWhenGrowing) {
  vector_t<string8_t> v(&allocator);
  v.push_back(string8_t("a long text that lives on the heap", &allocator));
  v.push_back(string8_t("short", &allocator));
  v.append(v.begin(), v.end());  // 4 elements: fits
  v.append(v.begin(), v.end());  // 8 elements: grows
  v.push_back(v[0]);             // full again: grows
  ASSERT_EQ(v.size(), 9u);
  // Both self-appends copy an even number of elements, so even indexes keep the long text and odd
  // ones the short.
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].view(), i % 2 == 0 ? "a long text that lives on the heap" : "short") << i;
  }
  v.emplace_back(v[1]);
  EXPECT_EQ(v.back().view(), "short");
}

TEST_F(VectorTest, CopySharesAllocatorWithExactStorageAndMoveTakesIt) {
  vector_t<int> v(&allocator);
  for (int i = 0; i < 5; ++i) v.push_back(i);
  vector_t<int> copy(v);
  EXPECT_EQ(copy.capacity(), 5u);
  EXPECT_EQ(copy.allocator().get(), allocator.AsPrimary());
  EXPECT_EQ(copy, v);
  vector_t<int> moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved, v);
  vector_t<int> assigned;
  assigned = v;
  EXPECT_EQ(assigned, v);
  EXPECT_EQ(assigned.allocator().get(), nullptr);  // copy assignment keeps its own allocator
  assigned = std::move(moved);
  EXPECT_EQ(assigned.allocator().get(), allocator.AsPrimary());
  EXPECT_EQ(allocator.RefCount(), 4);  // v, copy (emptied), moved (emptied), assigned
}

TEST_F(VectorTest, FailuresThrowTheirTextsAndLeaveTheVectorUnchanged) {
  vector_t<string8_t> v(&allocator);
  // Room for exactly one element makes the next push need new storage.
  v.reserve(1);
  v.push_back(string8_t("0123456789abcdefghij", &allocator));
  string8_t extra("x");
  vector_t<string8_t> one(&allocator);
  one.push_back(string8_t(std::string(40, 'y').c_str(), &allocator));
  allocator.FailAllocNumber(1);  // the new storage
  EXPECT_THROW(v.push_back(extra), std::bad_alloc);
  allocator.FailAllocNumber(2);  // the appended element's own text
  EXPECT_THROW(v.append(one.begin(), one.end()), std::bad_alloc);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].view(), "0123456789abcdefghij");
  EXPECT_EQ(v.capacity(), 1u);

  // A copy whose second element text cannot be allocated gives back its storage and the first.
  vector_t<string8_t> two(&allocator);
  two.push_back(string8_t(std::string(40, 'a').c_str(), &allocator));
  two.push_back(string8_t(std::string(40, 'b').c_str(), &allocator));
  allocator.FailAllocNumber(3);  // storage, first text, then the second text
  // Braces are needed: with parentheses the statement would declare a variable named two instead
  // of making a copy.
  EXPECT_THROW(vector_t<string8_t>{two}, std::bad_alloc);

  vector_t<uint64_t> big;
  big.push_back(1);
  try {
    // One element plus max_size() passes the limit, so the length check must throw before an
    // element of this range is read.
    big.append(big.begin(), big.begin() + vector_t<uint64_t>::max_size());
    FAIL();
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "vector::append");
  }
  EXPECT_THROW(big.reserve(vector_t<uint64_t>::max_size() + 1), std::length_error);
  EXPECT_THROW(big.at(1), std::out_of_range);
  EXPECT_EQ(big.size(), 1u);
}

TEST_F(VectorTest, ResizeEraseAndClearDestroyWhatTheyRemove) {
  vector_t<string8_t> v(&allocator);
  for (int i = 0; i < 4; ++i)
    v.emplace_back(std::string(20, static_cast<char>('a' + i)).c_str(), &allocator);
  v.erase(v.begin() + 1);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].view(), std::string(20, 'c'));
  v.resize(5);
  EXPECT_TRUE(v[4].empty());
  v.resize(1);
  EXPECT_EQ(v[0].view(), std::string(20, 'a'));
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(allocator.LiveBlocks(), 1u);  // the storage itself
}

}  // namespace
}  // namespace types
}  // namespace tova
