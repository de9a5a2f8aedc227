// The HTML session over the real engine: a database set built in memory, a page body in
// chunks, a certificate chain from the fake host, and the answers the host reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/mardel_session_factory.h"
#include "source/component/html_session.h"
#include "source/component/ssl/tests/der_builder.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_tracer.h"
#include "tools/database_builder/database_builder.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace {

using uf_heuristic::HtmlChunk;
using uf_heuristic::IHeuristicVerdictInfo;

// Copying by pointer and length means the text needs no terminating zero and keeps any zero byte
// inside it.
std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

Json::Value Item(const std::string& value, int check) {
  Json::Value item;
  item["value"] = value;
  item["check"] = check;
  item["silent"] = false;
  return item;
}

// Builds a whole engine in memory: the JSON description becomes a set of rule, hash and data
// buffers, the reader feeds these to the compiler, and the compiled parts go to the session
// factory. The description has one rule and one phrase, so whether a test page counts as phishing
// depends on its holding "verify your account".
std::shared_ptr<phishing::MardelSessionFactory> LoadEngine() {
  Json::Value description;
  Json::Value& rules = description["rules"];
  rules["db_version"] = 1;
  rules["db_timestamp"] = 1700000000;
  rules["db_commit"] = "fixture";
  rules["templates"] = Json::Value(Json::arrayValue);
  Json::Value rule;
  rule["n"] = "phish";
  rule["v"] = 1;
  rule["w"] = 0;
  rule["s"] = 0;
  // The rule's one matcher works on the phrases of the "substrings" provider added below; the rule
  // itself names no text.
  rule["m"].append("matchHasSubstringsNormalized");
  rules["rules"].append(rule);
  Json::Value substrings;
  substrings["name"] = "substrings";
  substrings["items"].append(Item("verify your account", 2));
  description["providers"].append(substrings);

  const auto set = database_builder::BuildDatabaseSet(description);
  phishing::compiler::EngineCompiler engineCompiler(nullptr);
  phishing::compiler::DatabaseReader reader(
      std::make_unique<phishing::compiler::MemoryFileInput>(set.rule),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.hash),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.data), nullptr);
  // Loading has to come first, because both the engine parts and the database info below are taken
  // from the compiler it fills.
  reader.Load(engineCompiler);
  const phishing::compiler::EngineParts parts = engineCompiler.TakeEngineParts();
  return std::make_shared<phishing::MardelSessionFactory>(
      parts.analyser, parts.rules, parts.rulesV2, engineCompiler.GetDatabaseInfo(),
      phishing::MakeAlwaysWinRoulette(), phishing::rms::MakeRecordManagementServiceStub(), nullptr);
}

// A leaf certificate whose subject alternative names are `count` DNS names.
std::string CertificateWithDnsNames(int count) {
  namespace der = ssl::testing::der;
  std::string names;
  // 0x82 is the X.509 tag of a DNS entry in a list of alternative names. Starting at 100 keeps the
  // names equally long: a count of 25 gives n100.test to n124.test.
  for (int i = 0; i < count; ++i) names += der::Tlv(0x82, "n" + std::to_string(100 + i) + ".test");
  der::Certificate certificate;
  certificate.trailing = der::Explicit(
      3, der::Sequence({der::Extension("2.5.29.17", std::nullopt, der::Tlv(0x30, names))}));
  return certificate.Encode();
}

class HtmlSessionEngineTest : public ::testing::Test {
 protected:
  // The fixture's members, engine included, are built before SetUp, so the count taken here covers
  // them and TearDown compares only what the test itself added.
  void SetUp() override { m_startObjects = tova::ModuleObjectCounter::Value(); }
  void TearDown() override {
    // The session has to go before the checks, since it may still hold references to the tracer,
    // chain and leaf. Snapshots local to a test body are already released by now.
    session.reset();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(chain.RefCount(), 0);
    EXPECT_EQ(leaf.RefCount(), 0);
  }

  // Opens a session on `url` and appends `body` in chunks of three bytes.
  void Open(const char* url, const std::string& body, bool withChain) {
    session = tova::ObjectPtr<IHtmlSession>::Adopt(
        tova::MakeObject<HtmlSession>(url,
                                      engine->CreateSession(phishing::p2p::MakeP2PSenderStub()),
                                      engine->GetDatabaseInfo(), &header,
                                      withChain ? &chain : nullptr, false, tracer.AsPrimary())
            ->Primary());
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    // Three-byte chunks cut the phrase across many calls, so a match shows that text is recognised
    // over chunk borders. The minimum keeps the last chunk inside the body: 40 bytes give thirteen
    // chunks of three and one of a single byte.
    for (size_t at = 0; at < body.size(); at += 3) {
      const size_t size = std::min<size_t>(3, body.size() - at);
      ASSERT_EQ(session->AddHtmlChunk(HtmlChunk{bytes + at, bytes + at + size}), tova::sOk);
    }
  }
  // Each call asks the session for a new verdict info, which reflects the chunks added so far. The
  // caller owns the result.
  tova::ObjectPtr<IHeuristicVerdictInfo> Snapshot() {
    tova::ObjectPtr<IHtmlSession2> second;
    EXPECT_EQ(session->QueryInterface(IHtmlSession2::IID, second.put_void()), tova::sOk);
    tova::ObjectPtr<IHeuristicVerdictInfo> info;
    EXPECT_EQ(second->GetHeuristicVerdictInfo(info.put()), tova::sOk);
    return info;
  }

  std::shared_ptr<phishing::MardelSessionFactory> engine = LoadEngine();
  fake_host::FakeTracer tracer;
  fake_host::FakeHttpMessageHeader header;
  fake_host::FakeServerCertificate leaf{CertificateWithDnsNames(25)};
  // The chain keeps the address of the leaf, so the leaf must stay declared before it to be built
  // first and destroyed last.
  fake_host::FakeServerCertificateChain chain{&leaf};
  tova::ObjectPtr<IHtmlSession> session;

 private:
  uint32_t m_startObjects = 0;
};

TEST_F(HtmlSessionEngineTest, PhishingPageWithCertificate) {
  header.Add("Content-Type", "text/html; charset=UTF-8");
  Open("https://evil.example/", "<html><body><p>Please verify your account</p></body></html>",
       true);
  HtmlSessionVerdict verdict;
  ASSERT_EQ(session->GetVerdict(&verdict), tova::sOk);
  EXPECT_TRUE(verdict.phishingDetected);
  const std::string json = Text(verdict.statistics);
  EXPECT_NE(json.find("{\"is_silent\":false,\"is_white\":false,\"name\":\"phish\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"verdict\":\"PHISHING\""), std::string::npos);
  EXPECT_NE(json.find("\"html_hash\""), std::string::npos);

  auto info = Snapshot();
  tova::types::vector_t<uf_heuristic::SanEntry> san;
  ASSERT_EQ(info->GetLeafCertificateSan(&san), tova::sOk);
  // Names of one type share one entry: of the 25 DNS names, ten are listed as values while the
  // total still counts all 25.
  ASSERT_EQ(san.size(), 1u);
  EXPECT_EQ(Text(san[0].type), "dns");
  EXPECT_EQ(san[0].values.size(), 10u);
  EXPECT_EQ(san[0].total, 25u);
  tova::string8_t text;
  ASSERT_EQ(info->GetLeafCertificateSubjectCn(&text), tova::sOk);
  // The certificate helper sets only the extensions, so this name comes from the builder's
  // defaults.
  EXPECT_EQ(Text(text), "subject.example");
  ASSERT_EQ(info->GetPageLanguage(&text), tova::sFalse) << "the page states no language";
  uf_heuristic::Hash hash{};
  EXPECT_EQ(info->GetHtmlHash(&hash), tova::sOk);
  uint64_t length = 0;
  EXPECT_EQ(info->GetSashimiFullLength(&length), tova::sOk);
  EXPECT_GT(length, 0u);
  uf_heuristic::HashList substrings;
  ASSERT_EQ(info->GetSubstrings(&substrings), tova::sOk);
  EXPECT_EQ(substrings.size(), 1u);

  // Further chunks change nothing in a snapshot already taken.
  const std::string more = "<p>more</p>";
  const auto* bytes = reinterpret_cast<const uint8_t*>(more.data());
  ASSERT_EQ(session->AddHtmlChunk(HtmlChunk{bytes, bytes + more.size()}), tova::sOk);
  uf_heuristic::Hash after{};
  EXPECT_EQ(info->GetHtmlHash(&after), tova::sOk);
  EXPECT_EQ(after, hash);
  // A new snapshot covers the added chunk, so its hash differs while the older one above keeps its
  // value.
  EXPECT_EQ(Snapshot()->GetHtmlHash(&after), tova::sOk);
  EXPECT_NE(after, hash);
}

TEST_F(HtmlSessionEngineTest, PhishingPageWithoutCertificate) {
  Open("https://evil.example/", "<html><body><p>verify your account</p></body></html>", false);
  auto info = Snapshot();
  bool detected = false;
  ASSERT_EQ(info->GetPhishingDetected(&detected), tova::sOk);
  ASSERT_TRUE(detected);
  // Drops the lines traced so far, so that the five counted below come from the five certificate
  // getters alone, one for each.
  tracer.Clear();
  uf_heuristic::Hash hash{};
  tova::string8_t text;
  tova::types::vector_t<uf_heuristic::SanEntry> san;
  EXPECT_EQ(info->GetLeafCertificateHash(&hash), tova::sFalse);
  EXPECT_EQ(info->GetLeafCertificateIssuerCn(&text), tova::sFalse);
  EXPECT_EQ(info->GetLeafCertificateSubjectCn(&text), tova::sFalse);
  EXPECT_EQ(info->GetLeafCertificateSubjectO(&text), tova::sFalse);
  EXPECT_EQ(info->GetLeafCertificateSan(&san), tova::sFalse);
  ASSERT_EQ(tracer.Lines().size(), 5u);
  EXPECT_TRUE(tracer.Contains("m_impl->leafCertificateInfo.resultCode"));
  // The lack of a certificate affects only the certificate getters; page data is still there.
  EXPECT_EQ(info->GetHtmlHash(&hash), tova::sOk);
}

TEST_F(HtmlSessionEngineTest, CleanPageReadsNoCertificateUntilTheDetail) {
  Open("https://shop.example/", "<html><body><p>welcome</p></body></html>", true);
  HtmlSessionVerdict verdict;
  ASSERT_EQ(session->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_EQ(Text(verdict.statistics).find("html_hash"), std::string::npos);
  // A verdict on a page without a match never asks the chain for its leaf; the detail below does.
  EXPECT_EQ(chain.GetLeafCalls(), 0u);

  tova::ObjectPtr<detail::IHtmlSession> detailed;
  ASSERT_EQ(session->QueryInterface(detail::IHtmlSession::IID, detailed.put_void()), tova::sOk);
  HtmlSessionVerdict2 detail;
  ASSERT_EQ(detailed->GetVerdictDetail(&detail), tova::sOk);
  const std::string json = Text(detail.statistics);
  EXPECT_NE(json.find("\"leaf_certificate_san\":[{\"total\":25,\"type\":\"dns\",\"values\":["),
            std::string::npos)
      << json;
  // One read of the leaf serves the whole detail.
  EXPECT_EQ(chain.GetLeafCalls(), 1u);
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
