// A database set built in memory, loaded through the reader and the engine compiler, checks
// fixture pages through the engine factory with the real analysers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/check_result.h"
#include "testing/engine/engine_fixture.h"
#include "testing/web_analysis/extractor_builder.h"

namespace phishing {
namespace {

TEST(EngineEndToEndTest, FixturePagesGetTheirVerdicts) {
  const auto factory = testing::LoadFixtureEngine();
  EXPECT_EQ(factory->GetDatabaseInfo().commit, "fixture");
  struct Case {
    const char* url;
    std::string body;
    const char* contentType;
    Verdict verdict;
  };
  const Case cases[] = {
      {"https://shop.example/", "<html><body><p>welcome</p></body></html>", "text/html", CLEAN},
      {"https://evil.example/", "<html><body><p>please verify your account</p></body></html>",
       "text/html", PHISHING},
      {"https://www.bank.example/", "<html><body><p>verify your account</p></body></html>",
       "text/html", WHITELISTED},
      {"https://evil.example/", "<html><body>" + testing::KitWords() + "</body></html>",
       "text/html", SUSPICIOUS},
      {"https://evil.example/", "<html><body>quietly watched</body></html>", "text/html", SILENT},
      {"https://evil.example/", "just some text", "text/plain", UNSUPPORTED},
  };
  for (const Case& c : cases) {
    auto session = factory->CreateSession(p2p::MakeP2PSenderStub());
    const auto page = web_testing::MakeExtractor(c.url, c.body, c.contentType);
    const CheckResult result = session->Check(page, Normal);
    EXPECT_EQ(result.verdict, c.verdict)
        << c.url << " " << c.body << ": " << VerdictToString(result.verdict);
  }
}

// A fired V2 rule brings only its own feature records: the kits that an earlier rule found on
// the way to not firing do not make the card rule's page suspicious; the kit rule's own do.
TEST(EngineEndToEndTest, V2RulesCountOnlyTheirOwnRecords) {
  const auto factory = testing::LoadFixtureEngine();
  struct Case {
    const char* text;
    Verdict verdict;
    const char* rule;
    size_t phishkits;
  };
  const Case cases[] = {
      {"confirm your card", PHISHING, "v2_card", 0},
      {"wire the fee", SUSPICIOUS, "v2_kits_fee", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto session = factory->CreateSession(p2p::MakeP2PSenderStub());
    const auto page = web_testing::MakeExtractor(
        "https://evil.example/",
        "<html><body><p>" + testing::V2KitWords() + c.text + "</p></body></html>", "text/html");
    const CheckResult result = session->Check(page, Normal);
    EXPECT_EQ(result.verdict, c.verdict) << VerdictToString(result.verdict);
    ASSERT_EQ(result.triggeredRules.size(), 1u);
    EXPECT_EQ(result.triggeredRules[0].name, c.rule);
    const auto kits = result.extraFields.find(ExtraFieldID::phishkit);
    EXPECT_EQ(kits == result.extraFields.end() ? 0 : kits->second.size(), c.phishkits);
  }
}

}  // namespace
}  // namespace phishing
