/*
 * Resolves a pair of interface id and service key to a registered object or a chosen failure code.
 * Register, Unregister and FailWith edit two maps that GetInterface consults, failures first, and
 * the outcome goes into a log that LookupLog and LookupCount read. One mutex guards the maps and
 * the log.
 */
#include "testing/fake_host/fake_locator.h"

namespace fake_host {

tova::result_code_t FakeLocator::GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) {
  if (out == nullptr) return static_cast<tova::result_code_t>(0x80000046);
  *out = nullptr;
  tova::IObject* object = nullptr;
  tova::result_code_t result = kNotFound;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Key key{iid, serviceKey};
    auto failure = m_failures.find(key);
    auto service = m_services.find(key);
    if (failure != m_failures.end()) {
      result = failure->second;
    } else if (service != m_services.end()) {
      object = service->second;
      result = 0;
    }
  }
  // Runs with the mutex free, so a QueryInterface that calls back into the locator does not block
  // on it. The log entry therefore carries the object's own result.
  if (object != nullptr) result = object->QueryInterface(iid, out);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_log.push_back({iid, serviceKey, result});
  return result;
}

void FakeLocator::Register(tova::iid_t iid, tova::IObject* object, uint32_t serviceKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_services[{iid, serviceKey}] = object;
  // Dropping the failure lets the new object answer; Unregister leaves a failure in place.
  m_failures.erase({iid, serviceKey});
}

void FakeLocator::Unregister(tova::iid_t iid, uint32_t serviceKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_services.erase({iid, serviceKey});
}

void FakeLocator::FailWith(tova::iid_t iid, tova::result_code_t code, uint32_t serviceKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failures[{iid, serviceKey}] = code;
}

std::vector<Lookup> FakeLocator::LookupLog() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_log;
}

size_t FakeLocator::LookupCount(tova::iid_t iid) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (auto& entry : m_log) n += entry.iid == iid;
  return n;
}

}  // namespace fake_host
