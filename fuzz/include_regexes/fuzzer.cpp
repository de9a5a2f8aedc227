// Any text against fixed inclusion and regular-expression stores, with firstMatchOnly 0 and
// 1. The inclusion answer equals the plain scan over the stored strings in iteration order.
// The regular-expression answer agrees with a search of each pattern on its own, compiled here
// straight with PCRE2 in the form rule patterns take (the reduced pattern, anchored unless
// reduced, machine code) and searched with match resources of its own: with firstMatchOnly 0 it
// holds every pattern that search matches, each once, and none that it does not; with 1 it holds
// one of them, or none when none matches. A pattern whose search here exceeds a limit is not
// judged; one whose search failed in the store (traced) must not be answered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/string_tries.h"
#include "engine/ml_tracer.h"
#include "fuzz/check.h"
#include "utils/regex/pcre2_api.h"
#include "utils/regex/regex.h"
#include "utils/regex/regex_context.h"

namespace {

using fuzz::Require;
using phishing::IDataProvider;
using utils::regex::pcre2::RegexContext;

const char* const kPatterns[] = {".*login.*",
                                 "(?i).*verify.*",
                                 "^(\\w+\\s?)*$",
                                 "(a|b)*c",
                                 "\\d+",
                                 "(?i)acc.{0,3}ount",
                                 ".*<\\/html>\\s*+",
                                 ".*\\p{Cyrillic}{2}.+",
                                 "(?m).*^pay\\s*pal$.*"};

// The store's trace lines: the patterns whose search failed.
class MatchErrors : public ml::ITracer2 {
 public:
  void Trace(const char* text, int) override { m_lines.emplace_back(text); }
  bool Failed(const std::string& pattern) const {
    const std::string prefix = "Error while matching regex \"" + pattern + "\": ";
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
      return line.compare(0, prefix.size(), prefix) == 0;
    });
  }
  void Clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
};

// One pattern as the store means it, searched within the store's limits. Machine code, as the
// store runs it: PCRE2's interpreter (10.42) lets an anchored pattern match after an invalid
// UTF-8 sequence.
class PatternSearch {
 public:
  enum Answer { kNoMatch, kMatch, kUnknown };

  explicit PatternSearch(const std::string& pattern) {
    const utils::regex::pcre2::RulePattern form = utils::regex::pcre2::ReduceRulePattern(pattern);
    const uint32_t options = PCRE2_UTF | PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF |
                             (form.anchored ? PCRE2_ANCHORED : 0);
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(form.pattern.data()), form.pattern.size(),
                           options, &error, &offset, nullptr);
    Require(m_code != nullptr && pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0);
    m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    m_context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m_context, RegexContext::kMatchLimit);
    pcre2_set_depth_limit(m_context, RegexContext::kDepthLimit);
    pcre2_set_heap_limit(m_context, RegexContext::kHeapLimitKib);
    m_stack =
        pcre2_jit_stack_create(RegexContext::kJitStackStart, RegexContext::kJitStackMax, nullptr);
    pcre2_jit_stack_assign(m_context, nullptr, m_stack);
  }
  ~PatternSearch() {
    pcre2_match_context_free(m_context);
    pcre2_jit_stack_free(m_stack);
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
  }
  PatternSearch(const PatternSearch&) = delete;
  PatternSearch& operator=(const PatternSearch&) = delete;

  Answer Search(const std::string& text) const {
    const int result = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   0, 0, m_data, m_context);
    if (result >= 0) return kMatch;
    return result == PCRE2_ERROR_NOMATCH ? kNoMatch : kUnknown;
  }

 private:
  pcre2_code* m_code = nullptr;
  pcre2_match_data* m_data = nullptr;
  pcre2_match_context* m_context = nullptr;
  pcre2_jit_stack* m_stack = nullptr;
};

const std::vector<std::string>& Stored() {
  static const std::vector<std::string> stored = {
      "",     "a",    "ab", "abc",      "bca",   "verify", "your account", std::string("\0\xff", 2),
      "\xff", "aaaa", "ba", "\xc3\xa4", "login", "log"};
  return stored;
}

struct Stores {
  phishing::data_providers::Include include;
  phishing::data_providers::StringTries order;
  std::shared_ptr<MatchErrors> errors = std::make_shared<MatchErrors>();
  phishing::data_providers::Regexes regexes{errors};
  std::vector<std::unique_ptr<PatternSearch>> references;
  Stores() {
    for (const std::string& s : Stored()) {
      include.Add({s, false, {}});
      order.Add(s, {s, false, {}});
    }
    for (const char* p : kPatterns) {
      regexes.Add({p, false, {}});
      references.push_back(std::make_unique<PatternSearch>(p));
    }
  }
};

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

void CheckRegexes(const Stores& stores, const std::string& text, uint32_t firstMatchOnly,
                  const std::list<IDataProvider::Item>& out) {
  std::set<std::string> answered;
  for (const auto& item : out) {
    Require(answered.insert(item.value).second && !item.silent && item.extraFields.empty());
  }
  Require(firstMatchOnly == 0 || answered.size() <= 1);
  for (size_t i = 0; i < std::size(kPatterns); ++i) {
    const PatternSearch::Answer answer = stores.references[i]->Search(text);
    if (answer == PatternSearch::kUnknown || stores.errors->Failed(kPatterns[i])) {
      Require(answer == PatternSearch::kUnknown || answered.count(kPatterns[i]) == 0);
      continue;
    }
    const bool found = answered.count(kPatterns[i]) != 0;
    if (answer == PatternSearch::kNoMatch) Require(!found);
    // With firstMatchOnly 1 a later match may stand in for this one.
    if (answer == PatternSearch::kMatch) {
      Require(found || (firstMatchOnly == 1 && !answered.empty()));
    }
  }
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
    stores.errors->Clear();
    stores.regexes.FindWithResources(text, &resources, firstMatchOnly, out);
    CheckRegexes(stores, text, firstMatchOnly, out);
  }
  return 0;
}
