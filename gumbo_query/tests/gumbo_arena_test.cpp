#include "gumbo_query/gumbo_arena.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

// gumbo grows its string buffers and vectors by allocate, copy, free: each grown buffer keeps
// its bytes, and the freed ones are reused, so many rounds of growth stay within one chunk.
TEST_F(ArenaTest, GrowingBuffersKeepTheirBytesAndReuseFreedBlocks) {
  for (int round = 0; round < 2000; ++round) {
    size_t capacity = 5;  // gumbo's first string buffer
    auto* buffer = static_cast<char*>(Allocate(capacity));
    for (size_t i = 0; i < capacity; ++i) buffer[i] = static_cast<char>('a' + (round + i) % 26);
    while (capacity * 2 <= GumboArena::kSmallLimit) {
      auto* grown = static_cast<char*>(Allocate(capacity * 2));
      std::memcpy(grown, buffer, capacity);
      Free(buffer);
      for (size_t i = capacity; i < capacity * 2; ++i) {
        grown[i] = static_cast<char>('a' + (round + i) % 26);
      }
      buffer = grown;
      capacity *= 2;
    }
    for (size_t i = 0; i < capacity; ++i) {
      ASSERT_EQ(buffer[i], static_cast<char>('a' + (round + i) % 26)) << round << " " << i;
    }
    Free(buffer);
  }
  EXPECT_EQ(arena_.LiveBlocks(), 0u);
  EXPECT_EQ(arena_.LiveBytes(), GumboArena::kChunkSize);
}

// The clock is read on every 1,024th allocation, small or large, from a free list, a chunk or
// the base: past the deadline the 1,024th ends the parse (here outside one: the process).
TEST_F(ArenaTest, TheClockIsReadOnEvery1024thAllocation) {
  Reset({kAmple.bytes, std::chrono::seconds(0)});
  for (int i = 1; i < 1024; ++i) {
    void* block = Allocate(static_cast<size_t>(i % 5 == 0 ? 1000 : i % 300));
    if (i % 3 == 0) Free(block);
  }
  EXPECT_DEATH(Allocate(16), "outside a trapped parse");
  EXPECT_DEATH(Allocate(5000), "outside a trapped parse");
}

// A tree written out with every node's type, tag, attributes, text and parse flags.
std::string Serialise(const GumboNode* root) {
  std::string out;
  std::vector<std::pair<const GumboNode*, int>> open{{root, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    out += std::to_string(depth) + " " + std::to_string(node->type) + " " +
           std::to_string(node->parse_flags) + " " + std::to_string(node->index_within_parent);
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = node->v.element;
      out += " <" + std::to_string(element.tag) + " " +
             std::string(element.original_tag.data, element.original_tag.length);
      for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        out += std::string(" ") + attribute->name + "=" + attribute->value;
      }
      children = &element.children;
    } else if (node->type == GUMBO_NODE_DOCUMENT) {
      out += std::string(" doctype ") + node->v.document.name;
      children = &node->v.document.children;
    } else {
      out += std::string(" text ") + node->v.text.text;
    }
    out += "\n";
    if (children == nullptr) continue;
    for (unsigned int i = children->length; i-- > 0;) {
      open.emplace_back(static_cast<const GumboNode*>(children->data[i]), depth + 1);
    }
  }
  return out;
}

// The real pages on this machine (up to 200 KB each, to keep the test short) parse to the same
// trees through the arena as through malloc.
TEST(ArenaRealPagesTest, TreesEqualThoseParsedWithMalloc) {
  namespace fs = std::filesystem;
  std::error_code error;
  int pages = 0;
  for (fs::recursive_directory_iterator
           it("/usr/share/doc", fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const std::string extension = it->path().extension().string();
    if (!it->is_regular_file(ignored) || (extension != ".html" && extension != ".htm") ||
        it->file_size(ignored) > (200u << 10)) {
      continue;
    }
    std::ifstream file(it->path(), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    GumboOutput* expected =
        gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    GumboArena arena;
    arena.SetBase(kGumboDefaultOptions);
    const GumboOptions options = arena.Wrap(kGumboDefaultOptions);
    arena.Arm(GumboArena::BudgetFor(page.size()));
    GumboOutput* output = nullptr;
    ASSERT_EQ(TrappedParse(options, page.data(), page.size(), &output), ParseFailure::kNone)
        << it->path();
    ASSERT_EQ(Serialise(output->document), Serialise(expected->document)) << it->path();
    gumbo_destroy_output(&kGumboDefaultOptions, expected);
    gumbo_destroy_output(&options, output);
    EXPECT_EQ(arena.LiveBlocks(), 0u) << it->path();
    ++pages;
  }
  if (pages == 0) GTEST_SKIP() << "no HTML under /usr/share/doc";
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
