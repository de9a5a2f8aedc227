// Any bytes as one URL parameter (name and value split at the first NUL byte) and as a URL's
// query: nothing may escape; a collected text is visible ASCII and an address. A text of up to
// 48 bytes is also matched with Boost against the address pattern (its word assertions written
// as lookarounds) and must get the same answer; Boost's own limit errors skip that comparison.
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "utils/uri.h"
#include "web_analysis/url_emails.h"

namespace {

const boost::regex& Reference() {
  static const boost::regex* const pattern = [] {
    std::string written = web_analysis::EmailPatternText();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\\<", "(?<![[:w:]])(?=[[:w:]])"},
          {"\\>", "(?<=[[:w:]])(?![[:w:]])"}}) {
      for (size_t at = written.find(from); at != std::string::npos; at = written.find(from, at)) {
        written.replace(at, from.size(), to);
        at += to.size();
      }
    }
    return new boost::regex(written);
  }();
  return *pattern;
}

void CompareWithTheReference(const std::string& text) {
  if (text.size() > 48 || !web_analysis::IsEmailCharset(text)) return;
  bool expected = false;
  try {
    expected = boost::regex_match(text, Reference());
  } catch (const std::runtime_error&) {  // boost::regex_error included
    return;
  }
  if (web_analysis::IsEmailAddress(text) != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::pair<std::string, std::string> parameter(
      input.substr(0, split), split == std::string::npos ? "" : input.substr(split + 1));
  std::set<std::string> emails;
  const bool found = web_analysis::CollectEmailsFromPair(parameter, emails);
  if (found != !emails.empty()) abort();
  for (const std::string& email : emails) {
    if (!web_analysis::IsEmailCharset(email) || !web_analysis::IsEmailAddress(email)) abort();
  }
  CompareWithTheReference(parameter.first);
  CompareWithTheReference(parameter.second);
  web_analysis::FindEmailsInUrl(Network::Uri("https://h.example/?" + parameter.first), emails);
  return 0;
}
