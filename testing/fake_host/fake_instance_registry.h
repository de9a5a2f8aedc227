// Fake host instance registry: records every instance registered with it (without keeping a
// reference) and answers a chosen code. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_INSTANCE_REGISTRY_H_
#define TESTING_FAKE_HOST_FAKE_INSTANCE_REGISTRY_H_

#include <mutex>
#include <vector>

#include "host_api/app_core/instance_registry.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeInstanceRegistry : public FakeObject<HostInstanceRegistry> {
 public:
  FakeInstanceRegistry() = default;
  FakeInstanceRegistry(const FakeInstanceRegistry&) = delete;
  FakeInstanceRegistry& operator=(const FakeInstanceRegistry&) = delete;

  // The host's own slots: counted in ReservedCalls, answered with eNotImplemented.
  tova::result_code_t Reserved3() override { return Reserved(); }
  tova::result_code_t Reserved4() override { return Reserved(); }
  tova::result_code_t Reserved5() override { return Reserved(); }
  tova::result_code_t Reserved6() override { return Reserved(); }
  tova::result_code_t Reserved7() override { return Reserved(); }
  tova::result_code_t Reserved8() override { return Reserved(); }
  tova::result_code_t RegisterInstance(tova::IObject* instance) override;

  void SetAnswer(tova::result_code_t result);
  std::vector<tova::IObject*> Registered() const;
  size_t ReservedCalls() const;

 private:
  tova::result_code_t Reserved();

  mutable std::mutex m_mutex;
  tova::result_code_t m_answer = 0;
  std::vector<tova::IObject*> m_registered;
  size_t m_reservedCalls = 0;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_INSTANCE_REGISTRY_H_
