/*
 * Stores a completion under a lock and hands out copies, so the host's thread and the request's
 * thread do not share a buffer.
 */
#include "engine/rms/rms_async_request_callback.h"

#include "tova/rtl/error_handling/manage_exception.h"

namespace ostrel {
namespace mardel {
namespace rms {

tova::result_code_t RmsAsyncRequestCallback::OnRequestCompleted(
    int32_t result, const tova::types::vector_t<uint8_t>* response) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (result >= 0) {
    try {
      tova::types::vector_t<uint8_t> copy;
      if (response != nullptr) copy.append(response->begin(), response->end());
      m_response.swap(copy);
    } catch (...) {
      // The handler turns a failed copy into a stored result, which the request reads from
      // GetOutcome, so the exception does not reach the host's calling code.
      m_result = tova::ManageException(nullptr, nullptr);
      return tova::sOk;
    }
  }
  m_result = result;
  return tova::sOk;
}

RmsAsyncRequestCallback::Outcome RmsAsyncRequestCallback::GetOutcome() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return Outcome{m_result, std::vector<uint8_t>(m_response.begin(), m_response.end())};
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
