// Any bytes as one URL parameter (name and value split at the first NUL byte) and as a URL's
// query: only the regular-expression library's complexity error may escape; a collected text
// is visible ASCII and matches the address pattern.
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "utils/uri.h"
#include "web_analysis/url_emails.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::pair<std::string, std::string> parameter(
      input.substr(0, split), split == std::string::npos ? "" : input.substr(split + 1));
  std::set<std::string> emails;
  try {
    const bool found = web_analysis::CollectEmailsFromPair(parameter, emails);
    if (found != !emails.empty()) abort();
    for (const std::string& email : emails) {
      if (!web_analysis::IsEmailCharset(email)) abort();
    }
    web_analysis::FindEmailsInUrl(Network::Uri("https://h.example/?" + parameter.first), emails);
  } catch (const boost::regex_error&) {
  }
  return 0;
}
