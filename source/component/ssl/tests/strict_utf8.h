// Test helper: an independent, strict UTF-8 check (shortest forms only, no surrogates, nothing
// above U+10FFFF) for the texts the X.509 reader reports.
#ifndef SOURCE_COMPONENT_SSL_TESTS_STRICT_UTF8_H_
#define SOURCE_COMPONENT_SSL_TESTS_STRICT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel {
namespace mardel {
namespace ssl {
namespace testing {

inline bool IsStrictUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, cp = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = cp << 6 | (next & 0x3F);
    }
    const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace testing
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_TESTS_STRICT_UTF8_H_
