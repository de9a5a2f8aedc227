// phishing::compiler::FileInput: the database reader's only view of a file, and the
// read-exactly and bounded-skip helpers every reader goes through. One input belongs to one
// load on one thread.
#ifndef ENGINE_COMPILER_FILE_INPUT_H_
#define ENGINE_COMPILER_FILE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <exception>

namespace phishing {
namespace compiler {

// The end of an input's data. Carries nothing; its text is the standard library's default.
class FileEndedException : public std::exception {};

class FileInput {
 public:
  virtual ~FileInput() = default;
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t GetPosition() = 0;
  virtual uint64_t GetSize() = 0;
  // Reads up to `size` bytes; throws FileEndedException when the position is already at or
  // beyond the end. A null buffer or a size of 0 reads nothing and never throws.
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  virtual void Reset() = 0;
};

// Reads exactly `size` bytes: loops over short reads; FileEndedException at the end of the data,
// std::runtime_error "Truncated file" when a read delivers nothing before the end.
void ReadExactly(FileInput& input, uint8_t* buffer, size_t size);

// Moves `size` bytes forward; std::runtime_error "Section size exceeds file size: <size>" when
// that passes the end of the data.
void SkipBytes(FileInput& input, uint64_t size);

// Little-endian fixed-size reads through ReadExactly.
uint8_t ReadUInt8(FileInput& input);
uint16_t ReadUInt16(FileInput& input);
uint32_t ReadUInt32(FileInput& input);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_FILE_INPUT_H_
