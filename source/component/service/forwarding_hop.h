// ForwardingHop: counts, per thread, the newer service instances a forwarded call is passing
// through. A hand-over loop that got past Verify (SetNextInstance straight from a host) then
// ends in a refused call, not in a stack overflow. Lives on the stack of the forwarding thread.
#ifndef SOURCE_COMPONENT_SERVICE_FORWARDING_HOP_H_
#define SOURCE_COMPONENT_SERVICE_FORWARDING_HOP_H_

namespace ostrel {
namespace mardel {

// Newer instances a forwarded call may pass through on one thread.
constexpr int kMaxForwardingHops = 16;

class ForwardingHop {
 public:
  ForwardingHop() { ++Hops(); }
  ~ForwardingHop() { --Hops(); }
  ForwardingHop(const ForwardingHop&) = delete;
  ForwardingHop& operator=(const ForwardingHop&) = delete;
  bool TooMany() const { return Hops() > kMaxForwardingHops; }

 private:
  static int& Hops() {
    thread_local int hops = 0;
    return hops;
  }
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_FORWARDING_HOP_H_
