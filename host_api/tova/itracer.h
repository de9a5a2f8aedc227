// The host's trace sink and its optional live level source.
// May be called from any thread; one record belongs to the thread that allocated it.
#ifndef HOST_API_TOVA_ITRACER_H_
#define HOST_API_TOVA_ITRACER_H_

#include "host_api/tova/iobject.h"

namespace tova {

class ITracer : public IObject {
 public:
  static constexpr iid_t IID = 0x6ef3329b;
  // slot 3: with *record null, asks for a new buffer of `size` bytes at `level`; sOk with a
  // buffer only when the level is enabled. With *record set, grows that buffer to `size`.
  virtual result_code_t AllocRecord(uint32_t level, char** record, size_t size) = 0;
  // slot 4: hands the finished record over.
  virtual result_code_t CommitRecord(char* buffer, size_t length) = 0;
};

namespace trace {

class ITraceLevelSource : public IObject {
 public:
  static constexpr iid_t IID = 0x9397b017;
  // slot 3: the tracer's live maximum level; valid while the tracer lives.
  virtual const uint32_t* GetMaxLevel() = 0;
};

}  // namespace trace
}  // namespace tova

#endif  // HOST_API_TOVA_ITRACER_H_
