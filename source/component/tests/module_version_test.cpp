/*
 * Checks how a product version text is taken from a version record: from the "$ProductVersion: ...
 * $" entry in its text block, else from its four numbers joined by dots. Record builds records by
 * hand for ReadProductVersion and for MakeModuleVersion, which also cuts the text at a dash. The
 * last tests read the version of the module itself through GetModuleVersion.
 */
#include "source/component/module_version.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/fake_host/fake_allocator.h"

namespace ostrel {
namespace mardel {
namespace {

// The record only points into text, so the string has to outlive its use; a temporary lasts until
// the end of the full expression that made it.
tova::ModuleVersionRecord Record(std::initializer_list<uint16_t> numbers, const std::string& text) {
  tova::ModuleVersionRecord record{};
  size_t i = 0;
  for (uint16_t number : numbers) record.productVersion[i++] = number;
  record.textBegin = text.data();
  record.textEnd = text.data() + text.size();
  return record;
}

TEST(ReadProductVersionTest, TakesTheKeysValueOrFallsBackToTheNumbers) {
  struct Case {
    std::initializer_list<uint16_t> numbers;
    std::string text;
    std::string expected;
  };
  // In the last case the length 22 is given because a plain literal would stop at the zero byte:
  // 17 for the key with its space, 3 for the value and 2 for the closing " $".
  const Case cases[] = {
      {{1, 2, 3, 4}, "$ProductVersion: 1.2.3-beta $\n", "1.2.3-beta"},
      {{1, 2, 3, 4}, "$FileVersion: 9 $\n$ProductVersion: 7.0 $", "7.0"},
      {{1, 2, 3, 4}, "$ProductVersion:  $", ""},            // the value is empty
      {{1, 2, 3, 4}, "$ProductName: x $\n", "1.2.3.4"},     // no key
      {{1, 2, 3, 4}, "$ProductVersion: 5.6 ", "1.2.3.4"},   // no closing " $"
      {{1, 2, 3, 4}, "$ProductVersion: 5.6$ $", "5.6$"},    // the first " $" closes
      {{1, 2, 3, 4}, "$ProductVersion: ", "1.2.3.4"},       // key alone
      {{1, 2, 3, 4}, "$ProductVersion:", "1.2.3.4"},        // shorter than the key
      {{0, 0, 0, 0}, "$ProductVersion: 5.6 $", "0.0.0.0"},  // numbers 0: text not read
      {{65535, 0, 0, 1}, "", "65535.0.0.1"},
      {{1, 0, 0, 0}, std::string("$ProductVersion: a\0b $", 22), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that a result merely appended, or an empty value not written, would
    // show.
    tova::string8_t out("stale");
    EXPECT_EQ(ReadProductVersion(Record(c.numbers, c.text), out), 0) << c.text;
    EXPECT_EQ(std::string(out.data(), out.size()), c.expected) << c.text;
  }
}

TEST(ReadProductVersionTest, ReadsOnlyTheBlockItIsGiven) {
  // A block of exactly 16 bytes ends right before the key's last byte.
  const std::string text = "$ProductVersion: 1 $";
  tova::ModuleVersionRecord record = Record({4, 3, 2, 1}, text);
  record.textEnd = record.textBegin + 16;
  tova::string8_t out;
  EXPECT_EQ(ReadProductVersion(record, out), 0);
  EXPECT_EQ(out.view(), "4.3.2.1");

  record.textBegin = nullptr;
  record.textEnd = nullptr;
  EXPECT_EQ(ReadProductVersion(record, out), 0);
  EXPECT_EQ(out.view(), "4.3.2.1");
}

TEST(ReadProductVersionTest, NoMemoryGivesTwelve) {
  fake_host::FakeAllocator allocator;
  // Every allocation fails, and the value is too long for the inline buffer, so storing it must
  // fail: the result is 12 and out stays empty.
  allocator.FailAllocsFrom(1);
  {
    tova::string8_t out(&allocator);
    const std::string text = "$ProductVersion: a text longer than the inline buffer $";
    EXPECT_EQ(ReadProductVersion(Record({1, 2, 3, 4}, text), out), 12);
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(ModuleVersionTest, CutsTheProductVersionAtItsFirstDash) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"$ProductVersion: 1.2.3-beta $", "1.2.3"},
      {"$ProductVersion: 1.2.3-beta-2 $", "1.2.3"},
      {"$ProductVersion: -x $", ""},
      {"$ProductVersion: 1.2.3 $", "1.2.3"},
      {"$ProductVersion: 1.2.3", "1.2.3.4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeModuleVersion(Record({1, 2, 3, 4}, c.text)).view(), c.expected) << c.text;
  }
}

TEST(ModuleVersionTest, IsTheExportedProductVersion) {
  EXPECT_EQ(GetModuleVersion().view(), "1.0.0.1");
}

TEST(ModuleVersionTest, ConcurrentFirstCallsAgree) {
  // Sized before any thread starts, because each thread keeps a reference to its own element and
  // growing would move them.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (std::string& text : seen) {
    threads.emplace_back([&text] {
      const tova::string8_t version = GetModuleVersion();
      text.assign(version.data(), version.size());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : seen) EXPECT_EQ(text, "1.0.0.1");
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
