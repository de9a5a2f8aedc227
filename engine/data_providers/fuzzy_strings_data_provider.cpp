#include "engine/data_providers/fuzzy_strings_data_provider.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/data_providers/fuzzy_search/distance_calculator.h"
#include "engine/data_providers/provider_errors.h"
#include "utils/message_builder.h"
#include "utils/utf.h"

namespace phishing {
namespace data_providers {
namespace {

// Overwrites exact occurrences of stored keys; no text converted from UTF-8 holds it.
constexpr char32_t kMasked = 0xFFFFFFFF;

void Apply(const std::shared_ptr<IUtf32Normalizer>& normalizer, std::u32string& text) {
  if (normalizer != nullptr) normalizer->Normalize(text);
}

void CheckLength(size_t length) {
  if (length > FuzzyStringsDataProvider::kMaxLength) {
    throw std::runtime_error(MessageBuilder()
                                 .Append("Approximate string is too long: ")
                                 .AppendNumber(static_cast<uint64_t>(length))
                                 .TakeText());
  }
}

}  // namespace

FuzzyStringsDataProvider::FuzzyStringsDataProvider(std::shared_ptr<IUtf32Normalizer> lowercase,
                                                   std::shared_ptr<IUtf32Normalizer> unspoofing)
    : m_lowercase(std::move(lowercase)), m_unspoofing(std::move(unspoofing)) {}

int64_t FuzzyStringsDataProvider::ReadMaxErrors(const Item& item) {
  const std::vector<std::string>& texts = item.extraFields.at(ExtraFieldID::max_errors);
  if (texts.empty()) throw std::runtime_error("max errors value not found");
  return std::stoll(texts.front());
}

// Everything is made before the map is touched, so a failure leaves the provider as it was.
void FuzzyStringsDataProvider::Add(const Item& item) {
  const int64_t maxErrors = ReadMaxErrors(item);
  std::u32string key = utils::Utf8ToUtf32(item.value);
  CheckLength(key.size());
  Apply(m_lowercase, key);
  std::u32string pattern = key;
  Apply(m_unspoofing, pattern);
  CheckLength(pattern.size());  // the maps may lengthen it, and the trie is built over it
  auto searcher = std::make_shared<const utils::fuzzysearch::FuzzySearcher>(
      std::move(pattern), utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator());
  m_entries.insert_or_assign(std::move(key), Entry{item.value, item.silent, item.extraFields,
                                                   std::move(searcher), maxErrors});
}

// The key, and with it the searcher's pattern, stays as it is.
void FuzzyStringsDataProvider::Update(const Item& item) {
  const int64_t maxErrors = ReadMaxErrors(item);
  const auto found = m_entries.find(MakeKey(item.value));
  if (found == m_entries.end()) ThrowItemNotExists(item.value);
  std::string value = item.value;
  ExtraFieldList extraFields = item.extraFields;
  Entry& entry = found->second;
  entry.value = std::move(value);
  entry.silent = item.silent;
  entry.extraFields = std::move(extraFields);
  entry.maxErrors = maxErrors;
}

bool FuzzyStringsDataProvider::Find(std::string_view text, uint32_t /*firstMatchOnly*/,
                                    std::list<Item>& out) const {
  std::u32string query = MakeKey(text);
  MaskExactKeys(query);
  Apply(m_unspoofing, query);
  for (const auto& [key, entry] : m_entries) {
    // A negative maximum becomes a huge budget, which the searcher refuses.
    if (entry.searcher->Search(query, static_cast<uint64_t>(entry.maxErrors)).empty()) continue;
    out.push_back(Item{entry.value, entry.silent, entry.extraFields});
    return true;
  }
  return false;
}

std::u32string FuzzyStringsDataProvider::MakeKey(std::string_view value) const {
  std::u32string key = utils::Utf8ToUtf32(value);
  Apply(m_lowercase, key);
  return key;
}

// In key order, every occurrence left to right; an earlier key's mask can break a later key's
// occurrence.
void FuzzyStringsDataProvider::MaskExactKeys(std::u32string& query) const {
  for (const auto& [key, entry] : m_entries) {
    if (key.empty()) continue;
    for (size_t at = query.find(key); at != std::u32string::npos;
         at = query.find(key, at + key.size())) {
      std::fill_n(query.begin() + at, key.size(), kMasked);
    }
  }
}

}  // namespace data_providers
}  // namespace phishing
