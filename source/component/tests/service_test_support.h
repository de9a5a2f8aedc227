// Helpers of the anti-phishing service tests: creation through the class's object factory on
// a fake host, typed interface queries, and matchers for the service's trace lines.
#ifndef SOURCE_COMPONENT_TESTS_SERVICE_TEST_SUPPORT_H_
#define SOURCE_COMPONENT_TESTS_SERVICE_TEST_SUPPORT_H_

#include <cstdio>
#include <string>

#include "host_api/tova/iobject.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "testing/fake_host/fake_host.h"
#include "tova/object/object_factory.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

// Reaches the service's private parts for tests.
class AntiPhishingServiceTestPeer {
 public:
  static UrlWhitelistCache& Cache(AntiPhishingService* service) {
    return service->m_whitelistCache;
  }
};

namespace testing {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

// One service made the way the host makes it, with the reference the host owns.
struct Service {
  tova::ObjectPtr<app_core::service_manager::IStorageObjectState> primary;
  AntiPhishingService* impl = nullptr;

  template <typename I>
  tova::ObjectPtr<I> As() const {
    tova::ObjectPtr<I> out;
    primary->QueryInterface(I::IID, out.put_void());
    return out;
  }
};

// The result of the service factory's CreateInstance into *service.
inline tova::result_code_t CreateService(tova::IServiceLocator* locator, Service* service) {
  tova::ObjectPtr<tova::IObjectFactory> factory;
  tova::result_code_t result = tova::MakeObjectFactory<AntiPhishingService>(locator, factory.put());
  if (result < 0) return result;
  result = factory->CreateInstance(locator, app_core::service_manager::IStorageObjectState::IID,
                                   service->primary.put_void());
  if (result >= 0) service->impl = static_cast<AntiPhishingService*>(service->primary.get());
  return result;
}

inline std::string ResultTail(tova::result_code_t code, const std::string& extra = "") {
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%08x", static_cast<unsigned>(code));
  return "result = " + std::string(hex) + " (" + std::string(tova::GetResultName(code)) + ")" +
         extra;
}

// Whether the tracer holds the level-300 failed-check line of the service for `expression`:
// "<file>:<line>(<expression>),(<kind>) failed: <tail>".
inline bool HasCheckLine(
    const fake_host::FakeTracer& tracer, const std::string& expression, const std::string& tail,
    const std::string& kind = "bool",
    const std::string& file = "source/component/service/anti_phishing_service_impl") {
  const std::string middle = "(" + expression + "),(" + kind + ") failed: " + tail;
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    const std::string& text = line.text;
    if (line.level != 300 || text.compare(0, file.size() + 1, file + ":") != 0) continue;
    size_t pos = file.size() + 1;
    const size_t digits = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos > digits && text.compare(pos, std::string::npos, middle) == 0) return true;
  }
  return false;
}

inline bool HasLine(const fake_host::FakeTracer& tracer, uint32_t level, const std::string& text) {
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    if (line.level == level && line.text == text) return true;
  }
  return false;
}

inline std::string AddressText(const void* address) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  return text;
}

}  // namespace testing
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_TESTS_SERVICE_TEST_SUPPORT_H_
