// Runs the matches analyser of a small database over a page built from any bytes (URL,
// content-type value and body, split at the first two NUL bytes): Match with and without the
// whitelisted-page stop strategy, and MatchFeature for the three whitelist questions. Only the
// analyser's own failures may escape: an unsupported URL and a missing page item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data_providers/session_resources.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "testing/engine/analyser_matches_fixture.h"
#include "web_analysis/web_data_extractor.h"

namespace {

std::string_view TakeField(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void CheckFailure(const std::exception& error) {
  const std::string_view text = error.what();
  for (std::string_view known : {"Not supported url (scheme): ",
                                 "Not supported url (domain levels): ", "Missing value for key: ",
                                 "Url must contain at least a second-level domain or a blob "
                                 "scheme"}) {
    if (StartsWith(text, known)) return;
  }
  std::abort();
}

template <typename Call>
void Run(Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    CheckFailure(error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto analyser = phishing::testing::MakeFixtureAnalyser();
  static const auto stop = std::make_shared<phishing::analysis::StopOnWhitelistedStrategy>();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string url(TakeField(input));
  const std::string contentType(TakeField(input));
  auto page = std::make_shared<web_analysis::WebDataExtractor>(url, std::string(input), contentType,
                                                               nullptr, nullptr);
  phishing::SessionResources resources;
  Run([&] { analyser->Match(page, &resources, nullptr); });
  Run([&] { analyser->Match(page, &resources, stop); });
  for (const char* name : {"matchTrustedDomain", "matchTrustedUrl", "matchSkipTrustedDomain"}) {
    Run([&] { analyser->MatchFeature(page, &resources, name); });
  }
  return 0;
}
