// The callback of one asynchronous verdict-change check: keeps the result and the answer
// bytes the host reports, until the request reads them after its Wait. It owns its state and
// points at nothing of the module, so the host may complete it and let it go on any thread,
// also after the request and the service are gone; while the host holds it, the module's
// live-object counter stays up. Make one with tova::MakeObject<RmsAsyncRequestCallback>().
#ifndef ENGINE_RMS_RMS_ASYNC_REQUEST_CALLBACK_H_
#define ENGINE_RMS_RMS_ASYNC_REQUEST_CALLBACK_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "host_api/qarn/async_requester.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace rms {

class RmsAsyncRequestCallback : public tova::object::Ifaces<qarn::IAsyncRequestCallback> {
 public:
  // What the request reads after Wait.
  struct Outcome {
    tova::result_code_t result;
    std::vector<uint8_t> response;
  };

  RmsAsyncRequestCallback() = default;

  // A non-negative result replaces the stored answer with a copy of `response` (null or empty:
  // no bytes); when the copy fails its error code is stored instead and the answer stays. A
  // negative result is stored and the answer stays. Any thread; always sOk.
  tova::result_code_t OnRequestCompleted(int32_t result,
                                         const tova::types::vector_t<uint8_t>* response) override;

  // The stored result (eNotInitialized until completed) and a copy of the answer bytes.
  Outcome GetOutcome() const;

 private:
  mutable std::recursive_mutex m_lock;
  tova::result_code_t m_result = tova::eNotInitialized;
  tova::types::vector_t<uint8_t> m_response;
};

using RmsAsyncRequestCallbackObject = tova::detail::ObjectImpl<RmsAsyncRequestCallback>;

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_RMS_ASYNC_REQUEST_CALLBACK_H_
