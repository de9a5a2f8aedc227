// Fake host service locator: a registry of (interface id, service key) -> object, with
// chosen failure codes and a log of every lookup. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_LOCATOR_H_
#define TESTING_FAKE_HOST_FAKE_LOCATOR_H_

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "host_api/tova/iservice_locator.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

constexpr tova::result_code_t kNotFound = static_cast<tova::result_code_t>(0x8000004c);

struct Lookup {
  tova::iid_t iid;
  uint32_t serviceKey;
  tova::result_code_t result;
};

class FakeLocator : public FakeObject<tova::IServiceLocator> {
 public:
  FakeLocator() = default;
  FakeLocator(const FakeLocator&) = delete;
  FakeLocator& operator=(const FakeLocator&) = delete;

  // GetInterface answers by QueryInterface(iid) on the registered object (AddRef included).
  tova::result_code_t GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) override;

  // Registers `object` for (iid, key); the locator does not hold a reference.
  void Register(tova::iid_t iid, tova::IObject* object, uint32_t serviceKey = 0);
  void Unregister(tova::iid_t iid, uint32_t serviceKey = 0);
  // Makes the lookup of (iid, key) fail with `code` (kNotFound when nothing is registered).
  void FailWith(tova::iid_t iid, tova::result_code_t code, uint32_t serviceKey = 0);

  std::vector<Lookup> LookupLog() const;
  size_t LookupCount(tova::iid_t iid) const;

 private:
  using Key = std::pair<tova::iid_t, uint32_t>;
  mutable std::mutex m_mutex;
  std::map<Key, tova::IObject*> m_services;
  std::map<Key, tova::result_code_t> m_failures;
  std::vector<Lookup> m_log;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_LOCATOR_H_
