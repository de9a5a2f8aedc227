// Test helper: matcher settings filled as a small database would fill them, and the matches
// analyser built over them. Suffix rules "com" and "co.uk" ("PSL"), trusted "bank.example",
// silent trusted "quiet.example", skip entry "b.c.example", and substrings under "equal"
// (kEqualText), "include" ("password", silent "your") and "regex-default" (".*login.*").
#ifndef TESTING_ENGINE_ANALYSER_MATCHES_FIXTURE_H_
#define TESTING_ENGINE_ANALYSER_MATCHES_FIXTURE_H_

#include <memory>
#include <string>
#include <utility>

#include "engine/analyser_matches.h"
#include "engine/analyser_matches_settings.h"
#include "engine/ml_tracer.h"
#include "testing/engine/provider_item.h"

namespace phishing {
namespace testing {

// A whole page text that the "equal" substring entry holds.
inline const char kEqualText[] = "<html><body>\nequal page\n</body></html>";

inline std::shared_ptr<analysis::AnalyserMatchesSettings> MakeFixtureSettings(
    std::shared_ptr<ml::ITracer2> tracer = nullptr) {
  auto settings = std::make_shared<analysis::AnalyserMatchesSettings>(std::move(tracer));
  for (const char* suffix : {"com", "co.uk"}) {
    IDataProvider::Item rule = MakeItem(suffix);
    rule.extraFields[ExtraFieldID::organizations] = {"PSL"};
    settings->AddItem("trusted_domains", "domainL2", "string", rule);
  }
  settings->AddItem("trusted_domains", "domainL2", "string", MakeItem("bank.example"));
  settings->AddItem("trusted_domains", "domainL2", "string", MakeItem("quiet.example", true));
  settings->AddItem("skip_trusted_domains", "equal", "string", MakeItem("b.c.example"));
  settings->AddItem("substrings", "equal", "string", MakeItem(kEqualText));
  settings->AddItem("substrings", "include", "string", MakeItem("password"));
  settings->AddItem("substrings", "include", "string", MakeItem("your", true));
  settings->AddItem("substrings", "regex-default", "string", MakeItem(".*login.*"));
  return settings;
}

inline std::shared_ptr<analysis::AnalyserMatches> MakeFixtureAnalyser(
    std::shared_ptr<ml::ITracer2> tracer = nullptr) {
  return std::make_shared<analysis::AnalyserMatches>(MakeFixtureSettings(tracer),
                                                     std::move(tracer));
}

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_ANALYSER_MATCHES_FIXTURE_H_
