/*
 * Looks up the whole text in a failure table, then in a value table, and logs each non-null
 * request first.
 */
#include "testing/fake_host/fake_environment.h"

#include "tova/rtl/basic_string.h"

namespace fake_host {

tova::result_code_t FakeEnvironment::ExpandEnvironmentVars(const char16_t* text,
                                                           tova::string16_t& out) {
  if (text == nullptr) return static_cast<tova::result_code_t>(0x80000046);
  const std::u16string key(text);
  // Unknown texts come back unchanged. Matching is exact: with only u"%A%" set, u"%A%/x" is
  // returned as is.
  std::u16string value = key;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(key);
    auto failure = m_failures.find(key);
    // A scripted failure wins over a value set for the same text, and returns before out is
    // written.
    if (failure != m_failures.end()) return failure->second;
    auto known = m_values.find(key);
    if (known != m_values.end()) value = known->second;
  }
  out.assign(value.data(), value.size());
  return 0;
}

void FakeEnvironment::Set(const std::u16string& text, const std::u16string& value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values[text] = value;
}

void FakeEnvironment::FailWith(const std::u16string& text, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failures[text] = code;
}

std::vector<std::u16string> FakeEnvironment::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

}  // namespace fake_host
