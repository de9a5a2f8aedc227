#include "gumbo_query/gumbo_arena.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gumbo_query/gumbo_trap.h"
#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::Repeat;

// The arena's base: counts its calls and live blocks, and fails the call numbered `fail_at`.
using Base = testing_support::CountingAllocator;

const GumboArena::Budget kAmple{size_t{1} << 30, std::chrono::hours(1)};

// An arena over `base`, armed with `budget`, and gumbo's allocator calls into it.
class ArenaTest : public testing::Test {
 protected:
  void SetUp() override { Reset(kAmple); }
  void Reset(const GumboArena::Budget& budget) {
    arena_.FreeAll();
    arena_.SetBase(base_.Options());
    arena_.Arm(budget);
    options_ = arena_.Wrap(kGumboDefaultOptions);
  }
  void* Allocate(size_t size) { return options_.allocator(options_.userdata, size); }
  void Free(void* block) { options_.deallocator(options_.userdata, block); }
  ParseFailure Parse(const std::string& page) {
    GumboOutput* output = nullptr;
    return TrappedParse(options_, page.data(), page.size(), &output);
  }

  Base base_;
  GumboArena arena_;
  GumboOptions options_;
};

TEST_F(ArenaTest, FreedSmallBlocksAreReusedWithinTheirSizeClass) {
  void* a = Allocate(100);
  void* b = Allocate(100);
  EXPECT_NE(a, b);
  Free(a);
  EXPECT_EQ(Allocate(97), a);  // 97 and 100 share a class
  Free(b);
  EXPECT_NE(Allocate(20), b);  // another class
  EXPECT_EQ(Allocate(104), b);
  EXPECT_EQ(base_.calls, 1);  // all of them from one chunk
  EXPECT_EQ(arena_.LiveBlocks(), 3u);
  Free(nullptr);
  EXPECT_EQ(arena_.LiveBlocks(), 3u);
}

// Every size, small and large, is aligned for gumbo's types and keeps its bytes apart from
// every other block's.
TEST_F(ArenaTest, BlocksAreAlignedAndDisjoint) {
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (size_t size = 0; size <= 2 * GumboArena::kSmallLimit; ++size) {
    for (int copy = 0; copy < 2; ++copy) {
      auto* block = static_cast<unsigned char*>(Allocate(size));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % GumboArena::kAlignment, 0u) << size;
      std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
      blocks.emplace_back(block, size);
    }
  }
  for (size_t i = 0; i < blocks.size(); i += 3) Free(blocks[i].first);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 3 == 0) continue;
    const auto [block, size] = blocks[i];
    for (size_t j = 0; j < size; ++j) {
      ASSERT_EQ(block[j], static_cast<unsigned char>(i & 0xff))
          << "block " << i << " size " << size;
    }
  }
}

TEST_F(ArenaTest, LargeBlocksComeFromTheBaseOneByOne) {
  Allocate(1);
  const long chunk_calls = base_.calls;
  EXPECT_EQ(arena_.LiveBytes(), GumboArena::kChunkSize);
  void* large = Allocate(GumboArena::kSmallLimit + 1);
  void* huge = Allocate(GumboArena::kChunkSize * 3);
  EXPECT_EQ(base_.calls, chunk_calls + 2);
  EXPECT_GT(arena_.LiveBytes(), GumboArena::kChunkSize * 4 + GumboArena::kSmallLimit);
  Free(huge);
  EXPECT_EQ(base_.live, 2);  // given back at once
  EXPECT_LT(arena_.LiveBytes(), GumboArena::kChunkSize + 2 * GumboArena::kSmallLimit);
  Free(large);
  EXPECT_EQ(base_.live, 1);
  EXPECT_EQ(arena_.LiveBytes(), GumboArena::kChunkSize);
}

TEST_F(ArenaTest, FreeAllAndTakeOverGiveBackEveryChunkAndLargeBlock) {
  for (int i = 0; i < 5000; ++i) Allocate(static_cast<size_t>(i % 700));
  EXPECT_GT(base_.live, 10);
  EXPECT_EQ(arena_.LiveBlocks(), 5000u);

  GumboArena taker;
  taker.TakeOver(arena_);
  EXPECT_EQ(arena_.LiveBlocks(), 0u);
  EXPECT_EQ(arena_.LiveBytes(), 0u);
  EXPECT_EQ(taker.LiveBlocks(), 5000u);
  arena_.FreeAll();
  EXPECT_GT(base_.live, 10);
  taker.FreeAll();
  EXPECT_EQ(base_.live, 0);
  EXPECT_EQ(taker.LiveBytes(), 0u);

  // The emptied arena gives out blocks again.
  void* block = Allocate(8);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(base_.live, 1);
}

// The budget bounds the bytes taken from the base: a page that needs several chunks stops at a
// budget of one chunk, and parses within one of enough chunks.
TEST_F(ArenaTest, TheBudgetBoundsTheBytesTakenFromTheBase) {
  const std::string page = Repeat("<p class=c>text</p>", 3000);
  ASSERT_EQ(Parse(page), ParseFailure::kNone);
  const size_t needed = arena_.LiveBytes();
  EXPECT_GT(needed, 4 * GumboArena::kChunkSize);

  Reset({GumboArena::kChunkSize, std::chrono::hours(1)});
  EXPECT_EQ(Parse(page), ParseFailure::kMemoryBudget);
  EXPECT_LE(arena_.LiveBytes(), GumboArena::kChunkSize);
  Reset({needed + GumboArena::kChunkSize, std::chrono::hours(1)});
  EXPECT_EQ(Parse(page), ParseFailure::kNone);
  arena_.FreeAll();
  EXPECT_EQ(base_.live, 0);
}

// A chunk or large block the base refuses in the middle of a parse ends it with kOutOfMemory,
// and every block taken before is given back.
TEST_F(ArenaTest, EachRefusedChunkEndsTheParse) {
  const std::string page = Repeat("<div class=row><a href=/x>link</a> text &amp; more</div>", 2000);
  ASSERT_EQ(Parse(page), ParseFailure::kNone);
  const long calls = base_.calls;
  ASSERT_GT(calls, 10);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    arena_.FreeAll();
    base_ = Base();
    base_.fail_at = n;
    Reset(kAmple);
    EXPECT_EQ(Parse(page), ParseFailure::kOutOfMemory);
    arena_.FreeAll();
    EXPECT_EQ(base_.live, 0);
  }
}

#ifdef __SANITIZE_ADDRESS__
// Under AddressSanitizer a freed block, the unused end of a chunk and a freed chunk are poisoned.
TEST_F(ArenaTest, UsesOfFreedBlocksAreCaught) {
  auto* block = static_cast<volatile char*>(Allocate(40));
  Free(const_cast<char*>(block));
  EXPECT_DEATH(block[0] = 1, "use-after-poison");
  auto* live = static_cast<volatile char*>(Allocate(190));
  EXPECT_DEATH(live[190] = 1, "use-after-poison");  // past its size, within its slot
  arena_.FreeAll();
  EXPECT_DEATH(live[0] = 1, "heap-use-after-free");
}
#endif

}  // namespace
}  // namespace GumboQuery
