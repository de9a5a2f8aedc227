/*
 * Drives an IoAdaptor over an in-memory FakeStream to pin down how it reads, moves and reports
 * errors. One test reads the same eight letters under several read limits and moves about between
 * reads; the other makes one stream call fail at a time and compares the exception text. The
 * adaptor holds a counted reference to a stream on the test's stack, so it has to be destroyed
 * before the stream.
 */
#include "source/component/io_adaptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "testing/fake_host/fake_stream.h"

namespace ostrel {
namespace mardel {
namespace {

using fake_host::FakeStream;
using phishing::compiler::FileEndedException;

// Adopt takes over a reference without adding one, so the AddRef before it supplies the one the
// adaptor gives back when destroyed.
IoAdaptor Over(FakeStream& stream) {
  stream.AddRef();
  return IoAdaptor(tova::ObjectPtr<tova::IIO>::Adopt(stream.AsPrimary()));
}

std::string ReadAll(IoAdaptor& input, size_t size) {
  std::string bytes(size, '\0');
  EXPECT_EQ(input.Read(reinterpret_cast<uint8_t*>(bytes.data()), size), size);
  return bytes;
}

TEST(IoAdaptorTest, ReadsFillTheBufferUpToTheEnd) {
  for (uint32_t limit : {0u, 1u, 3u}) {
    SCOPED_TRACE(limit);
    FakeStream stream(std::string_view("abcdefgh"));
    stream.SetReadLimit(limit);
    {
      IoAdaptor input = Over(stream);
      EXPECT_EQ(input.GetSize(), 8u);
      EXPECT_EQ(ReadAll(input, 5), "abcde");
      EXPECT_EQ(input.GetPosition(), 5u);
      // A read that passes the end gives what is left.
      uint8_t rest[8] = {};
      EXPECT_EQ(input.Read(rest, sizeof(rest)), 3u);
      EXPECT_EQ(std::string(rest, rest + 3), "fgh");
      // The position is 8 of 8 here, yet a size of 0 or a null buffer gives 0; the end is reported
      // only when bytes are really wanted.
      EXPECT_EQ(input.Read(rest, 0), 0u);
      EXPECT_EQ(input.Read(nullptr, 4), 0u);
      EXPECT_THROW(input.Read(rest, 1), FileEndedException);
      input.Reset();
      EXPECT_EQ(ReadAll(input, 2), "ab");
      input.Seek(6);
      EXPECT_EQ(ReadAll(input, 2), "gh");
      // Seeking past the end is accepted, and the next read throws.
      input.Seek(100);
      EXPECT_THROW(input.Read(rest, 1), FileEndedException);
    }
    EXPECT_EQ(stream.RefCount(), 0);
  }
}

TEST(IoAdaptorTest, EachFailingStreamCallHasItsText) {
  struct Case {
    FakeStream::Op op;
    std::function<void(IoAdaptor&)> call;
    const char* text;
  };
  uint8_t buffer[4];
  // Read asks the stream for its size too, so a failing size call surfaces through it with the
  // size text; Reset fails on a seek but has a text of its own.
  const Case cases[] = {
      {FakeStream::Op::kSeek, [](IoAdaptor& input) { input.Seek(1); },
       "IoAdapter: could not seek!"},
      {FakeStream::Op::kGetPosition, [](IoAdaptor& input) { input.GetPosition(); },
       "IoAdapter: could not get position!"},
      {FakeStream::Op::kGetSize, [](IoAdaptor& input) { input.GetSize(); },
       "IoAdapter: could not get size!"},
      {FakeStream::Op::kRead, [&](IoAdaptor& input) { input.Read(buffer, 4); },
       "IoAdapter: could not read!"},
      {FakeStream::Op::kGetSize, [&](IoAdaptor& input) { input.Read(buffer, 4); },
       "IoAdapter: could not get size!"},
      {FakeStream::Op::kSeek, [](IoAdaptor& input) { input.Reset(); },
       "IoAdapter: could not reset!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeStream stream(std::string_view("abcdefgh"));
    stream.FailWith(c.op, static_cast<tova::result_code_t>(0x80000040));
    IoAdaptor input = Over(stream);
    try {
      c.call(input);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
  }

  // A stream that delivers nothing before its end is failing, not ended.
  FakeStream stream(std::string_view("abcdefgh"));
  stream.SetZeroReads(true);
  IoAdaptor input = Over(stream);
  try {
    input.Read(buffer, 4);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "IoAdapter: could not read!");
  }
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
