// The peer-to-peer side of a feedback sender: the host's channel and the tracer its sends
// report through, one reference each, held from construction to destruction. Present only in
// the sender class that may send peer-to-peer, and only when the product gate and the host
// allowed it when the sender was made. Read-only after construction, so any thread may use it.
#ifndef LINTRA_ENGINE_SOURCE_SENDER_SOURCE_FEEDBACK_P2P_SENDER_H_
#define LINTRA_ENGINE_SOURCE_SENDER_SOURCE_FEEDBACK_P2P_SENDER_H_

#include "host_api/qarn/p2p_sender.h"
#include "host_api/tova/itracer.h"
#include "source/component/p2p/sender_callback.h"
#include "tova/object/noncopyable.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace anti_phishing {

namespace detail {
// The callback of a feedback send: the page-sample sender's, with this sender's tracer.
using P2PSenderCallback = phishing::p2p::P2PSenderCallback;
}  // namespace detail

class FeedbackP2PSender : private tova::NonCopyable {
 public:
  // Takes a reference on each; `channel` must not be null.
  FeedbackP2PSender(tova::ITracer* tracer, qarn::IP2PSenderAsync* channel) noexcept
      : m_tracer(tracer), m_channel(channel) {}

  tova::ITracer* tracer() const noexcept { return m_tracer.get(); }
  qarn::IP2PSenderAsync* channel() const noexcept { return m_channel.get(); }

 private:
  // Released in reverse order: the channel, then the tracer.
  tova::ObjectPtr<tova::ITracer> m_tracer;
  tova::ObjectPtr<qarn::IP2PSenderAsync> m_channel;
};

// Sends a copy of `payload` on the stream "QV:UserFeedback", identified by its SHA-256, and
// traces whether the host took it; the outcome arrives later through the callback. Throws
// std::bad_alloc when the copy or its stream cannot be made (nothing is sent then).
void SendFeedbackP2P(const FeedbackP2PSender& sender,
                     const tova::types::vector_t<unsigned char>& payload);

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // LINTRA_ENGINE_SOURCE_SENDER_SOURCE_FEEDBACK_P2P_SENDER_H_
