// The page-sample sender over the host's peer-to-peer channel: for each send item that asks for
// the page body, and only for HTML pages with a known body digest, the raw body goes out on the
// stream the item names, identified by the body's SHA-256 digest; the outcome arrives later
// through a callback and is traced. Never blocks on the network, never throws. One sender
// serves every session of a session factory, on any number of threads at once.
#ifndef SOURCE_COMPONENT_P2P_SENDER_ASYNC_H_
#define SOURCE_COMPONENT_P2P_SENDER_ASYNC_H_

#include <memory>

#include "engine/p2p_sender.h"
#include "host_api/qarn/p2p_sender.h"
#include "host_api/tova/itracer.h"

namespace phishing {
namespace p2p {

// Takes a reference on each non-null argument; a null tracer silences the traces.
std::shared_ptr<IP2PSender> MakeP2PSenderAsync(qarn::IP2PSenderAsync* sender,
                                               tova::ITracer* tracer);

}  // namespace p2p
}  // namespace phishing

#endif  // SOURCE_COMPONENT_P2P_SENDER_ASYNC_H_
