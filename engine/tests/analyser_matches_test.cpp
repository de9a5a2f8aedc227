#include "engine/analyser_matches.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "testing/engine/analyser_matches_fixture.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace analysis {
namespace {

using testing::kEqualText;
using testing::MakeFixtureAnalyser;
using testing::MakeFixtureSettings;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using web_testing::ExtractorBuilder;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

const char kLoginPage[] = "<html><body>\nlogin with your password\n</body></html>";

std::shared_ptr<WebDataExtractor> PageAt(const std::string& url,
                                         const std::string& body = kLoginPage) {
  return ExtractorBuilder().Url(url).Body(body).Build();
}

// "name+" or "name-", then the item values in order ("(s)" for a silent one).
std::string Line(const std::string& name, const MatchResult& result) {
  std::string line = name + (result.positive ? "+" : "-");
  for (const auto& item : result.items) line += " " + item.value + (item.silent ? "(s)" : "");
  return line;
}

std::vector<std::string> Summary(const MatchResults& results) {
  std::vector<std::string> summary;
  for (const auto& [name, result] : results) summary.push_back(Line(name, result));
  return summary;
}

// Answers a fixed value and counts how often it was asked.
class FixedStrategy : public IAnalyserMatches::IStopStrategy {
 public:
  explicit FixedStrategy(bool answer) : answer(answer) {}
  bool ShouldStop(const MatchResults&) const override {
    ++asked;
    return answer;
  }
  bool answer;
  mutable int asked = 0;
};

struct Fixture {
  std::shared_ptr<RecordingTracer> tracer = std::make_shared<RecordingTracer>();
  std::shared_ptr<AnalyserMatches> analyser = MakeFixtureAnalyser(tracer);
  SessionResources resources;

  MatchResults Match(const std::shared_ptr<WebDataExtractor>& page,
                     const std::shared_ptr<IAnalyserMatches::IStopStrategy>& stop = nullptr) {
    return analyser->Match(page, &resources, stop);
  }
  std::string Feature(const std::shared_ptr<WebDataExtractor>& page, const std::string& name) {
    return Line(name, analyser->MatchFeature(page, &resources, name));
  }
};

TEST(AnalyserMatchesTest, TrustedDomainResultsAndUrlChecksByUrl) {
  Fixture fixture;
  struct Case {
    const char* url;
    std::vector<std::string> trusted;  // the three entries of the trusted-domain matcher, or
    const char* error;                 // the error of Match
    const char* feature;               // MatchFeature("matchTrustedUrl"), or its error
  };
  const Case cases[] = {
      {"https://login.bank.example/",
       {"matchTrustedDomain+ bank.example", "matchTrustedUrl-", "matchUntrustedDomain-"},
       nullptr,
       "matchTrustedUrl-"},
      {"https://co.uk/",
       {"matchTrustedDomain+", "matchTrustedUrl+", "matchUntrustedDomain-"},
       nullptr,
       "matchTrustedUrl+"},
      {"https://a.quiet.example/",
       {"matchTrustedDomain- quiet.example(s)", "matchTrustedUrl-", "matchUntrustedDomain+"},
       nullptr,
       "matchTrustedUrl-"},
      {"http://x.example/",
       {"matchTrustedDomain-", "matchTrustedUrl-", "matchUntrustedDomain+"},
       nullptr,
       "matchTrustedUrl-"},
      {"https://localhost/",
       {},
       "Not supported url (domain levels): https://localhost/",
       "Url must contain at least a second-level domain or a blob scheme"},
      {"HTTPS://bank.example/",
       {},
       "Not supported url (scheme): HTTPS://bank.example/",
       "matchTrustedUrl-"},
      {"ftp://bank.example/",
       {},
       "Not supported url (scheme): ftp://bank.example/",
       "matchTrustedUrl-"},
      {"bank.example", {}, "Not supported url (scheme): bank.example", "matchTrustedUrl-"},
      {"blob:x",
       {"matchTrustedDomain-", "matchTrustedUrl-", "matchUntrustedDomain-"},
       nullptr,
       "matchTrustedUrl-"},
  };
  for (const Case& c : cases) {
    const auto page = PageAt(c.url);
    if (c.error != nullptr) {
      EXPECT_EQ(ErrorOf([&] { fixture.Match(page); }), c.error) << c.url;
    } else {
      const MatchResults results = fixture.Match(page);
      std::vector<std::string> trusted;
      for (const char* name : {"matchTrustedDomain", "matchTrustedUrl", "matchUntrustedDomain"}) {
        trusted.push_back(Line(name, results.at(name)));
      }
      EXPECT_EQ(trusted, c.trusted) << c.url;
    }
    std::string feature;
    const std::string error = ErrorOf([&] { feature = fixture.Feature(page, "matchTrustedUrl"); });
    EXPECT_EQ(error == "no error" ? feature : error, c.feature) << c.url;
  }
}

TEST(AnalyserMatchesTest, EveryMatcherRunsInOrderOnAnUntrustedPage) {
  Fixture fixture;
  EXPECT_EQ(Summary(fixture.Match(PageAt("https://a.b.c.example/"))),
            (std::vector<std::string>{
                "matchHasSubstringsNormalized+ password your(s) .*login.*",
                "matchHtmlByHash-",
                "matchHtmlNormalizedByHash-",
                "matchSkipTrustedDomain+ b.c.example",
                "matchTrustedDomain-",
                "matchTrustedUrl-",
                "matchUntrustedDomain+",
            }));
  // After "equal" matched, the other checks still add their items.
  EXPECT_EQ(Line("", fixture.Match(PageAt("https://x.example/", kEqualText))
                         .at("matchHasSubstringsNormalized")),
            std::string("+ ") + kEqualText);
}

TEST(AnalyserMatchesTest, TheParsedUrlIsTracedAndAnEmptyTracerChangesNothingElse) {
  Fixture fixture;
  const MatchResults traced = fixture.Match(PageAt("https://login.bank.example/"));
  EXPECT_EQ(
      fixture.tracer->Lines(),
      (std::vector<TracedLine>{
          {700, "Successfully parsed URL. Scheme: https, Domain: login.bank.example, Path: /"}}));
  const auto silent = std::make_shared<AnalyserMatches>(MakeFixtureSettings(), nullptr);
  SessionResources resources;
  EXPECT_EQ(Summary(silent->Match(PageAt("https://login.bank.example/"), &resources, nullptr)),
            Summary(traced));

  // Long pieces are cut by the message builder.
  fixture.tracer->Clear();
  fixture.Match(PageAt("https://x.example/" + std::string(600, 'p')));
  EXPECT_EQ(fixture.tracer->Texts(),
            std::vector<std::string>{"Successfully parsed URL. Scheme: https, Domain: x.example, "
                                     "Path: /" +
                                     std::string(507, 'p') + "..."});
}

TEST(AnalyserMatchesTest, TheParsedUrlLineIsNotBuiltWhenItsLevelIsOff) {
  for (const int maxLevel : {699, 700}) {
    const auto tracer = std::make_shared<RecordingTracer>(maxLevel);
    const auto analyser = std::make_shared<AnalyserMatches>(MakeFixtureSettings(), tracer);
    SessionResources resources;
    analyser->Match(PageAt("https://login.bank.example/"), &resources, nullptr);
    // The recording tracer keeps every call: none is made for a level that is off.
    EXPECT_EQ(tracer->Lines().size(), maxLevel >= 700 ? 1u : 0u) << maxLevel;
  }
}

TEST(AnalyserMatchesTest, TheStopStrategyIsAskedBeforeEveryMatcher) {
  Fixture fixture;
  const auto always = std::make_shared<FixedStrategy>(true);
  EXPECT_TRUE(fixture.Match(PageAt("https://x.example/"), always).empty());
  EXPECT_EQ(always->asked, 1);
  const auto never = std::make_shared<FixedStrategy>(false);
  EXPECT_EQ(fixture.Match(PageAt("https://x.example/"), never).size(), 7u);
  EXPECT_EQ(never->asked, 5);

  // A whitelisted page stops right after the trusted-domain matcher.
  const auto whitelisted = std::make_shared<StopOnWhitelistedStrategy>();
  EXPECT_EQ(Summary(fixture.Match(PageAt("https://login.bank.example/"), whitelisted)),
            (std::vector<std::string>{"matchTrustedDomain+ bank.example", "matchTrustedUrl-",
                                      "matchUntrustedDomain-"}));
  EXPECT_EQ(fixture.Match(PageAt("https://a.quiet.example/"), whitelisted).size(), 7u);
}

TEST(AnalyserMatchesTest, MatchFeatureAnswersOneNameFromItsMatcherAlone) {
  Fixture fixture;
  const auto page = PageAt("https://a.b.c.example/");
  struct Case {
    const char* name;
    const char* expected;  // the result's line, or the error
  };
  const Case cases[] = {
      {"matchUntrustedDomain", "matchUntrustedDomain+"},
      {"matchTrustedDomain", "matchTrustedDomain-"},
      {"matchSkipTrustedDomain", "matchSkipTrustedDomain+ b.c.example"},
      {"matchHasSubstringsNormalized", "matchHasSubstringsNormalized+ password your(s) .*login.*"},
      {"matchNotSet", "Cannot find matcher for feature: matchNotSet"},
      {"matchtrusteddomain", "Cannot find matcher for feature: matchtrusteddomain"},
      {"matchNodeTemplate", "Logic error: had not result for feature: matchNodeTemplate"},
  };
  for (const Case& c : cases) {
    std::string line;
    const std::string error = ErrorOf([&] { line = fixture.Feature(page, c.name); });
    EXPECT_EQ(error == "no error" ? line : error, c.expected) << c.name;
  }
  const MatchResult result =
      fixture.analyser->MatchFeature(page, &fixture.resources, "matchUntrustedDomain");
  EXPECT_EQ(result.id, Match::matchUntrustedDomain);
  EXPECT_TRUE(fixture.tracer->Lines().empty());
}

TEST(AnalyserMatchesTest, FailuresAreTracedWithTheMaskedUrlAndPassedOn) {
  Fixture fixture;
  const auto noType = ExtractorBuilder()
                          .Url("https://u:secret@x.example/")
                          .Body(kLoginPage)
                          .EmptyItem(WebDataItem::ContentType)
                          .Build();
  EXPECT_THROW(
      try { fixture.Match(noType); } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Missing value for key: 35");
        throw;
      },
      std::runtime_error);
  const std::vector<TracedLine> expected = {
      {700, "Successfully parsed URL. Scheme: https, Domain: x.example, Path: /"},
      {300, "url=[https://u:***@x.example/]"}};
  EXPECT_EQ(fixture.tracer->Lines(), expected);

  fixture.tracer->Clear();
  EXPECT_EQ(ErrorOf([&] { fixture.Match(PageAt("ftp://u:secret@x.example/")); }),
            "Not supported url (scheme): ftp://u:***@x.example/");
  EXPECT_EQ(fixture.tracer->Lines(),
            (std::vector<TracedLine>{{300, "url=[ftp://u:***@x.example/]"}}));

  const auto noUrl = ExtractorBuilder()
                         .Url("https://x.example/")
                         .Body(kLoginPage)
                         .EmptyItem(WebDataItem::UrlParsed)
                         .Build();
  EXPECT_EQ(ErrorOf([&] { fixture.Match(noUrl); }), "Missing value for key: 1");
  EXPECT_EQ(ErrorOf([&] { fixture.Feature(noUrl, "matchTrustedDomain"); }),
            "Missing value for key: 1");
}

TEST(AnalyserMatchesTest, ConstructionNeedsTheMatcherSettings) {
  class OtherSettings : public IAnalyserMatches::ISettings {
    void AddItem(const std::string&, const std::string&, const std::string&,
                 const IDataProvider::Item&) override {}
    void UpdateItem(const std::string&, const std::string&, const std::string&,
                    const IDataProvider::Item&) override {}
    void AddTemplate(compiler::TemplateInfo&) override {}
    void AddMapEntry(const std::string&, const compiler::MapKeyValue&) override {}
  };
  EXPECT_EQ(ErrorOf([] { AnalyserMatches(nullptr, nullptr); }), "settings.get() == nullptr");
  EXPECT_EQ(ErrorOf([] { AnalyserMatches(std::make_shared<OtherSettings>(), nullptr); }),
            "settings.get() == nullptr");

  // The directory shares the settings' providers.
  const auto settings = MakeFixtureSettings();
  const AnalyserMatches analyser(settings, nullptr);
  EXPECT_EQ(analyser.GetDataProviders()->GetProvider("trusted_domains", "domainL2"),
            settings->GetProviders()->at({"trusted_domains", "domainL2"}));
}

TEST(AnalyserMatchesConcurrentTest, ThreadsShareOneAnalyser) {
  const auto analyser = MakeFixtureAnalyser(std::make_shared<RecordingTracer>());
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"https://login.bank.example/", "matchTrustedDomain"},
      {"https://a.quiet.example/", "matchUntrustedDomain"},
      {"https://a.b.c.example/", "matchSkipTrustedDomain"},
      {"https://x.example/", "matchHasSubstringsNormalized"},
  };
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      SessionResources resources;
      for (int round = 0; round < 20; ++round) {
        const auto& [url, positive] = pages[(t + round) % pages.size()];
        const MatchResults results = analyser->Match(PageAt(url), &resources, nullptr);
        if (!results.at(positive).positive || results.size() != 7) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
