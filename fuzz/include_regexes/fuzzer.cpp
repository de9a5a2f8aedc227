// Any text against fixed inclusion and regular-expression stores, with firstMatchOnly 0 and
// 1. The inclusion answer equals the plain scan over the stored strings in iteration order;
// the regular-expression answer (behind its prefilter) equals running every pattern in the
// store's order, and the lookup never fails on a match error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/string_tries.h"
#include "utils/regex/regex.h"

namespace {

using phishing::IDataProvider;

const std::vector<std::string>& Stored() {
  static const std::vector<std::string> stored = {
      "",     "a",    "ab", "abc",      "bca",   "verify", "your account", std::string("\0\xff", 2),
      "\xff", "aaaa", "ba", "\xc3\xa4", "login", "log"};
  return stored;
}

struct Stores {
  phishing::data_providers::Include include;
  phishing::data_providers::StringTries order;
  phishing::data_providers::Regexes regexes;
  // The same patterns in the provider's hashing and insertion order.
  std::unordered_map<std::string, utils::regex::pcre2::Regex> every;
  Stores() {
    for (const std::string& s : Stored()) {
      include.Add({s, false, {}});
      order.Add(s, {s, false, {}});
    }
    for (const char* p : {".*login.*", "(?i).*verify.*", "^(\\w+\\s?)*$", "(a|b)*c", "\\d+",
                          "(?i)acc.{0,3}ount", ".*<\\/html>\\s*+"}) {
      regexes.Add({p, false, {}});
      every.emplace(p, utils::regex::pcre2::CompileRulePattern(p, true));
    }
  }
};

std::vector<std::string> EveryPattern(const Stores& stores, const std::string& text,
                                      uint32_t firstMatchOnly) {
  std::vector<std::string> found;
  for (const auto& [pattern, regex] : stores.every) {
    try {
      if (!regex.Search(text)) continue;
    } catch (const std::runtime_error&) {
      continue;
    }
    found.push_back(pattern);
    if (firstMatchOnly == 1) break;
  }
  return found;
}

std::vector<std::string> Reference(const Stores& stores, const std::string& text,
                                   uint32_t firstMatchOnly) {
  std::vector<std::string> found;
  for (auto it = stores.order.Keys().begin(); it != stores.order.Keys().end(); ++it) {
    const std::string s = it.key();
    if (text.find(s) != std::string::npos) {
      found.push_back(s);
      if (firstMatchOnly == 1) break;
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Stores stores;
  static const phishing::SessionResources resources;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (uint32_t firstMatchOnly : {0u, 1u}) {
    std::list<IDataProvider::Item> out;
    stores.include.Find(text, firstMatchOnly, out);
    std::vector<std::string> values;
    for (const auto& item : out) values.push_back(item.value);
    if (values != Reference(stores, text, firstMatchOnly)) abort();

    out.clear();
    stores.regexes.FindWithResources(text, &resources, firstMatchOnly, out);
    values.clear();
    for (const auto& item : out) values.push_back(item.value);
    if (values != EveryPattern(stores, text, firstMatchOnly)) abort();
  }
  return 0;
}
