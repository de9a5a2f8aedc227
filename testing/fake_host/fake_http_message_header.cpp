/*
 * Answers header lookups from fields held in memory, noting each asked name before the checks, so
 * refused calls are recorded too.
 */
#include "testing/fake_host/fake_http_message_header.h"

#include <strings.h>

namespace fake_host {

tova::result_code_t FakeHttpMessageHeader::GetValues(
    const char* name, tova::types::vector_t<tova::string8_t>* values) {
  m_asked.emplace_back(name != nullptr ? name : "(null)");
  if (name == nullptr || values == nullptr) return static_cast<tova::result_code_t>(0x80000046);
  // Only a negative code stops here; zero or a positive one is returned after the matches are
  // appended.
  if (m_result < 0) return m_result;
  for (const auto& field : m_fields) {
    if (strcasecmp(field.first.c_str(), name) == 0) {
      values->push_back(tova::string8_t(field.second.data(), field.second.size()));
    }
  }
  return m_result;
}

}  // namespace fake_host
