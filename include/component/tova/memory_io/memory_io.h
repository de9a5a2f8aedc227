// tova::memory_io::detail::MemoryIO: a read-only host stream (tova::IIO) over memory, either a
// text owned elsewhere (which must outlive the stream) or an owned framework byte vector. A
// framework object with an atomic reference count, counted in the module's live objects; one
// stream is read by one thread at a time, references may be dropped from any thread.
#ifndef TOVA_MEMORY_IO_MEMORY_IO_H_
#define TOVA_MEMORY_IO_MEMORY_IO_H_

#include <cstdint>
#include <string_view>
#include <utility>

#include "host_api/tova/iio.h"
#include "tova/object/ifaces.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"

namespace tova {
namespace memory_io {
namespace detail {

// Storage of a stream over borrowed text.
class MemoryIOStorageReadOnly {
 public:
  explicit MemoryIOStorageReadOnly(std::string_view text) noexcept : m_text(text) {}
  const unsigned char* data() const noexcept {
    return reinterpret_cast<const unsigned char*>(m_text.data());
  }
  uint64_t size() const noexcept { return m_text.size(); }

 private:
  std::string_view m_text;
};

// Storage of a stream that owns its bytes: freed through the vector's allocator at the end.
class MemoryIOStorageOwned {
 public:
  explicit MemoryIOStorageOwned(types::vector_t<unsigned char>&& bytes) noexcept
      : m_bytes(std::move(bytes)) {}
  const unsigned char* data() const noexcept { return m_bytes.data(); }
  uint64_t size() const noexcept { return m_bytes.size(); }

 private:
  types::vector_t<unsigned char> m_bytes;
};

template <typename Storage>
class MemoryIO : public object::Ifaces<IIO> {
 public:
  template <typename... Args>
  explicit MemoryIO(Args&&... args) : m_storage(std::forward<Args>(args)...) {}

  result_code_t Read(void* buffer, uint32_t size, uint32_t* count) override;
  result_code_t Write(const void*, uint32_t, uint32_t*) override { return eNotSupported; }
  result_code_t Seek(uint32_t origin, int64_t offset, uint64_t* position) override;
  result_code_t GetPosition(uint64_t* position) override;
  result_code_t GetSize(uint64_t* size) override;
  result_code_t SetSize(uint64_t) override { return eNotSupported; }
  result_code_t Flush() override { return sOk; }

 private:
  Storage m_storage;
  uint64_t m_position = 0;
};

}  // namespace detail

// A new stream with one reference for the caller. Throws std::bad_alloc when it cannot be made.
IIO* MakeMemoryIO(std::string_view borrowedText);
IIO* MakeMemoryIO(types::vector_t<unsigned char>&& bytes);

}  // namespace memory_io
}  // namespace tova

#endif  // TOVA_MEMORY_IO_MEMORY_IO_H_
