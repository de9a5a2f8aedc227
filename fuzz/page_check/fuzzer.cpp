// Smoke target: URL and body bytes (split at the first NUL; the body is HTML unless it starts
// with '!') through the page check with the fixture engine. The verdict is one of 0-6 and the
// collections are empty for UNKNOWN and UNSUPPORTED; only the content-type error may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/check_result.h"
#include "testing/engine/engine_fixture.h"
#include "testing/web_analysis/extractor_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto factory = phishing::testing::LoadFixtureEngine();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string url = input.substr(0, split);
  const std::string body = split == std::string::npos ? "" : input.substr(split + 1);
  const char* type = !body.empty() && body[0] == '!' ? "text/plain" : "text/html";
  auto session = factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
  const auto page = web_testing::MakeExtractor(url, body, type);
  for (uint32_t mode : {0u, 1u, 2u}) {
    const phishing::CheckResult result = session->Check(page, mode);
    if (result.verdict > phishing::WHITELISTED) abort();
    if ((result.verdict == phishing::UNKNOWN || result.verdict == phishing::UNSUPPORTED) &&
        (!result.triggeredMatches.empty() || !result.triggeredRules.empty() ||
         !result.triggeredItems.empty() || !result.silentItems.empty())) {
      abort();
    }
  }
  return 0;
}
