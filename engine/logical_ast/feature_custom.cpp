/*
 * Looks a page's input items up in a data provider and reports what was found. Evaluate tries the
 * context's result cache first; on a miss LookUpItems takes each item, or its regex groups,
 * through the checks, and LookUpCheck asks the provider. The hits are joined by "or", and the
 * records gather in Lookups until the end. A lookup that throws therefore leaves neither a cached
 * result nor partial records in the context.
 */
#include "engine/logical_ast/feature_custom.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "engine/analysis/feature_info.h"
#include "engine/analysis/find_in_data_provider.h"
#include "engine/data_providers/session_resources.h"
#include "utils/message_builder.h"

namespace logical_ast {
namespace {

constexpr int kErrorLevel = 300;
constexpr int kCacheHitLevel = 800;

std::optional<utils::regex::pcre2::Regex> CompileInputItemRegex(const std::string& pattern) {
  // An empty pattern means no regex, and items are then looked up whole.
  if (pattern.empty()) return std::nullopt;
  return utils::regex::pcre2::Regex(pattern, true);
}

}  // namespace

// What one evaluation carries through its lookups.
struct FeatureCustom::Lookups {
  // May stay null; the regex search then runs without a context.
  const phishing::ISessionResources* resources = nullptr;
  Records records;
  // The provider of each check, fetched from the directory on the check's first lookup.
  std::vector<std::shared_ptr<phishing::IDataProvider>> providers;
};

FeatureCustom::FeatureCustom(const std::string& name, const std::vector<std::string>& checks,
                             const std::string& providerName,
                             const std::vector<std::string>& inputItemNames,
                             const std::string& inputItemRegex,
                             const std::shared_ptr<phishing::IDataProviders>& providers,
                             uint32_t firstMatchOnly, bool computeItemKeys,
                             std::shared_ptr<ml::ITracer2>&& tracer)
    : ml::Traceability(std::move(tracer)),
      m_name(name),
      m_checks(checks),
      m_providerName(providerName),
      m_inputItemRegex(CompileInputItemRegex(inputItemRegex)),
      m_providers(providers),
      m_firstMatchOnly(firstMatchOnly),
      m_strategy(MakeInputItemsStrategy(checks, inputItemNames)),
      m_computeItemKeys(computeItemKeys) {}

bool FeatureCustom::Evaluate(Computer* context, const PagePtr& page,
                             const phishing::analysis::MatchResults* /*matches*/) const {
  if (context == nullptr) throw std::runtime_error("Invalid argument: computer is nullptr");
  // Without a calculation identifier nothing is cached. With one, the key object, when there is
  // one, lets the context find the entry by address instead of by text.
  if (m_calculationId) {
    bool cached = false;
    const bool hit =
        m_calculationKey != nullptr
            ? context->FindCachedResult(*m_calculationId, m_calculationKey, cached, m_name)
            : context->FindCachedResult(*m_calculationId, cached, m_name);
    if (hit) {
      if (ml::ITracer2* tracer = Tracer(kCacheHitLevel)) {
        const std::string line =
            "cache hit feature: " + m_name + " result: " + (cached ? "1" : "0");
        tracer->Trace(line.c_str(), kCacheHitLevel);
      }
      // On a cached true the context has already added the clones under this feature's name, so no
      // record is made here.
      return cached;
    }
  }
  // Records reach the context only once every lookup has succeeded.
  Lookups lookups;
  lookups.resources = context->GetSessionResources();
  // One empty slot per check, because LookUpCheck indexes the providers by the check's number.
  lookups.providers.resize(m_checks.size());
  const bool result = LookUpItems(page, lookups);
  // This branch reads the identifier too, so a key must not be set without one.
  if (m_calculationKey != nullptr) {
    context->StoreCachedResult(*m_calculationId, m_calculationKey, result,
                               std::move(lookups.records));
  } else if (m_calculationId) {
    context->StoreCachedResult(*m_calculationId, result, std::move(lookups.records));
  } else {
    // With no cache entry to fill, the records still have to reach the page list.
    context->AppendTriggeredFeatures(std::move(lookups.records));
  }
  return result;
}

bool FeatureCustom::LookUpItems(const PagePtr& page, Lookups& lookups) const {
  // The items may point into the page's cached values: `page` keeps them alive.
  const InputItems items = m_strategy->MakeInputItems(page);
  bool result = false;
  for (const auto& item : items) {
    const std::string_view text = item->GetValue();
    const bool found = m_inputItemRegex ? LookUpGroups(text, lookups) : LookUpValue(text, lookups);
    // A later miss does not undo a hit. With three items and a hit on the second, stopping at the
    // first match skips the third; otherwise the third is looked up too and may add records,
    // though the result is already true.
    result = result || found;
    if (found && StopsAtFirstMatch()) break;
  }
  return result;
}

// The first group whose lookup counts ends the search, whatever firstMatchOnly says.
bool FeatureCustom::LookUpGroups(std::string_view text, Lookups& lookups) const {
  utils::regex::pcre2::IRegexContext* regexContext =
      lookups.resources != nullptr ? lookups.resources->GetRegexContext() : nullptr;
  std::vector<std::string_view> groups;
  // An item that the regex does not match is a miss; its whole text is not tried instead.
  if (!m_inputItemRegex->SearchAll(text, regexContext, groups)) return false;
  for (std::string_view group : groups) {
    // Groups before the one that counts may already have left records, and these are kept.
    if (LookUpValue(group, lookups)) return true;
  }
  return false;
}

bool FeatureCustom::LookUpValue(std::string_view text, Lookups& lookups) const {
  bool result = false;
  // The checks are tried in their given order, so when the first match stops the search, an
  // earlier check decides which records are made.
  for (size_t check = 0; check < m_checks.size(); ++check) {
    const bool found = LookUpCheck(text, check, lookups);
    result = result || found;
    if (found && StopsAtFirstMatch()) break;
  }
  return result;
}

// One record per lookup that found items, silent ones included.
bool FeatureCustom::LookUpCheck(std::string_view text, size_t check, Lookups& lookups) const {
  std::list<phishing::IDataProvider::Item> items;
  bool found = false;
  try {
    // A reference to the slot, so a provider fetched here serves this check's later lookups in the
    // same evaluation. If the directory gives null, the next lookup asks again.
    std::shared_ptr<phishing::IDataProvider>& provider = lookups.providers[check];
    if (provider == nullptr && m_providers != nullptr) {
      provider = m_providers->GetProvider(m_providerName, m_checks[check]);
    }
    // `found` and `items` are separate answers: a lookup can fill the items and still return
    // false, which makes a record without making the feature true.
    found = phishing::analysis::FindInDataProvider(text, provider, lookups.resources, items,
                                                   m_firstMatchOnly, GetTracer());
  } catch (...) {
    TraceLookupError(m_checks[check], text);
    // Tracing does not swallow the error: it passes through Evaluate before anything is stored.
    throw;
  }
  if (!items.empty()) {
    // The list is local to this lookup, so moving it out takes nothing from another record.
    lookups.records.push_back(
        phishing::MakeFeatureInfo(m_name, std::move(items), m_computeItemKeys));
  }
  return found;
}

void FeatureCustom::TraceLookupError(const std::string& check, std::string_view text) const {
  ml::ITracer2* tracer = Tracer();
  // The message is built only when there is a tracer to receive it.
  if (tracer == nullptr) return;
  MessageBuilder line;
  line.Append("feature: ")
      .Append(m_name)
      .Append(", check: ")
      .Append(check)
      .Append(", parameters: ")
      .Append(m_providerName)
      .Append("}, item: ")
      .Append(text);
  tracer->Trace(line.Text().c_str(), kErrorLevel);
}

}  // namespace logical_ast
