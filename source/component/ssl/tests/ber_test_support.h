// Test helpers for the element reader: encodings written as hex text, held in heap buffers of
// exactly their size so that the sanitizers catch any read past the end.
#ifndef SOURCE_COMPONENT_SSL_TESTS_BER_TEST_SUPPORT_H_
#define SOURCE_COMPONENT_SSL_TESTS_BER_TEST_SUPPORT_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "source/component/ssl/detail/ber_reader.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace testing {

// Bytes from hex text such as "02 01 ff"; blanks are ignored. Plain text via FromText.
class Encoding {
 public:
  explicit Encoding(std::string_view hex) {
    std::string bytes;
    int high = -1;
    for (char c : hex) {
      if (c == ' ') continue;
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) throw std::invalid_argument("bad hex in test data");
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<char>(high << 4 | digit));
        high = -1;
      }
    }
    if (high >= 0) throw std::invalid_argument("odd hex in test data");
    Assign(bytes);
  }
  static Encoding FromText(std::string_view text) {
    Encoding encoding("");
    encoding.Assign(text);
    return encoding;
  }

  const uint8_t* begin() const { return m_bytes.get(); }
  const uint8_t* end() const { return m_bytes.get() + m_size; }
  size_t size() const { return m_size; }

  // A reader over the whole encoding, standing on its first element (if it has one).
  Reader FirstElement(result_code_t* rc = nullptr) const {
    Reader reader;
    ResetReader(reader, begin(), end());
    const result_code_t result = ReadElementHeader(reader);
    if (rc != nullptr) *rc = result;
    return reader;
  }

 private:
  void Assign(std::string_view bytes) {
    m_size = bytes.size();
    m_bytes.reset(new uint8_t[m_size == 0 ? 1 : m_size]);
    if (m_size != 0) std::memcpy(m_bytes.get(), bytes.data(), m_size);
    // An empty encoding still gets a distinct block: begin() == end() points at it.
  }

  std::unique_ptr<uint8_t[]> m_bytes;
  size_t m_size = 0;
};

}  // namespace testing
}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_TESTS_BER_TEST_SUPPORT_H_
