/*
 * Tests the in-memory stream both as a working stream and as a faulty one. Most tests start from
 * the ten digits of kText, set a failure, read limit or position, make calls, and compare the
 * results with Bytes(), Position() and Calls(). Out-parameters start with marker values such as 77
 * or 99, so a test can tell a written value from an untouched one.
 */
#include "testing/fake_host/fake_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "tova/rtl/result_codes.h"

namespace fake_host {
namespace {

using Op = FakeStream::Op;

constexpr char kText[] = "0123456789";

// Reads until a call gives 0 bytes and records each count, the final 0 included. The chunk must
// not exceed the 16-byte buffer. The guard ends the loop after 100 reads if the stream never
// reports its end.
std::string ReadAll(FakeStream& stream, uint32_t chunk, std::vector<uint32_t>* counts) {
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    char buffer[16] = {};
    uint32_t count = 99;
    EXPECT_EQ(stream.Read(buffer, chunk, &count), tova::sOk);
    counts->push_back(count);
    if (count == 0) break;
    out.append(buffer, count);
  }
  return out;
}

TEST(FakeStreamTest, EveryOperationFailsFromTheChosenCallWithTheChosenCode) {
  struct Case {
    // Gives all operations one signature. Read and Write have a 32-bit count, so their lambdas
    // start it at 77 and copy it out, which carries an untouched marker through to the check.
    Op op;
    std::function<tova::result_code_t(FakeStream&, uint64_t* out)> call;
  };
  const Case cases[] = {
      {Op::kRead,
       [](FakeStream& s, uint64_t* out) {
         uint32_t count = 77;
         char buffer[4];
         const tova::result_code_t r = s.Read(buffer, 4, &count);
         *out = count;
         return r;
       }},
      {Op::kWrite,
       [](FakeStream& s, uint64_t* out) {
         uint32_t count = 77;
         const tova::result_code_t r = s.Write("ab", 2, &count);
         *out = count;
         return r;
       }},
      {Op::kSeek, [](FakeStream& s, uint64_t* out) { return s.Seek(0, 3, out); }},
      {Op::kGetPosition, [](FakeStream& s, uint64_t* out) { return s.GetPosition(out); }},
      {Op::kGetSize, [](FakeStream& s, uint64_t* out) { return s.GetSize(out); }},
      {Op::kSetSize, [](FakeStream& s, uint64_t*) { return s.SetSize(4); }},
      {Op::kFlush, [](FakeStream& s, uint64_t*) { return s.Flush(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    FakeStream stream{std::string_view(kText)};
    // Failing from call 2 lets the first call show that the operation works.
    stream.FailWith(c.op, tova::eMediaError, 2);
    uint64_t out = 77;
    EXPECT_EQ(c.call(stream, &out), tova::sOk);
    // Taken after the successful call, which may itself have changed the bytes or the position.
    const std::vector<uint8_t> bytes = stream.Bytes();
    const uint64_t position = stream.Position();
    out = 77;
    EXPECT_EQ(c.call(stream, &out), tova::eMediaError);
    EXPECT_EQ(c.call(stream, &out), tova::eMediaError);
    // A failed call changes nothing and writes no out-parameter.
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(stream.Bytes(), bytes);
    EXPECT_EQ(stream.Position(), position);
    // One success and two failures; failed calls count as well.
    EXPECT_EQ(stream.Calls(c.op), 3u);
    stream.ClearFailure(c.op);
    EXPECT_EQ(c.call(stream, &out), tova::sOk);
  }
}

TEST(FakeStreamTest, ShortReadsGiveAtMostTheLimitAndLoseNothing) {
  struct Case {
    uint32_t limit;
    uint32_t chunk;
    std::vector<uint32_t> counts;
  };
  // With limit 3 and chunk 8 the ten bytes arrive as 3, 3, 3, 1 and then 0. Limit 0 means no
  // limit, so the chunk of 4 decides: 4, 4, 2, 0. A limit of 16 is never reached.
  const Case cases[] = {
      {3, 8, {3, 3, 3, 1, 0}},
      {1, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {0, 4, {4, 4, 2, 0}},
      {16, 16, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    FakeStream stream{std::string_view(kText)};
    stream.SetReadLimit(c.limit);
    std::vector<uint32_t> counts;
    EXPECT_EQ(ReadAll(stream, c.chunk, &counts), kText);
    EXPECT_EQ(counts, c.counts);
  }
}

TEST(FakeStreamTest, ZeroReadsSucceedWithoutMoving) {
  FakeStream stream{std::string_view(kText)};
  stream.SetZeroReads(true);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  uint32_t count = 99;
  EXPECT_EQ(stream.Read(buffer, 4, &count), tova::sOk);
  EXPECT_EQ(count, 0u);
  // The buffer stays untouched too, not just the count at 0.
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(stream.Position(), 0u);
  stream.SetZeroReads(false);
  EXPECT_EQ(stream.Read(buffer, 4, &count), tova::sOk);
  EXPECT_EQ(count, 4u);
  // Reading starts at the first byte, so the zero read skipped nothing.
  EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST(FakeStreamTest, SeekTargetsAndBounds) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    uint64_t start;
    uint32_t origin;
    int64_t offset;
    tova::result_code_t result;
    uint64_t position;  // after the call
  };
  // The stream holds 10 bytes and starts at 5. From there -6 would land at -1 and is refused,
  // while -1 from the end gives 9 and +20 gives 30, past the end but allowed. kMin has no positive
  // counterpart in int64_t, so it catches a plain negation. Origin 3 is unknown. A refused seek
  // leaves the position at 5.
  const Case cases[] = {
      {5, tova::IIO::kSeekBegin, 2, tova::sOk, 2},
      {5, tova::IIO::kSeekCurrent, -5, tova::sOk, 0},
      {5, tova::IIO::kSeekCurrent, -6, tova::eInvalidArgument, 5},
      {5, tova::IIO::kSeekEnd, -1, tova::sOk, 9},
      {5, tova::IIO::kSeekEnd, 20, tova::sOk, 30},
      {5, tova::IIO::kSeekEnd, kMin, tova::eInvalidArgument, 5},
      {5, tova::IIO::kSeekBegin, kMax, tova::sOk, static_cast<uint64_t>(kMax)},
      {5, 3, 0, tova::eInvalidArgument, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin << " " << c.offset);
    FakeStream stream{std::string_view(kText)};
    // Seek accepts a null position pointer, unlike GetPosition.
    ASSERT_EQ(stream.Seek(tova::IIO::kSeekBegin, static_cast<int64_t>(c.start), nullptr),
              tova::sOk);
    uint64_t position = 77;
    EXPECT_EQ(stream.Seek(c.origin, c.offset, &position), c.result);
    EXPECT_EQ(stream.Position(), c.position);
    if (c.result == tova::sOk) {
      EXPECT_EQ(position, c.position);
    }
  }
  // Far past the end: reads give nothing, writes refuse instead of growing without bound.
  FakeStream stream{std::string_view(kText)};
  ASSERT_EQ(stream.Seek(tova::IIO::kSeekBegin, kMax, nullptr), tova::sOk);
  // Twice kMax is 2^64 - 2, so moving 2 further would wrap a uint64_t to 0 and must give
  // eOutOfRange.
  ASSERT_EQ(stream.Seek(tova::IIO::kSeekCurrent, kMax, nullptr), tova::sOk);
  EXPECT_EQ(stream.Seek(tova::IIO::kSeekCurrent, 2, nullptr), tova::eOutOfRange);
  char buffer[4];
  uint32_t count = 99;
  EXPECT_EQ(stream.Read(buffer, 4, &count), tova::sOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream.Write("ab", 2, &count), tova::eOutOfSpace);
  EXPECT_EQ(stream.Bytes().size(), 10u);
}

TEST(FakeStreamTest, WriteAndSetSizeShapeTheBuffer) {
  FakeStream stream{std::string_view("abc")};
  uint32_t count = 0;
  // Three bytes plus 2 puts the position at 5, so the write fills bytes 3 and 4 with zeros and
  // ends at 7.
  ASSERT_EQ(stream.Seek(tova::IIO::kSeekEnd, 2, nullptr), tova::sOk);
  EXPECT_EQ(stream.Write("xy", 2, &count), tova::sOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'x', 'y'}));
  EXPECT_EQ(stream.SetSize(2), tova::sOk);
  uint64_t value = 0;
  EXPECT_EQ(stream.GetSize(&value), tova::sOk);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(stream.GetPosition(&value), tova::sOk);
  // Still 7 although the buffer now has 2 bytes: SetSize does not move the position.
  EXPECT_EQ(value, 7u);
  // 2^40 bytes is above the 1 GiB bound, so the call is refused before such a buffer is requested.
  EXPECT_EQ(stream.SetSize(uint64_t{1} << 40), tova::eOutOfSpace);
}

TEST(FakeStreamTest, NullOutParametersAreInvalidArguments) {
  FakeStream stream{std::string_view(kText)};
  char buffer[4];
  uint32_t count = 0;
  EXPECT_EQ(stream.Read(buffer, 4, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(stream.Read(nullptr, 4, &count), tova::eInvalidArgument);
  EXPECT_EQ(stream.Write("a", 1, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(stream.Write(nullptr, 1, &count), tova::eInvalidArgument);
  EXPECT_EQ(stream.GetPosition(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(stream.GetSize(nullptr), tova::eInvalidArgument);
  // The refused reads and writes moved nothing.
  EXPECT_EQ(stream.Position(), 0u);
  // A null buffer is accepted when no bytes are asked for.
  EXPECT_EQ(stream.Read(nullptr, 0, &count), tova::sOk);
  EXPECT_EQ(count, 0u);
}

TEST(FakeStreamTest, AnswersItsInterfaceAndBalancesReferences) {
  FakeStream stream;
  void* out = &stream;
  EXPECT_EQ(stream.QueryInterface(tova::IIO::IID, &out), tova::sOk);
  EXPECT_EQ(out, static_cast<tova::IIO*>(&stream));
  // The count starts at 0 for a stream on the stack, so one successful query makes it 1.
  EXPECT_EQ(stream.RefCount(), 1);
  static_cast<tova::IIO*>(out)->Release();
  EXPECT_EQ(stream.QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  // The failed query took no reference, and the Release above returned the first one.
  EXPECT_EQ(stream.RefCount(), 0);
}

}  // namespace
}  // namespace fake_host
