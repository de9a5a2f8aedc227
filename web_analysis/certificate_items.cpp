// The functors of the leaf-certificate items: its digest, issuer and subject names, alternative
// names, and the host names it is issued for.
#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "utils/hex.h"
#include "web_analysis/host_name.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {

namespace {

constexpr int kErrorLevel = 300;
constexpr int kDetailLevel = 800;

using phishing::ssl::CertificateInfo;
using phishing::ssl::SubjectAltNames;

const char* TextOf(const std::exception& error) {
  const char* text = error.what();
  return text != nullptr ? text : "(null)";
}

// The text, or an empty value when it is empty.
boost::any TextOrEmpty(const std::string& text) {
  return text.empty() ? boost::any() : boost::any(text);
}

}  // namespace

// No chain and a failed lookup both give null, which ParseLeafCertificate turns into "no info".
// std::bad_alloc derives from std::exception, so its handler must stay first or memory failures
// would be traced and swallowed as certificate errors.
std::shared_ptr<phishing::ssl::ICertificate> WebDataExtractor::GetLeafCertificate() {
  if (!m_chain) return nullptr;
  try {
    return m_chain->GetLeafCertificate();
  } catch (const std::bad_alloc&) {
    throw;  // out of memory says nothing of the certificate
  } catch (const std::exception& error) {
    if (ml::ITracer2* tracer = Tracer()) {
      ml::TraceLine(*tracer, kErrorLevel)
          .Write(std::string("An error occured while getting leaf certificate: ") + TextOf(error));
    }
    return nullptr;
  }
}

std::optional<CertificateInfo> WebDataExtractor::ParseLeafCertificate(
    const std::shared_ptr<phishing::ssl::ICertificate>& certificate) {
  if (!certificate) return std::nullopt;
  try {
    // Gives nullopt for a null certificate without a trace, and for a failed parse after tracing
    // the error.
    return certificate->Parse();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    if (ml::ITracer2* tracer = Tracer()) {
      ml::TraceLine(*tracer, kErrorLevel)
          .Write(std::string("An error occured while parse certificate: ") + TextOf(error));
      // The raw certificate goes out as hex at the detail level, so that the input that failed can
      // be examined. The conversion is done only when there is a tracer.
      const auto [data, size] = certificate->GetData();
      ml::TraceLine(*tracer, kDetailLevel).Write(::utils::ToHex(data, size));
    }
    return std::nullopt;
  }
}

// One parse serves all six items. Without a parsed certificate each of them is still stored, as an
// empty value. With one, the digest items are stored as they are, while empty names and an empty
// list of alternative names become empty values.
void WebDataExtractor::CalcLeafCertificate() {
  const std::optional<CertificateInfo> info = ParseLeafCertificate(GetLeafCertificate());
  if (!info) {
    for (WebDataItem key :
         {WebDataItem::LeafCertificateHash, WebDataItem::LeafCertificateHashHex,
          WebDataItem::LeafCertificateIssuerCn, WebDataItem::LeafCertificateSubjectCn,
          WebDataItem::LeafCertificateSubjectO, WebDataItem::LeafCertificateSans}) {
      StoreIfEmpty(key, boost::any());
    }
    return;
  }
  StoreIfEmpty(WebDataItem::LeafCertificateHash, boost::any(info->hash));
  StoreIfEmpty(WebDataItem::LeafCertificateHashHex,
               boost::any(::utils::ToHex(info->hash.data(), info->hash.size())));
  StoreIfEmpty(WebDataItem::LeafCertificateIssuerCn, TextOrEmpty(info->issuerCN));
  StoreIfEmpty(WebDataItem::LeafCertificateSubjectCn, TextOrEmpty(info->subjectCN));
  StoreIfEmpty(WebDataItem::LeafCertificateSubjectO, TextOrEmpty(info->subjectO));
  StoreIfEmpty(WebDataItem::LeafCertificateSans,
               info->subjectAltNames.empty() ? boost::any() : boost::any(info->subjectAltNames));
}

// Works from the stored items, not from the certificate. The DNS alternative names come first in
// their given order and the subject name is added last: names a, b with subject b stay a, b; with
// subject c they become a, b, c, provided HoldsHostName accepts c.
void WebDataExtractor::CalcLeafCertificateDomains() {
  std::vector<std::string> domains;
  using Groups = std::vector<SubjectAltNames>;
  if (const Groups* groups = GetWebDataItemPtr<Groups>(*this, WebDataItem::LeafCertificateSans)) {
    // Stops at the first group of DNS names; groups of other types add nothing to the list.
    const auto dns = std::find_if(groups->begin(), groups->end(), [](const SubjectAltNames& g) {
      return g.type == phishing::ssl::SubjectAltNameType::DnsName;
    });
    if (dns != groups->end()) domains = dns->values;
  }
  const std::string* cn =
      GetWebDataItemPtr<std::string>(*this, WebDataItem::LeafCertificateSubjectCn);
  // The null test must come first, as the other two conditions dereference `cn`. The search
  // compares exact text.
  if (cn != nullptr && std::find(domains.begin(), domains.end(), *cn) == domains.end() &&
      HoldsHostName(*cn)) {
    domains.push_back(*cn);
  }
  // The condition is evaluated before either branch, so `domains` is tested before it is moved
  // from. An empty list is stored as an empty value.
  SetValue(WebDataItem::LeafCertificateDomains,
           domains.empty() ? boost::any() : boost::any(std::move(domains)));
}

}  // namespace web_analysis
