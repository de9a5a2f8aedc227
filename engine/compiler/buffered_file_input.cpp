/*
 * Copies reads out of a window that is refilled lazily: seeking moves just the position, and the
 * next Read checks whether it still lies inside.
 */
#include "engine/compiler/buffered_file_input.h"

#include <algorithm>
#include <cstring>

namespace phishing {
namespace compiler {

void BufferedFileInput::Fill() {
  // Emptied first, so a throwing base read leaves no stale window.
  m_windowLength = 0;
  m_windowStart = m_position;
  m_base.Seek(m_position);
  // Throws FileEndedException when the position is at or past the end.
  m_windowLength = std::min(m_base.Read(m_window.data(), m_window.size()), m_window.size());
}

size_t BufferedFileInput::Read(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  bool inside = m_position >= m_windowStart && m_position < m_windowStart + m_windowLength;
  if (!inside) Fill();
  size_t offset = static_cast<size_t>(m_position - m_windowStart);
  // Short at the window's end: 10 wanted with 4 left gives 4.
  size_t count = std::min(size, m_windowLength - offset);
  std::memcpy(buffer, m_window.data() + offset, count);
  m_position += count;
  return count;
}

}  // namespace compiler
}  // namespace phishing
