/*
 * Exercises a read-only stream over memory: reading in chunks, moving the position, refusing
 * changes, and freeing a vector it has taken over. The tests adopt the one reference a new stream
 * comes with, so leaving the scope destroys it. Reading past the end is a success with a count of
 * zero, and the read helper relies on that to stop.
 */
#include "tova/memory_io/memory_io.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_host/fake_allocator.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_ptr.h"

namespace tova {
namespace memory_io {
namespace {

using Stream = ObjectPtr<IIO>;

uint64_t Position(IIO* io) {
  // The odd start value keeps an output that was never written from passing as position 0.
  uint64_t position = 99;
  EXPECT_EQ(io->GetPosition(&position), sOk);
  return position;
}

// The chunk must not exceed the 16-byte buffer. With the default of 3, the nine bytes of "page
// body" take three full reads, and a fourth with count 0 ends the loop.
std::string ReadAll(IIO* io, uint32_t chunk = 3) {
  std::string bytes;
  char buffer[16];
  uint32_t count = 0;
  while (io->Read(buffer, chunk, &count) == sOk && count != 0) bytes.append(buffer, count);
  return bytes;
}

TEST(MemoryIOTest, ReadsAndSeeksByThePositionRules) {
  const std::string text = "page body";
  const Stream io = Stream::Adopt(MakeMemoryIO(text));
  EXPECT_EQ(ReadAll(io.get()), text);
  uint32_t count = 7;
  char byte;
  EXPECT_EQ(io->Read(&byte, 1, &count), sOk);  // at the end
  EXPECT_EQ(count, 0u);

  struct Step {
    uint32_t origin;
    int64_t offset;
    result_code_t result;
    uint64_t position;  // afterwards
  };
  // The rows run in order on one stream, so each starts at the position the previous one left. A
  // refused seek keeps the position: -1 from 0 stays at 0. The last row starts at UINT64_MAX and
  // goes back by 2^63.
  const Step steps[] = {
      {IIO::kSeekBegin, 0, sOk, 0},
      {IIO::kSeekCurrent, -1, eInvalidArgument, 0},
      {IIO::kSeekEnd, 0, sOk, 9},
      {IIO::kSeekEnd, -9, sOk, 0},
      {IIO::kSeekEnd, -10, eInvalidArgument, 0},
      {IIO::kSeekCurrent, 4, sOk, 4},
      {7, 5, sOk, 0},  // another origin puts the position at 0
      {IIO::kSeekBegin, 100, sOk, 100},
      {IIO::kSeekBegin, -1, sOk, UINT64_MAX},
      {IIO::kSeekCurrent, 1, eInvalidArgument, UINT64_MAX},  // would overflow
      {IIO::kSeekCurrent, INT64_MIN, sOk, UINT64_MAX - (uint64_t{1} << 63)},
  };
  for (const Step& s : steps) {
    uint64_t out = 12345;
    EXPECT_EQ(io->Seek(s.origin, s.offset, &out), s.result) << s.origin << " " << s.offset;
    EXPECT_EQ(Position(io.get()), s.position) << s.origin << " " << s.offset;
    // The output is compared after a success alone, while the position is checked after refusals
    // too.
    if (s.result == sOk) {
      EXPECT_EQ(out, s.position);
    }
  }
  EXPECT_EQ(io->Read(&byte, 1, &count), sOk);  // past the end: nothing, no underflow
  EXPECT_EQ(count, 0u);
  // Seek accepts a null output, unlike GetPosition. Offset 5 skips "page ".
  EXPECT_EQ(io->Seek(IIO::kSeekBegin, 5, nullptr), sOk);
  EXPECT_EQ(ReadAll(io.get(), 16), "body");
}

TEST(MemoryIOTest, OtherOperationsAndNullOutputs) {
  const Stream io = Stream::Adopt(MakeMemoryIO(std::string_view("abc")));
  uint64_t size = 0;
  EXPECT_EQ(io->GetSize(&size), sOk);
  EXPECT_EQ(size, 3u);
  uint32_t count = 0;
  EXPECT_EQ(io->Write("x", 1, &count), eNotSupported);
  EXPECT_EQ(io->SetSize(1), eNotSupported);
  EXPECT_EQ(io->Flush(), sOk);
  EXPECT_EQ(io->Read(nullptr, 1, nullptr), eInvalidArgument);
  EXPECT_EQ(io->GetPosition(nullptr), eInvalidArgument);
  EXPECT_EQ(io->GetSize(nullptr), eInvalidArgument);
  // The refused calls above must not have moved the position, so the whole text is still there.
  EXPECT_EQ(ReadAll(io.get()), "abc");

  void* out = nullptr;
  EXPECT_EQ(io->QueryInterface(IIO::IID, &out), sOk);
  static_cast<IIO*>(out)->Release();
  // The pointer starts non-null so that the null written by the failed query can be seen.
  out = io.get();
  EXPECT_EQ(io->QueryInterface(0x1234, &out), eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
}

TEST(MemoryIOTest, AnOwnedVectorIsFreedThroughItsAllocator) {
  fake_host::FakeAllocator allocator;
  const uint32_t before = ModuleObjectCounter::Value();
  {
    // Declared before the stream, the moved-from vector is destroyed after it, and both must be
    // gone before the block count is checked.
    types::vector_t<unsigned char> bytes(&allocator);
    bytes.append({'o', 'w', 'n'});
    const Stream io = Stream::Adopt(MakeMemoryIO(std::move(bytes)));
    EXPECT_EQ(ModuleObjectCounter::Value(), before + 1);
    EXPECT_EQ(ReadAll(io.get()), "own");
    EXPECT_GT(allocator.LiveBlocks(), 0u);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  // A zero block count alone wouldn't show a block freed twice or through the wrong allocator.
  EXPECT_EQ(allocator.BadFrees(), 0u);
  EXPECT_EQ(ModuleObjectCounter::Value(), before);
}

}  // namespace
}  // namespace memory_io
}  // namespace tova
