/*
 * Keeps compiled patterns in a hash map keyed by pattern text and searches a text with them. A
 * lookup gets the index, asks its prefilter for candidate positions, turns each position back into
 * a map entry and runs that entry's regex. The index points into the map, so adding a new pattern
 * discards it, while a known pattern's flag and fields are changed in place and leave it valid.
 */
#include "engine/data_providers/regexes.h"

#include <stdexcept>

#include "engine/data_providers/provider_errors.h"
#include "engine/data_providers/session_resources.h"
#include "utils/message_builder.h"

namespace phishing {
namespace data_providers {

namespace {
constexpr int kMatchErrorLevel = 500;
}  // namespace

Regexes::Regexes(std::shared_ptr<ml::ITracer2> tracer) : ml::Traceability(std::move(tracer)) {}

void Regexes::Add(const Item& item) {
  const auto found = entries.find(item.value);
  if (found != entries.end()) {
    found->second.extraFields = item.extraFields;
    found->second.silent = item.silent;
    return;
  }
  // Compiling comes before the map is touched, so a throw here leaves both the entries and a built
  // index as they were.
  Entry entry{utils::regex::pcre2::CompileRulePattern(item.value, true), item.extraFields,
              item.silent};
  entries.emplace(item.value, std::move(entry));
  // A new pattern changes the order and the prefilter; Add never runs alongside a lookup.
  m_index.Reset();
}

void Regexes::Update(const Item& item) {
  const auto found = entries.find(item.value);
  if (found == entries.end()) ThrowItemNotExists(item.value);
  found->second.extraFields = item.extraFields;
  found->second.silent = item.silent;
}

std::vector<std::string_view> Regexes::Index::Patterns(
    const std::vector<const Entries::value_type*>& order) {
  // The views point at the map's own keys, which stay put when the map rehashes; erasing an entry
  // would leave them dangling.
  std::vector<std::string_view> patterns;
  patterns.reserve(order.size());
  for (const Entries::value_type* entry : order) patterns.push_back(entry->first);
  return patterns;
}

// `order` is declared before `prefilter`, so it is already filled when Patterns reads it; the
// parameter has been moved from by then.
Regexes::Index::Index(std::vector<const Entries::value_type*> entries)
    : order(std::move(entries)), prefilter(Patterns(order)) {}

void Regexes::PrepareLookups() { GetIndex(); }

const Regexes::Index& Regexes::GetIndex() const {
  return m_index.Get([this] {
    std::vector<const Entries::value_type*> order;
    order.reserve(entries.size());
    for (const auto& entry : entries) order.push_back(&entry);
    return std::make_unique<const Index>(std::move(order));
  });
}

bool Regexes::Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const {
  return FindWithResources(text, nullptr, firstMatchOnly, out);
}

bool Regexes::FindWithResources(std::string_view text, const ISessionResources* resources,
                                uint32_t firstMatchOnly, std::list<Item>& out) const {
  if (entries.empty()) return false;
  utils::regex::pcre2::IRegexContext* context =
      resources != nullptr ? resources->GetRegexContext() : nullptr;
  const Index& index = GetIndex();
  bool utfCheck = true;  // one validation of the text serves every pattern
  bool result = false;
  // The patterns that may match, in the map's order: the others cannot.
  for (const uint32_t position : index.prefilter.Candidates(text)) {
    // Positions count along `order`, the sequence the prefilter was built from: candidates 0 and 2
    // of three entries are order[0] and order[2].
    const auto& [pattern, entry] = *index.order[position];
    bool matched = false;
    try {
      matched = entry.regex.Search(text, context, utfCheck);
    } catch (const std::runtime_error& error) {
      TraceMatchError(pattern, error);
      continue;
    }
    if (!matched) continue;
    Item item;
    item.value = pattern;
    item.silent = entry.silent;
    item.extraFields = entry.extraFields;
    out.push_back(std::move(item));
    result = true;
    // Only the value 1 stops at the first match; 0 or 2 collects them all. First means first in
    // the map's iteration order, not in the order of adding.
    if (firstMatchOnly == 1) return true;
  }
  return result;
}

void Regexes::TraceMatchError(const std::string& pattern, const std::exception& error) const {
  ml::ITracer2* tracer = Tracer();
  if (tracer == nullptr) return;
  MessageBuilder line;
  line.Append("Error while matching regex \"")
      .Append(pattern)
      .Append("\": ")
      .Append(error.what())
      .Append("! Skipping...");
  tracer->Trace(line.Text().c_str(), kMatchErrorLevel);
}

}  // namespace data_providers
}  // namespace phishing
