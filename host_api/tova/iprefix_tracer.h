// A tracer that puts a fixed prefix in front of every record written through it, and what it
// sits in front of. Implemented by the module (tova::trace::PrefixTracer); any thread.
#ifndef HOST_API_TOVA_IPREFIX_TRACER_H_
#define HOST_API_TOVA_IPREFIX_TRACER_H_

#include "host_api/tova/itracer.h"

namespace tova {
namespace trace {

class IPrefixTracer : public IObject {
 public:
  static constexpr iid_t IID = 0xce153b3b;
  virtual const string8_t* GetPrefix() = 0;  // slot 3: the prefix text
  virtual ITracer* GetTracer() = 0;          // slot 4: the tracer behind it, no reference added
};

}  // namespace trace
}  // namespace tova

#endif  // HOST_API_TOVA_IPREFIX_TRACER_H_
