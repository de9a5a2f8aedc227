// ostrel::anti_phishing::AntiPhishingSender2<ClassId>: the user-feedback sender the host
// creates for class 0x0854c37d (never sends peer-to-peer) or 0x1b622bd4 (sends peer-to-peer
// when the product gate answered 0 at construction and the host offers its channel). The class
// id is the template argument; the two classes differ only in their constructor.
//
// Hand-over: the host creates a newer instance and calls its Verify and Init with the older
// one; Init tells the older instance (SetNextInstance) and registers the newer one with the
// host's instance registry. From then on the older instance forwards every Send.
//
// Threads: Send and SetNextInstance may run on any host threads at once; `m_mutex` guards only
// the read and the swap of `m_nextInstance`, and no call or trace runs under it. Verify and
// Init come from the host one after the other and touch only `m_previousRedirector`.
#ifndef LINTRA_ENGINE_SOURCE_SENDER_SOURCE_ANTI_PHISHING_SENDER_IMPL_H_
#define LINTRA_ENGINE_SOURCE_SENDER_SOURCE_ANTI_PHISHING_SENDER_IMPL_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/anti_phishing_sender.h"
#include "host_api/tova/iservice_locator.h"
#include "lintra_engine/source/sender/source/feedback_p2p_sender.h"
#include "source/component/sender_factory.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_ptr.h"
#include "tova/object/object_root.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace anti_phishing {

// The host services a sender holds: the allocator its memory comes from and the tracer, both
// required (a missing one throws tova::GetInterfaceException with the lookup's code), and the
// locator for the lookups of Init and Send.
class SenderServices : public tova::AllocatorProvider,
                       public tova::TracerProvider,
                       public tova::ServiceLocatorProvider {
 public:
  explicit SenderServices(tova::IServiceLocator* locator);
};

// The narrow exception message as UTF-16, one unit per character.
tova::string16_t WidenMessage(const char* message);

template <uint32_t ClassId>
class AntiPhishingSender2
    : public tova::ObjectRootEx<SenderServices>,
      public tova::object::Ifaces<IAntiPhishingSender2, AntiPhishingSenderRedirector,
                                  app_core::service_manager::IObjectState> {
 public:
  static_assert(ClassId == kSenderClassId || ClassId == kSenderClassId2, "a sender class id");

  // Throws what SenderServices throws. The peer-to-peer class asks the product gate once and
  // then the host's channel; their refusal only leaves peer-to-peer sending off.
  explicit AntiPhishingSender2(tova::IServiceLocator* locator);
  AntiPhishingSender2(const AntiPhishingSender2&) = delete;
  AntiPhishingSender2& operator=(const AntiPhishingSender2&) = delete;

  // IAntiPhishingSender2: forwards to the newer instance when there is one and returns its
  // result. Otherwise sends the URL and the redirect chain as a statistics record when the
  // host's statistics gate allows it, then the payload peer-to-peer when this object may, and
  // returns sOk; the outcomes of both sends are traced. Without a statistics gate nothing is
  // sent and the lookup's code is returned.
  tova::result_code_t Send(const tova::string8_t& url,
                           const tova::types::vector_t<tova::string8_t>& redirectUrls,
                           const tova::types::vector_t<unsigned char>& payload) override;

  // ILogicRedirector: `instance` (null clears it) is where Send forwards from now on. This
  // object itself is refused with eInvalidArgument.
  tova::result_code_t SetNextInstance(IAntiPhishingSender2* instance) override;

  // IObjectState. Verify keeps the previous instance's redirector (the query's code when it
  // has none); Init hands this object over to it and registers this object with the host.
  // Init answers sOk even when the hand-over fails: the older instance then keeps sending.
  tova::result_code_t Verify(tova::IObject* previousInstance) override;
  tova::result_code_t Init(tova::IObject* previousInstance) override;

 protected:
  ~AntiPhishingSender2();

 private:
  friend class AntiPhishingSender2TestPeer;

  // The newer instance with a reference of the caller's own, taken under the mutex; null when
  // Send is to be handled here.
  tova::ObjectPtr<IAntiPhishingSender2> NextInstance();
  // Whether `object` is this very object (same QueryInterface(0) pointer).
  bool IsThisObject(tova::IObject* object);
  // RegisterInstance with this object on the host's instance registry, when there is one.
  void RegisterWithHost();
  // Send without forwarding. Throws when the statistics gate is missing or memory runs out.
  void SendHere(const tova::string8_t& url,
                const tova::types::vector_t<tova::string8_t>& redirectUrls,
                const tova::types::vector_t<unsigned char>& payload);

  // Declared in the order the object is taken down backwards: the peer-to-peer side first,
  // then the previous redirector, the next instance, the mutex, and last the services.
  std::recursive_mutex m_mutex;
  tova::ObjectPtr<IAntiPhishingSender2> m_nextInstance;  // under m_mutex
  tova::ObjectPtr<AntiPhishingSenderRedirector> m_previousRedirector;
  std::unique_ptr<FeedbackP2PSender> m_p2pSender;  // null: no peer-to-peer sending
};

extern template class AntiPhishingSender2<kSenderClassId>;
extern template class AntiPhishingSender2<kSenderClassId2>;

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // LINTRA_ENGINE_SOURCE_SENDER_SOURCE_ANTI_PHISHING_SENDER_IMPL_H_
