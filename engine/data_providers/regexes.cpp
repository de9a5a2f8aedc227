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
  Entry entry{utils::regex::pcre2::CompileRulePattern(item.value, true), item.extraFields,
              item.silent};
  entries.emplace(item.value, std::move(entry));
}

void Regexes::Update(const Item& item) {
  const auto found = entries.find(item.value);
  if (found == entries.end()) ThrowItemNotExists(item.value);
  found->second.extraFields = item.extraFields;
  found->second.silent = item.silent;
}

bool Regexes::Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const {
  return FindWithResources(text, nullptr, firstMatchOnly, out);
}

bool Regexes::FindWithResources(std::string_view text, const ISessionResources* resources,
                                uint32_t firstMatchOnly, std::list<Item>& out) const {
  if (entries.empty()) return false;
  utils::regex::pcre2::IRegexContext* context =
      resources != nullptr ? resources->GetRegexContext() : nullptr;
  bool utfCheck = true;  // one validation of the text serves every pattern
  bool result = false;
  for (const auto& [pattern, entry] : entries) {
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
