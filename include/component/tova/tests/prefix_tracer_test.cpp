/*
 * Drives the tracer that puts a fixed prefix in front of records and passes them to a host tracer,
 * here a fake that keeps the lines, growth sizes and reference counts it saw. A record starts with
 * AllocRecord on a null pointer, may grow through AllocRecord on the pointer already held, and
 * ends with CommitRecord. The tests compare the writer's view of that path with what the host
 * received. Tests that call Make share the fixture's host, which TearDown checks for balance,
 * while tests that loop over configurations build a local host that hides it.
 */
#include "tova/trace/prefix_tracer.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace {

constexpr char kPrefix[] = "mardel: ";
// sizeof counts the terminating NUL, so one is taken off: "mardel: " gives 9 - 1 = 8 bytes.
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

// Takes the tracer as an argument because its caller builds one per table row instead of using the
// fixture's. It writes 16 bytes, so the record must have been asked for with at least that size.
void FillAndCommitOn(tova::ITracer* tracer, char* record) {
  std::memset(record, 'x', 16);
  EXPECT_EQ(tracer->CommitRecord(record, 16), tova::sOk);
}

class PrefixTracerTest : public ::testing::Test {
 protected:
  // Call it at most once per test, since a second call would overwrite the pointer without
  // releasing the first object. A failed ASSERT here returns only from this helper, not from the
  // test that called it.
  void Make(const char* prefix = kPrefix) {
    m_prefixTracer = tova::trace::MakePrefixTracer(host.AsPrimary(), tova::string8_t(prefix));
    ASSERT_NE(m_prefixTracer, nullptr);
  }
  // The release comes first because the prefix tracer holds a reference on the host, which would
  // otherwise still be counted below. A result of 0 also proves that the test gave back each
  // reference it took itself. Tests that never call Make skip the release and find an untouched
  // host.
  void TearDown() override {
    if (m_prefixTracer != nullptr) {
      EXPECT_EQ(m_prefixTracer->Release(), 0u);
    }
    EXPECT_EQ(host.RefCount(), 0);
    EXPECT_EQ(host.OutstandingRecords(), 0u);
    EXPECT_EQ(host.BadCommits(), 0u);
  }
  tova::ITracer* tracer() { return m_prefixTracer; }

  // Fills the writer's `size` bytes (so a host buffer without room for the prefix shows up
  // under the sanitizer) and commits `text`.
  void FillAndCommit(char* record, size_t size, const std::string& text) {
    std::memset(record, 'x', size);
    // The text must not be longer than `size`. When it is shorter, the remaining 'x' bytes stay
    // uncommitted and must not appear in the host's line.
    std::memcpy(record, text.data(), text.size());
    EXPECT_EQ(tracer()->CommitRecord(record, text.size()), tova::sOk);
  }

  fake_host::FakeTracer host;

 private:
  tova::ITracer* m_prefixTracer = nullptr;
};

TEST_F(PrefixTracerTest, LevelIsCheckedAgainstTheLiveMaximumBeforeAskingTheHost) {
  struct Case {
    bool levelSource;
    uint32_t hostMax;
    uint32_t level;
    bool asked;
  };
  // The limit is inclusive: with a maximum of 700, level 700 reaches the host and 800 does not. A
  // maximum of 0 refuses even level 1.
  const Case cases[] = {
      {false, 1000, 1000, true}, {false, 1000, 1001, false}, {false, 1000, 300, true},
      {true, 700, 800, false},   {true, 700, 700, true},     {true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.levelSource << " " << c.hostMax << " " << c.level);
    // A fresh host per row lets AllocCalls start from zero, so the expected count is exactly 1 or
    // 0.
    fake_host::FakeTracer host(c.hostMax);
    host.OfferLevelSource(c.levelSource);
    tova::ITracer* tracer =
        tova::trace::MakePrefixTracer(host.AsPrimary(), tova::string8_t(kPrefix));
    char* record = nullptr;
    tova::result_code_t result = tracer->AllocRecord(c.level, &record, 16);
    EXPECT_EQ(host.AllocCalls(), c.asked ? 1u : 0u);
    if (c.asked) {
      ASSERT_EQ(result, tova::sOk);
      FillAndCommitOn(tracer, record);
    } else {
      EXPECT_EQ(result, tova::eNotMatched);
      EXPECT_EQ(record, nullptr);
    }
    // Released before the count is read, because the prefix tracer's own reference would otherwise
    // keep it at 1.
    tracer->Release();
    EXPECT_EQ(host.RefCount(), 0);
  }
}

TEST_F(PrefixTracerTest, LevelChangeOfTheHostTakesEffectOnTheNextRecord) {
  host.OfferLevelSource(true);
  host.SetMaxLevel(700);
  Make();
  char* record = nullptr;
  EXPECT_EQ(tracer()->AllocRecord(800, &record, 16), tova::eNotMatched);
  // The maximum is raised after the prefix tracer was built, so a value copied during construction
  // would still refuse level 800 below.
  host.SetMaxLevel(900);
  ASSERT_EQ(tracer()->AllocRecord(800, &record, 16), tova::sOk);
  FillAndCommit(record, 16, "now");
  ASSERT_EQ(host.Lines().size(), 1u);
  EXPECT_EQ(host.Lines()[0].level, 800u);
  EXPECT_EQ(host.Lines()[0].text, "mardel: now");
}

TEST_F(PrefixTracerTest, HostReceivesPrefixAndTextInTheBufferItHandedOut) {
  // The prefix lengths are 8, 0 and 40 characters, so the offset between the host's buffer and the
  // writer's pointer differs in each round.
  for (const char* prefix : {"mardel: ", "", "a prefix longer than the inline buffer: "}) {
    SCOPED_TRACE(prefix);
    fake_host::FakeTracer host;
    tova::ITracer* tracer =
        tova::trace::MakePrefixTracer(host.AsPrimary(), tova::string8_t(prefix));
    char* record = nullptr;
    ASSERT_EQ(tracer->AllocRecord(500, &record, 12), tova::sOk);
    std::memset(record, 'x', 12);  // the whole size asked is the writer's
    // Exactly 12 characters are copied, without the literal's NUL; the length reaches the host
    // only through CommitRecord.
    std::memcpy(record, "hello world!", 12);
    EXPECT_EQ(tracer->CommitRecord(record, 12), tova::sOk);
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, std::string(prefix) + "hello world!");
    EXPECT_EQ(host.BadCommits(), 0u);
    tracer->Release();
  }
}

TEST_F(PrefixTracerTest, GrowingKeepsThePrefixInFront) {
  // The writer's pointer must end up just behind the prefix whether the host moves the buffer or
  // keeps it where it is.
  for (auto mode :
       {fake_host::FakeTracer::GrowMode::kMove, fake_host::FakeTracer::GrowMode::kInPlace}) {
    fake_host::FakeTracer host;
    host.SetGrowMode(mode);
    tova::ITracer* tracer =
        tova::trace::MakePrefixTracer(host.AsPrimary(), tova::string8_t(kPrefix));
    char* record = nullptr;
    ASSERT_EQ(tracer->AllocRecord(700, &record, 4), tova::sOk);
    std::memcpy(record, "abcd", 4);
    // The non-null record makes this an enlargement of the same record instead of a new one, and
    // the pointer may change.
    ASSERT_EQ(tracer->AllocRecord(1000, &record, 64), tova::sOk);
    // Only bytes 4 to 63 are written here, so "abcd" in the final line proves that the old content
    // survived the growth.
    std::memset(record + 4, 'y', 60);
    // The host is asked for the new total including the prefix, 64 + 8 = 72 bytes, not for the
    // difference.
    EXPECT_EQ(host.GrowSizes(), std::vector<size_t>({64 + kPrefixLength}));
    EXPECT_EQ(tracer->CommitRecord(record, 64), tova::sOk);
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, "mardel: abcd" + std::string(60, 'y'));
    EXPECT_EQ(host.BadCommits(), 0u);
    tracer->Release();
  }
}

TEST_F(PrefixTracerTest, HostAnswersArePassedOnUnchanged) {
  Make();
  // A refused enlargement leaves the writer's record in hand.
  host.SetGrowMode(fake_host::FakeTracer::GrowMode::kRefuse);
  char* record = nullptr;
  ASSERT_EQ(tracer()->AllocRecord(700, &record, 8), tova::sOk);
  // Kept for comparison: after a refusal the slot must still hold the old pointer, which is then
  // filled and committed as usual.
  char* before = record;
  EXPECT_EQ(tracer()->AllocRecord(1000, &record, 100), tova::eOutOfMemory);
  EXPECT_EQ(record, before);
  FillAndCommit(record, 8, "kept");
  EXPECT_EQ(host.Lines().back().text, "mardel: kept");
  // A success code other than 0 without a buffer.
  host.SetAllocAnswer(tova::sFalse);
  // Cleared because a leftover pointer would turn the next call into an enlargement.
  record = nullptr;
  // sFalse counts as success, so testing the code alone is not enough: adding the prefix length to
  // the null buffer would give the writer a bogus non-null pointer.
  EXPECT_EQ(tracer()->AllocRecord(700, &record, 8), tova::sFalse);
  EXPECT_EQ(record, nullptr);
  // No record slot at all: the host decides.
  EXPECT_EQ(tracer()->AllocRecord(700, nullptr, 8), tova::eInvalidArgument);
}

TEST_F(PrefixTracerTest, SizesThatCannotTakeThePrefixAreRefusedAndZeroStaysZero) {
  Make();
  char* record = nullptr;
  // Adding the 8 prefix bytes would wrap around: SIZE_MAX - 2 + 8 becomes 5, and the host would
  // hand out a tiny buffer. The size is therefore checked before the host is asked.
  EXPECT_EQ(tracer()->AllocRecord(700, &record, SIZE_MAX - 2), tova::eInvalidSize);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(host.AllocCalls(), 0u);
  ASSERT_EQ(tracer()->AllocRecord(700, &record, 8), tova::sOk);
  char* before = record;
  // The same overflow while growing, where SIZE_MAX + 8 would become 7. The writer keeps its
  // record.
  EXPECT_EQ(tracer()->AllocRecord(1000, &record, SIZE_MAX), tova::eInvalidSize);
  EXPECT_EQ(record, before);
  EXPECT_EQ(host.GrowCalls(), 0u);
  // Zero is forwarded as 0, not as 0 + 8.
  EXPECT_EQ(tracer()->AllocRecord(1000, &record, 0), tova::sOk);
  EXPECT_EQ(host.GrowSizes(), std::vector<size_t>({0}));
  // The host's zero-byte buffer has no room for the prefix: it is committed without it.
  EXPECT_EQ(tracer()->CommitRecord(record, 0), tova::sOk);
  EXPECT_EQ(host.Lines().back().text, "");
  EXPECT_EQ(tracer()->CommitRecord(nullptr, 0), tova::eInvalidArgument);
}

TEST_F(PrefixTracerTest, RecordsWithoutRoomForThePrefixAreCommittedWithoutIt) {
  Make();
  // Asked for with size 0: the writer gets the host's own buffer.
  char* record = nullptr;
  ASSERT_EQ(tracer()->AllocRecord(500, &record, 0), tova::sOk);
  EXPECT_EQ(tracer()->CommitRecord(record, 0), tova::sOk);
  // Grown to 0 and back: the prefix is written again once there is room.
  for (auto mode :
       {fake_host::FakeTracer::GrowMode::kMove, fake_host::FakeTracer::GrowMode::kInPlace}) {
    host.SetGrowMode(mode);
    record = nullptr;
    ASSERT_EQ(tracer()->AllocRecord(500, &record, 8), tova::sOk);
    ASSERT_EQ(tracer()->AllocRecord(1000, &record, 0), tova::sOk);
    // The repeated call starts from a record that already has no prefix, so the tracer must not
    // assume that 8 prefix bytes lie before the writer's pointer.
    ASSERT_EQ(tracer()->AllocRecord(1000, &record, 0), tova::sOk);
    ASSERT_EQ(tracer()->AllocRecord(1000, &record, 5), tova::sOk);
    FillAndCommit(record, 5, "again");
  }
  // A refused enlargement keeps a bare record bare.
  record = nullptr;
  ASSERT_EQ(tracer()->AllocRecord(500, &record, 0), tova::sOk);
  host.SetGrowMode(fake_host::FakeTracer::GrowMode::kRefuse);
  char* before = record;
  EXPECT_EQ(tracer()->AllocRecord(1000, &record, 16), tova::eOutOfMemory);
  EXPECT_EQ(record, before);
  EXPECT_EQ(tracer()->CommitRecord(record, 0), tova::sOk);
  // One line per commit, in order: the zero-size record, one regrown record for each growth mode,
  // and the record whose enlargement was refused.
  EXPECT_EQ(host.Texts(), (std::vector<std::string>{"", "mardel: again", "mardel: again", ""}));
}

TEST_F(PrefixTracerTest, FrameworkWritersGoThroughUnaware) {
  Make();
  const std::string text(1500, 'z');  // beyond the first 512 bytes: the record grows
  // BeginTraceRecord gets the buffer, the stream writes and enlarges it, and CommitTraceRecord
  // hands it over. None of these calls mentions the prefix.
  tova::trace::TraceRecord record;
  ASSERT_NE(tova::trace::BeginTraceRecord(record, tracer(), tova::trace::kLevelDetail), nullptr);
  tova::trace::TraceStream stream;
  tova::trace::InitTraceStream(stream, record);
  tova::trace::WriteTraceString(stream, text.c_str());
  tova::trace::CommitTraceRecord(stream);
  ASSERT_EQ(host.Lines().size(), 1u);
  EXPECT_EQ(host.Lines()[0].text, kPrefix + text);
  // Only a lower bound, because the number of growth steps is up to the stream.
  EXPECT_GE(host.GrowCalls(), 1u);
}

TEST_F(PrefixTracerTest, AnswersItsInterfacesAndHoldsOneTracerReference) {
  // The counter covers the whole module, so the test compares it with its earlier value instead of
  // with a fixed number.
  const uint32_t before = tova::ModuleObjectCounter::Value();
  Make();
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before + 1);
  EXPECT_EQ(host.RefCount(), 1);
  void* asTracer = nullptr;
  void* asPrimary = nullptr;
  void* asPrefix = nullptr;
  // Starts out non-null so that the null check after the failed query proves the slot was cleared.
  void* unknown = &unknown;
  ASSERT_EQ(tracer()->QueryInterface(tova::ITracer::IID, &asTracer), tova::sOk);
  ASSERT_EQ(tracer()->QueryInterface(0, &asPrimary), tova::sOk);
  ASSERT_EQ(tracer()->QueryInterface(tova::trace::IPrefixTracer::IID, &asPrefix), tova::sOk);
  EXPECT_EQ(tracer()->QueryInterface(tova::trace::ITraceLevelSource::IID, &unknown),
            tova::eInterfaceNotSupported);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(asTracer, static_cast<void*>(tracer()));
  EXPECT_EQ(asPrimary, static_cast<void*>(tracer()));
  auto* prefixTracer = static_cast<tova::trace::IPrefixTracer*>(asPrefix);
  EXPECT_EQ(prefixTracer->GetPrefix()->view(), kPrefix);
  EXPECT_EQ(prefixTracer->GetTracer(), host.AsPrimary());
  // Still 1: neither the queries nor GetTracer took another reference on the host.
  EXPECT_EQ(host.RefCount(), 1);
  // Three successful queries on top of the reference from Make make 4, so the releases return 3, 2
  // and 1. The failed query added nothing, and TearDown gives back the last one.
  EXPECT_EQ(prefixTracer->Release(), 3u);
  EXPECT_EQ(static_cast<tova::ITracer*>(asPrimary)->Release(), 2u);
  EXPECT_EQ(static_cast<tova::ITracer*>(asTracer)->Release(), 1u);
}

TEST(PrefixTracerMakeTest, NoTracerGivesNoPrefixTracer) {
  const uint32_t before = tova::ModuleObjectCounter::Value();
  EXPECT_EQ(tova::trace::MakePrefixTracer(nullptr, tova::string8_t(kPrefix)), nullptr);
  // An unchanged count shows that no object is left behind when creation is refused.
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
}

TEST(PrefixTracerMakeTest, MaxLevelIsTheLevelSourcesOrTheDefault) {
  EXPECT_EQ(*tova::trace::FindMaxLevel(nullptr), tova::trace::kDefaultMaxTraceLevel);
  fake_host::FakeTracer host(700);
  // The host's own maximum of 700 must not matter while it offers no level source.
  host.OfferLevelSource(false);
  EXPECT_EQ(*tova::trace::FindMaxLevel(host.AsPrimary()), tova::trace::kDefaultMaxTraceLevel);
  host.OfferLevelSource(true);
  const uint32_t* live = tova::trace::FindMaxLevel(host.AsPrimary());
  host.SetMaxLevel(800);
  EXPECT_EQ(*live, 800u) << "the host's live maximum, not a copy";
  // The returned pointer comes without a reference on the host, so the caller has to keep the host
  // alive while reading through it.
  EXPECT_EQ(host.RefCount(), 0);
}

}  // namespace
