#include "source/component/ssl/ssl_certificates.h"

#include <climits>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "source/component/ssl/detail/x509_parser.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/describe_exception.h"
#include "tova/rtl/error_handling/exception.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace {

using uf::services::anti_phishing::heuristic::IServerCertificate;
using uf::services::anti_phishing::heuristic::IServerCertificateChain;

constexpr char kSourceFile[] = "source/component/ssl/ssl_certificates";

void CheckHostResult(tova::result_code_t result, int32_t line) {
  if (result >= 0) return;
  throw tova::CheckResultFailedException({kSourceFile, line}, result);
}

// UTF-16 to narrow text through wcrtomb, surrogate pairs joined first. False (and `out`
// unchanged) when a character has no narrow form.
bool AppendNarrow(std::u16string_view units, std::string& out) {
  std::string narrow;
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    const size_t written = std::wcrtomb(buffer, static_cast<wchar_t>(c), &state);
    if (written == static_cast<size_t>(-1)) return false;
    narrow.append(buffer, written);
  }
  out += narrow;
  return true;
}

// Appends the text of the exception in flight to `out`.
void AppendCurrentLevel(std::string& out) {
  try {
    throw;
  } catch (const tova::Exception& e) {
    try {
      AppendNarrow(tova::DescribeExceptionWide(e).view(), out);
    } catch (const std::bad_cast&) {
      // A source file with no UTF-16 form: the level gives nothing.
    }
  } catch (const std::exception& e) {
    // tova::exception and the standard exceptions alike.
    out += e.what();
  } catch (...) {
    out += "unknown exception";
  }
}

// The exception `level` wraps, or null.
std::exception_ptr NestedIn(const std::exception_ptr& level) {
  try {
    std::rethrow_exception(level);
  } catch (const std::nested_exception& nested) {
    return nested.nested_ptr();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<phishing::ssl::ICertificateChain> MakeCertificateChain(
    IServerCertificateChain* chain) {
  if (chain == nullptr) return nullptr;
  return std::make_shared<CertificateChain>(chain);
}

CertificateChain::CertificateChain(IServerCertificateChain* chain) : m_chain(chain) {
  m_chain->AddRef();
}

CertificateChain::~CertificateChain() { m_chain->Release(); }

tova::result_code_t CertificateChain::PassThrough(void* argument) {
  return m_chain->Reserved(argument);
}

std::shared_ptr<phishing::ssl::ICertificate> CertificateChain::GetLeafCertificate() {
  IServerCertificate* leafOut = nullptr;
  // On failure the out pointer is not ours to release.
  CheckHostResult(m_chain->GetLeafCertificate(&leafOut), __LINE__);
  if (leafOut == nullptr) return nullptr;
  const auto leaf = tova::ObjectPtr<IServerCertificate>::Adopt(leafOut);

  tova::types::vector_t<unsigned char> der;
  CheckHostResult(leaf->GetEncoded(&der), __LINE__);
  return std::make_shared<Certificate>(std::move(der));
}

phishing::ssl::CertificateInfo Certificate::Parse() const {
  try {
    return detail::ParseX509Certificate(m_der.begin(), m_der.end());
  } catch (const std::bad_alloc&) {
    throw;  // out of memory says nothing of the certificate
  } catch (...) {
    throw std::runtime_error(DescribeParseFailure(std::current_exception()));
  }
}

std::string DescribeParseFailure(const std::exception_ptr& failure) {
  std::string message = "detail::ParseX509Certificate failed with \"";
  for (std::exception_ptr level = failure; level != nullptr; level = NestedIn(level)) {
    try {
      std::rethrow_exception(level);
    } catch (...) {
      AppendCurrentLevel(message);
    }
  }
  message += '"';
  return message;
}

}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
