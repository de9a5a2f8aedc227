// Host stream. Database files are read through it; memory streams are handed to the
// peer-to-peer sender. One stream is used by one thread at a time.
#ifndef HOST_API_TOVA_IIO_H_
#define HOST_API_TOVA_IIO_H_

#include "host_api/tova/iobject.h"

namespace tova {

class IIO : public IObject {
 public:
  static constexpr iid_t IID = 10;
  enum SeekOrigin : uint32_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

  virtual result_code_t Read(void* buffer, uint32_t size, uint32_t* count) = 0;         // slot 3
  virtual result_code_t Write(const void* buffer, uint32_t size, uint32_t* count) = 0;  // slot 4
  virtual result_code_t Seek(uint32_t origin, int64_t offset,
                             uint64_t* position) = 0;         // slot 5 (position may be null)
  virtual result_code_t GetPosition(uint64_t* position) = 0;  // slot 6
  virtual result_code_t GetSize(uint64_t* size) = 0;          // slot 7
  virtual result_code_t SetSize(uint64_t size) = 0;           // slot 8
  virtual result_code_t Flush() = 0;                          // slot 9
};

}  // namespace tova

#endif  // HOST_API_TOVA_IIO_H_
