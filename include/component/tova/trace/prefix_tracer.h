// A tracer in front of another that keeps room for a fixed prefix at the start of every record
// it hands out and writes the prefix in when the record is committed, so writers never see it
// ("mardel: " in front of the host tracer). A record of size 0 has no room for the prefix: it
// is handed out as the host's own buffer and committed without the prefix. A new record above the
// tracer's live maximum level is refused with eNotMatched without asking the tracer behind. Any
// number of threads may trace through one prefix tracer at once; a record belongs to the thread
// that asked for it.
#ifndef TOVA_TRACE_PREFIX_TRACER_H_
#define TOVA_TRACE_PREFIX_TRACER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host_api/tova/iprefix_tracer.h"
#include "host_api/tova/itracer.h"
#include "tova/object/ifaces.h"
#include "tova/rtl/basic_string.h"

namespace tova {
namespace trace {

// The maximum level of a tracer that reports none.
constexpr uint32_t kDefaultMaxTraceLevel = 1000;

// Where the live maximum level of `tracer` is read: its ITraceLevelSource's, or a constant
// kDefaultMaxTraceLevel for a null tracer or one without a level source. Never null.
const uint32_t* FindMaxLevel(ITracer* tracer);

class PrefixTracer : public object::Ifaces<ITracer, IPrefixTracer> {
 public:
  // Takes a reference to `tracer` (not null); `maxLevel` is read at every new record.
  PrefixTracer(ITracer* tracer, const uint32_t* maxLevel, string8_t&& prefix) noexcept;
  PrefixTracer(const PrefixTracer&) = delete;
  PrefixTracer& operator=(const PrefixTracer&) = delete;

  // ITracer. A size that cannot take the prefix on top gives eInvalidSize and leaves *record.
  // A record asked for or grown to size 0 is the host's buffer itself (no room for the prefix).
  result_code_t AllocRecord(uint32_t level, char** record, size_t size) override;
  result_code_t CommitRecord(char* buffer, size_t length) override;

  // IPrefixTracer.
  const string8_t* GetPrefix() override { return &m_prefix; }
  ITracer* GetTracer() override { return m_tracer; }

 protected:
  ~PrefixTracer();

 private:
  // The size to ask of the tracer behind for `size` writer bytes (0 stays 0); false on overflow.
  bool HostSize(size_t size, size_t* hostSize) const noexcept;
  // Records without room for the prefix, by buffer. Commits look here only while there are any.
  void AddBareRecord(char* buffer);
  bool TakeBareRecord(char* buffer);

  ITracer* m_tracer;
  const uint32_t* m_maxLevel;
  string8_t m_prefix;
  std::mutex m_bareMutex;
  std::vector<char*> m_bareRecords;  // under m_bareMutex
  std::atomic<size_t> m_bareCount{0};
};

// A new prefix tracer over `tracer` with one reference; the prefix is moved in. Throws
// std::bad_alloc when memory is exhausted (no object is then made). A null tracer gives null:
// there is nothing to trace to.
ITracer* MakePrefixTracer(ITracer* tracer, string8_t prefix);

}  // namespace trace
}  // namespace tova

#endif  // TOVA_TRACE_PREFIX_TRACER_H_
