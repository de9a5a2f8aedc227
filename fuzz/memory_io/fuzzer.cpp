// Sequences of Seek (origin, offset) and Read (count) over a small buffer against a model of
// the position rules: nothing is read outside the buffer, the bytes read are the model's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tova/memory_io/memory_io.h"
#include "tova/object/object_ptr.h"

// The first byte sets the buffer size; each further nine bytes make one operation, an op byte and
// a 64-bit value, and a shorter tail is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t bufferSize = data[0] % 32;
  std::string text(bufferSize, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i);
  auto io = tova::ObjectPtr<tova::IIO>::Adopt(tova::memory_io::MakeMemoryIO(text));
  uint64_t model = 0;
  size_t at = 1;
  while (at + 9 <= size) {
    const uint8_t op = data[at];
    int64_t value;
    // Copied because the value may start at an unaligned address.
    std::memcpy(&value, data + at + 1, sizeof(value));
    at += 9;
    if (op % 2 == 0) {
      const uint32_t origin = (op / 2) % 4;
      uint64_t expected = model;
      bool ok = true;
      if (origin == 0) {
        // A negative offset wraps instead of failing: -1 becomes position UINT64_MAX.
        expected = static_cast<uint64_t>(value);
      } else if (origin == 1 || origin == 2) {
        const uint64_t base = origin == 1 ? model : text.size();
        // In 128 bits the sum cannot overflow, so a result below 0 or above UINT64_MAX shows up as
        // a Seek that must fail.
        const __int128 signedSum = static_cast<__int128>(base) + static_cast<__int128>(value);
        ok = signedSum >= 0 && signedSum <= static_cast<__int128>(UINT64_MAX);
        if (ok) expected = static_cast<uint64_t>(signedSum);
      } else {
        // Origin 3 must succeed and land on 0, whatever the value.
        expected = 0;
      }
      uint64_t out = 0;
      const tova::result_code_t result = io->Seek(origin, value, &out);
      if ((result == tova::sOk) != ok) abort();
      if (ok) model = expected;
      if (ok && out != model) abort();
    } else {
      const uint32_t count = static_cast<uint32_t>(value) % 64;
      char target[64];
      // Counts stop at 63, so a Read that leaves 99 in place fails the comparison below.
      uint32_t read = 99;
      if (io->Read(target, count, &read) != tova::sOk) abort();
      // Seek may go past the end, where the subtraction would wrap. With 5 bytes, position 3 and
      // count 10, 2 are expected.
      const uint64_t left = model >= text.size() ? 0 : text.size() - model;
      const uint64_t expected = count < left ? count : left;
      if (read != expected) abort();
      if (read != 0 && std::memcmp(target, text.data() + model, read) != 0) abort();
      model += read;
    }
    uint64_t position = 0;
    // Also proves that a failed Seek left the position alone.
    if (io->GetPosition(&position) != tova::sOk || position != model) abort();
  }
  return 0;
}
