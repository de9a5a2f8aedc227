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

}  // namespace
}  // namespace phishing
