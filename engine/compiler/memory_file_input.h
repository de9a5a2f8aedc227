// FileInput over bytes in memory, optionally delivering at most `maxRead` bytes per Read.
// Used where a database arrives as a buffer (tests, fuzzers, benchmarks, the command-line
// host). Not thread-safe.
#ifndef ENGINE_COMPILER_MEMORY_FILE_INPUT_H_
#define ENGINE_COMPILER_MEMORY_FILE_INPUT_H_

#include <string>
#include <string_view>

#include "engine/compiler/file_input.h"

namespace phishing {
namespace compiler {

class MemoryFileInput : public FileInput {
 public:
  explicit MemoryFileInput(std::string bytes, size_t maxRead = 0)
      : m_bytes(std::move(bytes)), m_maxRead(maxRead) {}

  void Seek(uint64_t position) override { m_position = position; }
  uint64_t GetPosition() override { return m_position; }
  uint64_t GetSize() override { return m_bytes.size(); }
  size_t Read(uint8_t* buffer, size_t size) override;
  void Reset() override { m_position = 0; }

  size_t ReadCalls() const { return m_readCalls; }

 private:
  std::string m_bytes;
  size_t m_maxRead;
  uint64_t m_position = 0;
  size_t m_readCalls = 0;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_MEMORY_FILE_INPUT_H_
