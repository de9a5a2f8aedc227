// Hostile page text against a few fixed approximate strings: the bytes, as UTF-8 or not, are
// looked up in the provider (with the engine's normalisers over a lower-case and an unspoofing
// map) and searched directly by one searcher with a budget of 0 to 3 errors, both chosen by the
// first two bytes. A found window lies inside the text and is within the budget; the provider
// answers at most one of its own items; the bounded distance check agrees with the full distance
// on the text's first characters. The text's length is capped by the target's flags file: a
// search costs in proportion to it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/fuzzy_search/distance_calculator.h"
#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"
#include "engine/data_providers/fuzzy_strings_data_provider.h"
#include "engine/utf32_normalizer.h"
#include "utils/utf.h"

namespace {

using phishing::IDataProvider;
using phishing::data_providers::FuzzyStringsDataProvider;
using utils::fuzzysearch::FuzzySearcher;

const char* const kValues[] = {"Wallet", "PayPal", "ab", "\xD0\xB0pple", "account-verify"};

// The engine's normaliser over the mappings, as a database's character maps build it.
std::shared_ptr<phishing::IUtf32Normalizer> Normalizer(
    const std::map<std::u32string, std::u32string>& mappings) {
  const auto builder = phishing::CreateUtf32NormalizerBuilder();
  for (const auto& [from, to] : mappings) builder->AddMapping(from, to);
  return builder->Build();
}

std::shared_ptr<phishing::IUtf32Normalizer> Lowercase() {
  std::map<std::u32string, std::u32string> mappings;
  for (char32_t c = U'A'; c <= U'Z'; ++c)
    mappings[std::u32string(1, c)] = std::u32string(1, c + 32);
  return Normalizer(mappings);
}

std::shared_ptr<phishing::IUtf32Normalizer> Unspoofing() {
  return Normalizer(
      {{U"1", U"l"}, {U"0", U"o"}, {U"\u0430", U"a"}, {U"rn", U"m"}, {U"\u00E6", U"ae"}});
}

const FuzzyStringsDataProvider& Provider() {
  static const FuzzyStringsDataProvider* provider = [] {
    auto* made = new FuzzyStringsDataProvider(Lowercase(), Unspoofing());
    int maxErrors = 0;
    for (const char* value : kValues) {
      IDataProvider::Item item;
      item.value = value;
      item.extraFields[phishing::ExtraFieldID::max_errors] = {std::to_string(maxErrors++ % 3)};
      made->Add(item);
    }
    return made;
  }();
  return *provider;
}

const std::vector<std::unique_ptr<FuzzySearcher>>& Searchers() {
  static const auto* searchers = [] {
    auto* made = new std::vector<std::unique_ptr<FuzzySearcher>>;
    for (const char* value : kValues) {
      made->push_back(std::make_unique<FuzzySearcher>(
          utils::Utf8ToUtf32(value),
          utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator()));
    }
    return made;
  }();
  return *searchers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::list<IDataProvider::Item> out;
  if (Provider().Find(input, 0, out) != !out.empty() || out.size() > 1) __builtin_trap();

  const std::u32string text = utils::Utf8ToUtf32(input);
  const auto calculator = utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator();
  // The first byte chooses the budget, the second the searcher.
  const uint64_t maxErrors = size > 0 ? data[0] % 4 : 0;
  const size_t which = size > 1 ? data[1] % std::size(kValues) : 0;
  const std::u32string pattern = utils::Utf8ToUtf32(kValues[which]);
  const std::u32string_view head = std::u32string_view(text).substr(0, 2 * pattern.size());
  if (calculator->WithinDistance(pattern, head, maxErrors) !=
      (calculator->Distance(pattern, head) <= maxErrors)) {
    __builtin_trap();
  }
  const std::u32string_view found = Searchers()[which]->Search(text, maxErrors);
  if (found.empty()) return 0;
  if (found.data() < text.data() || found.data() + found.size() > text.data() + text.size() ||
      maxErrors >= pattern.size() || calculator->Distance(pattern, found) > maxErrors) {
    __builtin_trap();
  }
  return 0;
}
