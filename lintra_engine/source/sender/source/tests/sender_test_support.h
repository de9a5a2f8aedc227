// Helpers of the feedback-sender tests: a fake host with the services a sender may ask for,
// creation through the class's factory, and a look at the newer instance a sender holds.
#ifndef LINTRA_ENGINE_SOURCE_SENDER_SOURCE_TESTS_SENDER_TEST_SUPPORT_H_
#define LINTRA_ENGINE_SOURCE_SENDER_SOURCE_TESTS_SENDER_TEST_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "host_api/app_core/instance_registry.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/anti_phishing_sender.h"
#include "host_api/tova/ienvironment.h"
#include "lintra_engine/source/sender/source/anti_phishing_sender_impl.h"
#include "source/component/sender_factory.h"
#include "testing/fake_host/fake_environment.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_instance_registry.h"
#include "testing/fake_host/fake_p2p_channel.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace anti_phishing {

class AntiPhishingSender2TestPeer {
 public:
  // The newer instance `sender` forwards to, or null; `sender` is of class `ClassId`.
  template <uint32_t ClassId>
  static tova::ObjectPtr<IAntiPhishingSender2> NextInstance(IAntiPhishingSender2* sender) {
    return static_cast<AntiPhishingSender2<ClassId>*>(sender)->NextInstance();
  }
};

namespace testing {

// A host whose product allows peer-to-peer sending, with a channel and an instance registry.
struct SenderHost {
  SenderHost() {
    host.locator.Register(tova::IEnvironment::IID, environment.AsPrimary());
    host.locator.Register(qarn::IP2PSenderAsync::IID, channel.AsPrimary());
    host.locator.Register(HostInstanceRegistry::IID, registry.AsPrimary(),
                          HostInstanceRegistry::kServiceKey);
    environment.Set(u"%ProductTypeFamily%", u"zeb");
    environment.Set(u"%ProductVersion%", u"21.25.0.0");
  }

  tova::IServiceLocator* locator() { return host.locator.AsPrimary(); }

  // Nothing of the host is held any more.
  bool Balanced() const {
    return host.Balanced() && environment.RefCount() == 0 && channel.RefCount() == 0 &&
           registry.RefCount() == 0;
  }

  fake_host::FakeHost host;
  fake_host::FakeEnvironment environment;
  fake_host::FakeP2PChannel channel;
  fake_host::FakeInstanceRegistry registry;
};

// The result of CreateInstance(iid) on a new factory of `clsid` into *out.
inline tova::result_code_t CreateSender(tova::IServiceLocator* locator, tova::clsid_t clsid,
                                        tova::iid_t iid, void** out) {
  tova::ObjectPtr<tova::IObjectFactory> factory;
  tova::result_code_t result = CreateSenderFactory(locator, clsid, factory.put());
  if (result < 0) return result;
  return factory->CreateInstance(locator, iid, out);
}

// A new sender as its IAntiPhishingSender2, or null.
inline tova::ObjectPtr<IAntiPhishingSender2> NewSender(tova::IServiceLocator* locator,
                                                       tova::clsid_t clsid) {
  tova::ObjectPtr<IAntiPhishingSender2> sender;
  CreateSender(locator, clsid, IAntiPhishingSender2::IID, sender.put_void());
  return sender;
}

template <typename I>
tova::ObjectPtr<I> Query(tova::IObject* object) {
  tova::ObjectPtr<I> out;
  object->QueryInterface(I::IID, out.put_void());
  return out;
}

inline std::string AddressText(const void* address) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  return text;
}

inline bool HasLine(const fake_host::FakeTracer& tracer, uint32_t level, const std::string& text) {
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    if (line.level == level && line.text == text) return true;
  }
  return false;
}

inline size_t CountAt(const fake_host::FakeTracer& tracer, uint32_t level) {
  size_t count = 0;
  for (const fake_host::TraceLine& line : tracer.Lines()) count += line.level == level;
  return count;
}

}  // namespace testing
}  // namespace anti_phishing
}  // namespace ostrel

#endif  // LINTRA_ENGINE_SOURCE_SENDER_SOURCE_TESTS_SENDER_TEST_SUPPORT_H_
