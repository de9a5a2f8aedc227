/*
 * Copies the next run of bytes out of the buffer and throws at its end.
 */
#include "engine/compiler/memory_file_input.h"

#include <algorithm>
#include <cstring>

namespace phishing {
namespace compiler {

size_t MemoryFileInput::Read(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  ++m_readCalls;
  // Seek accepts positions past the end; this test keeps the subtraction below from wrapping.
  if (m_position >= m_bytes.size()) throw FileEndedException();
  size_t count = std::min<uint64_t>(size, m_bytes.size() - m_position);
  if (m_maxRead != 0) count = std::min(count, m_maxRead);
  std::memcpy(buffer, m_bytes.data() + m_position, count);
  m_position += count;
  return count;
}

}  // namespace compiler
}  // namespace phishing
