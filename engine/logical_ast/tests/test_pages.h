// Pages for the tests of input items and custom features: an HTML page whose parts are stored
// up front, pages of the other content types, and a leaf certificate with known fields.
#ifndef ENGINE_LOGICAL_AST_TESTS_TEST_PAGES_H_
#define ENGINE_LOGICAL_AST_TESTS_TEST_PAGES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logical_ast/input_items.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/stub_certificate.h"
#include "web_analysis/content_type.h"

namespace logical_ast {
namespace testing {

using Texts = std::vector<std::string>;
using web_analysis::ContentType;
using web_analysis::WebDataItem;

constexpr char kUrl[] = "http://a.b/";  // 11 bytes
constexpr char kCertificateHashHex[] =
    "abababababababababababababababababababababababababababababababab";

// Issuer "Issuer CA", subject "www.shop.example" of "Shop Ltd", DNS names a.example, b.example.
inline std::shared_ptr<phishing::ssl::ICertificateChain> CertificateChain() {
  phishing::ssl::CertificateInfo info;
  info.hash.fill(0xab);
  info.issuerCN = "Issuer CA";
  info.subjectCN = "www.shop.example";
  info.subjectO = "Shop Ltd";
  info.subjectAltNames.push_back(
      {phishing::ssl::SubjectAltNameType::DnsName, {"a.example", "b.example"}});
  return std::make_shared<web_testing::StubCertificateChain>(
      std::make_shared<web_testing::StubCertificate>(info));
}

// A page of the given content type whose HTML parts, body and certificate are set.
inline web_testing::ExtractorBuilder FilledPage(ContentType type) {
  web_testing::ExtractorBuilder builder;
  builder.Url(kUrl)
      .Chain(CertificateChain())
      .Item(WebDataItem::ContentType, type)
      .Item(WebDataItem::HtmlText, std::string("<p>body</p>"))
      .Item(WebDataItem::HtmlNormalizedHashHex, std::string("feed"))
      .Item(WebDataItem::HeaderTitles, Texts{"first title", "second"})
      .Item(WebDataItem::Comments, Texts{" note "})
      .Item(WebDataItem::SashimiFullHashHex, std::string("f00d"))
      .Item(WebDataItem::SashimiLiteHashHex, std::string("beef"))
      .Item(WebDataItem::JavaScript, std::make_shared<const std::string>("var x;"));
  return builder;
}

inline Texts TextsOf(const InputItems& items) {
  Texts texts;
  for (const auto& item : items) texts.emplace_back(item->GetValue());
  return texts;
}

}  // namespace testing
}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_TESTS_TEST_PAGES_H_
