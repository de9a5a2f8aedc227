/*
 * Exercises the provider that turns a finished check result, the database info and optional page
 * data into the records behind IHeuristicVerdictInfoProvider. A test fills a CheckResult or builds
 * a web data extractor, makes a provider from it through the fixture, and compares both the
 * returned code and what is left in the out-parameter. Many out-parameters start with stale
 * content, which tells a record that was overwritten from one that was left alone. Page data comes
 * either from a body or certificate stub, or item by item from the extractor builder, so that
 * empty, failing and wrongly typed items can be set up separately. After each test the module's
 * object count and the tracer's references must be back at their starting values.
 */
#include "source/component/heuristic_verdict_info_provider.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "source/component/module_version.h"
#include "source/component/ssl/certificate_info.h"
#include "testing/fake_host/fake_tracer.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/stub_certificate.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using phishing::CheckResult;
using phishing::ssl::SubjectAltNames;
using phishing::ssl::SubjectAltNameType;
using uf_heuristic::Hash;
using uf_heuristic::IHeuristicVerdictInfoProvider;
using web_analysis::WebDataItem;
using Provider = tova::ObjectPtr<IHeuristicVerdictInfoProvider>;
using Extractor = std::shared_ptr<web_analysis::WebDataExtractor>;

// Key shared by triggeredItems and silentItems; the texts stored under it are the ones the
// provider turns into SHA-256 digests.
constexpr char kSubstrings[] = "matchHasSubstringsNormalized";

// Copies by length and not up to a terminator, so a text with an embedded zero byte is compared
// whole.
std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

// Keeps the order of the list, so comparisons with the result check the order of the entries as
// well as their content.
std::vector<std::string> Texts(const tova::types::vector_t<tova::string8_t>& texts) {
  std::vector<std::string> out;
  for (const auto& text : texts) out.push_back(Text(text));
  return out;
}

std::vector<Hash> Hashes(const tova::types::vector_t<Hash>& hashes) {
  return std::vector<Hash>(hashes.begin(), hashes.end());
}

// A hash with the same value in each byte. With a non-zero byte it differs from Hash{}, which is
// what an item without value produces.
Hash Filled(uint8_t byte) {
  Hash hash;
  hash.fill(byte);
  return hash;
}

// Names(3) gives n100, n101, n102. Starting at 100 keeps the names equally long, so their
// alphabetical order is also their numeric order, and the first ten of a longer list are n100 to
// n109.
std::vector<std::string> Names(size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back("n" + std::to_string(100 + i));
  return names;
}

// Owns what a provider depends on, the tracer and the database info, and checks for leaked objects
// around each test.
class HeuristicVerdictInfoProviderTest : public ::testing::Test {
 protected:
  // The count is taken before a provider exists and compared as a difference, so objects that live
  // outside the test do not disturb it. The commit and timestamp set here are expected again in
  // the verdict record.
  void SetUp() override {
    m_startObjects = tova::ModuleObjectCounter::Value();
    m_database.timestamp = 1700000000;
    m_database.commit = "abc123";
  }
  // Runs after the locals of the test body are gone. A provider that is still referenced here, or
  // that did not give back its tracer reference, fails the test.
  void TearDown() override {
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
    EXPECT_EQ(tracer.RefCount(), 0);
  }

  // Adopt takes over the reference that comes with the new object instead of adding one; an extra
  // reference would keep the object alive and show up in TearDown. A null webData stands for a
  // check without page data.
  Provider Make(const CheckResult& result, Extractor webData = nullptr) {
    return Provider::Adopt(tova::MakeObject<HeuristicVerdictInfoProvider>(
                               result, m_database, std::move(webData), tracer.AsPrimary())
                               ->Primary());
  }
  // For tests in which the check result does not matter: a default one is used, and the page alone
  // decides the answer.
  Provider MakeWithWebData(Extractor webData) { return Make(CheckResult{}, std::move(webData)); }

  // A member and not a local of the tests, so it outlives the providers made in a test body and
  // can still be asked for its count in TearDown.
  fake_host::FakeTracer tracer;
  phishing::DatabaseInfo m_database;

 private:
  uint32_t m_startObjects = 0;
};

// Runs through the verdict numbers 0 to 7. Numbers 2, 5 and 6 are detected and silent, 1 is
// detected but not silent, and both 3 and 7 are reported as UNKNOWN without a detection.
TEST_F(HeuristicVerdictInfoProviderTest, VerdictsGiveTheirFlagsAndNames) {
  struct Case {
    uint32_t verdict;
    bool detected;
    bool silent;
    const char* name;
  };
  const Case cases[] = {
      {0, false, false, "CLEAN"},       {1, true, false, "PHISHING"},
      {2, true, true, "SILENT"},        {3, false, false, "UNKNOWN"},
      {4, false, false, "UNSUPPORTED"}, {5, true, true, "SUSPICIOUS"},
      {6, true, true, "WHITELISTED"},   {7, false, false, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    CheckResult result;
    result.verdict = static_cast<phishing::Verdict>(c.verdict);
    Provider provider = Make(result);
    // Starts as the opposite of the expected flag, so a getter that returns sOk without writing is
    // caught.
    bool detected = !c.detected;
    EXPECT_EQ(provider->GetPhishingDetected(&detected), tova::sOk);
    EXPECT_EQ(detected, c.detected) << c.verdict;

    // Confidence, weight, target and dbstamp are preset because the provider has no value of its
    // own for them here: it must reset them to zero or empty instead of leaving the caller's old
    // content.
    uf_heuristic::VerdictInfo info;
    info.confidence = 9;
    info.weight = 2.5;
    info.target = tova::string8_t("stale target");
    info.dbstamp = 7;
    EXPECT_EQ(provider->GetHeuristicVerdictInfo(&info), tova::sOk);
    EXPECT_EQ(info.silentVerdict, c.silent) << c.verdict;
    EXPECT_EQ(Text(info.verdict), c.name);
    EXPECT_EQ(info.confidence, 0);
    EXPECT_EQ(info.weight, 0.0);
    EXPECT_TRUE(info.target.empty());
    EXPECT_EQ(info.dbstamp, 0);
    // The module version comes from the component itself, while the commit and the timestamp must
    // be those handed in with the database info.
    EXPECT_EQ(Text(info.moduleVersion), Text(GetModuleVersion()));
    EXPECT_EQ(Text(info.dbCommit), "abc123");
    EXPECT_EQ(info.dbTimestamp, 1700000000u);
  }
}

// Follows rules, matches and digests from the check result into the record, including which inputs
// are left out of it.
TEST_F(HeuristicVerdictInfoProviderTest, TriggeredItemsFollowTheCheckResult) {
  CheckResult result;
  // The two rules differ in both colour and volume, so swapped isWhite and isSilent flags would be
  // noticed. The High priority of the second one has no counterpart in the checks below.
  result.triggeredRules = {
      {"loud black", phishing::Color::Black, phishing::Volume::Loud},
      {"silent white", phishing::Color::White, phishing::Volume::Silent, phishing::Priority::High}};
  // Given out of alphabetical order on purpose; the record is expected to list
  // matchHasSubstringsNormalized before matchTrustedDomain.
  result.triggeredMatches = {"matchTrustedDomain", "matchHasSubstringsNormalized"};
  // One text behind two rules is one entry of the set, so one digest.
  result.triggeredItems[kSubstrings] = {"login", "password"};
  // Text under another key. It must not add a third digest to the two expected for the substrings.
  result.triggeredItems["matchNodeTemplate"] = {"template"};
  // The explicit length 3 keeps the zero byte and the b after it. Built from the plain literal,
  // the text would end after the a and have a different digest.
  result.silentItems[kSubstrings] = {std::string("a\0b", 3)};
  Provider provider = Make(result);

  uf_heuristic::TriggeredItems items;
  // An old entry in the caller's list; the exact comparison of the matches below fails if the
  // provider appends instead of replacing.
  items.matches.emplace_back("stale");
  ASSERT_EQ(provider->GetTriggeredItems(&items), tova::sOk);
  ASSERT_EQ(items.rules.size(), 2u);
  EXPECT_EQ(Text(items.rules[0].name), "loud black");
  EXPECT_FALSE(items.rules[0].isWhite);
  EXPECT_FALSE(items.rules[0].isSilent);
  EXPECT_EQ(Text(items.rules[1].name), "silent white");
  EXPECT_TRUE(items.rules[1].isWhite);
  EXPECT_TRUE(items.rules[1].isSilent);
  EXPECT_EQ(Texts(items.matches),
            (std::vector<std::string>{"matchHasSubstringsNormalized", "matchTrustedDomain"}));
  // The digests follow the order of the texts, login before password, and are made from the raw
  // text without any prefix.
  EXPECT_EQ(Hashes(items.substrings),
            (std::vector<Hash>{Sha256::Digest("login"), Sha256::Digest("password")}));
  EXPECT_EQ(Hashes(items.silentSubstrings),
            (std::vector<Hash>{Sha256::Digest(std::string("a\0b", 3))}));

  // The same record again on a second call.
  uf_heuristic::TriggeredItems again;
  // Reading must not use up the provider's data, so a fresh record gets the same digests.
  ASSERT_EQ(provider->GetTriggeredItems(&again), tova::sOk);
  EXPECT_EQ(Hashes(again.substrings), Hashes(items.substrings));
}

// The key is compared exactly and with case. An empty map, a shorter key, a lower-case key and the
// right key with no texts all give an empty list.
TEST_F(HeuristicVerdictInfoProviderTest, SubstringDigestsNeedTheExactKey) {
  const std::map<std::string, std::set<std::string>> cases[] = {
      {},
      {{"matchHasSubstrings", {"x"}}},
      {{"matchhassubstringsnormalized", {"x"}}},
      {{kSubstrings, {}}},
  };
  for (const auto& items : cases) EXPECT_TRUE(MakeSubstringDigests(items).empty());
}

// Four of the extra fields each feed one metadata list; the others are ignored.
TEST_F(HeuristicVerdictInfoProviderTest, MetadataListsTakeExtraFieldsZeroToThree) {
  using phishing::ExtraFieldID;
  CheckResult result;
  // Entered as bank, alpha and expected back as alpha, bank, since the list comes out sorted.
  result.extraFields[ExtraFieldID::organizations] = {"bank", "alpha"};
  result.extraFields[ExtraFieldID::phishkit] = {"kit"};
  result.extraFields[ExtraFieldID::attack_type] = {"credentials"};
  result.extraFields[ExtraFieldID::stolen_data_types] = {"card", "login"};
  // This field and the one numbered 9 belong to none of the four lists, so neither 5 nor other may
  // appear in the results.
  result.extraFields[ExtraFieldID::max_errors] = {"5"};
  result.extraFields[static_cast<ExtraFieldID>(9)] = {"other"};
  Provider provider = Make(result);

  uf_heuristic::TriggeredItemsMeta meta;
  meta.phishkits.emplace_back("stale");
  ASSERT_EQ(provider->GetTriggeredItemsMeta(&meta), tova::sOk);
  EXPECT_EQ(Texts(meta.targetedOrganizations), (std::vector<std::string>{"alpha", "bank"}));
  EXPECT_EQ(Texts(meta.phishkits), std::vector<std::string>{"kit"});
  EXPECT_EQ(Texts(meta.attackTypes), std::vector<std::string>{"credentials"});
  EXPECT_EQ(Texts(meta.stolenDataTypes), (std::vector<std::string>{"card", "login"}));

  // The record filled by the first provider is used again, so the empty lists prove that old
  // values are cleared even when there is nothing to put in their place.
  Provider empty = Make(CheckResult{});
  ASSERT_EQ(empty->GetTriggeredItemsMeta(&meta), tova::sOk);
  EXPECT_TRUE(meta.phishkits.empty());
  EXPECT_TRUE(meta.targetedOrganizations.empty());
}

// Without an extractor both page getters answer eNotFound, leave the optional disengaged and trace
// nothing. This differs from sFalse, which is the answer when there is page data but it is not
// HTML or has no certificate.
TEST_F(HeuristicVerdictInfoProviderTest, WithoutWebDataHtmlAndCertificateAreNotFound) {
  Provider provider = Make(CheckResult{});
  uf_heuristic::OptionalHtmlInfo html;
  uf_heuristic::OptionalLeafCertificateInfo leaf;
  EXPECT_EQ(provider->GetHtmlInfo(&html), tova::eNotFound);
  EXPECT_EQ(provider->GetLeafCertInfo(&leaf), tova::eNotFound);
  EXPECT_FALSE(html.has_value());
  EXPECT_FALSE(leaf.has_value());
  EXPECT_TRUE(tracer.Texts().empty());
}

// Reads the expected values from the same extractor the provider uses, so this checks that each
// item lands in its own field and not how the items are computed.
TEST_F(HeuristicVerdictInfoProviderTest, HtmlInfoComesFromThePagesItems) {
  const std::string body = "<html lang=\"de\"><body><p>Hallo Welt</p></body></html>";
  Extractor page = web_testing::MakeExtractor("https://h.example/", body, "text/html");
  Provider provider = MakeWithWebData(page);

  uf_heuristic::OptionalHtmlInfo html;
  ASSERT_EQ(provider->GetHtmlInfo(&html), tova::sOk);
  ASSERT_TRUE(html.has_value());
  auto& data = *page;
  // The one value worked out independently: the plain SHA-256 of the body as passed in.
  EXPECT_EQ(html->htmlHash, Sha256::Digest(body));
  EXPECT_EQ(html->htmlNormalizedHash,
            (web_analysis::GetWebDataItem<Hash>(data, WebDataItem::HtmlNormalizedHash)));
  EXPECT_EQ(html->sashimiFullHash,
            (web_analysis::GetWebDataItem<Hash>(data, WebDataItem::SashimiFullHash)));
  EXPECT_EQ(html->sashimiLiteHash,
            (web_analysis::GetWebDataItem<Hash>(data, WebDataItem::SashimiLiteHash)));
  // The record carries the byte length of the text, not the text itself.
  EXPECT_EQ(html->sashimiFullLength,
            web_analysis::GetWebDataItem<std::string>(data, WebDataItem::SashimiFull).size());
  EXPECT_EQ(html->sashimiLiteLength,
            web_analysis::GetWebDataItem<std::string>(data, WebDataItem::SashimiLite).size());
  EXPECT_EQ(Text(html->pageLanguage),
            web_analysis::GetWebDataItem<std::string>(data, WebDataItem::PageLanguage));
  // Without this check the language comparison above would also pass if both sides were empty.
  EXPECT_FALSE(html->pageLanguage.empty());
}

// Items that exist but have no value are not an error: hashes become all zero, lengths 0 and the
// language empty. The content type still has to be HTML, or the getter would stop with sFalse.
TEST_F(HeuristicVerdictInfoProviderTest, HtmlItemsWithoutValueGiveZeros) {
  Provider provider =
      MakeWithWebData(web_testing::ExtractorBuilder()
                          .Url("https://h/")
                          .Item(WebDataItem::ContentType, web_analysis::ContentType::HTML)
                          .EmptyItem(WebDataItem::HtmlHash)
                          .EmptyItem(WebDataItem::HtmlNormalizedHash)
                          .EmptyItem(WebDataItem::SashimiFull)
                          .EmptyItem(WebDataItem::SashimiLite)
                          .EmptyItem(WebDataItem::SashimiFullHash)
                          .EmptyItem(WebDataItem::SashimiLiteHash)
                          .EmptyItem(WebDataItem::PageLanguage)
                          .Build());
  // An engaged optional is overwritten member by member.
  uf_heuristic::OptionalHtmlInfo html;
  // The optional is already engaged and holds old values; each of them must be replaced by its
  // zero or empty value.
  html.emplace();
  html->htmlHash = Filled(1);
  html->pageLanguage = tova::string8_t("en");
  html->sashimiFullLength = 9;
  ASSERT_EQ(provider->GetHtmlInfo(&html), tova::sOk);
  EXPECT_EQ(html->htmlHash, Hash{});
  EXPECT_EQ(html->sashimiFullHash, Hash{});
  EXPECT_EQ(html->sashimiFullLength, 0u);
  EXPECT_EQ(html->sashimiLiteLength, 0u);
  EXPECT_TRUE(html->pageLanguage.empty());
}

TEST_F(HeuristicVerdictInfoProviderTest, AnUnparsablePageStillGivesItsRecord) {
  // A parse past its budget: the document, and every item made from it, has no value.
  const std::string body = "<html><body><p>verify your account</p></body></html>";
  // The body stays readable while the Document item fails, which separates values made from the
  // raw bytes from those that need a parsed page.
  Extractor page =
      web_testing::ExtractorBuilder()
          .Url("https://h.example/")
          .Body(body)
          .ContentTypeValue("text/html")
          .FailingItem(web_analysis::WebDataItem::Document, "HTML parsing failed (OOM)")
          .Build();
  Provider provider = MakeWithWebData(page);
  uf_heuristic::OptionalHtmlInfo html;
  ASSERT_EQ(provider->GetHtmlInfo(&html), tova::sOk);
  ASSERT_TRUE(html.has_value());
  // Needs only the raw body, so it survives the failed parse, while the fields below it fall back
  // to zero or empty and the call still returns sOk.
  EXPECT_EQ(html->htmlHash, Sha256::Digest(body));
  EXPECT_EQ(html->htmlNormalizedHash, Hash{});
  EXPECT_EQ(html->sashimiFullHash, Hash{});
  EXPECT_EQ(html->sashimiLiteHash, Hash{});
  EXPECT_EQ(html->sashimiFullLength, 0u);
  EXPECT_EQ(html->sashimiLiteLength, 0u);
  EXPECT_TRUE(html->pageLanguage.empty());
}

// Cases in which no HTML record is given. A page of another type is a normal sFalse; a missing
// content type or an item of the wrong type is an error. The caller's record must stay as it was
// in all three.
TEST_F(HeuristicVerdictInfoProviderTest, HtmlInfoRefusals) {
  struct Case {
    const char* label;
    Extractor page;
    tova::result_code_t expected;
  };
  // An empty ContentType fails here although an empty HtmlHash in the test before last gives
  // zeros: the content type is required, the hash is not.
  const Case cases[] = {
      {"script", web_testing::MakeExtractor("https://h/", "var a = 1;", "application/javascript"),
       tova::sFalse},
      {"no content type",
       web_testing::ExtractorBuilder()
           .Url("https://h/")
           .EmptyItem(WebDataItem::ContentType)
           .Build(),
       tova::eExceptionHasNoResultCode},
      {"bad type",
       web_testing::ExtractorBuilder()
           .Url("https://h/")
           .Item(WebDataItem::ContentType, web_analysis::ContentType::HTML)
           .Item(WebDataItem::HtmlHash, std::string("not a hash"))
           .Build(),
       tova::eExceptionHasNoResultCode},
  };
  for (const Case& c : cases) {
    Provider provider = MakeWithWebData(c.page);
    uf_heuristic::OptionalHtmlInfo html;
    // An engaged record with a known hash, so that both a reset optional and an overwritten field
    // would show.
    html.emplace();
    html->htmlHash = Filled(7);
    EXPECT_EQ(provider->GetHtmlInfo(&html), c.expected) << c.label;
    ASSERT_TRUE(html.has_value()) << c.label;
    EXPECT_EQ(html->htmlHash, Filled(7)) << c.label;
  }
  // The tracer collects over the whole loop: the first message belongs to the page without content
  // type, the second to the hash item that holds a string.
  EXPECT_TRUE(tracer.Contains("Missing value for key: 35"));
  EXPECT_TRUE(tracer.Contains("Bad cast for key: 5"));
}

// Returns the builder and not the extractor, so the caller finishes with Build(). The three name
// items have no value, leaving the hash and the alternative names as the only content.
web_testing::ExtractorBuilder LeafPage(std::vector<SubjectAltNames> sans) {
  web_testing::ExtractorBuilder builder;
  builder.Url("https://h/")
      .Item(WebDataItem::LeafCertificateHash, std::array<uint8_t, 32>(Filled(0xab)))
      .EmptyItem(WebDataItem::LeafCertificateIssuerCn)
      .EmptyItem(WebDataItem::LeafCertificateSubjectCn)
      .EmptyItem(WebDataItem::LeafCertificateSubjectO)
      .Item(WebDataItem::LeafCertificateSans, std::move(sans));
  return builder;
}

// Each group is cut to ten values on its own: 25 names become 10, exactly 10 stay complete, and a
// group without names is kept as an empty entry.
TEST_F(HeuristicVerdictInfoProviderTest, AlternativeNamesAreCutToTenPerGroup) {
  Provider provider = MakeWithWebData(LeafPage({{SubjectAltNameType::DnsName, Names(25)},
                                                {SubjectAltNameType::IpAddress, Names(10)},
                                                {SubjectAltNameType::RegisteredId, {}}})
                                          .Build());
  uf_heuristic::OptionalLeafCertificateInfo leaf;
  ASSERT_EQ(provider->GetLeafCertInfo(&leaf), tova::sOk);
  ASSERT_TRUE(leaf.has_value());
  EXPECT_EQ(leaf->hash, Filled(0xab));
  EXPECT_TRUE(leaf->issuerCn.empty());
  EXPECT_TRUE(leaf->subjectCn.empty());
  EXPECT_TRUE(leaf->subjectO.empty());
  ASSERT_EQ(leaf->subjectAltNames.size(), 3u);
  const std::vector<std::string> first25 = Names(25);
  // The kinds arrive as their X.509 numbers: 2 for a DNS name, 7 for an IP address and 8 for a
  // registered ID.
  EXPECT_EQ(leaf->subjectAltNames[0].type, 2u);
  EXPECT_EQ(Texts(leaf->subjectAltNames[0].values),
            std::vector<std::string>(first25.begin(), first25.begin() + 10));
  // The total is counted before the cut, so a reader can tell that 15 of the 25 names are missing
  // from the list.
  EXPECT_EQ(leaf->subjectAltNames[0].total, 25u);
  EXPECT_EQ(leaf->subjectAltNames[1].type, 7u);
  EXPECT_EQ(Texts(leaf->subjectAltNames[1].values), Names(10));
  EXPECT_EQ(leaf->subjectAltNames[1].total, 10u);
  EXPECT_EQ(leaf->subjectAltNames[2].type, 8u);
  EXPECT_EQ(leaf->subjectAltNames[2].total, 0u);
}

// A page without a chain and a chain without a leaf are both normal sFalse answers, while an
// alternative name of unknown kind fails the whole call. None of them may touch the caller's
// record.
TEST_F(HeuristicVerdictInfoProviderTest, LeafCertificateRefusals) {
  struct Case {
    const char* label;
    Extractor page;
    tova::result_code_t expected;
  };
  const Case cases[] = {
      {"no chain", web_testing::MakeExtractor("https://h/"), tova::sFalse},
      {"no leaf",
       web_testing::MakeExtractor("https://h/", "", "",
                                  std::make_shared<web_testing::StubCertificateChain>()),
       tova::sFalse},
      {"kind 9", LeafPage({{static_cast<SubjectAltNameType>(9), {"x"}}}).Build(),
       tova::eExceptionHasNoResultCode},
  };
  for (const Case& c : cases) {
    Provider provider = MakeWithWebData(c.page);
    uf_heuristic::OptionalLeafCertificateInfo leaf;
    leaf.emplace();
    // Marks the caller's record; in the kind 9 case the page has no issuer name, so writing the
    // record in spite of the error would erase it.
    leaf->issuerCn = tova::string8_t("kept");
    EXPECT_EQ(provider->GetLeafCertInfo(&leaf), c.expected) << c.label;
    ASSERT_TRUE(leaf.has_value()) << c.label;
    EXPECT_EQ(Text(leaf->issuerCn), "kept") << c.label;
  }
  EXPECT_TRUE(tracer.Contains("Unknown SAN type: 9"));
}

// Takes the long way from a certificate through the stub chain and the extractor, instead of
// setting the leaf items directly.
TEST_F(HeuristicVerdictInfoProviderTest, LeafCertificateFromTheChain) {
  phishing::ssl::CertificateInfo info;
  info.hash = Filled(0x5c);
  info.issuerCN = "Issuer CA";
  info.subjectCN = "h.example";
  info.subjectO = "Example Org";
  info.subjectAltNames = {{SubjectAltNameType::DnsName, {"a.example", "h.example"}}};
  auto chain = std::make_shared<web_testing::StubCertificateChain>(
      std::make_shared<web_testing::StubCertificate>(info));
  // Body and content type are empty, which shows that the certificate record does not depend on an
  // HTML page.
  Provider provider = MakeWithWebData(web_testing::MakeExtractor("https://h/", "", "", chain));

  uf_heuristic::OptionalLeafCertificateInfo leaf;
  ASSERT_EQ(provider->GetLeafCertInfo(&leaf), tova::sOk);
  EXPECT_EQ(leaf->hash, Filled(0x5c));
  EXPECT_EQ(Text(leaf->issuerCn), "Issuer CA");
  EXPECT_EQ(Text(leaf->subjectCn), "h.example");
  EXPECT_EQ(Text(leaf->subjectO), "Example Org");
  ASSERT_EQ(leaf->subjectAltNames.size(), 1u);
  EXPECT_EQ(Texts(leaf->subjectAltNames[0].values),
            (std::vector<std::string>{"a.example", "h.example"}));
}

// Each getter must refuse a null pointer with eInvalidArgument. Page data is supplied so that the
// two page getters cannot stop earlier for want of it.
TEST_F(HeuristicVerdictInfoProviderTest, NullOutParametersAndUnknownInterfaces) {
  Provider provider = Make(CheckResult{}, web_testing::MakeExtractor("https://h/"));
  EXPECT_EQ(provider->GetPhishingDetected(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(provider->GetHeuristicVerdictInfo(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(provider->GetTriggeredItems(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(provider->GetTriggeredItemsMeta(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(provider->GetHtmlInfo(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(provider->GetLeafCertInfo(nullptr), tova::eInvalidArgument);

  // Starts as some non-null address, so the null check below proves that a refused query clears
  // the pointer.
  void* out = &out;
  EXPECT_EQ(provider->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  for (tova::iid_t iid : {tova::iid_t{0}, IHeuristicVerdictInfoProvider::IID}) {
    ASSERT_EQ(provider->QueryInterface(iid, &out), tova::sOk);
    EXPECT_EQ(out, static_cast<void*>(provider.get()));
    // A successful query adds a reference; without this release the object would outlive the test
    // and fail TearDown.
    static_cast<IHeuristicVerdictInfoProvider*>(out)->Release();
  }
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
