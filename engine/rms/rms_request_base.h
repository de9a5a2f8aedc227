// The part common to the cloud request classes: collects the checks of one request in the
// order of AddCheck (a check's index is its position), traces each at level 800, and holds the
// service's serializer for the derived class's Send. One page check's thread uses a request.
#ifndef ENGINE_RMS_RMS_REQUEST_BASE_H_
#define ENGINE_RMS_RMS_REQUEST_BASE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/rms/record_management.h"
#include "engine/rms/verdict_change_records.h"
#include "host_api/tova/ibinary_serializer.h"
#include "host_api/tova/itracer.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {
namespace rms {

class RmsRequestBase : public phishing::rms::IRequest, private tova::TracerProvider {
 public:
  // Takes a reference to each (the tracer may be null).
  RmsRequestBase(tova::IBinarySerializer2* serializer, tova::ITracer* tracer);
  RmsRequestBase(const RmsRequestBase&) = delete;
  RmsRequestBase& operator=(const RmsRequestBase&) = delete;

  // Both share one numbering: 0, 1, 2 ... in call order. On std::bad_alloc nothing is
  // appended or traced.
  uint32_t AddCheck(const std::string& detectName) override;
  uint32_t AddCheck(uint64_t recordId) override;

  size_t GetCheckCount() const noexcept { return m_checks.size(); }
  // Throws std::out_of_range for an index not below the count.
  const qarn::change_verdict::VerdictChangeRequest& GetCheck(size_t index) const {
    return m_checks.at(index);
  }
  // The host tracer of the service that made the request; null traces nothing.
  using tova::TracerProvider::GetTracer;

 protected:
  tova::IBinarySerializer2* GetSerializer() const noexcept { return m_serializer.get(); }

 private:
  uint32_t Append(qarn::change_verdict::VerdictChangeRequest&& check);

  tova::ObjectPtr<tova::IBinarySerializer2> m_serializer;
  // Declared last: destroyed before the serializer and the tracer are released.
  std::vector<qarn::change_verdict::VerdictChangeRequest> m_checks;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_RMS_REQUEST_BASE_H_
