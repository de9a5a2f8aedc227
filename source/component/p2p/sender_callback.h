// P2PSenderCallback: the callback handed to the host's peer-to-peer channel with one message.
// It traces how the host's send of that message ended, under the message id it was made with.
// A framework object (tova::MakeObject); OnRequestCompleted may arrive on any host thread,
// before or after the send returned, and reads only the object's own fixed fields.
#ifndef SOURCE_COMPONENT_P2P_SENDER_CALLBACK_H_
#define SOURCE_COMPONENT_P2P_SENDER_CALLBACK_H_

#include <string>
#include <utility>

#include "host_api/qarn/p2p_sender.h"
#include "host_api/tova/itracer.h"
#include "tova/object/ifaces.h"
#include "tova/object/service_providers.h"

namespace phishing {
namespace p2p {

class P2PSenderCallback : public tova::object::Ifaces<qarn::IP2PSenderCallback>,
                          private tova::TracerProvider {
 public:
  // Takes a reference on `tracer` (null silences the traces).
  P2PSenderCallback(tova::ITracer* tracer, std::string messageId)
      : tova::TracerProvider(tracer), m_messageId(std::move(messageId)) {}

  // 0 sent, 1 not required by the infrastructure, other values a failure; always sOk.
  tova::result_code_t OnRequestCompleted(int32_t result) override;

 private:
  std::string m_messageId;
};

}  // namespace p2p
}  // namespace phishing

#endif  // SOURCE_COMPONENT_P2P_SENDER_CALLBACK_H_
