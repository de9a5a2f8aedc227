/*
 * Sends one payload over the host's asynchronous peer-to-peer channel. The bytes are copied into a
 * stream and hashed with SHA-256, and the stream name and hex digest form the message id that the
 * callback and the trace lines share. Stream and callback are reference counted and can outlive
 * the call, while the digest range points into a local array that ends with it. The channel's
 * answer tells only whether the send was started; it is traced and not returned.
 */
#include "lintra_engine/source/sender/source/feedback_p2p_sender.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/sha256.h"
#include "source/component/service/trace_line.h"
#include "tova/memory_io/memory_io.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/text.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace anti_phishing {

namespace {

using ostrel::mardel::TraceLine;

constexpr char kStreamName[] = "QV:UserFeedback";

Sha256::DigestBytes DigestOf(const tova::types::vector_t<unsigned char>& bytes) {
  Sha256 context;
  context.Update(bytes.data(), bytes.size());
  Sha256::DigestBytes digest;
  context.Final(digest.data());
  context.Wipe();
  return digest;
}

// The payload's own copy, in memory that the stream frees when the host lets go of it.
tova::ObjectPtr<tova::IIO> CopyIntoStream(const tova::types::vector_t<unsigned char>& payload) {
  tova::types::vector_t<unsigned char> copy;
  copy.reserve(payload.size());
  copy.append(payload.data(), payload.data() + payload.size());
  return tova::ObjectPtr<tova::IIO>::Adopt(tova::memory_io::MakeMemoryIO(std::move(copy)));
}

}  // namespace

void SendFeedbackP2P(const FeedbackP2PSender& sender,
                     const tova::types::vector_t<unsigned char>& payload) {
  // The copy comes first, so running out of memory here leaves the channel untouched.
  const tova::ObjectPtr<tova::IIO> stream = CopyIntoStream(payload);
  const Sha256::DigestBytes digest = DigestOf(payload);
  const std::string messageId =
      std::string(kStreamName) + " " +
      tova::text::BytesToHex(digest.data(), digest.data() + digest.size());
  auto callback = tova::ObjectPtr<qarn::IP2PSenderCallback>::Adopt(
      tova::MakeObject<detail::P2PSenderCallback>(sender.tracer(), messageId)->Primary());
  const qarn::ByteRange range{digest.data(), digest.data() + digest.size()};
  const tova::result_code_t result =
      sender.channel()->Send(0, 2, &range, stream.get(), kStreamName, callback.get(), 0);
  // The local reference goes before tracing; after a refusal nothing here keeps the callback
  // alive.
  callback.reset();
  const std::string_view id(messageId);
  if (result < 0) {
    TraceLine(sender.tracer(), tova::trace::kLevelError)
        << "P2P Send: '" << id << "' failed " << ostrel::mardel::Result{result};
  } else {
    TraceLine(sender.tracer(), tova::trace::kLevelCall)
        << "P2P Send: '" << id << "' started asynchronously";
  }
}

}  // namespace anti_phishing
}  // namespace ostrel
