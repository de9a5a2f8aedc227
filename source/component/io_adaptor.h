// ostrel::mardel::IoAdaptor: a host stream (tova::IIO) read as the database reader's
// phishing::compiler::FileInput. Read fills the buffer across short reads, up to the end of the
// data; a read that delivers nothing before the end is a failure. Every failing
// stream call becomes a std::runtime_error naming the operation ("IoAdapter: could not ...!").
// Owned by one load on one thread, like the stream.
#ifndef SOURCE_COMPONENT_IO_ADAPTOR_H_
#define SOURCE_COMPONENT_IO_ADAPTOR_H_

#include <cstddef>
#include <cstdint>

#include "engine/compiler/file_input.h"
#include "host_api/tova/iio.h"
#include "tova/object/object_ptr.h"

namespace ostrel {
namespace mardel {

class IoAdaptor : public phishing::compiler::FileInput {
 public:
  // `io` is not null.
  explicit IoAdaptor(tova::ObjectPtr<tova::IIO> io) noexcept;

  void Seek(uint64_t position) override;
  uint64_t GetPosition() override;
  uint64_t GetSize() override;
  // 0 for a null buffer or a size of 0; FileEndedException when the position is at or past the
  // end; otherwise `size` bytes, or fewer when the data ends first.
  size_t Read(uint8_t* buffer, size_t size) override;
  void Reset() override;

 private:
  tova::ObjectPtr<tova::IIO> m_io;
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_IO_ADAPTOR_H_
