/*
 * Tests the fake allocator, tracer and service locator on their own, so that a failure in a test
 * built on them points at the code under test. Each test drives one fake through its normal use
 * and its configured failures, then reads its counters. The last one uses a whole FakeHost and
 * ends by checking that its references balance.
 */
#include "testing/fake_host/fake_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fake_host {
namespace {

TEST(FakeAllocator, TracksBlocksAndFailsOnRequest) {
  FakeAllocator allocator;
  void* a = allocator.Alloc(10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
  EXPECT_EQ(allocator.LiveBytes(), 10u);
  // Counting starts at this call, so the 10-byte block is left out: b is number 1, the null answer
  // number 2, and c number 3 succeeds again.
  allocator.FailAllocNumber(2);
  void* b = allocator.Alloc(1);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(allocator.Alloc(1), nullptr);
  void* c = allocator.Alloc(1);
  EXPECT_NE(c, nullptr);
  allocator.Free(a);
  allocator.Free(b);
  allocator.Free(c);
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  allocator.Free(c);  // double free
  int local = 0;
  allocator.Free(&local);  // unknown
  // The double free and the unknown pointer are counted, not passed on as real frees.
  EXPECT_EQ(allocator.BadFrees(), 2u);
  // Unlike FailAllocNumber, this fails every allocation from the given number on.
  allocator.FailAllocsFrom(1);
  EXPECT_EQ(allocator.Alloc(1), nullptr);
  EXPECT_EQ(allocator.Alloc(1), nullptr);
}

TEST(FakeTracer, RefusesLevelsAboveMaxAndOtherSuccessCodes) {
  FakeTracer tracer(700);
  char* record = nullptr;
  EXPECT_LT(tracer.AllocRecord(800, &record, 512), 0);
  EXPECT_EQ(record, nullptr);
  // Code 1 is not negative, so a caller that tests only for errors would go on with a null record.
  tracer.SetAllocAnswer(1);
  EXPECT_EQ(tracer.AllocRecord(300, &record, 512), 1);
  EXPECT_EQ(record, nullptr);
  tracer.SetAllocAnswer(0);
  ASSERT_EQ(tracer.AllocRecord(300, &record, 4), 0);
  std::memcpy(record, "abcd", 4);
  EXPECT_EQ(tracer.CommitRecord(record, 4), 0);
  ASSERT_EQ(tracer.Lines().size(), 1u);
  EXPECT_EQ(tracer.Lines()[0].level, 300u);
  EXPECT_EQ(tracer.Lines()[0].text, "abcd");
  // Three requests, the two refused ones included.
  EXPECT_EQ(tracer.AllocCalls(), 3u);
}

TEST(FakeTracer, GrowModes) {
  for (auto mode : {FakeTracer::GrowMode::kInPlace, FakeTracer::GrowMode::kMove}) {
    FakeTracer tracer;
    tracer.SetGrowMode(mode);
    char* record = nullptr;
    ASSERT_EQ(tracer.AllocRecord(300, &record, 2), 0);
    std::memcpy(record, "ab", 2);
    ASSERT_EQ(tracer.AllocRecord(1000, &record, 4), 0);
    // Writes only the second half; "abcd" comes out only if the enlargement kept the first two
    // bytes.
    std::memcpy(record + 2, "cd", 2);
    ASSERT_EQ(tracer.CommitRecord(record, 4), 0);
    EXPECT_EQ(tracer.Texts().at(0), "abcd");
    EXPECT_EQ(tracer.GrowSizes(), std::vector<size_t>{4});
  }
  FakeTracer tracer;
  tracer.SetGrowMode(FakeTracer::GrowMode::kRefuse);
  char* record = nullptr;
  ASSERT_EQ(tracer.AllocRecord(300, &record, 2), 0);
  char* before = record;
  EXPECT_LT(tracer.AllocRecord(1000, &record, 4), 0);
  EXPECT_EQ(record, before);
  EXPECT_EQ(tracer.OutstandingRecords(), 1u);
  // The refused enlargement left the size at 2, so length 3 is too long. The record stays open and
  // the commit with length 2 succeeds.
  EXPECT_EQ(tracer.CommitRecord(record, 3), static_cast<tova::result_code_t>(0x80000046));
  EXPECT_EQ(tracer.BadCommits(), 1u);
  EXPECT_EQ(tracer.CommitRecord(record, 2), 0);
}

TEST(FakeTracer, LevelSourceIsOptionalAndLive) {
  FakeTracer tracer(900);
  // Starts non-null to show that a failed query resets it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(tracer.QueryInterface(tova::trace::ITraceLevelSource::IID, &out),
            kInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  tracer.OfferLevelSource(true);
  ASSERT_EQ(tracer.QueryInterface(tova::trace::ITraceLevelSource::IID, &out), 0);
  auto* source = static_cast<tova::trace::ITraceLevelSource*>(out);
  const uint32_t* level = source->GetMaxLevel();
  EXPECT_EQ(*level, 900u);
  // The pointer fetched earlier must show the new maximum without another call.
  tracer.SetMaxLevel(500);
  EXPECT_EQ(*level, 500u);
  source->Release();
  EXPECT_EQ(tracer.RefCount(), 0);
}

TEST(FakeLocator, RegistryFailuresAndLog) {
  FakeHost host;
  void* out = nullptr;
  ASSERT_EQ(host.locator.GetInterface(tova::IAllocator::IID, 0, &out), 0);
  EXPECT_EQ(out, static_cast<tova::IAllocator*>(&host.allocator));
  // A successful lookup adds a reference, which Balanced() would find missing its release.
  static_cast<tova::IAllocator*>(out)->Release();
  EXPECT_EQ(host.locator.GetInterface(0x1234, 0, &out), kNotFound);
  EXPECT_EQ(out, nullptr);
  host.locator.FailWith(tova::ITracer::IID, static_cast<tova::result_code_t>(0x80000043));
  EXPECT_EQ(host.locator.GetInterface(tova::ITracer::IID, 0, &out),
            static_cast<tova::result_code_t>(0x80000043));
  // The interface is registered, but not under service key 7.
  EXPECT_EQ(host.locator.GetInterface(tova::IAllocator::IID, 7, &out), kNotFound);
  auto log = host.locator.LookupLog();
  // Failed lookups are logged too: allocator, 0x1234, tracer, and allocator with key 7.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].serviceKey, 7u);
  EXPECT_EQ(host.locator.LookupCount(tova::IAllocator::IID), 2u);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace fake_host
