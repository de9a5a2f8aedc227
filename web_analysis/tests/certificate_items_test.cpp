// The leaf-certificate items through the web data extractor.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "source/component/ssl/ssl_certificates.h"
#include "source/component/ssl/tests/data/certificates.inc"
#include "testing/fake_host/fake_certificate.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "testing/web_analysis/stub_certificate.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {
namespace {

using phishing::ssl::CertificateInfo;
using phishing::ssl::SubjectAltNames;
using phishing::ssl::SubjectAltNameType;
using web_testing::StubCertificate;
using web_testing::StubCertificateChain;
using web_testing::TracedLine;
using List = std::vector<std::string>;
using Digest = std::array<uint8_t, 32>;

const WebDataItem kCertificateItems[] = {
    WebDataItem::LeafCertificateHashHex,  WebDataItem::LeafCertificateHash,
    WebDataItem::LeafCertificateIssuerCn, WebDataItem::LeafCertificateSubjectCn,
    WebDataItem::LeafCertificateSubjectO, WebDataItem::LeafCertificateSans,
    WebDataItem::LeafCertificateDomains};

// An extractor whose only varying input is the certificate chain. The page keeps its own reference
// to the tracer, so a test can read what the extractor traced.
struct Page {
  std::shared_ptr<web_testing::RecordingTracer> tracer =
      std::make_shared<web_testing::RecordingTracer>();
  std::shared_ptr<WebDataExtractor> extractor;

  explicit Page(std::shared_ptr<phishing::ssl::ICertificateChain> chain) {
    extractor =
        web_testing::ExtractorBuilder().Url("https://h/").Chain(chain).Tracer(tracer).Build();
  }
  // Asks for every certificate item; true when none holds a value.
  bool AllEmpty() {
    bool empty = true;
    for (WebDataItem key : kCertificateItems) {
      // GetValue makes the extractor compute the item and HasValue only looks at the outcome, so
      // the order matters: asked first, HasValue would be false for an item nobody had computed
      // yet. The call stands apart from the && so that the remaining items are still asked for
      // after one has held a value.
      extractor->GetValue(key);
      empty = empty && !extractor->HasValue(key);
    }
    return empty;
  }
};

// A certificate description with a fixed hash and issuer. Without DNS names it has no alternative
// names at all, which leaves the subject CN as the sole source of domains.
CertificateInfo Info(std::string cn, std::string o, List dns) {
  CertificateInfo info;
  info.hash.fill(0xab);
  info.issuerCN = "Issuer CA";
  info.subjectCN = std::move(cn);
  info.subjectO = std::move(o);
  if (!dns.empty()) {
    info.subjectAltNames.push_back({SubjectAltNameType::Rfc822Name, {"a@b.example"}});
    info.subjectAltNames.push_back({SubjectAltNameType::DnsName, std::move(dns)});
  }
  return info;
}

// Goes through the failures in the order they can occur: no chain, no leaf, an error while getting
// the leaf, an error while parsing it. The first two are ordinary states and trace nothing; the
// errors are traced, and the items stay empty in all four.
TEST(CertificateItemsTest, FailuresGiveComputedEmptyItems) {
  Page none(nullptr);
  EXPECT_TRUE(none.AllEmpty());
  EXPECT_TRUE(none.tracer->Lines().empty());

  Page noLeaf(std::make_shared<StubCertificateChain>());
  EXPECT_TRUE(noLeaf.AllEmpty());
  EXPECT_TRUE(noLeaf.tracer->Lines().empty());

  auto throwing = std::make_shared<StubCertificateChain>();
  throwing->FailLeafWith("boom");
  Page leafError(throwing);
  EXPECT_TRUE(leafError.AllEmpty());
  // AllEmpty asked for seven items, yet one line is expected: the failure is met once and not
  // again for each item.
  EXPECT_EQ(
      leafError.tracer->Lines(),
      (std::vector<TracedLine>{{300, "An error occured while getting leaf certificate: boom"}}));

  auto bad = std::make_shared<StubCertificate>(CertificateInfo{}, std::string("\x30\x03\xff", 3));
  bad->FailParseWith("bad DER");
  Page parseError(std::make_shared<StubCertificateChain>(bad));
  EXPECT_TRUE(parseError.AllEmpty());
  // After the error comes the certificate itself in hex, 30 03 ff as "3003ff", and again both
  // lines appear once for seven items.
  EXPECT_EQ(parseError.tracer->Lines(),
            (std::vector<TracedLine>{{300, "An error occured while parse certificate: bad DER"},
                                     {800, "3003ff"}}));
}

// An int thrown while the leaf is fetched must reach the caller of GetValue, unlike the errors
// above, which end as traced lines and empty items.
TEST(CertificateItemsTest, ANonStdExceptionPassesThrough) {
  auto chain = std::make_shared<StubCertificateChain>();
  chain->FailLeafWithNonStd();
  Page page(chain);
  EXPECT_THROW(page.extractor->GetValue(WebDataItem::LeafCertificateHash), int);
}

TEST(CertificateItemsTest, ACannedCertificateFillsTheItemsOnce) {
  auto leaf = std::make_shared<StubCertificate>(Info("shop.example", "", {"shop.example"}));
  Page page(std::make_shared<StubCertificateChain>(leaf));
  auto& e = *page.extractor;
  std::string hex;
  // Each of the 32 hash bytes is 0xab, so the hex text is "ab" 32 times, 64 characters.
  for (int i = 0; i < 32; ++i) hex += "ab";
  EXPECT_EQ(GetWebDataItem<std::string>(e, WebDataItem::LeafCertificateHashHex), hex);
  EXPECT_EQ(GetWebDataItem<Digest>(e, WebDataItem::LeafCertificateHash)[0], 0xab);
  EXPECT_EQ(GetWebDataItem<std::string>(e, WebDataItem::LeafCertificateIssuerCn), "Issuer CA");
  EXPECT_EQ(GetWebDataItem<std::string>(e, WebDataItem::LeafCertificateSubjectCn), "shop.example");
  EXPECT_EQ(
      GetWebDataItem<std::vector<SubjectAltNames>>(e, WebDataItem::LeafCertificateSans).size(), 2u);
  // An empty organisation gives no value instead of an empty string. It is asked for twice because
  // an item left empty must also count as computed; the parse count below would show a second
  // attempt.
  EXPECT_EQ(GetWebDataItemPtr<std::string>(e, WebDataItem::LeafCertificateSubjectO), nullptr);
  EXPECT_EQ(GetWebDataItemPtr<std::string>(e, WebDataItem::LeafCertificateSubjectO), nullptr);
  EXPECT_FALSE(e.HasValue(WebDataItem::LeafCertificateSubjectO));
  EXPECT_EQ(leaf->ParseCalls(), 1u);
}

// The DNS names come first in certificate order, then the CN if it passes as a host name and is
// not listed yet.
TEST(CertificateItemsTest, DomainsAreTheDnsNamesAndAHostNameCn) {
  struct Case {
    const char* cn;
    List dns;
    List domains;  // empty: no value
  };
  // With the CN other.example and the DNS name shop.example the result is shop.example,
  // other.example; a CN equal to a DNS name adds nothing. "Example Shop" has no dotted name and is
  // dropped, while a CN with example.com among other words is kept whole.
  const Case cases[] = {
      {"shop.example", {"a.shop.example", "shop.example"}, {"a.shop.example", "shop.example"}},
      {"Example Shop", {"shop.example"}, {"shop.example"}},
      {"shop.example", {}, {"shop.example"}},
      {"other.example", {"shop.example"}, {"shop.example", "other.example"}},
      {"Shop example.com Ltd", {}, {"Shop example.com Ltd"}},
      {"", {}, {}},
      {"Example Shop", {}, {}},
  };
  for (const Case& c : cases) {
    auto leaf = std::make_shared<StubCertificate>(Info(c.cn, "Org", c.dns));
    Page page(std::make_shared<StubCertificateChain>(leaf));
    const List* domains =
        GetWebDataItemPtr<List>(*page.extractor, WebDataItem::LeafCertificateDomains);
    if (c.domains.empty()) {
      EXPECT_EQ(domains, nullptr) << c.cn;
    } else {
      // ASSERT leaves the test at once, so the null pointer is not dereferenced on the next line;
      // the remaining rows are then not run.
      ASSERT_NE(domains, nullptr) << c.cn;
      EXPECT_EQ(*domains, c.domains) << c.cn;
    }
  }
}

// Runs real DER bytes through MakeCertificateChain instead of a stub. The leaf and the host are
// declared before the chain and the page, so they are destroyed after them.
TEST(CertificateItemsTest, ARealLeafThroughTheCertificateObjects) {
  const std::string_view der(reinterpret_cast<const char*>(k_leaf_v3), sizeof(k_leaf_v3));
  fake_host::FakeServerCertificate leaf(der);
  fake_host::FakeServerCertificateChain host(&leaf);
  auto chain = ostrel::mardel::ssl::MakeCertificateChain(host.AsPrimary());
  ASSERT_TRUE(chain);
  Page page(chain);
  // Checks the shape only: a 32-byte digest is 64 hex digits.
  EXPECT_EQ(
      GetWebDataItem<std::string>(*page.extractor, WebDataItem::LeafCertificateHashHex).size(),
      64u);
  EXPECT_FALSE(
      GetWebDataItem<std::string>(*page.extractor, WebDataItem::LeafCertificateSubjectCn).empty());
  EXPECT_TRUE(page.tracer->Lines().empty());
}

}  // namespace
}  // namespace web_analysis
