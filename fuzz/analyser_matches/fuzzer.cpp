// Runs the matches analyser of a small database over a page built from any bytes (URL,
// content-type value and body, split at the first two NUL bytes): Match with and without the
// whitelisted-page stop strategy, and MatchFeature for the three whitelist questions. Only the
// analyser's own failures may escape, as std::runtime_error: an unsupported URL and a missing
// page item. Every result agrees with the lookups made here directly in the match's provider
// with the value the match reads from the page (the page text, its digests, the registrable
// domain of its host and the name one label longer): the same items in the same order, and
// positive exactly when a lookup found a non-silent item (trusted for a host that is a public
// suffix, untrusted when trusted is not). A stopped run holds the first matchers' results
// unchanged, and MatchFeature answers what Match holds under that name.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/builtin_match.h"
#include "engine/data_providers/session_resources.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "fuzz/check.h"
#include "testing/engine/analyser_matches_fixture.h"
#include "utils/public_suffix.h"
#include "utils/uri.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using fuzz::Require;
using phishing::IDataProvider;
using phishing::IDataProviders;
using phishing::Match;
using phishing::analysis::MatchResult;
using phishing::analysis::MatchResults;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

std::string_view TakeField(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsAnalyserFailure(const std::runtime_error& error) {
  const std::string_view text = error.what();
  for (std::string_view known : {"Not supported url (scheme): ",
                                 "Not supported url (domain levels): ", "Missing value for key: ",
                                 "Url must contain at least a second-level domain or a blob "
                                 "scheme"}) {
    if (StartsWith(text, known)) return true;
  }
  return false;
}

template <typename Call>
auto Run(Call&& call) -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (const std::runtime_error& error) {
    Require(IsAnalyserFailure(error));
    return std::nullopt;
  }
}

bool SameItem(const IDataProvider::Item& a, const IDataProvider::Item& b) {
  return a.value == b.value && a.silent == b.silent && a.extraFields == b.extraFields;
}

bool SameResult(const MatchResult& a, const MatchResult& b) {
  return a.id == b.id && a.positive == b.positive &&
         std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), SameItem);
}

// Appends what `value` finds under each check in the match's provider; a lookup that fails
// records nothing.
void LookUp(MatchResult& result, std::string_view value, std::initializer_list<const char*> checks,
            const IDataProviders& providers, const phishing::ISessionResources* resources) {
  for (const char* check : checks) {
    std::list<IDataProvider::Item> found;
    try {
      providers.GetProvider(Match::GetDataProviderName(result.id), check)
          ->FindWithResources(value, resources, 0, found);
    } catch (const std::exception&) {
      continue;
    }
    result.positive = result.positive || std::any_of(found.begin(), found.end(),
                                                     [](const auto& item) { return !item.silent; });
    result.items.splice(result.items.end(), found);
  }
}

template <typename T>
const T* Item(WebDataExtractor& page, WebDataItem key) {
  try {
    return web_analysis::GetWebDataItemPtr<T>(page, key);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

MatchResult& Entry(MatchResults& results, Match::Value id) {
  MatchResult& result = results[Match::ToString(id)];
  result.id = id;
  return result;
}

// The results of every matcher, as the direct lookups give them.
MatchResults Expected(WebDataExtractor& page, const IDataProviders& providers,
                      const phishing::ISessionResources* resources) {
  MatchResults expected;
  MatchResult& trusted = Entry(expected, Match::matchTrustedDomain);
  MatchResult& untrusted = Entry(expected, Match::matchUntrustedDomain);
  MatchResult& trustedUrl = Entry(expected, Match::matchTrustedUrl);
  MatchResult& skip = Entry(expected, Match::matchSkipTrustedDomain);
  const Network::DomainName& host =
      web_analysis::GetWebDataItem<Network::Uri>(page, WebDataItem::UrlParsed).GetHost();
  const auto suffixes =
      providers.GetProvider(Match::GetDataProviderName(Match::matchTrustedDomain), "domainL2");
  if (!host.GetName().empty()) {
    const std::string_view registrable = utils::GetRegistrableDomain(suffixes, host.GetName());
    if (utils::IsPublicSuffix(suffixes, host.GetName())) {
      trusted.positive = trustedUrl.positive = true;
    } else {
      LookUp(trusted, registrable, {"domainL2"}, providers, resources);
    }
    untrusted.positive = !trusted.positive;
    LookUp(skip, registrable, {"equal"}, providers, resources);
    const size_t labels = std::count(registrable.begin(), registrable.end(), '.') + 1;
    if (!skip.positive && !registrable.empty() && labels < host.GetLevelCount()) {
      LookUp(skip, host.GetLevel(labels + 1), {"equal"}, providers, resources);
    }
  }

  MatchResult& substrings = Entry(expected, Match::matchHasSubstringsNormalized);
  MatchResult& hash = Entry(expected, Match::matchHtmlByHash);
  MatchResult& normalizedHash = Entry(expected, Match::matchHtmlNormalizedByHash);
  const auto* type = Item<web_analysis::ContentType>(page, WebDataItem::ContentType);
  if (type == nullptr || *type != web_analysis::ContentType::HTML) return expected;
  if (const auto* text = Item<std::string>(page, WebDataItem::HtmlText)) {
    LookUp(substrings, *text, {"equal", "include", "regex-default"}, providers, resources);
  }
  using Digest = std::array<uint8_t, 32>;
  for (auto [result, key] : {std::pair(&hash, WebDataItem::HtmlHash),
                             std::pair(&normalizedHash, WebDataItem::HtmlNormalizedHash)}) {
    if (const auto* digest = Item<Digest>(page, key)) {
      LookUp(*result, std::string_view(reinterpret_cast<const char*>(digest->data()), 32),
             {"equal"}, providers, resources);
    }
  }
  return expected;
}

bool SameResults(const MatchResults& a, const MatchResults& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && SameResult(x.second, y.second);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto analyser = phishing::testing::MakeFixtureAnalyser();
  static const auto stop = std::make_shared<phishing::analysis::StopOnWhitelistedStrategy>();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string url(TakeField(input));
  const std::string contentType(TakeField(input));
  auto page =
      std::make_shared<WebDataExtractor>(url, std::string(input), contentType, nullptr, nullptr);
  phishing::SessionResources resources;
  const auto all = Run([&] { return analyser->Match(page, &resources, nullptr); });
  const auto stopped = Run([&] { return analyser->Match(page, &resources, stop); });
  Require(all.has_value() == stopped.has_value());
  if (all) {
    Require(SameResults(*all, Expected(*page, *analyser->GetDataProviders(), &resources)));
    for (const auto& [name, result] : *stopped) {
      const auto found = all->find(name);
      Require(found != all->end() && SameResult(result, found->second));
    }
  }
  for (const char* name : {"matchTrustedDomain", "matchTrustedUrl", "matchSkipTrustedDomain"}) {
    const auto one = Run([&] { return analyser->MatchFeature(page, &resources, name); });
    if (all && one) Require(SameResult(*one, all->at(name)));
  }
  return 0;
}
