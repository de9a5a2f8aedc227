// The engine's tracer (ml::ITracer2) over a framework tracer: each Trace call becomes one
// record; levels 0, 500, 700 and 800 pass unchanged, every other level is written at 300.
// Over a prefix tracer, a level above the live maximum the prefix tracer refuses records at is
// off (IsLevelOn) and its lines are dropped without a call into the tracers.
// Held by shared pointer (make_shared); any number of threads may trace through it at once.
#ifndef SOURCE_COMPONENT_TRACE_ADAPTER_H_
#define SOURCE_COMPONENT_TRACE_ADAPTER_H_

#include <cstdint>

#include "engine/ml_tracer.h"
#include "host_api/tova/itracer.h"
#include "tova/object/service_providers.h"

namespace ostrel {

class TraceAdapter : public ml::ITracer2, private tova::TracerProvider {
 public:
  // Takes a reference to `tracer` (null: nothing is traced).
  explicit TraceAdapter(tova::ITracer* tracer) noexcept;

  // Writes `text` ("(null)" for a null pointer); dropped when the level is off.
  void Trace(const char* text, int level) override;
  bool IsLevelOn(int level) const noexcept override;

  // The level a record of `level` is written at.
  static unsigned MapLevel(int level) noexcept;

 private:
  const uint32_t* m_maxLevel;  // records above it are refused; never null
};

}  // namespace ostrel

#endif  // SOURCE_COMPONENT_TRACE_ADAPTER_H_
