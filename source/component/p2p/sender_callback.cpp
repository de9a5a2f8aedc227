/*
 * Turns the host's completion code for one message into a single trace line, with the message id
 * in quotes so that it can be matched with the line of the send.
 */
#include "source/component/p2p/sender_callback.h"

#include <string_view>

#include "source/component/service/trace_line.h"
#include "tova/trace/trace_record.h"

namespace phishing {
namespace p2p {

using tova::trace::kLevelCall;
using tova::trace::kLevelError;

tova::result_code_t P2PSenderCallback::OnRequestCompleted(int32_t result) {
  using ostrel::mardel::TraceLine;
  const std::string_view id(m_messageId);
  if (result == 0) {
    TraceLine(GetTracer(), kLevelCall)
        << "OnRequestCompleted '" << id << "' was successfully sent to infrastructure";
  } else if (result == 1) {
    TraceLine(GetTracer(), kLevelCall)
        << "OnRequestCompleted '" << id << "' is not required by infrastructure";
  } else {
    // A positive code such as 2 is a failure here too, so the usual sign test would not do.
    TraceLine(GetTracer(), kLevelError)
        << "OnRequestCompleted '" << id
        << "' failed to send: " << ostrel::mardel::Result{static_cast<tova::result_code_t>(result)};
  }
  return tova::sOk;
}

}  // namespace p2p
}  // namespace phishing
