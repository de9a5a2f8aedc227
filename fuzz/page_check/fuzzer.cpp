// URL and body bytes (split at the first NUL; the body is HTML unless it starts with '!') through
// the page check of two engines: the fixture engine (V1 rules over substrings and trusted
// domains) and sample set A (V1 and V2 rules, a node template, a page hash). Nothing may escape
// the check. In each mode, a session checks the page twice and gets the same result; a fresh
// session checking a fresh extractor of the same page, whose items were read before in an order
// drawn from the input, gets it again, and both extractors hold the same digests. The verdict is
// one of 0-6 and the collections are empty for UNKNOWN and UNSUPPORTED.
#include <json/json.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/check_result.h"
#include "fuzz/check.h"
#include "fuzz/web_items.h"
#include "testing/engine/engine_fixture.h"
#include "testing/web_analysis/extractor_builder.h"

namespace {

using fuzz::Require;
using phishing::CheckResult;
using web_analysis::WebDataItem;

std::shared_ptr<phishing::MardelSessionFactory> LoadSampleSetA() {
  std::ifstream in(MARDEL_SAMPLES_SOURCE_DIR "/set_a.json");
  Require(static_cast<bool>(in));
  Json::Value description;
  in >> description;
  return phishing::testing::LoadEngine(description);
}

bool SameRule(const CheckResult::TriggeredRule& a, const CheckResult::TriggeredRule& b) {
  return std::tie(a.name, a.color, a.volume, a.priority) ==
         std::tie(b.name, b.color, b.volume, b.priority);
}

bool Same(const CheckResult& a, const CheckResult& b) {
  return a.verdict == b.verdict && a.triggeredMatches == b.triggeredMatches &&
         std::equal(a.triggeredRules.begin(), a.triggeredRules.end(), b.triggeredRules.begin(),
                    b.triggeredRules.end(), SameRule) &&
         a.extraFields == b.extraFields && a.triggeredItems == b.triggeredItems &&
         a.silentItems == b.silentItems;
}

void RequireSound(const CheckResult& result) {
  Require(result.verdict <= phishing::WHITELISTED);
  if (result.verdict == phishing::UNKNOWN || result.verdict == phishing::UNSUPPORTED) {
    Require(result.triggeredMatches.empty() && result.triggeredRules.empty() &&
            result.triggeredItems.empty() && result.silentItems.empty());
  }
}

constexpr WebDataItem kDigests[] = {
    WebDataItem::HtmlHash,           WebDataItem::HtmlHashHex,
    WebDataItem::HtmlNormalizedHash, WebDataItem::HtmlNormalizedHashHex,
    WebDataItem::SashimiFullHash,    WebDataItem::SashimiLiteHash,
    WebDataItem::SashimiFullHashHex, WebDataItem::SashimiLiteHashHex};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto engines = new std::vector<std::shared_ptr<phishing::MardelSessionFactory>>{
      phishing::testing::LoadFixtureEngine(), LoadSampleSetA()};
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string url = input.substr(0, split);
  const std::string body = split == std::string::npos ? "" : input.substr(split + 1);
  const char* type = !body.empty() && body[0] == '!' ? "text/plain" : "text/html";
  const auto page = web_testing::MakeExtractor(url, body, type);
  const auto again = web_testing::MakeExtractor(url, body, type);
  for (WebDataItem key : fuzz::ShuffledItems(data, size)) fuzz::ReadItem(*again, key);

  for (const auto& engine : *engines) {
    for (uint32_t mode : {0u, 1u, 2u}) {
      const auto session = engine->CreateSession(phishing::p2p::MakeP2PSenderStub());
      const CheckResult result = session->Check(page, mode);
      RequireSound(result);
      Require(Same(result, session->Check(page, mode)));
      const auto fresh = engine->CreateSession(phishing::p2p::MakeP2PSenderStub());
      Require(Same(result, fresh->Check(again, mode)));
    }
  }
  for (WebDataItem key : kDigests) {
    fuzz::ReadItem(*page, key);
    Require(fuzz::SameItem(*page, *again, key));
  }
  return 0;
}
