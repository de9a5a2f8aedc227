/*
 * Logs registered instances and counts calls to the reserved slots, with one mutex guarding the
 * log, the count and the chosen answer.
 */
#include "testing/fake_host/fake_instance_registry.h"

namespace fake_host {

tova::result_code_t FakeInstanceRegistry::RegisterInstance(tova::IObject* instance) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Stored whatever the answer is and without AddRef, so the pointer is usable only while its
  // owner keeps the instance alive.
  m_registered.push_back(instance);
  return m_answer;
}

void FakeInstanceRegistry::SetAnswer(tova::result_code_t result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer = result;
}

std::vector<tova::IObject*> FakeInstanceRegistry::Registered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registered;
}

size_t FakeInstanceRegistry::ReservedCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reservedCalls;
}

tova::result_code_t FakeInstanceRegistry::Reserved() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_reservedCalls;
  return static_cast<tova::result_code_t>(0x80000043);
}

}  // namespace fake_host
