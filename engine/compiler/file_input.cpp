/*
 * Builds whole reads and bounded skips on top of FileInput, whose Read may deliver less than
 * asked. The integer readers go through ReadExactly, so they never return a partly read value.
 */
#include "engine/compiler/file_input.h"

#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

void ReadExactly(FileInput& input, uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t count = input.Read(buffer + done, size - done);
    if (count == 0) throw std::runtime_error("Truncated file");
    // Capped at the remainder, so done cannot pass size and the subtraction cannot wrap.
    done += count < size - done ? count : size - done;
  }
}

void SkipBytes(FileInput& input, uint64_t size) {
  uint64_t position = input.GetPosition();
  uint64_t total = input.GetSize();
  // Compares by subtraction because position + size could overflow. At position 90 of 100, a size
  // of 10 passes and 11 throws.
  if (position > total || size > total - position) {
    MessageBuilder message;
    message.Append("Section size exceeds file size: ");
    message.AppendNumber(size);
    throw std::runtime_error(message.TakeText());
  }
  input.Seek(position + size);
}

uint8_t ReadUInt8(FileInput& input) {
  uint8_t value = 0;
  ReadExactly(input, &value, 1);
  return value;
}

uint16_t ReadUInt16(FileInput& input) {
  uint8_t bytes[2];
  ReadExactly(input, bytes, sizeof(bytes));
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ReadUInt32(FileInput& input) {
  uint8_t bytes[4];
  ReadExactly(input, bytes, sizeof(bytes));
  // Widened before shifting: a byte of 0x80 or more shifted by 24 would not fit a signed int.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace compiler
}  // namespace phishing
