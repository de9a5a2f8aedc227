// Fake host HTTP message header: answers GetValues with the values set for a field (names
// compared without regard to ASCII letter case), or a chosen failure code after appending
// nothing. Records the names asked. Test support only; one thread at a time.
#ifndef TESTING_FAKE_HOST_FAKE_HTTP_MESSAGE_HEADER_H_
#define TESTING_FAKE_HOST_FAKE_HTTP_MESSAGE_HEADER_H_

#include <string>
#include <utility>
#include <vector>

#include "host_api/uf/http_message_header.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeHttpMessageHeader
    : public FakeObject<uf::services::anti_phishing::heuristic::IHttpMessageHeader> {
 public:
  FakeHttpMessageHeader() = default;
  FakeHttpMessageHeader(const FakeHttpMessageHeader&) = delete;
  FakeHttpMessageHeader& operator=(const FakeHttpMessageHeader&) = delete;

  tova::result_code_t GetValues(const char* name,
                                tova::types::vector_t<tova::string8_t>* values) override;

  void Add(std::string name, std::string value) {
    m_fields.emplace_back(std::move(name), std::move(value));
  }
  void FailWith(tova::result_code_t result) { m_result = result; }
  const std::vector<std::string>& AskedNames() const { return m_asked; }

 private:
  std::vector<std::pair<std::string, std::string>> m_fields;
  tova::result_code_t m_result = 0;
  std::vector<std::string> m_asked;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_HTTP_MESSAGE_HEADER_H_
