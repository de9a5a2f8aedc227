/*
 * Serves reads from a block of memory through a stream position that Read advances and Seek sets.
 * One template holds the logic for both storages and needs only their data() and size(); the two
 * MakeMemoryIO overloads choose between borrowed text and owned bytes. When a stream method fails
 * it returns a result code and leaves the position unchanged.
 */
#include "tova/memory_io/memory_io.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tova/object/object_impl.h"

namespace tova {
namespace memory_io {
namespace detail {

template <typename Storage>
result_code_t MemoryIO<Storage>::Read(void* buffer, uint32_t size, uint32_t* count) {
  if (count == nullptr) return eInvalidArgument;
  *count = 0;
  const uint64_t total = m_storage.size();
  // Seek from the start stores any offset, so the position may lie past the end.
  if (m_position >= total) return sOk;
  // The subtraction cannot wrap, as the position is below total here. With 10 bytes, position 8
  // and size 5, n is 2.
  const uint64_t n = std::min<uint64_t>({size, total - m_position, UINT32_MAX});
  // Tested before the buffer, so a zero-size read may pass null.
  if (n == 0) return sOk;
  if (buffer == nullptr) return eInvalidArgument;
  std::memcpy(buffer, m_storage.data() + m_position, static_cast<size_t>(n));
  m_position += n;
  *count = static_cast<uint32_t>(n);
  return sOk;
}

template <typename Storage>
result_code_t MemoryIO<Storage>::Seek(uint32_t origin, int64_t offset, uint64_t* position) {
  if (origin == IIO::kSeekBegin) {
    m_position = static_cast<uint64_t>(offset);
  } else if (origin == IIO::kSeekCurrent || origin == IIO::kSeekEnd) {
    const uint64_t base = origin == IIO::kSeekCurrent ? m_position : m_storage.size();
    if (offset >= 0) {
      const uint64_t step = static_cast<uint64_t>(offset);
      // Compares with the room left, because the sum itself could wrap.
      if (step > std::numeric_limits<uint64_t>::max() - base) return eInvalidArgument;
      m_position = base + step;
    } else {
      // The magnitude of a negative offset, without overflowing on INT64_MIN.
      const uint64_t step = static_cast<uint64_t>(-(offset + 1)) + 1;
      // For offset -3 step is 3: position 5 becomes 2, while position 2 fails.
      if (step > base) return eInvalidArgument;
      m_position = base - step;
    }
  } else {
    m_position = 0;
  }
  if (position != nullptr) *position = m_position;
  return sOk;
}

template <typename Storage>
result_code_t MemoryIO<Storage>::GetPosition(uint64_t* position) {
  if (position == nullptr) return eInvalidArgument;
  *position = m_position;
  return sOk;
}

template <typename Storage>
result_code_t MemoryIO<Storage>::GetSize(uint64_t* size) {
  if (size == nullptr) return eInvalidArgument;
  *size = m_storage.size();
  return sOk;
}

// The member definitions are visible only in this file, so each storage in use needs its
// instantiation here.
template class MemoryIO<MemoryIOStorageReadOnly>;
template class MemoryIO<MemoryIOStorageOwned>;

}  // namespace detail

IIO* MakeMemoryIO(std::string_view borrowedText) {
  return MakeObject<detail::MemoryIO<detail::MemoryIOStorageReadOnly>>(borrowedText)->Primary();
}

IIO* MakeMemoryIO(types::vector_t<unsigned char>&& bytes) {
  return MakeObject<detail::MemoryIO<detail::MemoryIOStorageOwned>>(std::move(bytes))->Primary();
}

}  // namespace memory_io
}  // namespace tova
