// Any bytes as a certificate: only the reader's own exceptions (and the date-time error of a
// time value) escape, and every name it reports is valid UTF-8. The alternative names keep
// their group rules and text forms, and the certificate object agrees with the reader,
// letting out nothing but std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/component/ssl/detail/x509_parser.h"
#include "source/component/ssl/ssl_certificates.h"
#include "source/component/ssl/tests/strict_utf8.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "web_analysis/web_data_item.h"

namespace {

using ostrel::mardel::ssl::testing::IsStrictUtf8;
using phishing::ssl::CertificateInfo;
using phishing::ssl::SubjectAltNames;
using phishing::ssl::SubjectAltNameType;

bool OnlyOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// The form every text of its kind has.
bool HasFormOf(SubjectAltNameType type, const std::string& text) {
  switch (type) {
    case SubjectAltNameType::X400Address:
    case SubjectAltNameType::EdiPartyName:
      return text.size() % 2 == 0 && OnlyOf(text, "0123456789abcdef");
    case SubjectAltNameType::IpAddress:
      return OnlyOf(text, "0123456789abcdef.:");
    case SubjectAltNameType::OtherName:
    case SubjectAltNameType::RegisteredId:
      return IsStrictUtf8(text);
    default:
      // Content octets and attribute types as they stand.
      return true;
  }
}

void CheckAltNames(const std::vector<SubjectAltNames>& groups) {
  for (const SubjectAltNames& group : groups) {
    if (static_cast<uint32_t>(group.type) > 8 || group.values.empty()) std::abort();
    for (size_t i = 0; i < group.values.size(); ++i) {
      const std::string& value = group.values[i];
      if (value.empty() || !HasFormOf(group.type, value)) std::abort();
      if (i != 0 && !(group.values[i - 1] < value)) std::abort();
    }
  }
}

bool SameAltNames(const CertificateInfo& a, const CertificateInfo& b) {
  if (a.subjectAltNames.size() != b.subjectAltNames.size()) return false;
  for (size_t i = 0; i < a.subjectAltNames.size(); ++i) {
    if (a.subjectAltNames[i].type != b.subjectAltNames[i].type ||
        a.subjectAltNames[i].values != b.subjectAltNames[i].values) {
      return false;
    }
  }
  return true;
}

// The page's certificate items through the host's chain: never an error to the reader, at most
// two trace records (the parse error and the DER bytes).
void CheckCertificateItems(const uint8_t* data, size_t size) {
  fake_host::FakeServerCertificate leaf(
      std::string_view(reinterpret_cast<const char*>(data), size));
  fake_host::FakeServerCertificateChain host(&leaf);
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  auto page = web_testing::ExtractorBuilder()
                  .Url("https://h/")
                  .Chain(ostrel::mardel::ssl::MakeCertificateChain(host.AsPrimary()))
                  .Tracer(tracer)
                  .Build();
  for (unsigned key = 27; key <= 33; ++key) {
    page->GetValue(static_cast<web_analysis::WebDataItem>(key));
  }
  if (tracer->Lines().size() > 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckCertificateItems(data, size);
  std::optional<CertificateInfo> read;
  try {
    read = ostrel::mardel::ssl::detail::ParseX509Certificate(data, data + size);
    if (!IsStrictUtf8(read->issuerCN) || !IsStrictUtf8(read->subjectO) ||
        !IsStrictUtf8(read->subjectCN)) {
      std::abort();
    }
    CheckAltNames(read->subjectAltNames);
  } catch (const tova::CheckFailedException&) {
  } catch (const tova::CheckResultFailedException&) {
  } catch (const tova::datetime::TimeSystemError&) {
  }

  tova::types::vector_t<unsigned char> der;
  der.append(data, data + size);
  const ostrel::mardel::ssl::Certificate certificate(std::move(der));
  try {
    const CertificateInfo parsed = certificate.Parse();
    if (!read || parsed.hash != read->hash || parsed.subjectCN != read->subjectCN ||
        !SameAltNames(parsed, *read)) {
      std::abort();
    }
  } catch (const std::runtime_error& e) {
    if (read ||
        std::string_view(e.what()).rfind("detail::ParseX509Certificate failed with \"", 0) != 0) {
      std::abort();
    }
  }
  return 0;
}
