// Any bytes as a certificate: only the reader's own exceptions (and the date-time error of a
// time value) escape, and every name it reports is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "source/component/ssl/detail/x509_parser.h"
#include "source/component/ssl/tests/strict_utf8.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/error_handling/check_exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const phishing::ssl::CertificateInfo info =
        ostrel::mardel::ssl::detail::ParseX509Certificate(data, data + size);
    using ostrel::mardel::ssl::testing::IsStrictUtf8;
    if (!IsStrictUtf8(info.issuerCN) || !IsStrictUtf8(info.subjectO) ||
        !IsStrictUtf8(info.subjectCN)) {
      std::abort();
    }
  } catch (const tova::CheckFailedException&) {
  } catch (const tova::CheckResultFailedException&) {
  } catch (const tova::datetime::TimeSystemError&) {
  }
  return 0;
}
